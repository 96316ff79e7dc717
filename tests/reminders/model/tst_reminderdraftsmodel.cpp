/*
 * Checks that text typed into a reminder row is kept until it is saved or thrown away. An edit
 * goes into the in-memory inline drafts, which answer a generation, and into a copy in the draft
 * file. startAttempt takes that generation, the save carries the attempt's revision to the store,
 * and finishDraftAttempt decides whether both copies may go. f.start() plays a new run: after it,
 * loadRecoveredDrafts brings the file's drafts back, and their rows stay blocked until released or
 * discarded. File writes finish later than the call that asks for them, so tests wait for them
 * before restarting or reading the file.
 */
#include "core/DurableFile.h"
#include "localization/Localization.h"
#include "platform/defaults/UserDefaults.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/model/ReminderDraftFile.h"
#include "store/gateway/StoreEditorRevision.h"
#include "tests/reminders/model/RemindersFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Attempt = ReminderDraftSaveState::Attempt;
using FinishResult = ReminderDraftSaveState::FinishResult;
using Outcome = ReminderSaveOutcome;

// Notes and due left out are empty values in the draft, not a wish to leave the stored ones alone.
ReminderEditDraft typed(const QString &title, const QString &notes = {}, std::optional<Date> due = std::nullopt)
{
    return ReminderEditDraft {title, notes, due};
}

// What an inline editor does on a change: records it against the row as shown and mirrors it
// into the draft file. Answers the generation to start an attempt with.
quint64 typeInto(RemindersFixture &f, const QString &key, const ReminderEditDraft &draft)
{
    // The reminder has to be loaded already, so tests call f.reload() before typing.
    const ReminderPtr reminder = f.reminders().localReminderForKey(key);
    const ReminderRowData row = f.reminders().rowData(reminder);
    // Base text and revision come from the same row data. A save is later checked against this
    // revision, so a change made to the store after this line shows up as a conflict.
    const quint64 generation =
        f.drafts().inlineDrafts().recordEdit(draft, key, typed(row.title, row.notes, row.due), row.revision);
    // Only asks for the write. Call settled() before relying on the file.
    f.drafts().saveDurableDraft(draft, key);
    return generation;
}

// Waits for the file work on this key. False means the draft could not be stored, as with a
// damaged file.
bool settled(RemindersFixture &f, const QString &key)
{
    return waitForTask(f.drafts().draftFileSettled(key));
}

// The drafts the file holds now, as a new run would read them.
QHash<QString, RecoveredReminderDraft> draftsOnDisk(const RemindersFixture &f)
{
    // A separate object on the same path shows what has reached the disk, not what the model under
    // test remembers.
    ReminderDraftFile file(ReminderDraftFileOptions {f.draftPath});
    file.loadIfNeeded();
    return file.drafts();
}

// Starts the attempt and saves it as the editor's autosave does.
ReminderSaveResult save(RemindersFixture &f, const Attempt &attempt)
{
    // The revision is the attempt's own, not the row's present one. Handing the result to
    // finishDraftAttempt is left to the caller; until then the draft stays pending.
    return waitForTask(
        f.reminders().saveReminderEdit(attempt.draft.title, attempt.draft.notes, attempt.draft.due, attempt.revision));
}

// Keeps the order of the list, so comparing keys also checks the sorting.
QStringList keysOf(const QList<RecoveredReminderDraft> &drafts)
{
    QStringList keys;
    for (const RecoveredReminderDraft &draft : drafts)
        keys.append(draft.key);
    return keys;
}

} // namespace

