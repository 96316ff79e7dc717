#pragma once

#include "audio/speech/SystemSpeechTranscriber.h"
#include "core/Result.h"
#include "core/async/SerialQueue.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace talvor {

// What meeting transcription asks of the speech engines: one call that recognises a stretch
// of audio with whichever engine is in use, off the main thread, and says whether the speech
// model is installed. A failure is the engine's message for the user.
class MeetingSpeechEngine {
public:
    using Segment = SystemSpeechTranscriber::Segment;

    virtual ~MeetingSpeechEngine() = default;
    virtual bool isSpeechModelInstalled() const = 0;
    // Lets the engine load its model while a meeting is being recorded.
    virtual void prewarmIfPossible() = 0;
    // 16 kHz mono samples; `language` none lets the engine choose. Segment times are seconds
    // from the first sample passed in.
    virtual QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, double sampleRate,
                                                                    std::optional<QString> language) = 0;
};

// The system recogniser as the meeting's engine, on a thread of its own.
class SystemMeetingSpeech : public MeetingSpeechEngine {
public:
    explicit SystemMeetingSpeech(std::unique_ptr<SystemSpeechTranscriber> transcriber
                                 = std::make_unique<SystemSpeechTranscriber>());
    ~SystemMeetingSpeech() override;

    bool isSpeechModelInstalled() const override { return false; }
    void prewarmIfPossible() override {}
    QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, double sampleRate,
                                                            std::optional<QString> language) override;

    // A grammar that only its sentences can be heard through, for tests of known speech.
    void setGrammar(std::optional<QString> grammar) { m_grammar = std::move(grammar); }

private:
    std::unique_ptr<SystemSpeechTranscriber> m_transcriber;
    std::optional<QString> m_grammar;
    SerialQueue m_queue;
};

} // namespace talvor
