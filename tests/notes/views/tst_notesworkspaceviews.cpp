/*
 * Drives the notes window as a user would, on a fixture that supplies the store and the view
 * model, and checks the widgets, the model and the stored HTML against each other. A window test
 * seeds the store first if it needs notes, then calls show(), which makes the model, builds the
 * workspace on it and waits for the folders to load. Widgets are found by object name, so renaming
 * one in the views breaks the lookups here. Work that finishes later is awaited with waitForTask()
 * or settle() before its result is read. The export name test needs no window and calls a static
 * function.
 */
#include "notes/views/NoteEditorPane.h"
#include "notes/views/NoteTextView.h"
#include "notes/views/NotesWorkspace.h"
#include "shell/chrome/EmptyState.h"
#include "tests/notes/viewmodel/NotesModelFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class NotesWorkspaceViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new fixture for each test function and data row, so notes and folders from one run cannot
    // show up in the next.
    void init() { m_f.emplace(); }
    void cleanup()
    {
        // The workspace holds a reference to the fixture's model, so it has to go before the
        // fixture does.
        m_workspace.reset();
        m_f.reset();
    }

    void screens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        // Two sizes times two schemes give four rows, each named after its scheme and size, with
        // an ending such as 900x600.
        for (const QSize &size : {QSize(900, 600), QSize(1180, 770)}) {
            for (Scheme scheme : {Scheme::Light, Scheme::Dark})
                QTest::addRow("%s-%dx%d", qPrintable(schemeName(scheme)), size.width(), size.height())
                    << scheme << size;
        }
    }
    void screens()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QSize, size);
        applyScheme(scheme);
        const NoteFolder work = waitForTask(m_f->store->createFolder(u"Work"_s)).value();
        m_f->addNote(u"plan"_s,
                     u"<div><b>Quarterly plan</b><br>\u2610 Book the room<br>\u2611 Send the agenda<br>"
                     u"Budget review with <i>finance</i> on Friday.</div>"_s);
        m_f->addNote(u"ideas"_s, u"<div>Ideas for the offsite</div>"_s);
        m_f->addNote(u"other"_s, u"<div>In another folder</div>"_s, work.id);
        NotesWorkspace &workspace = show(size);
        waitForTask(m_f->model->openNote(u"plan"_s));
        // The opened note's page may come up after the task has finished, so the test waits for
        // the page itself before it looks at the text or saves the picture.
        QVERIFY(m_f->settle([&] { return pages().currentWidget()->objectName() == u"notes.editor.surface"_s; }));
        const auto *notes = workspace.findChild<QListWidget *>(u"notes.sidebar.notes"_s);
        // Three notes were added, but the one in the Work folder is not listed: 3 - 1 = 2.
        QCOMPARE(notes->count(), 2);
        QVERIFY(workspace.sidebar().geometry().right() <= workspace.width());
        QCOMPARE(workspace.sidebar().width(), NotesWorkspace::sidebarWidth);
        QVERIFY(workspace.editor().textView().toPlainText().startsWith(u"Quarterly plan"_s));
        saveScreen(workspace, u"notes-workspace-%1x%2"_s.arg(size.width()).arg(size.height()), scheme);
    }

    void aConflictLocksTheTextAndOffersTheWaysOut_data() { addSchemeRows(); }
    void aConflictLocksTheTextAndOffersTheWaysOut()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesWorkspace &workspace = show(QSize(900, 600));
        waitForTask(m_f->model->openNote(u"n"_s));
        // Changes the note in the store while the editor still shows "start", so the typing below
        // builds on text that the store no longer holds.
        QVERIFY(waitForTask(m_f->store->updateNote(u"n"_s, u"<div>theirs</div>"_s, 1)));
        NoteTextView &text = workspace.editor().textView();
        text.moveCursor(QTextCursor::End);
        text.insertPlainText(u" typed"_s);
        // The result is dropped on purpose: the checks that follow read the outcome from the
        // widgets. Without this flush the conflict would not have to be noticed yet.
        std::ignore = waitForTask(m_f->model->flushPendingEdits(u"n"_s));
        QVERIFY(text.isReadOnly());
        // isVisibleTo() asks whether the button would show inside the workspace, whatever the
        // state of the window itself. A conflict offers reload and save a copy, but not retry.
        QVERIFY(workspace.findChild<QPushButton *>(u"notes.editor.reload"_s)->isVisibleTo(&workspace));
        QVERIFY(workspace.findChild<QPushButton *>(u"notes.editor.saveCopy"_s)->isVisibleTo(&workspace));
        QVERIFY(!workspace.findChild<QPushButton *>(u"notes.editor.retry"_s)->isVisibleTo(&workspace));
        saveScreen(workspace, u"notes-conflict"_s, scheme);

        workspace.findChild<QPushButton *>(u"notes.editor.reload"_s)->click();
        // Reloading finishes later. The end of the read-only state marks it, and by then the typed
        // text has given way to the stored one.
        QVERIFY(m_f->settle([&] { return !text.isReadOnly(); }));
        QCOMPARE(text.toPlainText(), u"theirs"_s);
    }

    void aNewUserWritesFindsTrashesAndRestoresANoteThroughTheWindow()
    {
        NotesWorkspace &workspace = show(QSize(1180, 770));
        QVERIFY(m_f->settle([&] { return !m_f->model->folders().isEmpty(); }));
        workspace.findChild<QPushButton *>(u"notes.sidebar.newNote"_s)->click();
        // The new note is created and opened after the click returns. Reading the selected ID
        // before the editor is ready could find it empty, and value() would throw.
        QVERIFY(m_f->settle([&] { return m_f->model->editorState().kind == NotesViewModel::EditorStateKind::Ready; }));
        const QString id = m_f->model->selectedNoteID().value();

        NoteTextView &text = workspace.editor().textView();
        // With everything selected, the insert replaces whatever text a new note starts with.
        text.selectAll();
        text.insertPlainText(u"Shopping"_s);
        text.moveCursor(QTextCursor::End);
        // The line break starts a second block and leaves the cursor in it, so the checklist
        // button acts on "milk" and not on the title.
        text.insertPlainText(u"\nmilk"_s);
        workspace.findChild<QPushButton *>(u"notes.editor.checklist"_s)->click();
        // Selects from the start to the end of the first block, which is just "Shopping", so bold
        // does not reach the checklist line.
        text.moveCursor(QTextCursor::Start);
        text.moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        workspace.findChild<QPushButton *>(u"notes.editor.bold"_s)->click();
        QVERIFY(waitForTask(m_f->model->flushPendingEdits(id)));
        // The second block is stored after a br tag and its unchecked box as the character U+2610.
        // The note's name, checked next, is its first line without markup.
        QCOMPARE(m_f->stored(id).bodyHTML, u"<div><b>Shopping</b><br>\u2610 milk</div>"_s);
        QCOMPARE(m_f->model->notes().first().name, u"Shopping"_s);

        auto *search = workspace.findChild<QLineEdit *>(u"notes.sidebar.search"_s);
        search->setText(u"milk"_s);
        // Asks for the search directly, so the test does not depend on when the sidebar would
        // start it after the text changed.
        workspace.sidebar().searchNow();
        const auto *results = workspace.findChild<QListWidget *>(u"notes.sidebar.results"_s);
        QVERIFY(m_f->settle([&] { return !m_f->model->notesResults().isEmpty(); }));
        QCOMPARE(results->item(0)->data(Qt::UserRole).toString(), id);
        search->clear();

        waitForTask(m_f->model->deleteNote(NoteItem(m_f->stored(id))));
        const auto *trash = workspace.findChild<QListWidget *>(u"notes.sidebar.trash"_s);
        // Read without settle(): the trash list has to be up to date by the time the delete task
        // is done.
        QCOMPARE(trash->count(), 1);
        QVERIFY(trash->isVisibleTo(&workspace));
        waitForTask(m_f->model->restoreTrashedNote(m_f->model->deletedNotes().first()));
        QCOMPARE(trash->count(), 0);
        QCOMPARE(workspace.findChild<QListWidget *>(u"notes.sidebar.notes"_s)->count(), 1);
    }

    void exportNamesAreSafeFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes") << u"a/b"_s << u"a-b.md"_s;
        // The _s literal keeps its full length, so the null character does not end the string.
        // Both control characters become a dash, and five characters stay five.
        QTest::newRow("control characters") << u"a\u0000b\u0007c"_s << u"a-b-c.md"_s;
        QTest::newRow("dots only") << u".."_s << u"Talvor note.md"_s;
        // The limit of 100 applies to the name before the extension, so 150 letters give a file
        // name of 103 characters.
        QTest::newRow("long") << QString(150, u'x') << QString(100, u'x') + u".md"_s;
    }
    void exportNamesAreSafeFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(NoteEditorPane::exportFileName(title), name);
    }

private:
    // Notes that the first load should find must be in the store before this call. The returned
    // reference is good until cleanup() destroys the workspace.
    NotesWorkspace &show(const QSize &size)
    {
        m_f->makeModel();
        m_workspace = std::make_unique<NotesWorkspace>(*m_f->model, NotesSidebarActions{});
        m_workspace->resize(size);
        m_workspace->show();
        // QVERIFY cannot be used here because it returns without a value. qFail() records the
        // failure but does not leave the function, so the workspace is returned either way.
        if (!m_f->settle([&] { return !m_f->model->loading() && !m_f->model->folders().isEmpty(); }))
            QTest::qFail("the workspace did not load", __FILE__, __LINE__);
        return *m_workspace;
    }
    // Takes the first stacked widget found below the editor, so show() must have run.
    QStackedWidget &pages() { return *m_workspace->editor().findChild<QStackedWidget *>(); }

    // Declared before the workspace, so that it is also destroyed after it if cleanup() has not
    // run.
    std::optional<NotesModelFixture> m_f;
    std::unique_ptr<NotesWorkspace> m_workspace;
};

TALVOR_TEST_MAIN(NotesWorkspaceViewsTest)
#include "tst_notesworkspaceviews.moc"
