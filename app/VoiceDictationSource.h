#pragma once

#include "ai/speech/SpeechModel.h"
#include "voice/dictation/VoiceCapture.h"
#include "capture/model/DictationSource.h"

namespace talvor {

class DiagnosticsCenter;

// The capture views' dictation: the program's dictation service over the speech model (the
// installed Whisper model, else the built-in recogniser), recording into the crash-safe
// store. Main thread.
class VoiceDictationSource final : public DictationSource {
    Q_OBJECT

public:
    explicit VoiceDictationSource(DiagnosticsCenter &diagnostics, QObject *parent = nullptr);
    // Over a speech model made of `speech` and a service made of `voice`, whose model is this
    // source's own.
    VoiceDictationSource(SpeechModelOptions speech, VoiceCaptureOptions voice, QObject *parent = nullptr);

    VoiceCapture &voice() { return m_voice; }

    State state() const override;
    std::optional<QString> lastError() const override { return m_voice.lastError(); }
    bool usesSpeechModel() const override { return m_model.isSpeechModelInstalled(); }
    void prewarm() override { m_model.prewarmIfPossible(); }
    QCoro::Task<> start() override;
    void cancel() override { m_voice.cancel(); }
    QCoro::Task<std::optional<DictatedText>> stopAndTranscribe(std::optional<QString> language) override;
    bool acknowledge(const QUuid &id) override { return m_voice.acknowledgeHandoff(id); }
    QCoro::Task<> commit(QUuid id) override;
    QCoro::Task<> abandon(QUuid id) override;

private:
    SpeechModel m_model;
    VoiceCapture m_voice;
};

} // namespace talvor
