#pragma once

#include "audio/recovery/AudioChunkSink.h"
#include "core/Result.h"
#include "platform/audio/PulseAudioCapture.h"

#include <QString>

#include <memory>
#include <mutex>

namespace talvor {

// Records the microphone (or the computer's own sound) into the sink of a running session:
// every 100 ms buffer of 16 kHz mono float samples goes to the sink from the capture's reading
// thread; a failure of the sound server is recorded on the sink, which its owner polls. One
// recorder serves every dictation of its owner, one sink at a time.
class AudioRecorder {
public:
    explicit AudioRecorder(CapturedSound sound = CapturedSound::Microphone);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Starts feeding `sink`. On failure nothing runs and the sink is neither kept nor finished.
    Result<void, AudioFailure> start(std::shared_ptr<AudioChunkSink> sink);
    // Stops the capture, waits for the buffer being delivered and hands back the sink it fed
    // (none when it was not running); the caller finishes it.
    std::shared_ptr<AudioChunkSink> stop();
    // The sink being fed, for the owner's failure poll.
    std::shared_ptr<AudioChunkSink> currentSink() const;

private:
    PulseAudioCapture m_capture;
    mutable std::mutex m_lock;
    std::shared_ptr<AudioChunkSink> m_sink;
};

} // namespace talvor
