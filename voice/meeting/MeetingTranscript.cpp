/*
 * Holds one meeting's transcript and keeps the note saved from it in step. New segments enter
 * through setSegments, saveTranscriptNote publishes them as a note, and later renames,
 * relabellings and summaries call scheduleGeneratedNoteSync, which rewrites that note. The slow
 * steps are coroutines, so state can change at each co_await; generations, tokens and segment ids
 * tell a late result from a current one. A failed rewrite blocks further ones and raises a
 * conflict, which saveTranscriptSeparately or overwriteNote settles.
 */
#include "voice/meeting/MeetingTranscript.h"

#include "voice/meeting/DiarizationService.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "core/async/SerialQueue.h"
#include "notes/records/NoteHtml.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// Shared by the meeting and the dictation save, so both report a failed save in the same words.
QString saveFailedText()
{
    return localized(u"Не удалось сохранить расшифровку в заметки Talvor. Аудио оставлено для восстановления.",
                     u"The transcript couldn't be saved to Talvor Notes. Its audio was kept for recovery.");
}

} // namespace

QString transcriptNoteHTML(const QString &title, const QString &summary, const QList<TranscriptionSegment> &segments,
                           const QHash<QString, QString> &speakerNames)
{
    const QString heading = title.isEmpty() ? localized(u"Транскрипция встречи", u"Meeting transcript") : title;
    QString html = u"<div><h1>"_s + escapedHtmlText(heading) + u"</h1></div>"_s;
    if (!summary.isEmpty()) {
        html += u"<div><b>"_s + escapedHtmlText(localized(u"Саммари", u"Summary")) + u"</b></div>"_s;
        html += u"<div>"_s + escapedHtmlText(summary) + u"</div><div><br></div>"_s;
    }
    for (const TranscriptionSegment &segment : segments) {
        html += u"<div>"_s;
        // A label without a given name stands for itself. With "S1" mapped to "Anna", "S1" prints
        // Anna and "S2" prints S2; an empty result leaves out the bold part altogether.
        const QString speaker = speakerNames.value(segment.speakerLabel, segment.speakerLabel);
        if (!speaker.isEmpty())
            html += u"<b>"_s + escapedHtmlText(speaker) + u"</b> "_s;
        // A start that is not a finite, non-negative number is written as 00:00.
        const double start = std::isfinite(segment.startTime) ? std::max(segment.startTime, 0.0) : 0.0;
        html += u"<span style=\"color:#888\">"_s + formatMinutesSeconds(start) + u"</span> "_s;
        html += escapedHtmlText(segment.text) + u"</div>"_s;
    }
    return html;
}

MeetingTranscript::MeetingTranscript(NotesViewModel &notes, AudioRecoveryStore &store, SerialQueue &processing,
                                     MeetingTranscriptServices services, ErrorReport reportError, QObject *parent)
    : QObject(parent),
      m_notes(notes),
      m_store(store),
      m_processing(processing),
      m_services(std::move(services)),
      m_reportError(std::move(reportError))
{
}

// Touches no member, so the labelling job can call it on the processing queue without reaching
// into the transcript.
DiarizationService MeetingTranscript::diarization()
{
    return DiarizationService(DiarizationService::Config {6, 1.8});
}

// Raises changed() only on a real difference, and synchronously: a slot runs before the caller's
// next line and sees the fields that follow still unset. T is deduced from both arguments, which
// is why callers wrap a plain string in std::optional<QString> first, while {} takes the field's
// type.
template <typename T> void MeetingTranscript::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

void MeetingTranscript::setSpeakerCount(std::optional<qint64> count)
{
    assign(m_speakerCount, count);
}

// Schedules no note write by itself; the new title reaches the saved note with the next rewrite.
void MeetingTranscript::setEventTitle(QString title)
{
    assign(m_eventTitle, std::move(title));
}

void MeetingTranscript::setSegments(QList<TranscriptionSegment> labelled)
{
    // The merged list is built first because the next line moves the labelled one away.
    assign(m_segments, DiarizationService::mergeAdjacentTurns(labelled));
    assign(m_labelled, std::move(labelled));
}

