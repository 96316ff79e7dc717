#pragma once

#include "audio/recovery/AudioChunkSink.h"
#include "audio/speech/AudioRecorder.h"

#include <functional>
#include <memory>

namespace talvor {

// One sound a meeting records into a track: the microphone or the computer's own sound.
class MeetingAudioSource {
public:
    virtual ~MeetingAudioSource() = default;
    // On failure nothing runs and the sink is neither kept nor finished. The caller's event
    // loop goes on while the source starts; a stop meanwhile makes the start fail.
    virtual QCoro::Task<Result<void, AudioFailure>> start(std::shared_ptr<AudioChunkSink> sink) = 0;
    // Stops and hands back the sink it fed (none when it was not running); the caller
    // finishes it.
    virtual std::shared_ptr<AudioChunkSink> stop() = 0;
    virtual std::shared_ptr<AudioChunkSink> currentSink() const = 0;
};

using MeetingAudioSourceFactory = std::function<std::unique_ptr<MeetingAudioSource>(CapturedSound)>;

// The sound server's capture of either sound.
class RecorderAudioSource : public MeetingAudioSource {
public:
    explicit RecorderAudioSource(CapturedSound sound) : m_recorder(sound) {}
    QCoro::Task<Result<void, AudioFailure>> start(std::shared_ptr<AudioChunkSink> sink) override
    {
        return m_recorder.start(std::move(sink));
    }
    std::shared_ptr<AudioChunkSink> stop() override { return m_recorder.stop(); }
    std::shared_ptr<AudioChunkSink> currentSink() const override { return m_recorder.currentSink(); }

    static std::unique_ptr<MeetingAudioSource> make(CapturedSound sound)
    {
        return std::make_unique<RecorderAudioSource>(sound);
    }

private:
    AudioRecorder m_recorder;
};

} // namespace talvor