// Each test builds its own RemindersFixture, so no drafts or reminders pass from one test to the
// next.
class ReminderDraftsModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, so a language set elsewhere cannot leak in.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void editsAreMirroredIntoTheDraftFile();
    void draftsComeBackAfterACrash();
    void recoveredDraftsAreAppliedOrThrownAway();
    void typingDuringASaveDoesNotConflictWithIt();
    void typingThatOutlivesASaveTakesItsRevision();
    void quitFlushSavesPendingDrafts();
    void quitFlushAnswersWhatIsLeft();
    void quitFlushWaitsOnlySoLongForTheEditorsAttempts();
    void aDeletedReminderKeepsItsUndoCopyAndItsDraft();
    void discardAllDrafts();
    void aDamagedDraftFileIsReportedNotOverwritten();
    void durationExamplesLeaveOutTheEditedReminder();
};

void ReminderDraftsModelTest::editsAreMirroredIntoTheDraftFile()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();

    // The space at the end is deliberate: the file must hold the text exactly as typed, untrimmed.
    quint64 generation = typeInto(f, u"a"_s, typed(u"Call Anna back "_s, u"lease"_s));
    QVERIFY(settled(f, u"a"_s));
    RecoveredReminderDraft onDisk = draftsOnDisk(f).value(u"a"_s);
    QCOMPARE(onDisk.title, u"Call Anna back "_s);
    QCOMPARE(onDisk.notes, u"lease"_s);
    // The title as stored when the typing happened, kept beside the typed one.
    QCOMPARE(onDisk.recordTitle, u"Call Anna"_s);
    QCOMPARE(onDisk.rowID, std::optional(f.open(u"a"_s)->calendarItemIdentifier()));
    QCOMPARE(onDisk.updatedAt, f.tree.clock().now());

    // A save overtaken by newer typing leaves the newer copy on disk.
    const Attempt first = *f.drafts().inlineDrafts().startAttempt(u"a"_s, generation);
    // Has to come after startAttempt: the newer generation is what makes the first attempt stale.
    generation = typeInto(f, u"a"_s, typed(u"Call Anna back today"_s, u"lease"_s));
    // The first save does reach the store. Stale only means that its result may not clear the
    // draft, which by now holds other text.
    QCOMPARE(f.drafts().finishDraftAttempt(first, save(f, first)), FinishResult::Stale);
    QVERIFY(settled(f, u"a"_s));
    QCOMPARE(draftsOnDisk(f).value(u"a"_s).title, u"Call Anna back today"_s);
    QCOMPARE(f.drafts().pendingDraft(u"a"_s), typed(u"Call Anna back today"_s, u"lease"_s));

    // Its own save takes it away.
    const Attempt second = *f.drafts().inlineDrafts().startAttempt(u"a"_s, generation);
    // This attempt carries the latest generation, so finishing it removes the draft from memory
    // and from the file.
    QCOMPARE(f.drafts().finishDraftAttempt(second, save(f, second)), FinishResult::Saved);
    QVERIFY(settled(f, u"a"_s));
    QVERIFY(draftsOnDisk(f).isEmpty());
    QCOMPARE(f.drafts().pendingDraft(u"a"_s), std::nullopt);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna back today"_s);
    QCOMPARE(f.drafts().draftStorageIssue(), std::nullopt);
}