void MeetingTranscript::clearSummaryAndActionItems()
{
    assign(m_summary, QString());
    assign(m_actionItems, {});
}

// Only the note id goes through assign; a change of folder, revision or block flag alone raises no
// changed(). Without a folder or revision, or with blocked set, scheduleGeneratedNoteSync does
// nothing for this note.
void MeetingTranscript::setSavedNote(QString noteID, std::optional<QString> folderID, std::optional<quint64> revision,
                                     bool blocked)
{
    assign(m_savedNoteID, std::optional<QString>(std::move(noteID)));
    m_savedFolderID = std::move(folderID);
    m_savedNoteRevision = revision;
    m_generatedSyncBlocked = blocked;
}

void MeetingTranscript::clearTranscriptAndNote()
{
    assign(m_segments, {});
    assign(m_labelled, {});
    assign(m_summary, QString());
    assign(m_actionItems, {});
    assign(m_savedNoteID, {});
    m_savedFolderID.reset();
    m_savedNoteRevision.reset();
    m_generatedSyncBlocked = false;
    assign(m_generatedSyncConflict, false);
    // Zero also fails the loop condition in runGeneratedNoteSync, so a timer that is still pending
    // writes nothing.
    m_generatedSyncGeneration = 0;
    // A running note update sees the token gone and ends without writing.
    m_generatedSyncToken.reset();
}

void MeetingTranscript::dropTranscript()
{
    // The token goes before the segments do, so a pending or running rewrite can't start another
    // write with the emptied transcript. The saved id, folder and revision stay, and a later
    // change may start a new run.
    m_generatedSyncToken.reset();
    assign(m_segments, {});
    assign(m_labelled, {});
    assign(m_actionItems, {});
    assign(m_summary, QString());
}

// --- Speakers, summary, action items ------------------------------------------------------------

QString MeetingTranscript::displayName(const QString &label) const
{
    return m_speakerNames.value(label, label);
}

// A name of only spaces and tabs removes the entry, so the label shows again; " Anna " is stored
// as "Anna". The change is made on a copy so that assign can compare old with new.
void MeetingTranscript::renameSpeaker(const QString &label, const QString &name)
{
    const QString trimmed = trimmedOfSpacesAndTabs(name);
    QHash<QString, QString> names = m_speakerNames;
    if (trimmed.isEmpty())
        names.remove(label);
    else
        names.insert(label, trimmed);
    assign(m_speakerNames, names);
    scheduleGeneratedNoteSync();
}

// Uses the merged segments and the given names, so the summary and the action items are made from
// the names as they were when the request started.
QString MeetingTranscript::transcriptText() const
{
    QStringList lines;
    for (const TranscriptionSegment &segment : m_segments)
        lines.append(displayName(segment.speakerLabel) + u": "_s + segment.text);
    return lines.join(u'\n');
}

QList<QUuid> MeetingTranscript::segmentIdentifiers() const
{
    QList<QUuid> ids;
    for (const TranscriptionSegment &segment : m_segments)
        ids.append(segment.id);
    return ids;
}

// Compares ids in order, not texts or names. A rename during a request therefore keeps its result,
// while a replaced or differently merged transcript with other ids discards it.
bool MeetingTranscript::sameIdentifiers(const QList<QUuid> &ids) const
{
    return segmentIdentifiers() == ids;
}

