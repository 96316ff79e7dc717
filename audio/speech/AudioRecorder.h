#pragma once

#include "audio/recovery/AudioChunkSink.h"
#include "core/Result.h"
#include "platform/audio/PulseAudioCapture.h"

#include <QCoroTask>
#include <QString>

#include <memory>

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

    // Starts feeding `sink`. The sound server is reached off the caller's thread, so that a
    // server that does not answer (the client library waits 30 s for it) never holds up the
    // caller's event loop. On failure nothing runs and the sink is neither kept nor finished;
    // a stop, or the recorder's end, before the server answered makes the start fail.
    QCoro::Task<Result<void, AudioFailure>> start(std::shared_ptr<AudioChunkSink> sink);
    // Stops the capture, waits for the buffer being delivered and hands back the sink it fed
    // (none when it was not running); the caller finishes it.
    std::shared_ptr<AudioChunkSink> stop();
    // The sink being fed, for the owner's failure poll.
    std::shared_ptr<AudioChunkSink> currentSink() const;

    // What a start answers when a stop came before the sound server did.
    static AudioFailure stoppedBeforeStartFailure();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace talvor
