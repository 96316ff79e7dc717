#pragma once

#include "voice/dictation/DictationTranscription.h"
#include "audio/recovery/AudioChunkSink.h"
#include "audio/speech/AudioRecorder.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace talvor {

class DiagnosticsCenter;
class MLJobQueue;
class SpeechModel;

// The finished text of one dictation, until the field that asked for it commits or abandons it.
struct DictationTranscriptionHandoff {
    QUuid id;
    QString text;
    bool operator==(const DictationTranscriptionHandoff &) const = default;
};

struct VoiceCaptureOptions {
    // The shared store when none.
    AudioRecoveryStore *store = nullptr;
    // Required; outlives the service.
    SpeechModel *model = nullptr;
    // The shared job list when none.
    MLJobQueue *jobs = nullptr;
    // No diagnostics when none.
    DiagnosticsCenter *diagnostics = nullptr;
    std::chrono::milliseconds monitorPeriod{500};
    // Wall-clock length of a dictation; the sink's own limit is 28,800,000 samples.
    std::chrono::milliseconds durationLimit{std::chrono::minutes(30)};
    std::chrono::milliseconds handoffExpiry{std::chrono::minutes(5)};
    qint64 transcriptionWindow = DictationTranscription::standardWindow;
};

// The dictation service of the capture fields: records the microphone into a crash-safe
// dictation session of at most 30 minutes, turns it into text with the speech model or the
// system recogniser, and hands the text to the field that asked. Until the field commits the
// hand-off, the audio and its text stay in the store; every failure leaves them recoverable.
// Long phases carry a token, so that a cancel or a newer start makes an older phase give up.
// Main thread only.
class VoiceCapture : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Starting, Recording, Transcribing };
    Q_ENUM(State)

    static constexpr qint64 sessionSamples = 28800000;
    static constexpr double sessionSeconds = 1800.0;

    explicit VoiceCapture(VoiceCaptureOptions options, QObject *parent = nullptr);
    ~VoiceCapture() override;

    State state() const { return m_state; }
    // One error line with the speech model, which clears it at every transcription it starts.
    const std::optional<QString> &lastError() const;
    void setLastError(std::optional<QString> error);
    SpeechModel &speechModel() const { return *m_options.model; }
    std::optional<AudioSessionHandle> currentSession() const { return m_session; }
    // Samples the running recording has taken so far; 0 when none runs.
    qint64 recordedSamples() const;

    // Begins a dictation when idle; a failure ends in lastError and Idle.
    QCoro::Task<> start();
    // Stops a recording without transcribing it; the audio stays as a ready session.
    void cancel();
    // Ends the recording and returns its text; none after any failure (lastError says why).
    QCoro::Task<std::optional<DictationTranscriptionHandoff>> stopAndTranscribe(std::optional<QString> language);

    // Stops the expiry of an open hand-off; false when it is not open.
    bool acknowledgeHandoff(const QUuid &id);
    // Deletes the session of an open hand-off; false when it is not open or the deletion failed.
    QCoro::Task<bool> commitHandoff(QUuid id);
    // Puts the session of an open hand-off back among the recoverable recordings.
    QCoro::Task<> abandonHandoff(QUuid id);
    bool isHandoffOpen(const QUuid &id) const { return m_handoffs.contains(id); }

    // "Recording stopped: <reason> The audio was kept for recovery."
    static QString stoppedMessage(const QString &reason);
    // "Recording stopped early: <reason> Transcribing the saved part."
    static QString stoppedEarlyMessage(const QString &reason);
    static QString noSpeechMessage();
    static QString sessionTitle();

Q_SIGNALS:
    void stateChanged(talvor::VoiceCapture::State state);
    void lastErrorChanged();

private:
    void setState(State state);
    void checkRecording();
    void stopAfterFailure(const AudioFailure &failure);
    QCoro::Task<> finishCancelledRecording(std::shared_ptr<AudioChunkSink> sink, std::optional<AudioSessionHandle> session);
    QCoro::Task<> markReady(AudioSessionHandle session);
    void finishRun(const QUuid &token);
    bool holds(const QUuid &token) const { return m_token == token; }
    void recordEngineChoice(bool speechModel);
    void recordOutcome(bool speechModel, const DictationOutcome &outcome, std::optional<double> seconds);
    QUuid registerHandoff(const AudioSessionHandle &session);
    void expireHandoff(const QUuid &id);

    VoiceCaptureOptions m_options;
    AudioRecoveryStore &m_store;
    AudioRecorder m_recorder;
    State m_state = State::Idle;
    std::optional<QUuid> m_token;
    std::optional<AudioSessionHandle> m_session;
    QTimer m_monitor;
    std::optional<QElapsedTimer> m_startedAt;
    // Open hand-offs and the sessions behind them, with the expiry of each unacknowledged one.
    QHash<QUuid, AudioSessionHandle> m_handoffs;
    QHash<QUuid, std::shared_ptr<QTimer>> m_expiries;
    bool m_outcomeRecorded = false;
};

} // namespace talvor
