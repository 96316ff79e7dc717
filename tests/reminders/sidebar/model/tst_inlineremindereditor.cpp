/*
 * Checks how an inline reminder editor carries typed text into the reminder store, and when it
 * holds the text back as a draft instead. Each test puts its reminders, reloads, and then opens an
 * editor by key, so that the editor starts from what the store holds. Edits go in through setters,
 * f.passAutosave lets the autosave run, and f.r.stored reads back the result. The crash tests wait
 * for the draft to settle, drop the editor, restart the fixture and load the drafts again. A
 * blocked editor writes nothing until applyDraft or keepStoredVersion settles the conflict.
 */
#include "reminders/model/ReminderDraftsModel.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/FsyncRecorder.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// What a test's own save callback was asked to write. The revision and the flag it also receives
// are dropped, so the length of the list is the number of save calls.
struct RecordedSave {
    QString title;
    QString notes;
    std::optional<Date> due;
};

// The syncs of files in the folder of the draft file since the recorder was cleared.
int draftFolderSyncs(const SidebarFixture &f)
{
    // Matching by folder counts a sync of the folder itself and of any file in it, not just of the
    // draft file. One draft write can therefore count more than once, and callers compare counts
    // instead of expecting a fixed number.
    const QString folder = QFileInfo(f.r.draftPath).absolutePath();
    int syncs = 0;
    for (const QString &path : FsyncRecorder::instance().syncedPaths())
        syncs += path.startsWith(folder) ? 1 : 0;
    return syncs;
}

// The editor of "r1", titled "Mine" while another program wrote "Changed elsewhere": its
// autosave found the change and blocked.
std::unique_ptr<InlineReminderEditor> editorBlockedByAChangeElsewhere(SidebarFixture &f)
{
    f.r.putReminder(u"r1"_s, u"Call Anna"_s);
    f.r.reload();
    auto editor = f.editor(u"r1"_s);
    // Sets the other program's write five seconds apart from the version the editor opened on.
    f.r.tree.clock().advance(5);
    // No reload is called after this write: the editor was opened on "Call Anna", and the clash
    // has to come up when it tries to save "Mine".
    f.r.putReminder(u"r1"_s, u"Changed elsewhere"_s);
    editor->setTitle(u"Mine"_s);
    f.passAutosave(*editor);
    return editor;
}

} // namespace