void ReminderDraftsModelTest::draftsComeBackAfterACrash()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"same"_s, u"Buy bread"_s, std::nullopt, std::nullopt, u"DESCRIPTION:rye"_s);
    f.putReminder(u"notes"_s, u"Water plants"_s, std::nullopt, std::nullopt, u"DESCRIPTION:twice"_s);
    f.putReminder(u"gone"_s, u"Old task"_s);
    f.putReminder(u"untitled"_s, QString());
    f.reload();
    // Noted before the restart, to check later that the recovered draft still leads to the same
    // calendar item.
    const QString rowA = f.open(u"a"_s)->calendarItemIdentifier();

    // The first run types into five rows and ends before any is saved.
    for (const auto &[key, draft] :
         {std::pair {u"a"_s, typed(u"Call Anna back"_s)}, std::pair {u"same"_s, typed(u" Buy bread\n"_s, u"rye"_s)},
          std::pair {u"notes"_s, typed(u"Water plants"_s, u"twice\n"_s)},
          std::pair {u"gone"_s, typed(u"Old task, rewritten"_s)},
          std::pair {u"untitled"_s, typed(u"Named at last"_s)}}) {
        // Gives each draft its own time: a at 10, same at 20, notes at 30, gone at 40, untitled at
        // 50. The newest-first order checked below rests on these steps.
        f.tree.clock().advance(10);
        typeInto(f, key, draft);
        QVERIFY(settled(f, key));
    }
    // The reminder goes while its draft stays in the file, so the next run finds a draft without a
    // row.
    f.tree.remove(f.list(), u"gone.ics"_s);
    f.start();

    // The next run. A row already edited in it keeps its own draft.
    f.reload();
    const ReminderRowData notesRow = f.reminders().rowData(f.open(u"notes"_s));
    // Recorded in memory only, without saveDurableDraft, so the file still holds the older text
    // for this row. It has to happen before the drafts are loaded, so that loading meets a row
    // that already has an edit.
    f.drafts().inlineDrafts().recordEdit(typed(u"Water the plants"_s, u"twice"_s), u"notes"_s,
                                         typed(notesRow.title, notesRow.notes), notesRow.revision);
    QSignalSpy recovered(&f.drafts(), &ReminderDraftsModel::recoveredDraftsChanged);
    waitForTask(f.drafts().loadRecoveredDrafts());

    // Newest first; the draft its reminder already holds is gone, from memory and disk.
    QCOMPARE(keysOf(f.drafts().recoveredDrafts()), (QStringList {u"untitled"_s, u"gone"_s, u"notes"_s, u"a"_s}));
    // One signal for the whole load, not one for each draft.
    QCOMPARE(recovered.count(), 1);
    QVERIFY(settled(f, u"same"_s));
    QVERIFY(!draftsOnDisk(f).contains(u"same"_s));
    // Five drafts were written and "same" was dropped, which leaves four.
    QCOMPARE(draftsOnDisk(f).size(), 4);

    ReminderDraftsModel &drafts = f.drafts();
    // "notes" is missing here although it was recovered: its row was edited in this run, and that
    // edit is not blocked.
    QCOMPARE(drafts.conflictedDraftKeys(), (QSet<QString> {u"a"_s, u"gone"_s, u"untitled"_s}));
    QCOMPARE(drafts.draftBlockReason(u"a"_s), ReminderDraftBlockReason::RecoveredAfterCrash);
    QCOMPARE(drafts.draftBlockReason(u"notes"_s), std::nullopt);
    QCOMPARE(drafts.pendingDraft(u"a"_s), typed(u"Call Anna back"_s));
    QCOMPARE(drafts.pendingDraft(u"notes"_s), typed(u"Water the plants"_s, u"twice"_s));
    // The last entry is the oldest, "a". Index 1 is "gone", which answers no row because its
    // reminder no longer exists, even though a row was known when the text was typed.
    QCOMPARE(drafts.rowID(drafts.recoveredDrafts().last()), std::optional(rowA));
    QCOMPARE(drafts.rowID(drafts.recoveredDrafts().at(1)), std::nullopt);

    // The bases the editors offer to go back to: the reminder as stored, an untitled one with
    // an empty title, a deleted one its own text.
    const auto baseOf = [&](const QString &key) {
        // Releasing the row answers the generation that startAttempt needs. This changes the
        // model, so baseOf may only run after the checks on blocked rows above.
        const std::optional<quint64> generation = drafts.unblockDraft(key, std::nullopt);
        return drafts.inlineDrafts().startAttempt(key, *generation)->base;
    };
    QCOMPARE(baseOf(u"a"_s), typed(u"Call Anna"_s));
    QCOMPARE(baseOf(u"untitled"_s), typed(QString()));
    QCOMPARE(baseOf(u"gone"_s), typed(u"Old task, rewritten"_s));
}

