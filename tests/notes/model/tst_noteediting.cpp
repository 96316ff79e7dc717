/*
 * Checks how the notes view model turns typing into stored revisions: an edit waits for a quiet
 * period, is written against the revision it was opened from, and locks the editor when the store
 * has moved on meanwhile. openNote stores a note and selects it, and conflictedNote builds on that
 * to get a write refused. The quiet period passes only through the fixture's advance, while the
 * store's answers arrive through events. A test therefore advances to start a write, then settles
 * or waits for a task to see it end.
 */
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;
using SaveStateKind = NotesViewModel::SaveStateKind;

namespace {

// Compared word for word with the model's message, so a change of wording there has to be made
// here too.
const QString conflictText = u"The note changed after it was opened. Talvor didn't overwrite the newer version."_s;

} // namespace

// The operations that leave the open note.
enum class Leaving { SelectNote, SelectFolder, CreateNote, MoveNote, OpenNote, ReloadKeepingSelection };
// Lets the enum be a test data column that QFETCH reads back.
Q_DECLARE_METATYPE(Leaving)

class NoteEditingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so none of them sees another's directory, clocks or
    // model.
    void init() { m_f.emplace(); }
    // The fixture's destructor drops the model before the store that the model refers to.
    void cleanup() { m_f.reset(); }

    void aBurstOfTypingIsWrittenOnceWithTheRevisionItWasOpenedFrom()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        // Ten changes 0.1 s apart take 1.0 s, longer than the 0.7 s of quiet that is enough to
        // start a write. The note is still at revision 1 afterwards only because each change
        // starts the wait anew.
        for (int i = 1; i <= 10; ++i) {
            model.bodyDidChange(u"<div>text %1</div>"_s.arg(i));
            m_f->advance(0.1);
        }
        QCOMPARE(model.saveState().kind, SaveStateKind::Edited);
        QCOMPARE(model.body(), u"<div>text 10</div>"_s);
        QCOMPARE(m_f->stored(u"n"_s).revision, quint64(1));

        // 0.1 s has passed since the last change, so this makes 0.7 s of quiet.
        m_f->advance(0.6);
        QVERIFY(m_f->settle([&] { return model.saveState().kind == SaveStateKind::Saved; }));
        const LocalNoteDocument stored = m_f->stored(u"n"_s);
        // Revision 2 and not 11: the ten changes were one write.
        QCOMPARE(stored.revision, quint64(2));
        QCOMPARE(stored.bodyHTML, u"<div>text 10</div>"_s);
        QCOMPARE(model.saveState(), NotesViewModel::SaveState::saved(stored.updatedAt));
        QCOMPARE(model.selectedRevision(), std::optional<quint64>(2));
        // The list shows the title the write derived.
        QCOMPARE(model.notes().first().name, u"text 10"_s);
        QVERIFY(m_f->diagnostics.calls.contains(u"feature notes/edit_item/success"_s));
    }

    void typingDuringAWriteIsWrittenRightAfterItOnTheRevisionItProduced()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        model.bodyDidChange(u"<div>first</div>"_s);
        m_f->advance(0.7);
        // The write has started, but no events have run since, so its answer cannot have arrived
        // yet.
        QCOMPARE(model.saveState().kind, SaveStateKind::Saving);
        model.bodyDidChange(u"<div>second</div>"_s);
        QCOMPARE(model.saveState().kind, SaveStateKind::Edited);

        // Has to wait for the running write and then make a second one, because the newer text was
        // not part of the first.
        QVERIFY(waitForTask(model.flushPendingEdits(u"n"_s)));
        const LocalNoteDocument stored = m_f->stored(u"n"_s);
        // "start" is revision 1, "first" 2 and "second" 3. Had the second write still named
        // revision 1 as its base, it would have been refused as a conflict with the model's own
        // first write.
        QCOMPARE(stored.revision, quint64(3));
        QCOMPARE(stored.bodyHTML, u"<div>second</div>"_s);
        QCOMPARE(model.saveState().kind, SaveStateKind::Saved);
    }

    void changesAreIgnoredWhileNoDocumentIsReady()
    {
        NotesViewModel &model = m_f->makeModel();
        // Reloading selects no note here, so there is no document for the change to go to.
        waitForTask(model.reload());
        model.bodyDidChange(u"<div>nowhere</div>"_s);
        QCOMPARE(model.saveState().kind, SaveStateKind::Idle);
        QVERIFY(model.body().isEmpty());

        // An id the store doesn't hold also leaves the editor without a document, and the change
        // must not be queued under that id.
        waitForTask(model.loadDocument(u"gone"_s));
        model.bodyDidChange(u"<div>nowhere</div>"_s);
        QVERIFY(!model.hasPendingEdit(u"gone"_s));
        QCOMPARE(model.saveState().kind, SaveStateKind::Idle);
        // With nothing pending, a flush counts as success.
        QVERIFY(waitForTask(model.flushAllPendingEdits()));
    }

    void aNoteChangedElsewhereLocksTheEditorUntilReloadFromDisk()
    {
        NotesViewModel &model = conflictedNote();
        QCOMPARE(model.saveState(), NotesViewModel::SaveState::failed(conflictText, true));
        // Locked: typing and Retry do nothing, and the note cannot be left.
        model.bodyDidChange(u"<div>more</div>"_s);
        QCOMPARE(model.body(), u"<div>mine</div>"_s);
        model.retrySave();
        // Still Failed, whereas a retry after a curable failure goes to Saving at once.
        QCOMPARE(model.saveState().kind, SaveStateKind::Failed);
        QVERIFY(!waitForTask(model.flushPendingEdits(u"n"_s)));

        // Gives up the typed "mine", takes over the stored text with its revision 2 and lifts the
        // lock.
        waitForTask(model.reloadFromDisk());
        QCOMPARE(model.body(), u"<div>theirs</div>"_s);
        QCOMPARE(model.saveState().kind, SaveStateKind::Idle);
        QCOMPARE(model.selectedRevision(), std::optional<quint64>(2));
        QVERIFY(!model.hasPendingEdit(u"n"_s));
        model.bodyDidChange(u"<div>after</div>"_s);
        // Succeeds because the edit is now based on revision 2, the one in the store.
        QVERIFY(waitForTask(model.flushPendingEdits(u"n"_s)));
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>after</div>"_s);
    }

    void saveACopyKeepsTheTypedTextAsANewNoteAndTheConflictingOneUnchanged()
    {
        NotesViewModel &model = conflictedNote();
        // The copy gets an id of its own and becomes the open note. The pending edit of "n" ends
        // with it, since its text is now stored elsewhere.
        waitForTask(model.saveCopy());
        const QString copy = model.selectedNoteID().value();
        QVERIFY(copy != u"n"_s);
        QCOMPARE(model.body(), u"<div>mine</div>"_s);
        QCOMPARE(model.saveState().kind, SaveStateKind::Saved);
        QCOMPARE(model.selectedFolderID(), std::optional<QString>(m_f->inbox()));
        QCOMPARE(m_f->stored(copy).bodyHTML, u"<div>mine</div>"_s);
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>theirs</div>"_s);
        QVERIFY(!model.hasPendingEdit(u"n"_s));
        QCOMPARE(model.notes().size(), 2);
    }

    void aCopyThatCannotBeStoredKeepsTheLock()
    {
        NotesViewModel &model = conflictedNote();
        // Set only after the conflict exists, so it is the copy that fails and not the setup.
        m_f->failWrites = true;
        waitForTask(model.saveCopy());
        QCOMPARE(model.selectedNoteID(), std::optional<QString>(u"n"_s));
        // The message now tells of the failed copy, but the conflict mark has to stay: without it
        // the next change could be written over the newer version.
        QVERIFY(model.saveState().isConflict());
        QVERIFY(model.saveState().message.startsWith(u"Couldn't save local notes: "_s));
        QVERIFY(model.hasPendingEdit(u"n"_s));
    }

    void aFailedWriteThatCanBeCuredIsRetriedByTheNextChangeOrByRetry()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        m_f->failWrites = true;
        model.bodyDidChange(u"<div>one</div>"_s);
        QVERIFY(!waitForTask(model.flushPendingEdits(u"n"_s)));
        QCOMPARE(model.saveState().kind, SaveStateKind::Failed);
        // A full disk is no conflict, so the editor stays open for typing and the same text can be
        // tried again.
        QVERIFY(!model.saveState().conflict);
        QVERIFY(!model.loadError());

        m_f->failWrites = false;
        // Typing after a failure starts the quiet wait again, and the write then carries the
        // newest text, not the one that failed.
        model.bodyDidChange(u"<div>two</div>"_s);
        m_f->advance(0.7);
        QVERIFY(m_f->settle([&] { return model.saveState().kind == SaveStateKind::Saved; }));
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>two</div>"_s);

        m_f->failWrites = true;
        model.bodyDidChange(u"<div>three</div>"_s);
        QVERIFY(!waitForTask(model.flushPendingEdits(u"n"_s)));
        m_f->failWrites = false;
        model.retrySave();
        // Retry doesn't wait for quiet: it is saving before the clock has moved.
        QCOMPARE(model.saveState().kind, SaveStateKind::Saving);
        QVERIFY(m_f->settle([&] { return model.saveState().kind == SaveStateKind::Saved; }));
        // "start" is 1, "two" is 2 and "three" is 3; the two failed writes used up no revision.
        QCOMPARE(m_f->stored(u"n"_s).revision, quint64(3));
    }

    void aWriteToANoteTrashedElsewhereStaysPendingWithoutLocking()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        // Trashed directly in the store, so the model still has the note open and accepts the
        // change.
        QVERIFY(waitForTask(m_f->store->trashNote(u"n"_s, m_f->wallClock.now())));
        model.bodyDidChange(u"<div>late</div>"_s);
        QVERIFY(!waitForTask(model.flushPendingEdits(u"n"_s)));
        // The false means no conflict: there is no newer version to protect, so the editor isn't
        // locked, and the typed text stays pending.
        QCOMPARE(model.saveState(), NotesViewModel::SaveState::failed(u"The note wasn't found."_s, false));
        QVERIFY(model.hasPendingEdit(u"n"_s));
    }

    void leavingANoteWhoseTextCannotBeWrittenStaysOnIt_data()
    {
        QTest::addColumn<Leaving>("leaving");
        QTest::newRow("select another note") << Leaving::SelectNote;
        QTest::newRow("select another folder") << Leaving::SelectFolder;
        QTest::newRow("new note") << Leaving::CreateNote;
        QTest::newRow("move another note") << Leaving::MoveNote;
        QTest::newRow("open by id") << Leaving::OpenNote;
        QTest::newRow("refresh") << Leaving::ReloadKeepingSelection;
    }
    // Each way of leaving first has to write the open note. That write is refused here, so the
    // operation must stop before it changes anything, and the checks after the switch are the same
    // for all six.
    void leavingANoteWhoseTextCannotBeWrittenStaysOnIt()
    {
        QFETCH(Leaving, leaving);
        // The folder and the second note are stored before the model loads, so it knows both as
        // valid targets.
        const NoteFolder other = waitForTask(m_f->store->createFolder(u"Other"_s)).value();
        m_f->addNote(u"second"_s, u"<div>second</div>"_s);
        NotesViewModel &model = conflictedNote();
        const int notesBefore = model.allNotes().size();
        const NoteItem second(m_f->stored(u"second"_s));
        switch (leaving) {
        case Leaving::SelectNote:
            waitForTask(model.selectNote(second));
            break;
        case Leaving::SelectFolder:
            waitForTask(model.selectFolder(other.id));
            break;
        case Leaving::CreateNote:
            waitForTask(model.createNewNote());
            break;
        case Leaving::MoveNote:
            // Refused although the note to be moved is not the one with the unwritten text.
            QVERIFY(!waitForTask(model.moveNote(second, other.id)));
            break;
        case Leaving::OpenNote:
            waitForTask(model.openNote(u"second"_s));
            break;
        case Leaving::ReloadKeepingSelection:
            waitForTask(model.reloadKeepingSelection());
            break;
        }
        QCOMPARE(model.selectedNoteID(), std::optional<QString>(u"n"_s));
        QCOMPARE(model.selectedFolderID(), std::optional<QString>(m_f->inbox()));
        QCOMPARE(model.body(), u"<div>mine</div>"_s);
        QVERIFY(model.saveState().isConflict());
        // An unchanged count shows that no new note was created, and the folder check below that
        // "second" was not moved.
        QCOMPARE(model.allNotes().size(), notesBefore);
        QCOMPARE(m_f->stored(u"second"_s).folderID, m_f->inbox());
    }

    void switchingNotesWritesTheOpenNoteFirst()
    {
        m_f->addNote(u"second"_s, u"<div>second</div>"_s);
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        model.bodyDidChange(u"<div>typed</div>"_s);
        // Returns only after the typed text is stored, so no further wait is needed before the
        // checks.
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"second"_s))));
        QCOMPARE(model.selectedNoteID(), std::optional<QString>(u"second"_s));
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>typed</div>"_s);
        // The state belongs to the note now open, so the finished save of "n" doesn't show here.
        QCOMPARE(model.saveState().kind, SaveStateKind::Idle);
        // No write is left waiting for the note left behind.
        m_f->advance(1);
        QCOMPARE(m_f->stored(u"n"_s).revision, quint64(2));
    }

    void flushingEverythingWritesEveryNoteAndReportsAnyFailure()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        // Nothing has been typed yet, and that is not a failure.
        QVERIFY(waitForTask(model.flushAllPendingEdits()));
        model.bodyDidChange(u"<div>typed</div>"_s);
        QVERIFY(waitForTask(model.flushAllPendingEdits()));
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>typed</div>"_s);
        m_f->failWrites = true;
        model.bodyDidChange(u"<div>again</div>"_s);
        QVERIFY(!waitForTask(model.flushAllPendingEdits()));
    }

    void reloadKeepingSelectionShowsAVersionChangedElsewhereOrDropsAVanishedNote()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        // Written past the model, on base revision 1, so the model still shows the old text until
        // it reloads. With no pending edit there is nothing to conflict with, and the stored
        // version simply replaces it.
        QVERIFY(waitForTask(m_f->store->updateNote(u"n"_s, u"<div>changed</div>"_s, 1)));
        waitForTask(model.reloadKeepingSelection());
        QCOMPARE(model.body(), u"<div>changed</div>"_s);
        QCOMPARE(model.selectedRevision(), std::optional<quint64>(2));

        QVERIFY(waitForTask(m_f->store->trashNote(u"n"_s, m_f->wallClock.now())));
        waitForTask(model.reloadKeepingSelection());
        QVERIFY(!model.selectedNoteID());
        QCOMPARE(model.editorState().kind, NotesViewModel::EditorStateKind::NoSelection);
    }