// Each test builds its own SidebarFixture. FsyncRecorder is one instance for the whole run, so the
// test that counts syncs clears it before each measurement.
class InlineReminderEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoAutosavesInOneSessionBothWrite()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        f.r.reload();
        auto editor = f.editor(u"r1"_s);
        QCOMPARE(editor->title(), u"Call Anna"_s);

        editor->setTitle(u"Call Anna today"_s);
        f.passAutosave(*editor);
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna today"_s);

        // The second save of the session is checked against what the first one left.
        editor->setTitle(u"Call Anna tomorrow"_s);
        f.passAutosave(*editor);
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna tomorrow"_s);
        // An editor that went on comparing with the version it opened on would take its own first
        // save for a change elsewhere and be blocked here.
        QVERIFY(!editor->isBlocked());
        QCOMPARE(f.r.takeToasts(), QStringList());
    }

    void aBurstWritesOnlyItsLastText()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call"_s);
        f.r.reload();
        QList<RecordedSave> saves;
        auto editor = f.editor(u"r1"_s, [&](QString title, QString notes, std::optional<Date> due,
                                          std::optional<ExternalEditRevision>, bool) -> QCoro::Task<ReminderSaveResult> {
            saves.append({title, notes, due});
            co_return ReminderSaveResult{ReminderSaveOutcome::Saved, std::nullopt};
        });
        // Each text gets 0.3 seconds before the autosave is asked whether it is due. After the
        // fourth, 1.2 seconds have passed since the first text but 0.3 since the last, and still
        // nothing may have been saved.
        for (const QString &typed : {u"Call "_s, u"Call A"_s, u"Call An"_s, u"Call Ann"_s}) {
            editor->setTitle(typed);
            f.r.tree.clock().advance(0.3);
            editor->fireAutosaveIfDue();
        }
        QVERIFY(saves.isEmpty());
        f.passAutosave(*editor);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.at(0).title, u"Call Ann"_s);

        // Typed and typed back: the entry is saved without a write.
        editor->setTitle(u"Call Anna"_s);
        editor->setTitle(u"Call Ann"_s);
        f.passAutosave(*editor);
        // The callback never touched the store, which still holds "Call". The text is measured
        // against the last one reported as Saved, "Call Ann", so there is nothing to write.
        QCOMPARE(saves.size(), 1);
    }

    void anUntitledReminderKeepsItsEmptyTitle()
    {
        SidebarFixture f;
        f.r.putReminder(u"bare"_s, QString());
        f.r.putReminder(u"named"_s, u"Untitled"_s);
        f.r.reload();
        // A reminder that is really called "Untitled" keeps the name in the field.
        QCOMPARE(f.editor(u"named"_s)->title(), u"Untitled"_s);

        QList<RecordedSave> saves;
        auto editor = f.editor(u"bare"_s, [&](QString title, QString notes, std::optional<Date> due,
                                            std::optional<ExternalEditRevision>, bool) -> QCoro::Task<ReminderSaveResult> {
            saves.append({title, notes, due});
            co_return ReminderSaveResult{ReminderSaveOutcome::Saved, std::nullopt};
        });
        QCOMPARE(editor->title(), QString());
        // A title that was empty when the editor opened is no error. Compare
        // aClearedTitleIsNotWritten, where a title that existed is blanked and the editor does ask
        // for one.
        QVERIFY(!editor->needsTitle());
        editor->setNotes(u"Bring the keys"_s);
        f.passAutosave(*editor);
        QCOMPARE(saves.size(), 1);
        // Saving the notes must pass the empty title through as it is; a placeholder put in the
        // field would be written to the reminder here.
        QCOMPARE(saves.at(0).title, QString());
        QCOMPARE(saves.at(0).notes, u"Bring the keys"_s);
    }

    void aClearedTitleIsNotWritten()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        f.r.reload();
        auto editor = f.editor(u"r1"_s);
        QSignalSpy titleState(editor.get(), &InlineReminderEditor::titleStateChanged);
        // Three spaces count as no title, although the string is not empty.
        editor->setTitle(u"   "_s);
        QVERIFY(editor->needsTitle());
        QCOMPARE(titleState.size(), 1);
        // The autosave gets its full time, so the unchanged title below shows a save that was held
        // back, not one still waiting.
        f.passAutosave(*editor);
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna"_s);
        // The text stays as typed, for the next open of the editor.
        QCOMPARE(f.r.drafts().pendingDraft(u"r1"_s)->title, u"   "_s);
    }

    void aCrashBetweenKeystrokesBringsTheDraftBack()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        f.r.reload();
        auto editor = f.editor(u"r1"_s);
        editor->setTitle(u"Call Anna about the lease"_s);
        editor->setTitle(u"Call Anna about the lease and the keys"_s);
        // The durable copy is on disk; the autosave never ran.
        waitForTask(f.sidebar->draftMirror().settled(u"r1"_s));
        // Both the mirror and the draft file have to settle before the editor goes. Otherwise the
        // restart could find an older text, or none, and the test would depend on timing.
        waitForTask(f.r.drafts().draftFileSettled(u"r1"_s));
        editor.reset();

        f.restart();
        waitForTask(f.r.drafts().loadRecoveredDrafts());
        QVERIFY(f.sidebar->showsDraftBanner());
        const QList<RecoveredReminderDraft> recovered = f.sidebar->recoveredDrafts();
        QCOMPARE(recovered.size(), 1);
        // The recovered entry carries the title of the stored reminder, which the lost session
        // never changed; the typed text comes back through the editor below.
        QCOMPARE(recovered.at(0).recordTitle, u"Call Anna"_s);
        f.sidebar->openRecoveredDraft(recovered.at(0));
        QCOMPARE(f.sidebar->selection(), std::optional(f.row(u"r1"_s).id));

        // Opened under the same key, the editor shows the recovered text instead of the stored
        // title. It starts blocked, so that the text waits for the user's choice before it reaches
        // the store.
        editor = f.editor(u"r1"_s);
        QCOMPARE(editor->title(), u"Call Anna about the lease and the keys"_s);
        QVERIFY(editor->isBlocked());
        QCOMPARE(editor->blockReason(), std::optional(ReminderDraftBlockReason::RecoveredAfterCrash));
        QCOMPARE(InlineReminderEditor::bannerTexts(editor->blockReason()).apply, u"Apply recovered text"_s);

        // Applying writes the recovered text to the store and lifts the block. With the draft
        // settled, the sidebar has no banner left to show.
        waitForTask(editor->applyDraft());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna about the lease and the keys"_s);
        QVERIFY(!editor->isBlocked());
        QVERIFY(!editor->isResolving());
        QVERIFY(!f.sidebar->showsDraftBanner());
    }

    void aChangeElsewhereBlocksUntilOverwritten()
    {
        SidebarFixture f;
        auto editor = editorBlockedByAChangeElsewhere(f);
        QVERIFY(editor->isBlocked());
        QCOMPARE(editor->blockReason(), std::optional(ReminderDraftBlockReason::ChangedElsewhere));

        // Typing goes on into the draft; nothing is written.
        editor->setTitle(u"Mine, again"_s);
        // A blocked editor plans no autosave for new text; otherwise the next one would run into
        // the same conflict or overwrite the other program's title.
        QVERIFY(!editor->autosavePending());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Changed elsewhere"_s);

        // The overwrite takes the text as it is now, "Mine, again", not the "Mine" that the
        // autosave was blocked on.
        waitForTask(editor->applyDraft());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Mine, again"_s);
        QVERIFY(!editor->isBlocked());
        // Autosave goes on after the overwrite.
        editor->setTitle(u"Mine, third"_s);
        f.passAutosave(*editor);
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Mine, third"_s);
        QVERIFY(!editor->isBlocked());
    }

    void keepingTheStoredVersionDropsTheDraft()
    {
        SidebarFixture f;
        auto editor = editorBlockedByAChangeElsewhere(f);
        QVERIFY(editor->isBlocked());

        // A QCoro task starts running at the call, not when it is awaited. Keeping the first one
        // in a variable lets the second call come in before anything has waited for the first.
        QCoro::Task<> first = editor->keepStoredVersion();
        // A second press while the first runs does nothing.
        waitForTask(editor->keepStoredVersion());
        waitForTask(first);
        QCOMPARE(editor->title(), u"Changed elsewhere"_s);
        QVERIFY(!editor->isBlocked());
        // The draft has to go together with the block, or the rejected text would come up again at
        // the next start.
        QCOMPARE(f.r.drafts().pendingDraft(u"r1"_s), std::nullopt);
    }

    // Both answers run through the same body, because neither may write to the store or drop the
    // draft once its editor is gone.
    void aChoiceLeftByAClosedEditorKeepsTheDraftAsking_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("overwrite with mine") << true;
        QTest::newRow("load the newer version") << false;
    }

    // The editor closes while its choice reads the store: the draft stays, still asking.
    void aChoiceLeftByAClosedEditorKeepsTheDraftAsking()
    {
        QFETCH(bool, apply);
        SidebarFixture f;
        auto editor = editorBlockedByAChangeElsewhere(f);
        QVERIFY(editor->isBlocked());

        // The editor goes as the choice's reload of the store is shown, whether that read
        // waited or not.
        QObject::connect(
            &f.r.reminders(), &RemindersViewModel::reloadTickChanged, &f.r.reminders(), [&editor] { editor.reset(); },
            Qt::SingleShotConnection);
        // The choice starts running inside this call, so the reload signal may already have
        // destroyed the editor when the call returns. The task is an object of its own and can
        // still be awaited; the rest of the coroutine runs without its editor.
        QCoro::Task<> choice = apply ? editor->applyDraft() : editor->keepStoredVersion();
        waitForTask(std::move(choice));
        // Proves that the reload signal came. With the editor still alive, the checks below would
        // say nothing about a closed one.
        QVERIFY(!editor);
        QVERIFY(f.r.drafts().conflictedDraftKeys().contains(u"r1"_s));
        QCOMPARE(f.r.drafts().pendingDraft(u"r1"_s)->title, u"Mine"_s);
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Changed elsewhere"_s);
    }

    void aTypingBurstCostsTwoDraftWrites()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        f.r.reload();
        auto editor = f.editor(u"r1"_s);
        // The first, single edit measures what one draft write costs in syncs, so the limit below
        // does not rest on how the file is written.
        FsyncRecorder::instance().clear();
        editor->setTitle(u"Call Anna!"_s);
        f.settle(*editor);
        const int oneWrite = draftFolderSyncs(f);
        // A cost of zero would mean that the recorder saw nothing, and the comparison below would
        // lose its meaning.
        QVERIFY(oneWrite > 0);

        FsyncRecorder::instance().clear();
        // The sentence has 54 characters, so four copies give 216, enough for 200 texts that each
        // differ from the one before.
        const QString text = u"Call Anna about the lease and the keys, then the bank "_s.repeated(4);
        // The loop never waits, so the texts arrive faster than they can be written one by one. If
        // a single write costs 2 syncs, the burst may cost 4, not 400.
        for (int typed = 1; typed <= 200; ++typed)
            editor->setTitle(text.left(typed));
        f.settle(*editor);
        QVERIFY2(draftFolderSyncs(f) <= 2 * oneWrite, qPrintable(QString::number(draftFolderSyncs(f))));
        // The last text is what a crash would leave.
        editor.reset();
        f.restart();
        waitForTask(f.r.drafts().loadRecoveredDrafts());
        // Merging the writes may skip texts in between, but not the newest: the draft must hold
        // all 200 characters.
        QCOMPARE(f.r.drafts().pendingDraft(u"r1"_s)->title, text.left(200));
    }

    void aDueIsEditedInTheFormItHas_data()
    {
        QTest::addColumn<QString>("stored");
        // Names the step the test takes: "title" sets another title, "day" sets 7 March, and "time
        // on" and "time off" switch the time of day.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("hasTime");
        // None: the components as they were stored.
        QTest::addColumn<std::optional<DateComponents>>("written");
        const DateComponents fifth = DateComponents::dateOnly(2025, 3, 5);
        // The time it is given is the quarter hour of now (13:00 in Berlin), on its own day.
        DateComponents fifthAtOne = fifth;
        fifthAtOne.hour = 13;
        fifthAtOne.minute = 0;
        QTest::newRow("date only, kept") << u"DUE;VALUE=DATE:20250305"_s << u"title"_s << false
                                         << std::optional<DateComponents>();
        // The test sets 7 March at 15:20, yet the bare date is expected: a due without a time
        // takes the day from the new value and drops its hour.
        QTest::newRow("date only, another day") << u"DUE;VALUE=DATE:20250305"_s << u"day"_s << false
                                                << std::optional(DateComponents::dateOnly(2025, 3, 7));
        QTest::newRow("date only, given a time") << u"DUE;VALUE=DATE:20250305"_s << u"time on"_s << true
                                                 << std::optional(fifthAtOne);
        // 18:30 on 5 March becomes 5 March as a date. The hour and minute are gone from the
        // components, not set to midnight.
        QTest::newRow("timed, time taken away") << u"DUE:20250305T183000"_s << u"time off"_s << false
                                                << std::optional(fifth);
        QTest::newRow("timed, kept") << u"DUE:20250305T183000"_s << u"title"_s << true
                                     << std::optional<DateComponents>();
    }

    // A date-only due is edited as a day: saved with another title or another day it stays a
    // date; only the user's choice gives it a time, and takes one away.
    void aDueIsEditedInTheFormItHas()
    {
        QFETCH(QString, stored);
        QFETCH(QString, edit);
        QFETCH(bool, hasTime);
        QFETCH(std::optional<DateComponents>, written);
        SidebarFixture f;
        // The due goes in as a raw iCalendar line, so each row controls whether the store holds a
        // date or a date with a time.
        f.r.putReminder(u"r1"_s, u"Pay rent"_s, std::nullopt, std::nullopt, stored);
        f.r.reload();
        // Read before the edit, since rows without a written value expect exactly these components
        // again.
        const std::optional<DateComponents> before = f.r.stored(u"r1"_s)->dueDateComponents();
        auto editor = f.editor(u"r1"_s);
        QVERIFY(editor->hasDue());
        QCOMPARE(editor->dueHasTime(), !stored.contains(u"VALUE=DATE"_s));
        if (edit == u"title"_s)
            editor->setTitle(u"Pay the rent"_s);
        else if (edit == u"day"_s)
            editor->setDue(Date::fromDateTime(QDateTime(QDate(2025, 3, 7), QTime(15, 20))));
        else
            editor->setDueHasTime(edit == u"time on"_s);
        QCOMPARE(editor->dueHasTime(), hasTime);
        // Without a time, the due is the start of its day in the calendar's own reckoning, so no
        // leftover hour can be saved with it.
        if (!hasTime)
            QCOMPARE(editor->due(), f.calendar.calendar().startOfDay(editor->due()));
        f.passAutosave(*editor);
        QCOMPARE(f.r.stored(u"r1"_s)->title(), edit == u"title"_s ? u"Pay the rent"_s : u"Pay rent"_s);
        QCOMPARE(f.r.stored(u"r1"_s)->dueDateComponents(), written ? written : before);

        // Opened again, it shows what was written, and closing it unchanged writes nothing.
        auto reopened = f.editor(u"r1"_s);
        QCOMPARE(reopened->dueHasTime(), hasTime);
        // Title and due would look the same after a needless save, so the modification time is
        // compared to catch one.
        const Date modified = *f.r.stored(u"r1"_s)->lastModifiedDate();
        reopened->finishEditing();
        f.settle(*reopened);
        QCOMPARE(*f.r.stored(u"r1"_s)->lastModifiedDate(), modified);
    }

    void durationIsSuggestedAndKeptOnClose()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Quarterly report draft"_s);
        f.r.putReminder(u"r2"_s, u"Weekly report review"_s);
        f.r.reload();
        // The store takes seconds and the editor speaks in minutes. The reminder under test has no
        // duration of its own; the 45 minutes it is offered are not a plain copy of these 50.
        QVERIFY(f.r.reminders().setDuration(50 * 60, u"r2"_s));
        auto editor = f.editor(u"r1"_s);
        QCOMPARE(editor->durationMinutes(), 45);
        QVERIFY(editor->durationSuggested());
        // Closing accepts the suggestion: 45 minutes are stored as 2700 seconds and no longer
        // count as suggested.
        editor->finishEditing();
        QVERIFY(!editor->durationSuggested());
        QCOMPARE(f.row(u"r1"_s).duration, std::optional(45.0 * 60));

        // Zero removes the duration instead of storing a length of 0, and it takes effect at once,
        // without an autosave.
        editor->selectDuration(0);
        QCOMPARE(f.row(u"r1"_s).duration, std::nullopt);
    }
};

TALVOR_TEST_MAIN(InlineReminderEditorTest)
#include "tst_inlineremindereditor.moc"
