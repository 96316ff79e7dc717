/*
 * Checks the panel's model without widgets: which face is in front, when the search index is
 * warmed, the folder and result messages, the reason a note fails to open, and the contact card.
 * Every test builds its own NotesWorld, a real notes model over a temporary folder, so no state
 * passes from one test to the next. Coroutines the tests start are run to their end with
 * waitForTask, while work the model starts by itself is polled with QTRY checks. Signal spies
 * count changes, which shows that setting the same value again stays silent.
 */
#include "context/model/ContextPanelModel.h"
#include "context/model/NoteOpening.h"
#include "core/async/BlockingWait.h"
#include "notes/sync/NotesCloudSyncing.h"
#include "notes/model/NotesViewModel.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Face = ContextPanelModel::Face;

namespace {

// A cloud that is never reached: the panel works on the local notes.
class NoCloud final : public NotesCloudSyncing {
public:
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> sync(LocalNotesStore &) override
    {
        co_return NotesCloudPassResult();
    }
};

// The notes model over a notes folder of its own.
struct NotesWorld {
    // The order of these members matters: the paths come from root, and notes is built from store,
    // cloud and defaults, so it has to be constructed last and destroyed first.
    NoCloud cloud;
    QTemporaryDir root;
    LocalNotesStore store{root.filePath(u"Notes"_s), u"Notes"_s};
    UserDefaults defaults{root.filePath(u"defaults.json"_s)};
    NotesViewModel notes{store, cloud, defaults, NotesViewModelOptions{.cloudEntitled = false}};
};

} // namespace

class ContextPanelModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theEditorWinsThenTheTaskThenTheNotes()
    {
        NotesWorld world;
        ContextPanelModel model(world.notes);
        QSignalSpy faces(&model, &ContextPanelModel::faceChanged);
        QCOMPARE(model.face(), Face::Notes);

        model.setContextReminderID(u"task-1"_s);
        QCOMPARE(model.face(), Face::Task);
        model.setEditorOpen(true);
        QCOMPARE(model.face(), Face::Editor);
        // A task coming into context while editing leaves the editor in front.
        model.setContextReminderID(u"task-2"_s);
        QCOMPARE(model.face(), Face::Editor);
        // The second setEditorOpen(true) changes nothing, so the count taken here must still hold
        // after it.
        const qsizetype before = faces.size();
        model.setEditorOpen(true);
        QCOMPARE(faces.size(), before);
        // Closing the editor brings the task back while it is still in context.
        model.setEditorOpen(false);
        QCOMPARE(model.face(), Face::Task);
        QCOMPARE(model.contextReminderID(), std::optional<QString>(u"task-2"_s));
        model.setContextReminderID(std::nullopt);
        QCOMPARE(model.face(), Face::Notes);
    }

    void theFirstChangeOfTheSearchWarmsTheIndex()
    {
        NotesWorld world;
        NotesViewModel &notes = world.notes;
        waitForTask(notes.reload());
        ContextPanelModel model(notes);
        QVERIFY(!model.searchWarmRequested());
        QVERIFY(!notes.indexWarming() && !notes.searchIndexReady());

        // Only spaces: the folder view stays, and the notes model is asked anyway.
        model.setSearchQuery(u"  \t"_s);
        QVERIFY(model.searchWarmRequested());
        // Either state proves the request went through, since warming may already be over when
        // this line runs.
        QVERIFY(notes.indexWarming() || notes.searchIndexReady());
        QVERIFY(!model.showsSearchResults());

        model.setSearchQuery(u"agenda"_s);
        QVERIFY(model.showsSearchResults());
        // The index becomes ready in the background, so this polls. The folder holds no notes,
        // which leaves a finished search nothing to list.
        QTRY_VERIFY(notes.searchIndexReady() && !notes.indexWarming());
        QTRY_COMPARE(model.resultsMessage(), std::optional<QString>(u"Nothing found"_s));

        // A new panel asks again.
        ContextPanelModel another(notes);
        // The index is ready by now, yet the flag still turns true: it belongs to each panel
        // model, not to the notes model they share.
        another.setSearchQuery(u"a"_s);
        QVERIFY(another.searchWarmRequested());
        // Clearing is a change too: the results empty and the folder returns.
        model.setSearchQuery(QString());
        QVERIFY(!model.showsSearchResults());
    }

    void anEmptyFolderSaysSoOnlyWhenNothingLoads()
    {
        NotesWorld world;
        NotesViewModel &notes = world.notes;
        ContextPanelModel model(notes);
        // No reload comes first here: waiting for notesBrowserShown is enough to have the folders
        // loaded.
        waitForTask(model.notesBrowserShown());
        QVERIFY(!notes.folders().isEmpty());
        QCOMPARE(model.folderLabel(), notes.folders().first().name);
        QCOMPARE(model.folderMessage(), std::optional<QString>(u"No notes in this folder"_s));
        NoteFolder work;
        work.name = u"Work"_s;
        work.account = u"Talvor"_s;
        QCOMPARE(ContextPanelModel::folderEntryTitle(work), u"Work — Talvor"_s);
    }

    void aNoteThatDoesNotOpenTellsWhy()
    {
        NotesWorld world;
        NotesViewModel &notes = world.notes;
        waitForTask(notes.reload());
        const auto failure = waitForTask(openNoteInModel(notes, u"no-such-note"_s));
        // The notes model's own reason, not a guess.
        QVERIFY(failure);
        // QVERIFY has already left the test if no reason came back, so there is a value to
        // dereference here.
        QCOMPARE(*failure, notes.editorState().message);
        QVERIFY(!failure->isEmpty());
    }

    void theCardIsOpenWhileItsContactIsSet()
    {
        NotesWorld world;
        ContextPanelModel model(world.notes);
        QSignalSpy cards(&model, &ContextPanelModel::contactCardIDChanged);
        model.showContactCard(u"book/ana"_s);
        model.showContactCard(u"book/ana"_s);
        QCOMPARE(model.contactCardID(), std::optional<QString>(u"book/ana"_s));
        model.closeContactCard();
        QVERIFY(!model.contactCardID());
        // Three calls, two signals: one for opening, none for the same contact again, one for
        // closing.
        QCOMPARE(cards.size(), 2);
    }
};

TALVOR_TEST_MAIN(ContextPanelModelTest)
#include "tst_contextpanelmodel.moc"
