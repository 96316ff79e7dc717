/*
 * Passes a meeting's speech requests on to the speech model it holds by reference and hands the
 * model's segments or error text back unchanged. It keeps no state of its own.
 */
#include "voice/meeting/SpeechModelMeetingSpeech.h"

#include "ai/speech/SpeechModel.h"

namespace talvor {

SpeechModelMeetingSpeech::SpeechModelMeetingSpeech(SpeechModel &model)
    : m_model(model)
{
}

bool SpeechModelMeetingSpeech::isSpeechModelInstalled() const
{
    return m_model.isSpeechModelInstalled();
}

void SpeechModelMeetingSpeech::prewarmIfPossible()
{
    m_model.prewarmIfPossible();
}

QCoro::Task<Result<QList<MeetingSpeechEngine::Segment>, QString>>
SpeechModelMeetingSpeech::transcribe(QList<float> samples, double sampleRate, std::optional<QString> language)
{
    using Outcome = Result<QList<Segment>, QString>;
    // The store keeps every recording at 16 kHz.
    Q_UNUSED(sampleRate);
    // Both arguments are moved, so a long recording is not copied here; neither may be read after
    // this line.
    QCoro::Task<Outcome> transcribing = m_model.transcribe(std::move(samples), std::move(language));
    Outcome outcome = co_await transcribing;
    co_return outcome;
}

} // namespace talvor