private:
    // Stores the note before the reload, so the model's list includes it. An existing model is
    // reused because makeModel would destroy it and leave earlier references dangling.
    NotesViewModel &openNote(const QString &id, const QString &body)
    {
        m_f->addNote(id, body);
        NotesViewModel &model = m_f->model ? *m_f->model : m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(id))));
        return model;
    }
    // The open note "n" was written by somebody else before the typed text "mine" reached it.
    NotesViewModel &conflictedNote()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>start</div>"_s);
        // The new note is at revision 1, so this write succeeds and makes it 2, while the model
        // still holds 1 as its base.
        if (!waitForTask(m_f->store->updateNote(u"n"_s, u"<div>theirs</div>"_s, 1)).hasValue())
            QTest::qFail("the note could not be changed elsewhere", __FILE__, __LINE__);
        model.bodyDidChange(u"<div>mine</div>"_s);
        // The flush is expected to fail. Its result is dropped because the callers check the state
        // it leaves: a conflict, with "mine" still pending.
        std::ignore = waitForTask(model.flushPendingEdits(u"n"_s));
        return model;
    }

    // Optional, so that init and cleanup decide when the fixture lives.
    std::optional<test::NotesModelFixture> m_f;
};


// The .moc include that follows is needed because the Q_OBJECT class is declared in this source
// file.
TALVOR_TEST_MAIN(NoteEditingTest)
#include "tst_noteediting.moc"
