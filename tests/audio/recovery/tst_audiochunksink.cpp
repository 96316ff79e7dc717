/*
 * Checks how a chunk sink takes buffers from a source and passes them to the store through a queue
 * with its own writer. The tests append buffers, look at the accepted count and the current
 * failure, and then call finish, which waits for the queue to be written and returns the first
 * failure. What the store holds afterwards must match the accepted count. Because the writer runs
 * apart from the test, failures that start in the store are polled for, not read at once.
 */
#include "audio/recovery/AudioChunkSink.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/support/TestMain.h"

#include <QSemaphore>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Case = AudioStoreError::Case;

// Both parts matter: a success has no error to compare, and another error than the expected one
// must not pass.
bool failedWith(const Result<void, AudioFailure> &outcome, const AudioFailure &failure)
{
    return !outcome && outcome.error() == failure;
}

const AudioFailure maximumReached = AudioStoreError::of(Case::MaximumDurationReached);

} // namespace

class AudioChunkSinkTest : public QObject {
    Q_OBJECT

    static qint64 storedSamples(AudioStoreFixture &f, const AudioSessionHandle &session)
    {
        return waitForTask(f.store->sessionSampleCount(session)).value();
    }

private Q_SLOTS:
    void theLimitCutsTheBufferThatCrossesIt()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
        f.beginTrack(session);
        // Room for 10 samples: two buffers of 4 leave 2, so the third gives its first 2 and sets
        // the failure, and the fourth is dropped.
        AudioChunkSink sink(session, AudioTrackKind::Microphone, *f.store, 10);
        sink.append({});
        QCOMPARE(sink.enqueuedSamples(), 0);
        QCOMPARE(sink.currentFailure(), std::nullopt);
        sink.append(ramp(0, 4));
        sink.append(ramp(4, 4));
        QCOMPARE(sink.currentFailure(), std::nullopt);
        sink.append(ramp(8, 4));
        QCOMPARE(sink.currentFailure(), std::optional(maximumReached));
        sink.append(ramp(12, 4));
        QCOMPARE(sink.enqueuedSamples(), 10);
        QVERIFY(failedWith(waitForTask(sink.finish()), maximumReached));
        // The limit ends the recording but loses nothing accepted: the 10 samples are stored, and
        // the 2 asked for beyond them read as zeros.
        QCOMPARE(waitForTask(f.store->readMixedSamples(session, 0, 12)).value(), ramp(0, 10) + QList<float>(2, 0.0f));
    }

    void aSinkWithoutRoomQueuesNothing()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
        f.beginTrack(session);
        AudioChunkSink sink(session, AudioTrackKind::Microphone, *f.store, 0);
        sink.append(ramp(0, 4));
        QCOMPARE(sink.currentFailure(), std::optional(maximumReached));
        QCOMPARE(sink.enqueuedSamples(), 0);
        // The first failure wins over the source's later one.
        sink.fail(AudioSourceError{u"gone"_s});
        QVERIFY(failedWith(waitForTask(sink.finish()), maximumReached));
        // Finishing again repeats the same result, so a caller may finish more than once.
        QVERIFY(failedWith(waitForTask(sink.finish()), maximumReached));
    }

    void aSlowStoreEndsTheRecordingWithTheQueueWritten()
    {
        // Every sample flushes and asks for the free space, which waits until the test lets
        // it go: the writer is held inside the store.
        AudioRecoveryConfiguration configuration;
        configuration.syncIntervalSamples = 1;
        AudioStoreFixture f(configuration);
        auto gate = std::make_shared<QSemaphore>();
        auto waiting = std::make_shared<std::atomic<int>>(0);
        AudioRecoveryOptions options;
        options.explicitRoot = f.root();
        options.configuration = configuration;
        options.freeSpace = [gate, waiting](const QString &) -> Result<qint64, FileError> {
            // Counted before the wait, so the test can see that a caller has arrived while it is
            // still held.
            ++*waiting;
            gate->acquire();
            return qint64(1) << 40;
        };
        AudioRecoveryStore slow(options);
        gate->release(1); // the start's own check
        const AudioSessionHandle slowSession = *waitForTask(slow.beginSession(AudioSessionKind::Dictation, u""_s, 1, 1800));
        QVERIFY(waitForTask(slow.beginTrack(AudioTrackKind::Microphone, slowSession, 0)));

        AudioChunkSink sink(slowSession, AudioTrackKind::Microphone, slow, 28800000);
        sink.append({0.5f});
        // Wait until the writer took the first buffer and is held in the store.
        QTRY_COMPARE(waiting->load(), 2);
        // The writer already holds the first buffer, so the queue is empty here and takes exactly
        // its limit; one more buffer is too many.
        for (int index = 0; index < AudioChunkSink::queueLimit; ++index)
            sink.append({0.25f});
        QCOMPARE(sink.currentFailure(), std::nullopt);
        sink.append({0.125f});
        QCOMPARE(sink.currentFailure(), std::optional(AudioFailure(AudioSinkError::CouldNotKeepUp)));
        // The lost buffer is not counted as taken.
        QCOMPARE(sink.enqueuedSamples(), 1 + AudioChunkSink::queueLimit);
        sink.append({0.125f});
        // Must come before finish, which waits for the writer and would never return while it is
        // held. The permits far exceed the checks still to come.
        gate->release(1000);
        QVERIFY(failedWith(waitForTask(sink.finish()), AudioSinkError::CouldNotKeepUp));
        // Falling behind stops new buffers only; what was queued before is still written in full.
        QCOMPARE(waitForTask(slow.sessionSampleCount(slowSession)).value(), 1 + AudioChunkSink::queueLimit);
    }

    void aFailedStoreWriteStopsTheWriter()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
        // The track was never begun: the store refuses the first write.
        AudioChunkSink sink(session, AudioTrackKind::Microphone, *f.store, 100);
        sink.append(ramp(0, 4));
        // The refusal reaches the sink from the writer some time after append has returned, hence
        // the polling.
        QTRY_VERIFY(sink.currentFailure().has_value());
        // Dropped without replacing the failure, so finish still reports the store's own error.
        sink.append(ramp(4, 4));
        QVERIFY(failedWith(waitForTask(sink.finish()), AudioStoreError::of(Case::TrackNotInitialized)));
    }

    void finishingWithoutSamplesFinishesTheTrack()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
        f.beginTrack(session);
        AudioChunkSink sink(session, AudioTrackKind::Microphone, *f.store, 100);
        QVERIFY(waitForTask(sink.finish()));
        QVERIFY(waitForTask(sink.finish()));
        // Finished: a new sink for the same track finds nothing to write to.
        QCOMPARE(storedSamples(f, session), 0);
        // The refusal proves that finish closed the track in the store and not just the queue in
        // the sink.
        QVERIFY(isStoreFailure(f.append(session, {1.0f}), Case::TrackNotInitialized));
    }
};

TALVOR_TEST_MAIN(AudioChunkSinkTest)
#include "tst_audiochunksink.moc"
