#pragma once

#include "voice/meeting/MeetingAudioSource.h"
#include "voice/meeting/MeetingSpeechEngine.h"
#include "voice/meeting/MeetingTranscript.h"
#include "audio/recovery/AudioRecoveryStore.h"
#include "audio/speech/TranscriptionSegment.h"
#include "core/Clock.h"
#include "diagnostics/DiagnosticVocabulary.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class DiagnosticsCenter;
class MLJobQueue;
class NotesViewModel;
class SerialQueue;

// What the transcriber uses besides the notes; each must outlive it.
struct MeetingTranscriberServices {
    AudioRecoveryStore *store = nullptr;
    MeetingSpeechEngine *speech = nullptr;
    MLJobQueue *jobs = nullptr;
    // Where speaker labelling runs, one piece of work at a time, off the main thread; a
    // queue of the transcriber's own unless set.
    SerialQueue *processing = nullptr;
    // The sound sources of a recording; the sound server's unless set.
    MeetingAudioSourceFactory audioSources;
    // Elapsed recording time is measured on it; the monotonic clock unless set.
    const Clock *clock = nullptr;
    // The summary, action items and links of the transcripts.
    MeetingTranscriptServices transcript;
    // Whether the microphone may be recorded (the user's consent); allowed when not set.
    std::function<QCoro::Task<bool>()> requestMicrophone;
    // Where every transcription run is recorded; none records nothing.
    DiagnosticsCenter *diagnostics = nullptr;
};

// Records a meeting from the microphone (and, when asked, the computer's own sound as a second
// track) into the crash-safe audio store, transcribes it in five-minute pieces, labels the
// speakers and publishes one transcript note; offers interrupted recordings for recovery. The
// transcript itself (speaker names, summary, action items, the saved note) is its
// MeetingTranscript. One per program; main thread only. The audio of a session is deleted only
// once its transcript is saved or the user asked for it.
class MeetingTranscriber : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Preparing, Recording, Transcribing };
    enum class SystemAudioStatus { Off, Capturing, Unavailable };

    // An interrupted recording offered for recovery.
    struct RecoveryCandidate {
        QUuid id;
        AudioSessionKind kind = AudioSessionKind::Meeting;
        QString title;
        Date createdAt;
        double duration = 0;
        bool hasSystemAudio = false;
        std::optional<QString> pendingText;
        bool operator==(const RecoveryCandidate &) const = default;
    };

    static constexpr double maximumSeconds = 7200;
    static constexpr qint64 maximumTrackSamples = 115200000;
    static constexpr int tickMilliseconds = 500;

    // Starts the recovery check.
    MeetingTranscriber(NotesViewModel &notes, MeetingTranscriberServices services, QObject *parent = nullptr);
    ~MeetingTranscriber() override;

    // --- Observed by the panel (changed() after every real change, the transcript's too) ---
    State state() const { return m_state; }
    double elapsed() const { return m_elapsed; }
    // The transcript of the current or last recording; failures of its work show in lastError.
    MeetingTranscript &transcript() { return *m_transcript; }
    const MeetingTranscript &transcript() const { return *m_transcript; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<RecoveryCandidate> &recoveryCandidate() const { return m_recoveryCandidate; }
    bool isCheckingRecovery() const { return m_checkingRecovery; }
    bool includeSystemAudio() const { return m_includeSystemAudio; }
    void setIncludeSystemAudio(bool include);
    SystemAudioStatus systemAudioStatus() const { return m_systemAudioStatus; }
    std::optional<AudioSessionHandle> currentSession() const { return m_currentSession; }

    // --- Recording ------------------------------------------------------------------------
    // From idle only: a session of one or two tracks, the recorders started, the ticker
    // running; every failure leaves no session behind and says why in lastError.
    QCoro::Task<> startMeetingRecording(QString eventTitle);
    // From recording only: the capture stopped, the session transcribed and published.
    QCoro::Task<> stopMeetingRecording(std::optional<QString> language = std::nullopt);
    QCoro::Task<> refreshRecoveryCandidate();

    // --- Recovery -------------------------------------------------------------------------
    // Transcribes the offered recording (a meeting into its transcript note, a dictation into
    // a note of its own) or adopts its earlier publication.
    QCoro::Task<> recoverAndTranscribe(std::optional<QString> language = std::nullopt);
    QCoro::Task<> discardRecovery();
    // Drops the current recording or transcript and its audio. Refused (false, with a message)
    // while recording or transcribing, so that audio without a transcript is never lost by it.
    QCoro::Task<bool> reset();

    // The short reason of a failure for messages.
    static QString failureReason(const AudioFailure &failure);

    // One diagnostic event of the transcription feature per call, while diagnostics are on.
    void recordTranscriptionRun(DiagnosticOutcome outcome, std::optional<DiagnosticErrorCode> code,
                                std::optional<DiagnosticErrorCategory> category, double seconds);

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &field, T value);
    void endOperation(const std::optional<QUuid> &token);
    void tick();
    void stopTicker();
    QCoro::Task<> discardQuietly(AudioSessionHandle session);
    static QCoro::Task<> stopAndDrop(std::unique_ptr<MeetingAudioSource> capture);
    QCoro::Task<> stopAndDropSystemCapture();
    QCoro::Task<> finishMeetingTranscription(std::optional<QString> language, QUuid token,
                                             std::optional<AudioFailure> stopError);
    QCoro::Task<std::optional<QList<TranscriptionSegment>>> transcribeMeetingSession(AudioSessionHandle session,
                                                                                     std::optional<QString> language,
                                                                                     std::optional<qint64> speakerCount,
                                                                                     QUuid token);
    // The failure is the reason shown.
    QCoro::Task<Result<bool, QString>> completeTranscriptPublication(AudioSessionHandle session);
    // Runs the transcription job and records how it ended: segments, none recognised, or a
    // failure (which set lastError).
    QCoro::Task<std::optional<QList<TranscriptionSegment>>>
    runTranscriptionJob(QString title, AudioSessionHandle session, std::optional<QString> language,
                        std::optional<qint64> speakerCount, QUuid token);

    NotesViewModel &m_notes;
    MeetingTranscriberServices m_services;
    std::unique_ptr<SerialQueue> m_ownProcessing;
    std::unique_ptr<MeetingAudioSource> m_microphone;
    std::unique_ptr<MeetingAudioSource> m_systemCapture;
    std::unique_ptr<MeetingTranscript> m_transcript;

    State m_state = State::Idle;
    double m_elapsed = 0;
    std::optional<QString> m_lastError;
    std::optional<RecoveryCandidate> m_recoveryCandidate;
    bool m_checkingRecovery = false;
    bool m_includeSystemAudio = false;
    SystemAudioStatus m_systemAudioStatus = SystemAudioStatus::Off;

    std::optional<AudioSessionHandle> m_currentSession;
    std::optional<QUuid> m_operationToken;
    bool m_recorderStarted = false;
    std::optional<Date> m_startedAt;
    QTimer m_ticker;
};

} // namespace talvor
