/*
 * Drives a NotesViewModel through folder and trash work and checks the lists, note counts,
 * selection and editor state it publishes afterwards. A test may first put notes or folders
 * straight into the fixture's store, then builds the model and awaits reload(), which brings them
 * into the lists. Model calls are coroutines run to their end with waitForTask; results that
 * arrive after the awaited call, such as search hits from an index still being filled, are polled
 * with settle. The store, the preferences and the wall clock all belong to the fixture, so a
 * second model made from it sees what the first one left.
 */
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

QStringList namesOf(const QList<NoteFolder> &folders)
{
    QStringList names;
    for (const NoteFolder &folder : folders)
        names.append(folder.name);
    return names;
}

// Keeps the model's order and any repeated id, so a comparison with a literal list checks sorting
// and duplicates as well as membership.
QStringList idsOf(const QList<NoteItem> &items)
{
    QStringList ids;
    for (const NoteItem &item : items)
        ids.append(item.id);
    return ids;
}

} // namespace

class NoteFoldersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and each data row, so rows share
    // no folders, preferences or clock time.
    void init() { m_f.emplace(); }
    void cleanup() { m_f.reset(); }

    void aNewNoteOpensReadyInTheSelectedFolderAndIsFoundBySearch()
    {
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        QCOMPARE(model.folders().first().noteCount, 0);
        waitForTask(model.createNewNote());
        // value() throws when nothing is selected, so this line already requires createNewNote to
        // have selected the note it made.
        const QString id = model.selectedNoteID().value();
        // The folder counts the new note at once, as the notes list shows it.
        QCOMPARE(model.folders().first().noteCount, 1);
        QCOMPARE(model.body(), u"<div>New note</div>"_s);
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::Ready);
        QCOMPARE(idsOf(model.notes()), QStringList{id});
        QCOMPARE(idsOf(model.allNotes()), QStringList{id});
        QCOMPARE(model.notes().first().name, u"New note"_s);
        QVERIFY(m_f->diagnostics.calls.contains(u"feature notes/create_item/success"_s));

        waitForTask(model.search(u"New"_s));
        QVERIFY(m_f->settle([&] { return !model.notesResults().isEmpty(); }));
        QCOMPARE(model.notesResults().first().noteID, id);

        // A note made for another part of the program is counted too; asking again for a note
        // that exists already makes none and counts none.
        QVERIFY(waitForTask(model.createNote(u"<div>From a meeting</div>"_s, std::nullopt, NoteKind::Note)));
        QCOMPARE(model.folders().first().noteCount, 2);
        const auto again = waitForTask(
            model.createNoteProgrammatically(u"<div>again</div>"_s, std::nullopt, id, NoteKind::Note));
        QVERIFY(again && !again->created);
        QCOMPARE(model.folders().first().noteCount, 2);
    }

    void aNewFolderIsTrimmedComesFirstAndIsSelectedEmpty()
    {
        // The inbox holds a note, so the empty list checked further down can only mean that the
        // new, empty folder was selected, not that there were no notes at all.
        m_f->addNote(u"n"_s, u"<div>n</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        // Nothing is left of this name after trimming, so no folder is made and the inbox stays
        // the only one.
        waitForTask(model.createFolder(u"   "_s));
        QCOMPARE(model.folders().size(), 1);
        waitForTask(model.createFolder(u"  Work \n"_s));
        QCOMPARE(namesOf(model.folders()), (QStringList{u"Work"_s, u"Notes"_s}));
        QCOMPARE(model.selectedFolderID(), std::optional(model.folders().first().id));
        QVERIFY(model.notes().isEmpty());

        // A blank new name is ignored and the folder keeps its old one.
        waitForTask(model.renameFolder(model.folders().first().id, u"  "_s));
        QCOMPARE(model.folders().first().name, u"Work"_s);
        waitForTask(model.renameFolder(model.folders().first().id, u" Projects "_s));
        QCOMPARE(model.folders().first().name, u"Projects"_s);
    }

    void draggingAFolderPutsItBeforeTheTargetAndTheOrderSurvivesARestart_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("order");
        // C is taken out, leaving A, B, and put in front of A: C, A, B.
        QTest::newRow("C before A") << u"C"_s << u"A"_s << QStringList{u"C"_s, u"A"_s, u"B"_s};
        // Dragging forwards is the harder case. Without A the list is B, C, and C now stands at 1,
        // which gives B, A, C. Its position from before the removal, 2, would put A last.
        QTest::newRow("A before C") << u"A"_s << u"C"_s << QStringList{u"B"_s, u"A"_s, u"C"_s};
        QTest::newRow("onto itself") << u"B"_s << u"B"_s << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("unknown target") << u"A"_s << u"Z"_s << QStringList{u"A"_s, u"B"_s, u"C"_s};
    }
    void draggingAFolderPutsItBeforeTheTargetAndTheOrderSurvivesARestart()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QStringList, order);
        QHash<QString, QString> ids;
        QStringList stored;
        // The rows speak in names while the model works with store ids, so this keeps the way from
        // one to the other.
        for (const QString &name : {u"A"_s, u"B"_s, u"C"_s}) {
            ids.insert(name, waitForTask(m_f->store->createFolder(name))->id);
            stored.append(ids.value(name));
        }
        // The inbox is named nowhere in the order: it comes after the ordered folders.
        QVERIFY(m_f->defaults->set(NotesViewModel::orderKey, stored));
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        // A name that has no id is passed on as it is, so the target "Z" reaches the model as an
        // id that no folder has and the order must stay the same.
        model.moveFolder(ids.value(dragged, dragged), ids.value(target, target));
        QCOMPARE(namesOf(model.folders()), order + QStringList{u"Notes"_s});

        // A second model on the same store and preferences plays the restart: it can know the new
        // order only from what moveFolder stored.
        NotesViewModel &restarted = m_f->makeModel();
        waitForTask(restarted.reload());
        QCOMPARE(namesOf(restarted.folders()), order + QStringList{u"Notes"_s});
    }

    void movingANoteOpensItInItsNewFolder()
    {
        const NoteFolder work = waitForTask(m_f->store->createFolder(u"Work"_s)).value();
        m_f->addNote(u"n"_s, u"<div>n</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        const NoteItem item(m_f->stored(u"n"_s));
        // Moving a note to the folder it is already in reports false and writes nothing, which the
        // unchanged revision 1 shows.
        QVERIFY(!waitForTask(model.moveNote(item, item.folderID)));
        QCOMPARE(m_f->stored(u"n"_s).revision, quint64(1));

        QVERIFY(waitForTask(model.moveNote(item, work.id)));
        QCOMPARE(m_f->stored(u"n"_s).folderID, work.id);
        // Folder, note and list have to change together: a note selected while another folder is
        // shown would be missing from the visible list.
        QCOMPARE(model.selectedFolderID(), std::optional(work.id));
        QCOMPARE(model.selectedNoteID(), std::optional(u"n"_s));
        QCOMPARE(idsOf(model.notes()), QStringList{u"n"_s});
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::Ready);
    }

    void deletingTheOpenNoteTrashesItAndRestoringBringsItBack()
    {
        m_f->addNote(u"keep"_s, u"<div>keep</div>"_s);
        m_f->addNote(u"n"_s, u"<div>Budget</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"n"_s))));
        // There is no flush after typing, so writing this text is left to deleteNote.
        model.bodyDidChange(u"<div>Budget plan</div>"_s);
        waitForTask(model.deleteNote(NoteItem(m_f->stored(u"n"_s))));
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::NoSelection);
        QVERIFY(!model.selectedNoteID());
        QCOMPARE(idsOf(model.notes()), QStringList{u"keep"_s});
        QCOMPARE(idsOf(model.allNotes()), QStringList{u"keep"_s});
        // The folder counts the note gone at once.
        QCOMPARE(model.folders().first().noteCount, 1);
        QCOMPARE(model.deletedNotes().size(), 1);
        const NoteTrashRecord record = model.deletedNotes().first();
        QCOMPARE(record.originalID, u"n"_s);
        // The typed text was written before the note went to the trash.
        QCOMPARE(record.document->bodyHTML, u"<div>Budget plan</div>"_s);
        // Empty results prove nothing while the index is still filling, so the check waits until
        // it is ready and no longer warming.
        waitForTask(model.search(u"budget"_s));
        QVERIFY(m_f->settle([&] { return model.searchIndexReady() && !model.indexWarming(); }));
        QVERIFY(model.notesResults().isEmpty());

        // Searching once more makes sure there is a query for the restore to clear.
        waitForTask(model.search(u"budget"_s));
        waitForTask(model.restoreTrashedNote(record));
        QVERIFY(model.deletedNotes().isEmpty());
        QCOMPARE(model.allNotes().size(), 2);
        QCOMPARE(model.folders().first().noteCount, 2);
        // A restore puts the index out of date: it is marked not ready and the query is emptied,
        // so the next search fills it again with the restored note.
        QVERIFY(!model.searchIndexReady());
        QVERIFY(model.notesSearchQuery().isEmpty());
        waitForTask(model.search(u"budget"_s));
        QVERIFY(m_f->settle([&] { return !model.notesResults().isEmpty(); }));
        // The note comes back under an id made from the trash record's id, not under its old id
        // "n".
        QCOMPARE(model.notesResults().first().noteID, u"restored-"_s + record.id);
    }

    void trashPastItsRetentionIsNoLongerShown()
    {
        m_f->addNote(u"n"_s, u"<div>old</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.deleteNote(NoteItem(m_f->stored(u"n"_s))));
        QCOMPARE(model.deletedNotes().size(), 1);
        const NoteTrashRecord record = model.deletedNotes().first();
        // 30 days of 86400 seconds, 2,592,000 in all; by then the record has to be out of the
        // trash.
        m_f->wallClock.advance(30 * 86400);
        waitForTask(model.refreshTrash());
        QVERIFY(model.deletedNotes().isEmpty());
        // The copy of the record taken earlier is no way round the retention: restoring it sets
        // loadError and brings no note back.
        waitForTask(model.restoreTrashedNote(record));
        QVERIFY(model.loadError());
        QCOMPARE(model.allNotes().size(), 0);
    }

private:
    std::optional<test::NotesModelFixture> m_f;
};

// The Q_OBJECT class is defined in a .cpp, so its moc code has to be included after the class,
// below this line; without it the test does not link.
TALVOR_TEST_MAIN(NoteFoldersTest)
#include "tst_notefolders.moc"
