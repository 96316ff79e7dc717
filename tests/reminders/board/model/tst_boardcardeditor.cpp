/*
 * Drives the board's card editor against a SidebarFixture and checks what reaches the reminder
 * store and what stays in the draft. openEditor() builds and opens an editor on one reminder's
 * row; a test then edits through editor->editor() and passes the autosave or settles the pending
 * work before it reads the stored reminder back. A BoardMoveGate shared with the editor plays the
 * part of a drop that is still running. Draft writes are measured through FsyncRecorder, which
 * keeps its paths between calls, so a test clears it before it counts.
 */
#include "core/async/BlockingWait.h"
#include "reminders/board/model/BoardCardEditor.h"
#include "reminders/board/model/BoardMoveGate.h"
#include "reminders/model/ReminderDraftsModel.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/FsyncRecorder.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The default gate is made anew on each call, so editors opened without one share no move state. A
// test that wants the editor to meet another move has to pass its own gate. The row is read when
// the editor is built, so the reminder must already be loaded.
std::unique_ptr<BoardCardEditor> openEditor(SidebarFixture &f, const QString &uid,
                                            std::shared_ptr<BoardMoveGate> moves = std::make_shared<BoardMoveGate>())
{
    auto editor = std::make_unique<BoardCardEditor>(
        InlineReminderEditor::Services {f.r.reminders(), f.calendar, f.sidebar->draftMirror(), f.host, {}, {}},
        f.row(uid), std::move(moves));
    editor->open();
    return editor;
}

// Counts the recorded syncs by path prefix: the draft folder itself and whatever lies below it
// both add one. The result is a number of syncs, not of saves, since one save may sync more than
// once.
int draftFolderSyncs(const SidebarFixture &f)
{
    const QString folder = QFileInfo(f.r.draftPath).absolutePath();
    int syncs = 0;
    for (const QString &path : FsyncRecorder::instance().syncedPaths())
        syncs += path.startsWith(folder) ? 1 : 0;
    return syncs;
}

} // namespace

class BoardCardEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A list move from the editor while a drop of the same reminder runs would write it twice.
    void theEditorsListMoveWaitsForNoOtherMove()
    {
        SidebarFixture f;
        const StoreCalendar work = f.r.tree.addCalendar(u"Work"_s, EntityType::Reminder);
        f.r.putReminder(u"r1"_s, u"Report"_s);
        f.r.reload();
        const auto gate = std::make_shared<BoardMoveGate>();
        auto editor = openEditor(f, u"r1"_s, gate);
        // The test takes the reminder's slot itself, as a running drop would. The editor's move
        // then ends without an error and leaves the reminder in its first list.
        QVERIFY(gate->begin(u"r1"_s));
        waitForTask(editor->editor().moveToList(work.identifier));
        QCOMPARE(f.r.stored(u"r1"_s)->calendar()->identifier, f.r.list().identifier);

        gate->end(u"r1"_s);
        waitForTask(editor->editor().moveToList(work.identifier));
        QCOMPARE(f.r.stored(u"r1"_s)->calendar()->identifier, work.identifier);
        // The editor's move gives the slot back when it is done; otherwise no later move of r1
        // could begin.
        QVERIFY(!gate->isMoving(u"r1"_s));
    }

    void aSuggestionIsKeptOnlyWhenTheUserEditedSomething()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Quarterly report draft"_s);
        f.r.putReminder(u"r2"_s, u"Weekly report review"_s);
        f.r.reload();
        // r2 is the one reminder here with a stored duration; r1 has none, so what its editor
        // shows is a suggestion.
        QVERIFY(f.r.reminders().setDuration(50 * 60, u"r2"_s));

        // Opened and dismissed: nothing was edited, so the guess is not written.
        auto glanced = openEditor(f, u"r1"_s);
        QVERIFY(glanced->editor().durationSuggested());
        glanced->finishEditing();
        f.settle(glanced->editor());
        QCOMPARE(f.row(u"r1"_s).duration, std::nullopt);

        // An edit confirms the guess on closing.
        auto edited = openEditor(f, u"r1"_s);
        QCOMPARE(edited->editor().durationMinutes(), 45);
        // The edit touches the notes alone, yet closing also stores the suggested duration.
        edited->editor().setNotes(u"Numbers from Lena"_s);
        QVERIFY(edited->wasEdited());
        edited->finishEditing();
        f.settle(edited->editor());
        // The editor counts in minutes and the row in seconds: 45 becomes 2700.
        QCOMPARE(f.row(u"r1"_s).duration, std::optional(45.0 * 60));
        QCOMPARE(f.r.stored(u"r1"_s)->notes(), u"Numbers from Lena"_s);
    }

    void typingBackToTheOpeningTextAfterASaveWritesIt()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        f.r.reload();
        auto editor = openEditor(f, u"r1"_s);
        editor->editor().setTitle(u"Call Anna today"_s);
        f.passAutosave(editor->editor());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna today"_s);

        // Back to the text the editor opened with: the reminder must follow, not keep the
        // earlier write.
        editor->editor().setTitle(u"Call Anna"_s);
        f.passAutosave(editor->editor());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna"_s);
        QCOMPARE(f.r.takeToasts(), QStringList());
    }

    void aKeystrokeBurstIsCoalescedAndAKillBringsTheLastTextBack()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        f.r.reload();
        auto editor = openEditor(f, u"r1"_s);
        // Cleared after opening, so that the baseline holds the syncs of a single title change.
        FsyncRecorder::instance().clear();
        editor->editor().setTitle(u"Call Anna!"_s);
        f.settle(editor->editor());
        const int oneWrite = draftFolderSyncs(f);
        QVERIFY(oneWrite > 0);

        FsyncRecorder::instance().clear();
        const QString text = u"Call Anna about the lease"_s;
        // Sets 25 titles, one per typed character, without settling between them. Written one by
        // one they would cost about 25 times the baseline; the limit below allows two.
        for (qsizetype typed = 1; typed <= text.size(); ++typed)
            editor->editor().setTitle(text.left(typed));
        f.settle(editor->editor());
        QVERIFY2(draftFolderSyncs(f) <= 2 * oneWrite, qPrintable(QString::number(draftFolderSyncs(f))));
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna"_s); // no autosave yet

        // Killed before the autosave: the next run brings the draft back, blocked.
        editor.reset();
        f.restart();
        waitForTask(f.r.drafts().loadRecoveredDrafts());
        auto reopened = openEditor(f, u"r1"_s);
        QCOMPARE(reopened->editor().title(), text);
        QCOMPARE(reopened->editor().blockReason(), std::optional(ReminderDraftBlockReason::RecoveredAfterCrash));
        // While blocked, closing writes nothing.
        reopened->finishEditing();
        f.settle(reopened->editor());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), u"Call Anna"_s);

        // Applying the draft is what writes the recovered text and lifts the block.
        waitForTask(reopened->editor().applyDraft());
        QCOMPARE(f.r.stored(u"r1"_s)->title(), text);
        QVERIFY(!reopened->editor().isBlocked());
    }
};

TALVOR_TEST_MAIN(BoardCardEditorTest)
#include "tst_boardcardeditor.moc"
