#include "audio/speech/AudioRecorder.h"

namespace talvor {

AudioRecorder::AudioRecorder(CapturedSound sound)
    : m_capture(sound, sound == CapturedSound::Microphone ? QStringLiteral("Dictation") : QStringLiteral("System audio"))
{
}

AudioRecorder::~AudioRecorder()
{
    m_capture.stop();
}

Result<void, AudioFailure> AudioRecorder::start(std::shared_ptr<AudioChunkSink> sink)
{
    stop();
    AudioChunkSink *target = sink.get();
    Result<void, QString> started = m_capture.start([target](QList<float> samples) { target->append(std::move(samples)); },
                                                    [target](QString description) {
                                                        target->fail(AudioSourceError{std::move(description)});
                                                    });
    if (!started)
        return Failure{AudioFailure(AudioSourceError{started.error()})};
    std::lock_guard guard(m_lock);
    m_sink = std::move(sink);
    return {};
}

std::shared_ptr<AudioChunkSink> AudioRecorder::stop()
{
    // The capture's thread has ended when this returns, so no handler still uses the sink.
    m_capture.stop();
    std::lock_guard guard(m_lock);
    return std::exchange(m_sink, nullptr);
}

std::shared_ptr<AudioChunkSink> AudioRecorder::currentSink() const
{
    std::lock_guard guard(m_lock);
    return m_sink;
}

} // namespace talvor
