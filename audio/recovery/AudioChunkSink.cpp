/*
 * Moves buffers from append() through a bounded queue to one writer thread, which waits for the
 * store's outcome on each buffer before it takes the next. The sample count and the first failure
 * are guarded by stateLock, the queue by queueLock; where both are needed, stateLock is taken
 * first. finish(), the destructor and the first failure all end the work by closing the queue. The
 * writer then drains what is left, or stops at once if a write fails.
 */
#include "audio/recovery/AudioChunkSink.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace talvor {

// What the sink, its audio callers and its writer share: the bounded buffer queue and the
// failure state, each under its own leaf lock, and the writer thread.
class AudioChunkSink::Shared {
public:
    enum class Offer { Queued, Full, Finished };

    // Reports a full queue instead of waiting for room, which keeps a slow store from holding up
    // the audio thread. The buffer being written has already left the queue and does not count
    // towards the 64.
    Offer offer(QList<float> buffer)
    {
        {
            std::lock_guard guard(queueLock);
            if (streamFinished)
                return Offer::Finished;
            if (qsizetype(queue.size()) >= queueLimit)
                return Offer::Full;
            queue.push_back(std::move(buffer));
        }
        // Notified after the lock is released, so the woken writer does not run straight into it.
        ready.notify_one();
        return Offer::Queued;
    }

    void finishStream()
    {
        {
            std::lock_guard guard(queueLock);
            streamFinished = true;
        }
        ready.notify_all();
    }

    // The next buffer; none once the stream is finished and emptied.
    std::optional<QList<float>> take()
    {
        std::unique_lock guard(queueLock);
        // The condition is tested before sleeping, so a buffer queued earlier is not missed. A
        // filled queue counts even when the stream is finished, which is how the remaining buffers
        // still get written.
        ready.wait(guard, [this] { return !queue.empty() || streamFinished; });
        if (queue.empty())
            return std::nullopt;
        QList<float> buffer = std::move(queue.front());
        queue.pop_front();
        return buffer;
    }

    // Lock held.
    void failLocked(AudioFailure error)
    {
        // Later failures tend to follow from the first, such as a refused offer after a failed
        // write, so the first one is kept.
        if (failure)
            return;
        failure = std::move(error);
        accepting = false;
        // Takes queueLock while stateLock is held. Code that took the two in the other order could
        // deadlock with this.
        finishStream();
    }

    void fail(AudioFailure error)
    {
        std::lock_guard guard(stateLock);
        failLocked(std::move(error));
    }

    void joinWriter()
    {
        // Both finish() and the destructor join. The lock and the joinable() test let the second
        // caller pass, where a second join would throw.
        std::lock_guard guard(writerLock);
        if (writer.joinable())
            writer.join();
    }

    std::mutex queueLock;
    std::condition_variable ready;
    std::deque<QList<float>> queue;
    bool streamFinished = false;

    mutable std::mutex stateLock;
    std::optional<AudioFailure> failure;
    // Raised before a buffer is offered and lowered again when the queue turns out to be full.
    qint64 enqueued = 0;
    bool accepting = true;

    std::mutex writerLock;
    std::thread writer;
};

AudioChunkSink::AudioChunkSink(AudioSessionHandle session, AudioTrackKind track, AudioRecoveryStore &store,
                               qint64 maximumSamples)
    : m_session(session), m_track(track), m_store(store), m_maximumSamples(maximumSamples),
      m_shared(std::make_shared<Shared>())
{
    // The thread holds its own reference to the shared state but only a plain reference to the
    // store. Blocking on result() keeps the chunks in order, with one at a time under way.
    m_shared->writer = std::thread([shared = m_shared, &store, track, session] {
        while (std::optional<QList<float>> buffer = shared->take()) {
            const AudioRecoveryStore::Outcome<void> written
                = store.appendChunkFuture(std::move(*buffer), track, session).result();
            if (!written) {
                // What is still queued is not written: the store has stopped taking this track.
                shared->fail(written.error());
                return;
            }
        }
    });
}

AudioChunkSink::~AudioChunkSink()
{
    // The stream is closed before the join; otherwise the writer would wait in take() for ever.
    m_shared->finishStream();
    m_shared->joinWriter();
}

void AudioChunkSink::append(QList<float> buffer)
{
    if (buffer.isEmpty())
        return;
    bool limitReached = false;
    {
        std::lock_guard guard(m_shared->stateLock);
        if (!m_shared->accepting || m_shared->failure)
            return;
        const qint64 remaining = m_maximumSamples - m_shared->enqueued;
        // Met when the limit is zero or less from the start; otherwise the buffer that uses up the
        // limit records the failure further down.
        if (remaining <= 0) {
            m_shared->failLocked(AudioStoreError::of(AudioStoreError::Case::MaximumDurationReached));
            return;
        }
        // With a limit of 100 and 90 counted, a buffer of 30 is cut to 10 and the count becomes
        // 100. A buffer of exactly 10 also sets the flag, so the limit is reported when it is
        // reached, not one buffer later.
        if (remaining <= buffer.size()) {
            buffer.resize(qsizetype(remaining));
            limitReached = true;
        }
        m_shared->enqueued += buffer.size();
    }
    const qsizetype bufferSize = buffer.size();
    switch (m_shared->offer(std::move(buffer))) {
    case Shared::Offer::Queued:
        // Recorded only after the last piece is queued: fail() closes the stream, and an offer
        // made after it would be refused.
        if (limitReached)
            fail(AudioStoreError::of(AudioStoreError::Case::MaximumDurationReached));
        break;
    case Shared::Offer::Full: {
        // The buffer is lost, so it does not count as taken.
        {
            std::lock_guard guard(m_shared->stateLock);
            m_shared->enqueued -= bufferSize;
        }
        fail(AudioSinkError::CouldNotKeepUp);
        break;
    }
    case Shared::Offer::Finished:
        // The stream was closed between the check above and the offer. If a failed write closed
        // it, that failure is already recorded and this one is dropped.
        fail(AudioSinkError::StoppedUnexpectedly);
        break;
    }
}

void AudioChunkSink::fail(AudioFailure failure)
{
    m_shared->fail(std::move(failure));
}

std::optional<AudioFailure> AudioChunkSink::currentFailure() const
{
    std::lock_guard guard(m_shared->stateLock);
    return m_shared->failure;
}

qint64 AudioChunkSink::enqueuedSamples() const
{
    std::lock_guard guard(m_shared->stateLock);
    return m_shared->enqueued;
}

QCoro::Task<Result<void, AudioFailure>> AudioChunkSink::finish()
{
    {
        // Cleared before the stream is closed, so a later append() returns quietly instead of
        // recording StoppedUnexpectedly.
        std::lock_guard guard(m_shared->stateLock);
        m_shared->accepting = false;
    }
    m_shared->finishStream();
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QFuture<void> joined = QtConcurrent::run([shared = m_shared] { shared->joinWriter(); });
    // The join runs on a pool thread, so the awaiting thread is not blocked while the queue
    // drains.
    co_await joined;
    // Read after the join, when the writer can no longer add a failure of its own.
    const std::optional<AudioFailure> recorded = currentFailure();
    QCoro::Task<AudioRecoveryStore::Outcome<void>> finishing = m_store.finishTrack(m_track, m_session);
    const AudioRecoveryStore::Outcome<void> finished = co_await finishing;
    if (recorded)
        co_return Failure{*recorded};
    co_return finished;
}

} // namespace talvor
