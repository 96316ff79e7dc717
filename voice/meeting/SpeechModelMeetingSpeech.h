#pragma once

#include "voice/meeting/MeetingSpeechEngine.h"

namespace talvor {

class SpeechModel;

// Meetings transcribe through the dictation's speech model: with the installed Whisper model,
// else with the system recogniser. The model outlives this engine.
class SpeechModelMeetingSpeech : public MeetingSpeechEngine {
public:
    explicit SpeechModelMeetingSpeech(SpeechModel &model);

    bool isSpeechModelInstalled() const override;
    void prewarmIfPossible() override;
    // The model takes 16 kHz samples, the rate of every stored recording.
    QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, double sampleRate,
                                                            std::optional<QString> language) override;

private:
    SpeechModel &m_model;
};

} // namespace talvor
