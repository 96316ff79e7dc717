/*
 * Checks the basic paths of the model: loading folders and notes from the store, opening a
 * document in the editor, and searching through an index that is filled on demand. Notes are
 * created straight in the store before the model exists, so reload() is what makes them known to
 * it. Several tests leave one coroutine running while another starts, to show that an overtaken
 * load or search leaves nothing behind. Where the model goes on working after the awaited call,
 * the QTRY macros keep the event loop turning until the state is reached.
 */
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

QStringList noteIdsOf(const QList<NoteItem> &items)
{
    QStringList ids;
    for (const NoteItem &item : items)
        ids.append(item.id);
    return ids;
}

} // namespace

class NotesViewModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture.emplace();
        // Both pointers lead into the fixture, so they are valid only until cleanup() and have to
        // be set anew for each test.
        m_store = &*m_fixture->store;
        m_defaults = &*m_fixture->defaults;
    }
    void cleanup() { m_fixture.reset(); }

    void reloadListsTheFoldersInTheUsersOrderAndTheLatestNotesFirst()
    {
        const NoteFolder work = waitForTask(m_store->createFolder(u"Work"_s)).value();
        const QString inbox = waitForTask(m_store->snapshot())->folders.first().id;
        // Created in the order b, a at the same clock time, so that sorting by id can be told
        // apart from keeping the order of creation.
        for (const QString &id : {u"b"_s, u"a"_s})
            QVERIFY(waitForTask(m_store->createNote(id, inbox, u"<div>"_s + id + u"</div>"_s, std::nullopt)));
        // Ten seconds later, which makes "c" the latest note although its id is the highest.
        m_fixture->wallClock.advance(10);
        QVERIFY(waitForTask(m_store->createNote(u"c"_s, inbox, u"<div>later</div>"_s, std::nullopt)));
        QVERIFY(m_defaults->set(NotesViewModel::orderKey, QStringList{work.id}));

        NotesViewModel &model = m_fixture->makeModel();
        waitForTask(model.reload());
        QCOMPARE(model.accounts(), QStringList{u"Talvor"_s});
        QCOMPARE(model.folders().size(), 2);
        QCOMPARE(model.folders().first().id, work.id);
        QCOMPARE(model.selectedFolderID(), std::optional<QString>(work.id));
        // Work comes first and is selected, and it has no notes; the three in the inbox appear in
        // allNotes only.
        QVERIFY(model.notes().isEmpty());
        QCOMPARE(model.allNotes().size(), 3);

        waitForTask(model.selectFolder(inbox));
        // Same time: lower id first.
        QCOMPARE(noteIdsOf(model.notes()), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
        // Choosing a folder lists its notes but opens none of them.
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::NoSelection);
        QVERIFY(!model.loadError());
    }

    void onlyTheLatestDocumentLoadReachesTheEditor()
    {
        const QString inbox = waitForTask(m_store->snapshot())->folders.first().id;
        QVERIFY(waitForTask(m_store->createNote(u"one"_s, inbox, u"<div>first</div>"_s, std::nullopt)));
        QVERIFY(waitForTask(m_store->createNote(u"two"_s, inbox, u"<div>second</div>"_s, std::nullopt)));
        NotesViewModel &model = m_fixture->makeModel();
        waitForTask(model.reload());

        // A QCoro task starts running when it is called, so both loads are under way before either
        // is awaited.
        QCoro::Task<void> first = model.loadDocument(u"one"_s);
        QCoro::Task<void> second = model.loadDocument(u"two"_s);
        waitForTask(std::move(second));
        // The first load is awaited last: even if it ends after the second, it must not put its
        // note back into the editor.
        waitForTask(std::move(first));
        QCOMPARE(model.selectedNoteID(), std::optional<QString>(u"two"_s));
        QCOMPARE(model.body(), u"<div>second</div>"_s);
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::Ready);
        QCOMPARE(model.selectedRevision(), std::optional<quint64>(1));

        waitForTask(model.loadDocument(u"gone"_s));
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::Failed);
        QCOMPARE(model.editorState().message, u"The note wasn't found."_s);
        QCOMPARE(model.loadError(), std::optional<QString>(u"The note wasn't found."_s));
        // A failed load empties the body, so the text of note "two" is not left standing under an
        // error for another note.
        QVERIFY(model.body().isEmpty());
    }

    void searchFillsTheIndexThenFindsNotesWithTheirFolder()
    {
        const QString inbox = waitForTask(m_store->snapshot())->folders.first().id;
        QVERIFY(waitForTask(m_store->createNote(u"n"_s, inbox, u"<div>Budget</div><p>for May</p>"_s, std::nullopt)));
        NotesViewModel &model = m_fixture->makeModel();
        waitForTask(model.reload());

        // The index is not ready: the search warms it and runs again once it is.
        waitForTask(model.search(u" budget "_s));
        QTRY_VERIFY(model.searchIndexReady() && !model.notesResults().isEmpty());
        // The spaces round the query did not matter, and the snippet joins the two blocks of the
        // note with a space.
        QCOMPARE(model.notesResults(),
                 (QList<NoteSearchHit>{{u"n"_s, inbox, u"Notes"_s, u"Budget"_s, u"Budget for May"_s}}));

        waitForTask(model.search(u"b"_s));
        QVERIFY(model.notesResults().isEmpty());
        // The index is ready by now, so the results are there as soon as the search has been
        // awaited, with no polling.
        waitForTask(model.search(u"may"_s));
        QCOMPARE(model.notesResults().size(), 1);
        waitForTask(model.search(u"   "_s));
        QVERIFY(model.notesResults().isEmpty());

        // A search under way when the index is emptied drops its hits.
        QCoro::Task<void> running = model.search(u"budget"_s);
        // The reset is awaited first, so the search started above may end after the index was
        // emptied; hits it found before that would point to entries that are gone.
        waitForTask(model.resetSearchIndex());
        waitForTask(std::move(running));
        QVERIFY(model.notesResults().isEmpty());
        QVERIFY(!model.searchIndexReady());
        // Filling the index directly returns its entries, here the single note, and makes it ready
        // again.
        QCOMPARE(waitForTask(model.prepareSearchIndex()).size(), 1);
        QVERIFY(model.searchIndexReady());
    }

    // A search typed while the index fills shows the filling, then the results: never a moment
    // of a finished search that found nothing ("Nothing found" in the sidebar).
    void aSearchDuringTheFillGoesFromFillingToResults()
    {
        const QString inbox = waitForTask(m_store->snapshot())->folders.first().id;
        QVERIFY(waitForTask(m_store->createNote(u"n"_s, inbox, u"<div>Budget</div>"_s, std::nullopt)));
        NotesViewModel &model = m_fixture->makeModel();
        waitForTask(model.reload());
        int foundNothing = 0;
        // Looks at the state on every signal, because the wrong moment could be over before a
        // check from outside sees it. It counts a real query, an index that is not filling and no
        // results.
        connect(&model, &NotesViewModel::searchChanged, this, [&] {
            if (!model.notesSearchQuery().trimmed().isEmpty() && !model.indexWarming() && model.notesResults().isEmpty())
                ++foundNothing;
        });
        waitForTask(model.search(u"budget"_s));
        // The awaited search returns while the filling is still going on, and the model has to say
        // so.
        QVERIFY(model.indexWarming());
        QTRY_VERIFY(!model.indexWarming() && model.notesResults().size() == 1);
        QCOMPARE(foundNothing, 0);

        // A search that finds nothing says so once the index is filled.
        waitForTask(model.resetSearchIndex());
        waitForTask(model.search(u"nowhere"_s));
        QTRY_VERIFY(!model.indexWarming());
        // The same state is right this time: the index is full and the word does not occur, so it
        // has to be announced.
        QTRY_COMPARE(foundNothing, 1);
        QVERIFY(model.searchIndexReady());
    }

private:
    std::optional<test::NotesModelFixture> m_fixture;
    // Shortcuts into m_fixture, which owns both objects.
    LocalNotesStore *m_store = nullptr;
    UserDefaults *m_defaults = nullptr;
};

TALVOR_TEST_MAIN(NotesViewModelTest)
#include "tst_notesviewmodel.moc"