void ReminderDraftsModelTest::recoveredDraftsAreAppliedOrThrownAway()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();
    typeInto(f, u"a"_s, typed(u"Call Anna back"_s));
    typeInto(f, u"b"_s, typed(u"Buy rye bread"_s));
    // Both drafts must be on disk before the restart, since the new run knows them only from the
    // file.
    QVERIFY(settled(f, u"a"_s) && settled(f, u"b"_s));
    f.start();
    f.reload();
    waitForTask(f.drafts().loadRecoveredDrafts());
    ReminderDraftsModel &drafts = f.drafts();
    QCOMPARE(drafts.recoveredDrafts().size(), 2);

    // Applying it: written even though it has no revision of its own until released.
    const std::optional<quint64> generation = drafts.unblockDraft(u"a"_s, f.revisionOf(u"a"_s));
    QVERIFY(drafts.conflictedDraftKeys() == QSet<QString> {u"b"_s});
    const Attempt attempt = *drafts.inlineDrafts().startAttempt(u"a"_s, *generation);
    QVERIFY(attempt.resumed);
    QCOMPARE(drafts.finishDraftAttempt(attempt, save(f, attempt)), FinishResult::Saved);
    // A successful save also takes the draft off the recovered list; "b" is untouched.
    QCOMPARE(keysOf(drafts.recoveredDrafts()), QStringList {u"b"_s});
    QVERIFY(settled(f, u"a"_s));
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna back"_s);

    // A key without a recovered draft changes nothing, even with an inline draft.
    typeInto(f, u"a"_s, typed(u"Call Anna back now"_s));
    drafts.discardRecoveredDraft(u"a"_s);
    QCOMPARE(drafts.pendingDraft(u"a"_s), typed(u"Call Anna back now"_s));

    // Keeping the stored version throws the recovered text away, on disk too.
    drafts.discardRecoveredDraft(u"b"_s);
    QVERIFY(drafts.recoveredDrafts().isEmpty());
    QVERIFY(drafts.conflictedDraftKeys().isEmpty());
    // Discarding a recovered draft removes the pending text as well, so the row shows the stored
    // title again.
    QCOMPARE(drafts.pendingDraft(u"b"_s), std::nullopt);
    QVERIFY(settled(f, u"b"_s));
    QVERIFY(!draftsOnDisk(f).contains(u"b"_s));
    QCOMPARE(f.stored(u"b"_s)->title(), u"Buy bread"_s);

    // Unlike discardRecoveredDraft above, this also removes a draft typed in the present run, from
    // memory and from the file.
    drafts.discardDraft(u"a"_s);
    QVERIFY(settled(f, u"a"_s));
    QVERIFY(draftsOnDisk(f).isEmpty());
    QCOMPARE(drafts.pendingDraft(u"a"_s), std::nullopt);
}

void ReminderDraftsModelTest::typingDuringASaveDoesNotConflictWithIt()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    ReminderDraftsModel &drafts = f.drafts();

    // Read before any typing and used again below, because the editor still shows this row while
    // the first save is running.
    const ReminderRowData shown = f.reminders().rowData(f.open(u"a"_s));
    const Attempt first = *drafts.inlineDrafts().startAttempt(u"a"_s, typeInto(f, u"a"_s, typed(u"Call Anna b"_s)));
    // The save has written and waits for its reload while the user types on; the editor still
    // shows the row from before it, and the next pause starts the next attempt.
    QCoro::Task<ReminderSaveResult> running =
        f.reminders().saveReminderEdit(first.draft.title, first.draft.notes, first.draft.due, first.revision);
    const ReminderEditDraft typedOn = typed(u"Call Anna back"_s);
    // Calls recordEdit directly instead of typeInto, which would read the row afresh and might
    // already see what the first save wrote.
    const quint64 generation = drafts.inlineDrafts().recordEdit(typedOn, u"a"_s, typed(shown.title), shown.revision);
    drafts.saveDurableDraft(typedOn, u"a"_s);
    const Attempt second = *drafts.inlineDrafts().startAttempt(u"a"_s, generation);
    // Both attempts start from the same revision, so the second must not mistake the first one's
    // write for a change made elsewhere.
    QCOMPARE(second.revision, first.revision);
    const ReminderSaveResult secondResult = save(f, second);
    // The second save was awaited first, but the results are handed over in the order in which the
    // attempts started.
    QCOMPARE(drafts.finishDraftAttempt(first, waitForTask(running)), FinishResult::Stale);
    QCOMPARE(secondResult.outcome, Outcome::Saved);
    QCOMPARE(drafts.finishDraftAttempt(second, secondResult), FinishResult::Saved);

    QVERIFY(drafts.conflictedDraftKeys().isEmpty());
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna back"_s);
    QVERIFY(settled(f, u"a"_s));
    QVERIFY(draftsOnDisk(f).isEmpty());
}

