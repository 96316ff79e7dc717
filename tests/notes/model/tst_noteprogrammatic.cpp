/*
 * Exercises the model calls that name a note by its id instead of going through the lists:
 * creating, updating against an expected revision, reading and opening. Most tests prepare the
 * store, reload a model and then compare three places: the returned result, the model's published
 * state and the stored document. Updates follow a fixed order that the tests rely on: text typed
 * into the open note is written first, and only then is the caller's revision compared. Creating
 * and updating hand a refusal back as an error value, while createNote gives nullopt and puts its
 * message in loadError.
 */
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;
using SaveStateKind = NotesViewModel::SaveStateKind;

class NoteProgrammaticTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f.emplace(); }
    void cleanup() { m_f.reset(); }

    void creatingLoadsFirstAndUsesTheFirstFolderInTheUsersOrder()
    {
        const NoteFolder work = waitForTask(m_f->store->createFolder(u"Work"_s)).value();
        // Only Work is named in the order, so it comes before the inbox and is the folder the
        // model selects when it loads.
        QVERIFY(m_f->defaults->set(NotesViewModel::orderKey, QStringList{work.id}));
        NotesViewModel &model = m_f->makeModel();
        // Nothing loaded yet: the model loads, then creates in the selected (first) folder.
        auto created = waitForTask(model.createNoteProgrammatically(u"<div>Transcript</div>"_s, std::nullopt,
                                                                    u"meeting-1"_s, NoteKind::Transcript));
        QVERIFY(created);
        QVERIFY(created->created);
        QCOMPARE(created->document.folderID, work.id);
        QCOMPARE(created->document.documentKind, std::optional(NoteKind::Transcript));
        QCOMPARE(model.noteKind(u"meeting-1"_s), NoteKind::Transcript);
        QCOMPARE(model.notes().size(), 1);
        // The note shows up in the list but is not opened, so a note made in the background does
        // not take over the editor.
        QVERIFY(!model.selectedNoteID());

        // The same id again: the stored note, unchanged, still reaches the lists.
        auto again = waitForTask(model.createNoteProgrammatically(u"<div>Other</div>"_s, std::nullopt,
                                                                  u"meeting-1"_s, NoteKind::Note));
        QVERIFY(again);
        QVERIFY(!again->created);
        // The second call asked for another body and another kind. Comparing whole documents shows
        // that neither replaced what was stored.
        QCOMPARE(again->document, created->document);
        QCOMPARE(model.allNotes().size(), 1);
        // An id the model does not know counts as a plain note rather than as an error.
        QCOMPARE(model.noteKind(u"unknown"_s), NoteKind::Note);
    }

    void storeRefusalsComeBackAsTheyAre_data()
    {
        QTest::addColumn<QString>("noteID");
        QTest::addColumn<QString>("folderID");
        QTest::addColumn<QString>("message");
        // Filled only where createNote is to be tried as well; the row that leaves it empty stops
        // after the first call.
        QTest::addColumn<QString>("optionalVariantMessage");
        QTest::newRow("folder that does not exist")
            << QString() << u"nowhere"_s << u"The notes folder wasn't found."_s << u"Create a notes folder first."_s;
        QTest::newRow("invalid id") << u"a b"_s << QString()
                                    << u"The notes store contains invalid data: invalid note identifier"_s
                                    << QString();
    }
    void storeRefusalsComeBackAsTheyAre()
    {
        QFETCH(QString, noteID);
        QFETCH(QString, folderID);
        QFETCH(QString, message);
        QFETCH(QString, optionalVariantMessage);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        // A row that gives no note id or no folder passes nullopt, so each row breaks one argument
        // only and the message can be traced to it.
        auto created = waitForTask(model.createNoteProgrammatically(
            u"<div>x</div>"_s, folderID.isEmpty() ? std::nullopt : std::optional(folderID),
            noteID.isEmpty() ? std::nullopt : std::optional(noteID), NoteKind::Note));
        QVERIFY(!created);
        QCOMPARE(created.error().description(), message);
        QVERIFY(model.allNotes().isEmpty());
        if (optionalVariantMessage.isEmpty())
            return;
        // createNote meets the same refusal but returns no error: the caller gets nullopt and the
        // message, worded differently, is found in loadError.
        QCOMPARE(waitForTask(model.createNote(u"<div>x</div>"_s, folderID, NoteKind::Note)), std::nullopt);
        QCOMPARE(model.loadError(), std::optional(optionalVariantMessage));
    }

    void updatingTheOpenNoteWritesItsTypedTextFirstThenReplacesIt()
    {
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"n"_s))));
        // Not flushed, so this text is still waiting when updateNote is called.
        model.bodyDidChange(u"<div>typed</div>"_s);
        // The caller saw revision 1; the typed text reached the file first, so it is stale.
        auto stale = waitForTask(model.updateNote(u"n"_s, u"<div>summary</div>"_s, 1));
        QVERIFY(!stale);
        QCOMPARE(stale.error().kind, LocalNotesStoreError::Kind::RevisionConflict);
        // The model shows the conflict too, although the typed text itself was written.
        QVERIFY(model.saveState().isConflict());
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>typed</div>"_s);

        // Takes up the stored state again after the conflict. The revision is then 2: 1 from
        // addNote and 2 from the typed text.
        waitForTask(model.reloadFromDisk());
        const std::optional<quint64> revision = waitForTask(model.savedRevision(u"n"_s));
        QCOMPARE(revision, std::optional<quint64>(2));
        // With the current revision, 2, the update is accepted and stored as 3, which the model
        // must take over, or its own next save would be stale.
        auto updated = waitForTask(model.updateNote(u"n"_s, u"<div>summary</div>"_s, *revision));
        QVERIFY(updated);
        QCOMPARE(model.body(), u"<div>summary</div>"_s);
        // The saved time is the one in the updated document, so the editor and the store agree on
        // when it was written.
        QCOMPARE(model.saveState(), NotesViewModel::SaveState::saved(updated->updatedAt));
        QCOMPARE(model.selectedRevision(), std::optional<quint64>(3));
        // The name in the list follows the new body as well; a list left alone would still show
        // the earlier text.
        QCOMPARE(model.notes().first().name, u"summary"_s);
    }

    void anUpdateRefusedBecauseTheTypedTextCannotBeWrittenChangesNothing()
    {
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"n"_s))));
        // Set after the note is open and before anything is typed, so the typed text is the first
        // write to fail.
        m_f->failWrites = true;
        model.bodyDidChange(u"<div>typed</div>"_s);
        auto refused = waitForTask(model.updateNote(u"n"_s, u"<div>summary</div>"_s, 1));
        QVERIFY(!refused);
        // The kind differs from the stale revision in the test above: here the caller's revision 1
        // is right, but the update stops because the typed text could not be put away first.
        QCOMPARE(refused.error().kind, LocalNotesStoreError::Kind::ChangedExternally);
        // While typed text cannot be written, no revision is given out, since a caller would
        // otherwise base an update on a document that is behind the editor.
        QCOMPARE(waitForTask(model.savedRevision(u"n"_s)), std::nullopt);
        m_f->failWrites = false;
        QCOMPARE(m_f->stored(u"n"_s).revision, quint64(1));
        // The editor still holds the typed text, which exists nowhere else at this point.
        QCOMPARE(model.body(), u"<div>typed</div>"_s);
    }

    void readingANoteThatDoesNotExistGivesNoneQuietly()
    {
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        QCOMPARE(waitForTask(model.savedRevision(u"gone"_s)), std::nullopt);
        auto stored = waitForTask(model.storedDocument(u"gone"_s));
        // Two layers: the read itself succeeded, and the document inside it is absent. A caller
        // has to check both, because a missing note is not an error here.
        QVERIFY(stored);
        QCOMPARE(*stored, std::nullopt);
        QVERIFY(!model.loadError());
    }

    void openingByIdSelectsTheNotesFolderAndAForeignLinkLeavesTheSelection()
    {
        const NoteFolder work = waitForTask(m_f->store->createFolder(u"Work"_s)).value();
        m_f->addNote(u"a"_s, u"<div>a</div>"_s);
        m_f->addNote(u"b"_s, u"<div>b</div>"_s, work.id);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        // The note lies outside the inbox, so opening it has to bring its own folder into view
        // too.
        waitForTask(model.openNote(u"b"_s));
        QCOMPARE(model.selectedFolderID(), std::optional(work.id));
        QCOMPARE(model.notes().size(), 1);
        QCOMPARE(model.body(), u"<div>b</div>"_s);

        // The link belongs to another app. The editor reports the failure, but note "b" and its
        // body stay in place.
        waitForTask(model.openNote(u"x-coredata://E1/ICNote/p7"_s));
        QCOMPARE(model.selectedNoteID(), std::optional(u"b"_s));
        QCOMPARE(model.body(), u"<div>b</div>"_s);
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::Failed);
        QVERIFY(model.loadError()->startsWith(u"This is a link to a note of another notes app."_s));

        // An id of no known form of link is looked up as a note and fails with the ordinary
        // message.
        waitForTask(model.openNote(u"gone"_s));
        QCOMPARE(model.editorState().message, u"The note wasn't found."_s);
    }

private:
    std::optional<test::NotesModelFixture> m_f;
};

TALVOR_TEST_MAIN(NoteProgrammaticTest)
#include "tst_noteprogrammatic.moc"
