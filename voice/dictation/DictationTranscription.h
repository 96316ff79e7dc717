#pragma once

#include "ai/models/CancelFlag.h"
#include "audio/recovery/AudioRecoveryStore.h"
#include "audio/speech/SystemSpeechTranscriber.h"
#include "diagnostics/DiagnosticVocabulary.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace talvor {

class SpeechModel;

// The reason that completes "Recording stopped: …" for a dictation: the 30-minute limit, the
// disk that could not keep up, else the failure's own description.
QString dictationStopReason(const AudioFailure &failure);

// What a dictation's diagnostics outcome says.
struct DictationOutcome {
    DiagnosticOutcome outcome = DiagnosticOutcome::Failure;
    std::optional<DiagnosticErrorCode> code;
    std::optional<DiagnosticErrorCategory> category;
    bool operator==(const DictationOutcome &) const = default;
};

// The text of a stored dictation session and what happened on the way.
struct DictationText {
    // Trimmed and never empty when present.
    std::optional<QString> text;
    // The message for the user's error line, when something failed.
    std::optional<QString> error;
    // The outcome the path decided itself; none leaves it to the caller (text or no speech).
    std::optional<DictationOutcome> outcome;
};

// Reads a finished dictation session back in windows of at most five minutes and turns each
// window into text, with the speech model or with the system recogniser. A window that the
// speech model fails on fails the whole run, so that its audio is never taken for transcribed.
class DictationTranscription {
public:
    static constexpr qint64 standardWindow = 4800000;

    explicit DictationTranscription(AudioRecoveryStore &store, qint64 window = standardWindow);

    // The half-open sample ranges of a session of `count` samples.
    QList<std::pair<qint64, qint64>> windows(qint64 count) const;

    // More than 1600 samples are needed; a cancelled run gives no text.
    QCoro::Task<DictationText> withSpeechModel(AudioSessionHandle session, SpeechModel &model,
                                               std::optional<QString> language, std::shared_ptr<CancelFlag> cancel);
    // More than a tenth of the session's rate is needed. A recogniser error keeps the text of
    // the windows before it.
    QCoro::Task<DictationText> withSystemSpeech(AudioSessionHandle session, SpeechModel &model,
                                                std::optional<QString> language, std::shared_ptr<CancelFlag> cancel);

    // The outcome a recogniser error records.
    static DictationOutcome outcomeOf(const SystemSpeechTranscriber::TranscriberError &error);

private:
    AudioRecoveryStore &m_store;
    qint64 m_window;
};

} // namespace talvor