void ReminderDraftsModelTest::typingThatOutlivesASaveTakesItsRevision()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    ReminderDraftsModel &drafts = f.drafts();
    const Attempt first = *drafts.inlineDrafts().startAttempt(u"a"_s, typeInto(f, u"a"_s, typed(u"Call Anna b"_s)));
    // Typed before the first save runs, so this draft begins with the revision from before that
    // save.
    const quint64 typedOn = typeInto(f, u"a"_s, typed(u"Call Anna back"_s));
    const ReminderSaveResult firstResult = save(f, first);
    QCOMPARE(drafts.finishDraftAttempt(first, firstResult), FinishResult::Stale);
    // A stale finish keeps the newer text but moves its revision on to the one the save returned.
    // Otherwise the next attempt would still carry the revision from before the first save.
    QCOMPARE(drafts.inlineDrafts().revision(u"a"_s), firstResult.revision);

    // The next attempt is checked against what the first save left.
    const Attempt second = *drafts.inlineDrafts().startAttempt(u"a"_s, typedOn);
    QCOMPARE(second.revision, firstResult.revision);
    QCOMPARE(drafts.finishDraftAttempt(second, save(f, second)), FinishResult::Saved);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna back"_s);
}

void ReminderDraftsModelTest::quitFlushSavesPendingDrafts()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();
    // No value means that nothing is left unsaved, which also holds when nothing was typed.
    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit()), std::nullopt);

    typeInto(f, u"a"_s, typed(u"Call Anna back"_s));
    typeInto(f, u"b"_s, typed(u"Buy bread"_s, u"rye"_s));
    // A failed attempt is tried again.
    const Attempt failed = *f.drafts().inlineDrafts().startAttempt(u"b"_s, f.drafts().inlineDrafts().lastGeneration());
    f.drafts().finishDraftAttempt(failed, {Outcome::Failed, std::nullopt});

    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit()), std::nullopt);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna back"_s);
    QCOMPARE(f.stored(u"b"_s)->notes(), std::optional<QString>(u"rye"_s));
    QVERIFY(draftsOnDisk(f).isEmpty());
    QVERIFY(!f.drafts().inlineDrafts().hasUnsavedDrafts());
}

void ReminderDraftsModelTest::quitFlushAnswersWhatIsLeft()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();

    // Only spaces: nothing can be written, and no row is blocked.
    typeInto(f, u"a"_s, typed(u"  "_s));
    // False means that text is left over but no row is in conflict; true, further down, means that
    // a row is blocked.
    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit()), std::optional(false));
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna"_s);
    QVERIFY(settled(f, u"a"_s));
    QVERIFY(draftsOnDisk(f).contains(u"a"_s));
    // Clears the leftover, so that the next flush answers for "b" alone.
    f.drafts().discardDraft(u"a"_s);

    // A reminder changed in another program blocks its row; the quit guard may then discard.
    typeInto(f, u"b"_s, typed(u"Buy rye bread"_s));
    f.tree.clock().advance(5);
    // Written to the store after the typing and without a reload, so the draft still carries the
    // older revision and the flush itself has to find the change.
    f.putReminder(u"b"_s, u"Buy bread and milk"_s);
    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit()), std::optional(true));
    QCOMPARE(f.drafts().conflictedDraftKeys(), QSet<QString> {u"b"_s});
    QCOMPARE(f.drafts().draftBlockReason(u"b"_s), ReminderDraftBlockReason::ChangedElsewhere);
    // The other program's text stays in the store, and the typed text is kept in the draft file.
    QCOMPARE(f.stored(u"b"_s)->title(), u"Buy bread and milk"_s);
    QVERIFY(settled(f, u"b"_s));
    QVERIFY(draftsOnDisk(f).contains(u"b"_s));
}

