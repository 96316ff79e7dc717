#pragma once

#include "voice/meeting/MeetingAudioSource.h"
#include "voice/meeting/MeetingSpeechEngine.h"
#include "audio/recovery/AudioRecoveryStore.h"
#include "audio/speech/TranscriptionSegment.h"
#include "core/Clock.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "notes/records/LocalNoteDocument.h"

#include <QCoroTask>
#include <QHash>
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
    // The meeting's summary and action items from its plain transcript text.
    std::function<QCoro::Task<std::optional<QString>>(QString)> summarize;
    std::function<QCoro::Task<QStringList>(QString)> extractTasks;
    // Joins a transcript note to the links' transcript notes; not set where no links exist.
    std::function<QCoro::Task<bool>(QString)> registerTranscriptNote;
    // Whether the microphone may be recorded (the user's consent); allowed when not set.
    std::function<QCoro::Task<bool>()> requestMicrophone;
    // Where every transcription run is recorded; none records nothing.
    DiagnosticsCenter *diagnostics = nullptr;
};

// Records a meeting from the microphone (and, when asked, the computer's own sound as a second
// track) into the crash-safe audio store, transcribes it in five-minute pieces, labels the
// speakers and publishes one transcript note; offers interrupted recordings for recovery, keeps
// speaker names, summary and action items, and rewrites the saved note after such changes as
// long as nobody else edited it. One per program; main thread only. The audio of a session is
// deleted only once its transcript is saved or the user asked for it.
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

    // --- Observed by the panel (changed() after every real change) ------------------------
    State state() const { return m_state; }
    double elapsed() const { return m_elapsed; }
    // The shown transcript: adjacent turns of one speaker merged.
    const QList<TranscriptionSegment> &segments() const { return m_segments; }
    // The labelled segments before merging, with their speaker features.
    const QList<TranscriptionSegment> &labelled() const { return m_labelled; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<RecoveryCandidate> &recoveryCandidate() const { return m_recoveryCandidate; }
    bool isCheckingRecovery() const { return m_checkingRecovery; }
    const QString &eventTitle() const { return m_eventTitle; }
    std::optional<qint64> speakerCount() const { return m_speakerCount; }
    void setSpeakerCount(std::optional<qint64> count);
    bool includeSystemAudio() const { return m_includeSystemAudio; }
    void setIncludeSystemAudio(bool include);
    SystemAudioStatus systemAudioStatus() const { return m_systemAudioStatus; }
    const QHash<QString, QString> &speakerNames() const { return m_speakerNames; }
    const QString &summary() const { return m_summary; }
    bool summaryInProgress() const { return m_summaryInProgress; }
    bool actionItemsInProgress() const { return m_actionItemsInProgress; }
    const QStringList &actionItems() const { return m_actionItems; }
    const std::optional<QString> &savedNoteID() const { return m_savedNoteID; }
    bool generatedSyncConflict() const { return m_generatedSyncConflict; }
    bool conflictResolutionInFlight() const { return m_conflictResolutionInFlight; }
    // Not shown; for the note synchronisation and its tests.
    const std::optional<QString> &savedFolderID() const { return m_savedFolderID; }
    std::optional<quint64> savedNoteRevision() const { return m_savedNoteRevision; }
    bool generatedSyncBlocked() const { return m_generatedSyncBlocked; }
    bool generatedSyncRunning() const { return m_generatedSyncToken.has_value(); }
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

    // --- Speakers, summary, action items ---------------------------------------------------
    QString displayName(const QString &label) const;
    void renameSpeaker(const QString &label, const QString &name);
    // One "<speaker>: <text>" line per shown segment.
    QString transcriptText() const;
    // Labels the finished transcript again for `count` speakers (none: estimated).
    void changeSpeakerCount(std::optional<qint64> count);
    QCoro::Task<> summarize();
    QCoro::Task<QStringList> findActionItems();

    // --- The saved note --------------------------------------------------------------------
    // The note body from the current title, summary, segments and speaker names.
    QString transcriptNoteHTML() const;
    void scheduleGeneratedNoteSync();
    QCoro::Task<> saveTranscriptSeparately();
    QCoro::Task<> overwriteNote();
    QCoro::Task<> openSavedNote();

    // The short reason of a failure for messages.
    static QString failureReason(const AudioFailure &failure);

    // One diagnostic event of the transcription feature per call, while diagnostics are on.
    void recordTranscriptionRun(DiagnosticOutcome outcome, std::optional<DiagnosticErrorCode> code,
                                std::optional<DiagnosticErrorCategory> category, double seconds);

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &field, T value);
    void clearTranscriptAndNote();
    void endOperation(const std::optional<QUuid> &token);
    void tick();
    void stopTicker();
    QCoro::Task<> discardQuietly(AudioSessionHandle session);
    QCoro::Task<> stopAndDropSystemCapture();
    QCoro::Task<> finishMeetingTranscription(std::optional<QString> language, QUuid token,
                                             std::optional<AudioFailure> stopError);
    QCoro::Task<std::optional<QList<TranscriptionSegment>>>
    transcribeMeetingSession(AudioSessionHandle session, std::optional<QString> language,
                             std::optional<qint64> speakerCount, QUuid token);
    // Makes `document` the saved note, joins it to the links and records the publication.
    QCoro::Task<AudioRecoveryStore::Outcome<void>> publishTo(LocalNoteDocument document, bool blocked,
                                                             AudioSessionHandle session);
    QCoro::Task<bool> saveTranscriptNote(QList<TranscriptionSegment> segments, AudioSessionHandle session);
    // The failure is the reason shown.
    QCoro::Task<Result<bool, QString>> completeTranscriptPublication(AudioSessionHandle session);
    QCoro::Task<bool> saveDictationNote(const QString &text, AudioSessionHandle session);
    QCoro::Task<> runGeneratedNoteSync(QUuid token);
    // Runs the transcription job and records how it ended: segments, none recognised, or a
    // failure (which set lastError).
    QCoro::Task<std::optional<QList<TranscriptionSegment>>>
    runTranscriptionJob(QString title, AudioSessionHandle session, std::optional<QString> language,
                        std::optional<qint64> speakerCount, QUuid token);
    bool sameIdentifiers(const QList<QUuid> &ids) const;
    QList<QUuid> segmentIdentifiers() const;

    NotesViewModel &m_notes;
    MeetingTranscriberServices m_services;
    std::unique_ptr<SerialQueue> m_ownProcessing;
    std::unique_ptr<MeetingAudioSource> m_microphone;
    std::unique_ptr<MeetingAudioSource> m_systemCapture;

    State m_state = State::Idle;
    double m_elapsed = 0;
    QList<TranscriptionSegment> m_segments;
    QList<TranscriptionSegment> m_labelled;
    std::optional<QString> m_lastError;
    std::optional<RecoveryCandidate> m_recoveryCandidate;
    bool m_checkingRecovery = false;
    QString m_eventTitle;
    std::optional<qint64> m_speakerCount;
    bool m_includeSystemAudio = false;
    SystemAudioStatus m_systemAudioStatus = SystemAudioStatus::Off;
    QHash<QString, QString> m_speakerNames;
    QString m_summary;
    bool m_summaryInProgress = false;
    bool m_actionItemsInProgress = false;
    QStringList m_actionItems;
    std::optional<QString> m_savedNoteID;
    std::optional<QString> m_savedFolderID;
    std::optional<quint64> m_savedNoteRevision;
    bool m_generatedSyncBlocked = false;
    bool m_generatedSyncConflict = false;
    bool m_conflictResolutionInFlight = false;
    quint64 m_generatedSyncGeneration = 0;
    std::optional<QUuid> m_generatedSyncToken;
    quint64 m_reclusterGeneration = 0;
    quint64 m_summaryGeneration = 0;

    std::optional<AudioSessionHandle> m_currentSession;
    std::optional<QUuid> m_operationToken;
    bool m_recorderStarted = false;
    std::optional<Date> m_startedAt;
    QTimer m_ticker;
};

// The transcript note's body: the heading (the title, else "Meeting transcript"), the summary
// when there is one, and one line per segment with its speaker (a name given to its label, else
// the label) in bold, its start as MM:SS and its text; every text escaped.
QString transcriptNoteHTML(const QString &title, const QString &summary, const QList<TranscriptionSegment> &segments,
                           const QHash<QString, QString> &speakerNames);

} // namespace talvor