void MeetingTranscript::changeSpeakerCount(std::optional<qint64> count)
{
    if (m_labelled.isEmpty())
        return;
    assign(m_speakerCount, count);
    // The latest request wins. If 2 speakers are asked for and then 3, the requests get
    // generations 1 and 2; when the first result arrives it finds 2 and is dropped.
    const quint64 generation = ++m_reclusterGeneration;
    const QList<TranscriptionSegment> snapshot = m_labelled;
    QPointer<MeetingTranscript> self(this);
    // Everything is passed as a parameter and nothing is captured: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement. The returned task is dropped and the coroutine runs on.
    [](QPointer<MeetingTranscript> self, SerialQueue *processing, QList<TranscriptionSegment> snapshot,
       std::optional<qint64> count, quint64 generation) -> QCoro::Task<> {
        // The job gets its own copies of the segments and the count, so it shares no state with
        // the main thread.
        QCoro::Task<QList<TranscriptionSegment>> labelling =
            processing->run([snapshot, count] { return diarization().assignSpeakers(snapshot, count); });
        QList<TranscriptionSegment> result = co_await labelling;
        if (!self || self->m_reclusterGeneration != generation)
            co_return;
        // setSegments and the clearing methods don't raise m_reclusterGeneration, so the ids must
        // show that the labelled segments are still those of the snapshot. Otherwise an old
        // meeting's labels would replace the new transcript.
        QList<QUuid> before;
        for (const TranscriptionSegment &segment : snapshot)
            before.append(segment.id);
        QList<QUuid> now;
        for (const TranscriptionSegment &segment : std::as_const(self->m_labelled))
            now.append(segment.id);
        if (before != now)
            co_return;
        self->assign(self->m_segments, DiarizationService::mergeAdjacentTurns(result));
        self->assign(self->m_labelled, std::move(result));
        self->scheduleGeneratedNoteSync();
    }(self, &m_processing, snapshot, count, generation);
}

QCoro::Task<> MeetingTranscript::summarize()
{
    // One summary at a time. An empty transcript or an unset service ends here, before the
    // progress flag is raised.
    if (m_summaryInProgress || m_segments.isEmpty() || !m_services.summarize)
        co_return;
    QPointer<MeetingTranscript> self(this);
    assign(m_summaryInProgress, true);
    const QList<QUuid> ids = segmentIdentifiers();
    QCoro::Task<std::optional<QString>> summarizing = m_services.summarize(transcriptText());
    const std::optional<QString> made = co_await summarizing;
    if (!self)
        co_return;
    // A request that yields nothing clears the earlier summary, and the note is rewritten without
    // it. A result for other segments is dropped, but the progress flag below is lowered in both
    // cases.
    if (sameIdentifiers(ids)) {
        assign(m_summary, made.value_or(QString()));
        scheduleGeneratedNoteSync();
    }
    assign(m_summaryInProgress, false);
}

QCoro::Task<QStringList> MeetingTranscript::findActionItems()
{
    // While a search runs, or without the service, the caller gets the items already held. A
    // search whose transcript changed meanwhile returns an empty list and leaves m_actionItems
    // alone.
    if (m_actionItemsInProgress || !m_services.extractTasks)
        co_return m_actionItems;
    QPointer<MeetingTranscript> self(this);
    assign(m_actionItemsInProgress, true);
    const QList<QUuid> ids = segmentIdentifiers();
    QCoro::Task<QStringList> extracting = m_services.extractTasks(transcriptText());
    const QStringList found = co_await extracting;
    if (!self)
        co_return {};
    const bool current = sameIdentifiers(ids);
    // No rewrite is scheduled, since the note body doesn't contain action items.
    if (current)
        assign(m_actionItems, found);
    assign(m_actionItemsInProgress, false);
    co_return current ? found : QStringList();
}

// --- The saved note ------------------------------------------------------------------------------

QString MeetingTranscript::transcriptNoteHTML() const
{
    return talvor::transcriptNoteHTML(m_eventTitle, m_summary, m_segments, m_speakerNames);
}

// Counts the change and starts a run only if none is pending or running. Three changes in one turn
// of the event loop raise the generation by three but set one timer; a change during a write is
// picked up by the running loop.
void MeetingTranscript::scheduleGeneratedNoteSync()
{
    if (!m_savedNoteID || !m_savedFolderID || !m_savedNoteRevision || m_generatedSyncBlocked)
        return;
    ++m_generatedSyncGeneration;
    if (m_generatedSyncToken)
        return;
    const QUuid token = QUuid::createUuid();
    m_generatedSyncToken = token;
    // Changes made before the event loop turns cost one write together.
    QTimer::singleShot(0, this, [this, token] { runGeneratedNoteSync(token); });
}