void ReminderDraftsModelTest::quitFlushWaitsOnlySoLongForTheEditorsAttempts()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();
    // An editor's attempt that never ends, and another row waiting.
    QVERIFY(f.drafts().inlineDrafts().startAttempt(u"a"_s, typeInto(f, u"a"_s, typed(u"Call Anna back"_s))));
    typeInto(f, u"b"_s, typed(u"Buy rye bread"_s));
    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit()), std::optional(false));
    // A default status shows that the flush gave up without starting an attempt for "b".
    QCOMPARE(f.drafts().inlineDrafts().status(u"b"_s), ReminderDraftSaveState::Status {});
    QCOMPARE(f.stored(u"b"_s)->title(), u"Buy bread"_s);

    // A cancelled wait answers the same.
    std::stop_source stop;
    // Requested before the flush begins, so the token is already stopped when the wait starts.
    stop.request_stop();
    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit(stop.get_token())), std::optional(false));
}

void ReminderDraftsModelTest::aDeletedReminderKeepsItsUndoCopyAndItsDraft()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s, berlin(2025, 3, 1, 15, 0));
    f.reload();
    typeInto(f, u"a"_s, typed(u"Call Anna back"_s));
    QVERIFY(settled(f, u"a"_s));

    // The reminder is deleted with an undo copy kept first.
    UserDefaults defaults(QDir(temporaryHome()).filePath(u"defaults-deleted.json"_s));
    RecentlyDeletedStore journal(defaults, {QDir(temporaryHome()).filePath(u"recently-deleted.json"_s)});
    const ReminderPtr reminder = f.open(u"a"_s);
    DeletedItem copy;
    copy.id = QUuid::createUuid();
    copy.deletedAt = f.tree.clock().now();
    copy.snapshotVersion = 3;
    // The copy takes the stored title, not the typed one. The journal therefore ends with "Call
    // Anna" while the draft keeps "Call Anna back".
    copy.title = reminder->title();
    copy.calendarID = reminder->calendar()->identifier;
    copy.originalExternalID = reminder->externalIdentifier();
    copy.dueComponents = reminder->dueDateComponents();
    copy.due = f.reminders().rowData(reminder).due;
    copy.restorableFields = RestorableFields::of(*reminder);
    copy.hasScheduleMetadata = false;
    // Recorded before the removal, so a copy exists by the time the reminder is gone.
    QVERIFY(journal.record(copy));
    QVERIFY(f.storeGateway.removeReminder(f.stored(u"a"_s)).hasValue());
    f.reload();
    QVERIFY(!f.open(u"a"_s));

    // The draft cannot go anywhere: it stays, on disk too, and nothing is created anew.
    QCOMPARE(waitForTask(f.drafts().flushDraftsForQuit()), std::optional(false));
    QVERIFY(!f.stored(u"a"_s));
    QCOMPARE(draftsOnDisk(f).value(u"a"_s).title, u"Call Anna back"_s);
    QCOMPARE(journal.items().size(), 1);
    QCOMPARE(journal.items().first().title, u"Call Anna"_s);
    QVERIFY(journal.items().first().isRestorable());
}

