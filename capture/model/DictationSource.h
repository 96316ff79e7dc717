#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

// A finished dictation handed to the capture field that asked for it; its recording waits in
// the dictation service until the field commits or abandons it.
struct DictatedText {
    QUuid id;
    QString text;
    bool operator==(const DictatedText &) const = default;
};

// The program's dictation service as the capture views use it. Main thread.
class DictationSource : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Preparing, Recording, Transcribing };
    Q_ENUM(State)

    using QObject::QObject;

    virtual State state() const = 0;
    // The last problem, cleared when a dictation starts.
    virtual std::optional<QString> lastError() const = 0;
    // Whether the on-device Whisper model transcribes (else the built-in recogniser).
    virtual bool usesSpeechModel() const = 0;
    // Loads the speech model ahead of the first transcription where the machine allows.
    virtual void prewarm() = 0;
    // Begins recording when idle.
    virtual QCoro::Task<> start() = 0;
    // Drops a running recording.
    virtual void cancel() = 0;
    // Ends the recording and answers its text; none after a failure (see lastError).
    virtual QCoro::Task<std::optional<DictatedText>> stopAndTranscribe(std::optional<QString> language) = 0;
    // False when the text is no longer pending (it expired).
    virtual bool acknowledge(const QUuid &id) = 0;
    // The text reached its items: its recording is discarded.
    virtual QCoro::Task<> commit(QUuid id) = 0;
    // The text was given up: its recording stays recoverable.
    virtual QCoro::Task<> abandon(QUuid id) = 0;

Q_SIGNALS:
    // The state or the last error changed.
    void changed();
};

} // namespace talvor