QCoro::Task<> MeetingTranscript::runGeneratedNoteSync(QUuid token)
{
    QPointer<MeetingTranscript> self(this);
    while (m_generatedSyncGeneration != 0 && m_generatedSyncToken == token && !m_generatedSyncBlocked &&
           m_savedNoteID && m_savedNoteRevision) {
        // Read before the body is built. If generation 3 is being written and a change makes it 4,
        // the check after the write finds 3 below 4 and the loop writes again.
        const quint64 generation = m_generatedSyncGeneration;
        const QString noteID = *m_savedNoteID;
        QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> writing =
            m_notes.updateNote(noteID, transcriptNoteHTML(), *m_savedNoteRevision);
        const auto written = co_await writing;
        if (!self)
            co_return;
        // The run was cancelled or the saved note replaced during the write, so this result must
        // not touch the folder, revision or conflict of the present state.
        if (m_generatedSyncToken != token || m_savedNoteID != noteID)
            break;
        if (!written) {
            // Somebody else changed the note (or it is gone): it is never overwritten unasked.
            m_generatedSyncBlocked = true;
            assign(m_generatedSyncConflict, true);
            m_reportError(std::optional<QString>(written.error().description()));
            break;
        }
        // The next pass must send the revision this write produced, as the one it sent is now out
        // of date.
        m_savedFolderID = written->folderID;
        m_savedNoteRevision = written->revision;
        if (generation >= m_generatedSyncGeneration)
            break;
    }
    // After a cancellation a newer run may hold its own token; clearing that one would stop it.
    if (m_generatedSyncToken == token)
        m_generatedSyncToken.reset();
}

// Ends a conflict by leaving the edited note as it is and making a new note in the same folder the
// saved one. On failure the conflict stays, so either way out can still be tried.
QCoro::Task<> MeetingTranscript::saveTranscriptSeparately()
{
    if (!m_generatedSyncConflict || m_conflictResolutionInFlight)
        co_return;
    assign(m_conflictResolutionInFlight, true);
    QCoro::Task<std::optional<NotesViewModel::CreatedNote>> creating =
        m_notes.createNote(transcriptNoteHTML(), m_savedFolderID, NoteKind::Transcript);
    const auto created = co_await creating;
    if (!created) {
        m_reportError(std::optional<QString>(localized(u"Не удалось сохранить расшифровку отдельной заметкой.",
                                                       u"Couldn't save the transcript as a separate note.")));
        assign(m_conflictResolutionInFlight, false);
        co_return;
    }
    assign(m_savedNoteID, std::optional<QString>(created->noteID));
    m_savedFolderID = created->folderID;
    QCoro::Task<std::optional<quint64>> reading = m_notes.savedRevision(created->noteID);
    // createNote's result isn't used for a revision, so it is read back here. If none comes,
    // rewriting stays blocked, although the conflict is over.
    m_savedNoteRevision = co_await reading;
    m_generatedSyncBlocked = !m_savedNoteRevision;
    assign(m_generatedSyncConflict, false);
    m_reportError({});
    assign(m_conflictResolutionInFlight, false);
}

QCoro::Task<> MeetingTranscript::overwriteNote()
{
    if (!m_generatedSyncConflict || m_conflictResolutionInFlight || !m_savedNoteID)
        co_return;
    assign(m_conflictResolutionInFlight, true);
    const QString noteID = *m_savedNoteID;
    // The current revision is read anew because m_savedNoteRevision is the one the failed rewrite
    // was sent with.
    QCoro::Task<std::optional<quint64>> reading = m_notes.savedRevision(noteID);
    const std::optional<quint64> revision = co_await reading;
    if (!revision) {
        m_reportError(std::optional<QString>(
            localized(u"Заметка недоступна — расшифровку можно сохранить отдельной заметкой.",
                      u"The note is unavailable — the transcript can be saved as a separate note.")));
        assign(m_conflictResolutionInFlight, false);
        co_return;
    }
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> writing =
        m_notes.updateNote(noteID, transcriptNoteHTML(), *revision);
    const auto written = co_await writing;
    if (!written) {
        m_reportError(std::optional<QString>(written.error().description()));
        assign(m_conflictResolutionInFlight, false);
        co_return;
    }
    m_savedFolderID = written->folderID;
    m_savedNoteRevision = written->revision;
    // Lifting the block lets later changes rewrite the note again; the failure paths above leave
    // both block and conflict in place.
    m_generatedSyncBlocked = false;
    assign(m_generatedSyncConflict, false);
    m_reportError({});
    assign(m_conflictResolutionInFlight, false);
}

