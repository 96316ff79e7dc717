#pragma once

#include "audio/recovery/AudioRecoveryStore.h"
#include "audio/speech/TranscriptionSegment.h"
#include "notes/records/LocalNoteDocument.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace talvor {

class DiarizationService;
class NotesViewModel;
class SerialQueue;

// What a transcript asks of the rest of the program.
struct MeetingTranscriptServices {
    // The meeting's summary and action items from its plain transcript text.
    std::function<QCoro::Task<std::optional<QString>>(QString)> summarize;
    std::function<QCoro::Task<QStringList>(QString)> extractTasks;
    // Joins a transcript note to the links' transcript notes; not set where no links exist.
    std::function<QCoro::Task<bool>(QString)> registerTranscriptNote;
};

// The transcript of one meeting as a document: its segments as labelled and as shown, the
// speakers' names, the summary and action items, and the note it was saved to, rewritten after
// each change as long as nobody else edited it. MeetingTranscriber fills it from a recording;
// main thread only.
class MeetingTranscript : public QObject {
    Q_OBJECT

public:
    // A failure to show, or nothing to clear the shown one.
    using ErrorReport = std::function<void(std::optional<QString>)>;

    // `store` keeps each session's publication, so that a note is written once per session;
    // speaker labelling runs on `processing`. Both must outlive the transcript.
    MeetingTranscript(NotesViewModel &notes, AudioRecoveryStore &store, SerialQueue &processing,
                      MeetingTranscriptServices services, ErrorReport reportError, QObject *parent = nullptr);

    // The speaker labelling of meetings.
    static DiarizationService diarization();

    // --- Observed by the panel (changed() after every real change) ------------------------
    const QString &eventTitle() const { return m_eventTitle; }
    // The shown transcript: adjacent turns of one speaker merged.
    const QList<TranscriptionSegment> &segments() const { return m_segments; }
    // The labelled segments before merging, with their speaker features.
    const QList<TranscriptionSegment> &labelled() const { return m_labelled; }
    std::optional<qint64> speakerCount() const { return m_speakerCount; }
    void setSpeakerCount(std::optional<qint64> count);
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

    // --- Filled by the recording session ----------------------------------------------------
    void setEventTitle(QString title);
    // The labelled segments, shown with adjacent turns of one speaker merged.
    void setSegments(QList<TranscriptionSegment> labelled);
    void clearSummaryAndActionItems();
    // Makes `noteID` the saved note; a blocked note is never rewritten by the transcript.
    void setSavedNote(QString noteID, std::optional<QString> folderID, std::optional<quint64> revision, bool blocked);
    // Shows the labelled segments of `session` and saves them as its transcript note (once per
    // session: a note left by an earlier try is adopted, never rewritten).
    QCoro::Task<bool> saveTranscriptNote(QList<TranscriptionSegment> segments, AudioSessionHandle session);
    // Makes `document` the saved note, joins it to the links and records the publication.
    QCoro::Task<AudioRecoveryStore::Outcome<void>> publishTo(LocalNoteDocument document, bool blocked,
                                                             AudioSessionHandle session);
    // A recovered dictation's text as a note of its own.
    QCoro::Task<bool> saveDictationNote(const QString &text, AudioSessionHandle session);
    // Everything but the title, the speaker count and the speaker names.
    void clearTranscriptAndNote();
    // The segments, summary and action items; the saved note stays, a rewrite under way stops.
    void dropTranscript();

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

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &field, T value);
    QCoro::Task<> runGeneratedNoteSync(QUuid token);
    bool sameIdentifiers(const QList<QUuid> &ids) const;
    QList<QUuid> segmentIdentifiers() const;

    NotesViewModel &m_notes;
    AudioRecoveryStore &m_store;
    SerialQueue &m_processing;
    MeetingTranscriptServices m_services;
    ErrorReport m_reportError;

    QString m_eventTitle;
    QList<TranscriptionSegment> m_segments;
    QList<TranscriptionSegment> m_labelled;
    std::optional<qint64> m_speakerCount;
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
};

// The transcript note's body: the heading (the title, else "Meeting transcript"), the summary
// when there is one, and one line per segment with its speaker (a name given to its label, else
// the label) in bold, its start as MM:SS and its text; every text escaped.
QString transcriptNoteHTML(const QString &title, const QString &summary, const QList<TranscriptionSegment> &segments,
                           const QHash<QString, QString> &speakerNames);

} // namespace talvor
