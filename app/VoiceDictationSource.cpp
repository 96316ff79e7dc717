/*
 * Adapts the voice capture service to the dictation interface of the capture views. Two of the
 * service's signals become the one changed(), its states are translated one to one, and the
 * coroutines await the service's tasks and pass on what they bring.
 */
#include "app/VoiceDictationSource.h"

namespace talvor {

namespace {

VoiceCaptureOptions withModel(VoiceCaptureOptions options, SpeechModel &model)
{
    options.model = &model;
    return options;
}

VoiceCaptureOptions withDiagnostics(DiagnosticsCenter &diagnostics)
{
    VoiceCaptureOptions options;
    options.diagnostics = &diagnostics;
    return options;
}

} // namespace

VoiceDictationSource::VoiceDictationSource(DiagnosticsCenter &diagnostics, QObject *parent)
    : VoiceDictationSource(SpeechModelOptions::standard(), withDiagnostics(diagnostics), parent)
{
}

// m_model is declared before m_voice, so it exists when its address goes into the voice options,
// and it is destroyed after the service that was given that address.
VoiceDictationSource::VoiceDictationSource(SpeechModelOptions speech, VoiceCaptureOptions voice, QObject *parent)
    : DictationSource(parent), m_model(std::move(speech)), m_voice(withModel(std::move(voice), m_model))
{
    connect(&m_voice, &VoiceCapture::stateChanged, this, &DictationSource::changed);
    connect(&m_voice, &VoiceCapture::lastErrorChanged, this, &DictationSource::changed);
}

DictationSource::State VoiceDictationSource::state() const
{
    switch (m_voice.state()) {
    case VoiceCapture::State::Idle:
        return State::Idle;
    case VoiceCapture::State::Starting:
        return State::Preparing;
    case VoiceCapture::State::Recording:
        return State::Recording;
    case VoiceCapture::State::Transcribing:
        break;
    }
    // Stands after the switch so that every path returns a value, while the switch, having no
    // default, lets a compiler warn of a state added later.
    return State::Transcribing;
}

QCoro::Task<> VoiceDictationSource::start()
{
    QCoro::Task<> starting = m_voice.start();
    co_await starting;
}

QCoro::Task<std::optional<DictatedText>> VoiceDictationSource::stopAndTranscribe(std::optional<QString> language)
{
    QCoro::Task<std::optional<DictationTranscriptionHandoff>> stopping = m_voice.stopAndTranscribe(std::move(language));
    const std::optional<DictationTranscriptionHandoff> handoff = co_await stopping;
    // Without a handoff there is no text and no id, so the caller has nothing to commit or
    // abandon.
    if (!handoff)
        co_return std::nullopt;
    co_return DictatedText{handoff->id, handoff->text};
}

QCoro::Task<> VoiceDictationSource::commit(QUuid id)
{
    // A failure is told through the service's last error.
    QCoro::Task<bool> committing = m_voice.commitHandoff(id);
    co_await committing;
}

QCoro::Task<> VoiceDictationSource::abandon(QUuid id)
{
    QCoro::Task<> abandoning = m_voice.abandonHandoff(id);
    co_await abandoning;
}

} // namespace talvor
