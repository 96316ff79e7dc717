/*
 * Runs the system recogniser as a task on a serial queue and passes on its segments, or its error
 * as text.
 */
#include "voice/meeting/MeetingSpeechEngine.h"

namespace talvor {

SystemMeetingSpeech::SystemMeetingSpeech(std::unique_ptr<SystemSpeechTranscriber> transcriber)
    : m_transcriber(std::move(transcriber))
{
}

SystemMeetingSpeech::~SystemMeetingSpeech() = default;

QCoro::Task<Result<QList<MeetingSpeechEngine::Segment>, QString>>
SystemMeetingSpeech::transcribe(QList<float> samples, double sampleRate, std::optional<QString> language)
{
    using Outcome = Result<QList<Segment>, QString>;
    // The task uses the transcriber and grammar through this, so the object must outlive it. The
    // grammar is read when the task runs, not when transcribe() is called.
    QCoro::Task<Outcome> running = m_queue.run([this, samples = std::move(samples), sampleRate, language]() -> Outcome {
        auto recognised = m_transcriber->transcribe(samples, sampleRate, language, m_grammar);
        if (!recognised)
            return Failure{recognised.error().description()};
        return *recognised;
    });
    Outcome outcome = co_await running;
    co_return outcome;
}

} // namespace talvor
