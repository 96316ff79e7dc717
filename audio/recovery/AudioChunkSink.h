#pragma once

#include "audio/recovery/AudioRecoveryStore.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace talvor {

// The hand-off of one recorded track from an audio thread to the store. The audio thread
// offers buffers (16 kHz mono floats) and returns at once; a writer thread stores them in
// order through the store. The sink enforces the track's sample limit, notices a store that
// falls 64 buffers behind, and keeps the first failure, which the recorder polls and finish()
// reports. Nothing ever throws into or blocks the audio thread.
class AudioChunkSink {
public:
    using SinkError = AudioSinkError;
    static constexpr qsizetype queueLimit = 64;

    // Meetings pass 115,200,000 samples per track, dictation 28,800,000. `store` must outlive
    // the sink.
    AudioChunkSink(AudioSessionHandle session, AudioTrackKind track, AudioRecoveryStore &store, qint64 maximumSamples);
    // A sink that was never finished still writes what it queued before its writer ends; its
    // track stays open in the store.
    ~AudioChunkSink();
    AudioChunkSink(const AudioChunkSink &) = delete;
    AudioChunkSink &operator=(const AudioChunkSink &) = delete;

    // Offers one buffer; called from one audio thread at a time. Past the limit the buffer is
    // cut and MaximumDurationReached recorded; a full queue records CouldNotKeepUp and loses the
    // buffer; after a failure buffers are dropped without a report.
    void append(QList<float> buffer);
    // Records a failure of the audio source; the first failure wins.
    void fail(AudioFailure failure);
    std::optional<AudioFailure> currentFailure() const;
    // Samples accepted so far.
    qint64 enqueuedSamples() const;

    // Stops accepting, waits until everything queued is written, finishes the track in the
    // store (also after a failure, so that what was written stays recoverable) and reports the
    // first failure, else the store's. The audio source must be stopped first.
    QCoro::Task<Result<void, AudioFailure>> finish();

    class Shared;

private:
    AudioSessionHandle m_session;
    AudioTrackKind m_track;
    AudioRecoveryStore &m_store;
    qint64 m_maximumSamples;
    std::shared_ptr<Shared> m_shared;
};

} // namespace talvor