QCoro::Task<bool> MeetingTranscript::saveTranscriptNote(QList<TranscriptionSegment> segments,
                                                        AudioSessionHandle session)
{
    // Done before anything is awaited: the summary of an earlier transcript must not enter the new
    // note, and the segments are shown even if saving fails.
    clearSummaryAndActionItems();
    setSegments(std::move(segments));
    const auto fail = [this] {
        m_reportError(std::optional<QString>(saveFailedText()));
        return false;
    };
    QCoro::Task<AudioRecoveryStore::Outcome<TranscriptPublication>> reserving =
        m_store.reserveTranscriptPublication(session);
    const auto reserved = co_await reserving;
    if (!reserved)
        co_return fail();
    // The note takes the id reserved for this session, so a repeated save meets the same note
    // instead of adding a second one. In that case created is false, and publishTo gets blocked as
    // true.
    QCoro::Task<Result<NotesViewModel::ProgrammaticCreateResult, LocalNotesStoreError>> creating =
        m_notes.createNoteProgrammatically(transcriptNoteHTML(), std::nullopt, reserved->noteID, NoteKind::Transcript);
    const auto created = co_await creating;
    if (!created)
        co_return fail();
    // A note that existed already (a retry after a crash) is kept as it is and never rewritten.
    QCoro::Task<AudioRecoveryStore::Outcome<void>> publishing =
        publishTo(created->document, !created->created, session);
    const auto published = co_await publishing;
    if (!published)
        co_return fail();
    co_return true;
}

QCoro::Task<AudioRecoveryStore::Outcome<void>> MeetingTranscript::publishTo(LocalNoteDocument document, bool blocked,
                                                                            AudioSessionHandle session)
{
    // Set first, so the transcript refers to its note even if marking the publication then fails.
    setSavedNote(document.id, document.folderID, document.revision, blocked);
    if (m_services.registerTranscriptNote) {
        QCoro::Task<bool> registering = m_services.registerTranscriptNote(document.id);
        // The answer is ignored: a note that could not be joined to the links is still marked as
        // published.
        co_await registering;
    }
    QCoro::Task<AudioRecoveryStore::Outcome<void>> publishing =
        m_store.markTranscriptPublished(session, document.id, document.folderID, document.revision);
    auto published = co_await publishing;
    co_return published;
}

QCoro::Task<bool> MeetingTranscript::saveDictationNote(const QString &text, AudioSessionHandle session)
{
    // A dictation's text becomes a note of its own through the dictation's bookkeeping: kept
    // in the session, written as a note, then committed, so that its audio may go.
    QCoro::Task<AudioRecoveryStore::Outcome<StoredDictationTranscript>> keeping =
        m_store.storeDictationTranscript(session, text);
    const auto kept = co_await keeping;
    if (!kept) {
        m_reportError(std::optional<QString>(saveFailedText()));
        co_return false;
    }
    // Its consumer took the text before the program stopped: a second note would repeat it.
    if (kept->alreadyCommitted)
        co_return true;
    // The body comes from the text the session store returned, not from the argument.
    QCoro::Task<std::optional<NotesViewModel::CreatedNote>> creating =
        m_notes.createNote(htmlFromPlainText(kept->text), std::nullopt, NoteKind::Note);
    const auto created = co_await creating;
    if (!created) {
        m_reportError(std::optional<QString>(saveFailedText()));
        co_return false;
    }
    // No revision and a block: a later rename or summary must not replace the dictated text with
    // the meeting's note body.
    setSavedNote(created->noteID, created->folderID, std::nullopt, true);
    // The note holds the text now; a failed commit only leaves the mark for the discard below.
    QCoro::Task<AudioRecoveryStore::Outcome<void>> committing = m_store.commitDictationTranscript(session);
    co_await committing;
    co_return true;
}

QCoro::Task<> MeetingTranscript::openSavedNote()
{
    if (!m_savedNoteID || !m_savedFolderID)
        co_return;
    QCoro::Task<void> opening = m_notes.openNote(*m_savedNoteID);
    co_await opening;
}

} // namespace talvor