void ReminderDraftsModelTest::discardAllDrafts()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.putReminder(u"c"_s, u"Clean up"_s);
    f.reload();
    // Saved before the others are typed, so that discarding meets one finished row beside two
    // pending ones.
    const quint64 saved = typeInto(f, u"c"_s, typed(u"Clean up the desk"_s));
    const Attempt attempt = *f.drafts().inlineDrafts().startAttempt(u"c"_s, saved);
    f.drafts().finishDraftAttempt(attempt, save(f, attempt));
    typeInto(f, u"a"_s, typed(u"Call Anna back"_s));
    typeInto(f, u"b"_s, typed(u"Buy rye bread"_s));

    QVERIFY(waitForTask(f.drafts().discardAllDrafts()));
    QVERIFY(draftsOnDisk(f).isEmpty());
    QVERIFY(!f.drafts().inlineDrafts().hasUnsavedDrafts());
    // Discarding drops unsaved text only; the status of a row already saved remains.
    QCOMPARE(f.drafts().inlineDrafts().status(u"c"_s),
             ReminderDraftSaveState::Status {ReminderDraftSaveState::Status::Kind::Saved});
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna"_s);
}

void ReminderDraftsModelTest::aDamagedDraftFileIsReportedNotOverwritten()
{
    RemindersFixture f;
    QVERIFY(QDir().mkpath(QFileInfo(f.draftPath).absolutePath()));
    // The damaged content is in place before f.start(), so the new run meets it from the
    // beginning.
    QVERIFY(writeFileDurably(f.draftPath, "{ not json"));
    f.start();
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();

    QSignalSpy issue(&f.drafts(), &ReminderDraftsModel::draftStorageIssueChanged);
    typeInto(f, u"a"_s, typed(u"Call Anna back"_s));
    // The write is refused, which the wait reports as false and the model reports with one signal.
    QVERIFY(!settled(f, u"a"_s));
    QCOMPARE(issue.count(), 1);
    QVERIFY(f.drafts().draftStorageIssue()->blocksWrites);
    // The edit itself goes on.
    QCOMPARE(f.drafts().pendingDraft(u"a"_s), typed(u"Call Anna back"_s));
    QCOMPARE(readWholeFile(f.draftPath).value(), QByteArray("{ not json"));

    // When the file cannot be cleared, the answer is false and the text in memory stays too, so a
    // failed discard loses nothing.
    QVERIFY(!waitForTask(f.drafts().discardAllDrafts()));
    QCOMPARE(f.drafts().pendingDraft(u"a"_s), typed(u"Call Anna back"_s));
    QCOMPARE(readWholeFile(f.draftPath).value(), QByteArray("{ not json"));
}

void ReminderDraftsModelTest::durationExamplesLeaveOutTheEditedReminder()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Write report"_s);
    f.putReminder(u"c"_s, u"Zero length"_s);
    f.putReminder(u"d"_s, QString());
    // Lengths in seconds: "a" 900, "b" 5400, "c" 0, and "d" 600 but without a title.
    for (const auto &[uid, seconds] :
         {std::pair {u"a"_s, 900.0}, std::pair {u"b"_s, 5400.0}, std::pair {u"c"_s, 0.0}, std::pair {u"d"_s, 600.0}})
        QVERIFY(f.schedules.setDuration(uid, seconds).hasValue());
    f.reload();
    // With "a" left out as the edited one, "c" drops out for its zero length and "d" for its
    // missing title, which leaves "b" with 5400.
    QCOMPARE(f.drafts().durationExamples(u"a"_s), (QList<ReminderDurationExample> {{u"Write report"_s, 5400}}));
    // An empty key leaves no reminder out, so "a" joins "b" and the count is 2.
    QCOMPARE(f.drafts().durationExamples(QString()).size(), 2);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
TALVOR_TEST_MAIN(ReminderDraftsModelTest)
#include "tst_reminderdraftsmodel.moc"
