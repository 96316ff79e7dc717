/*
 * Drives the notes window and its parts as a user would, with clicks, keys, pastes and drops, and
 * checks the widgets together with the model and the store behind them. Most window tests put
 * notes into the fixture's store, call show() to build a model and a workspace on it, act, and
 * then let settle() wait for a condition, since much of the work ends later. Widgets are found by
 * object name, so those names are part of what is tested. Some tests run once per colour scheme
 * and save a picture of the screen.
 */
#include "notes/model/NoteExport.h"
#include "notes/view/NoteAISheet.h"
#include "notes/view/NoteEditorPane.h"
#include "notes/view/NoteResultRow.h"
#include "notes/view/NoteTextView.h"
#include "notes/view/NotesWorkspace.h"
#include "shell/chrome/EmptyState.h"
#include "toolkit/SymbolLabel.h"
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/notes/model/ScriptedNoteAnalysis.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class NotesWorkspaceViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f.emplace(); }
    // The workspace refers to the fixture's model, so it has to go before the fixture does.
    void cleanup()
    {
        m_workspace.reset();
        m_f.reset();
    }

    void screens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        // Two sizes by two schemes give four rows, each named after its scheme and size.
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
        // Stored in the Work folder, so the sidebar's list below counts two notes and not three.
        m_f->addNote(u"other"_s, u"<div>In another folder</div>"_s, work.id);
        NotesWorkspace &workspace = show(size);
        waitForTask(m_f->model->openNote(u"plan"_s));
        // Opening a note ends with the editor on its surface page; the text is read only after
        // that page is up.
        QVERIFY(m_f->settle([&] { return pages().currentWidget()->objectName() == u"notes.editor.surface"_s; }));
        const auto *notes = workspace.findChild<QListWidget *>(u"notes.sidebar.notes"_s);
        QCOMPARE(notes->count(), 2);
        QVERIFY(workspace.sidebar().geometry().right() <= workspace.width());
        QCOMPARE(workspace.sidebar().width(), NotesWorkspace::sidebarWidth);
        QVERIFY(workspace.editor().textView().toPlainText().startsWith(u"Quarterly plan"_s));
        saveScreen(workspace, u"notes-workspace-%1x%2"_s.arg(size.width()).arg(size.height()), scheme);
    }

    void theAISheetShowsTheSummaryAndTheTasksWithTheirState_data() { addSchemeRows(); }
    void theAISheetShowsTheSummaryAndTheTasksWithTheirState()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        // Declared before the model and the frame, because the model keeps a pointer to it and
        // locals are destroyed in reverse order.
        ScriptedNoteAnalysis analysis;
        analysis.summaryText = u"The team plans the quarter: a room is booked, the agenda is sent and the budget "
                               u"is reviewed with finance on Friday."_s;
        analysis.found = {u"Book the room for the planning day"_s, u"Send the agenda"_s,
                          u"Review the budget with finance on Friday and write down what changes for the next "
                          u"quarter's hiring plan"_s};
        // One of the three tasks found is already in the calendar. That gives three task rows, one
        // of them marked as sent and two with a button to add them.
        analysis.added = {u"Send the agenda"_s};
        // A task search still under way is what keeps the "find tasks" button disabled below,
        // while the summary button stays enabled.
        analysis.busyTasks = true;
        int closed = 0;
        // The title carries tags on purpose: the label has to show them as typed.
        NoteAISheetModel model(u"<b>Quarterly plan</b>"_s, u"Quarterly plan: book the room, send the agenda."_s,
                               &analysis, {[](const QString &) { return u"Rules"_s; }, nullptr, nullptr});
        QWidget frame;
        frame.setAutoFillBackground(true);
        frame.setBackgroundRole(QPalette::Window);
        // The frame owns the sheet. The frame is declared after the model, so the sheet is
        // destroyed while its model still exists.
        auto *sheet = new NoteAISheet(model, [&closed] { ++closed; }, &frame);
        auto *layout = new QVBoxLayout(&frame);
        // Without margins the frame is as wide as the sheet, so its width can be compared with
        // sheetWidth.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.adjustSize();
        QCOMPARE(frame.width(), NoteAISheet::sheetWidth);

        QCOMPARE(sheet->findChild<QLabel *>(u"notes.aiSheet.title"_s)->text(), u"<b>Quarterly plan</b>"_s);
        QVERIFY(!sheet->findChild<QWidget *>(u"notes.aiSheet.shortText"_s)->isVisibleTo(sheet));
        QVERIFY(sheet->findChild<QWidget *>(u"notes.aiSheet.summaryBox"_s)->isVisibleTo(sheet));
        QVERIFY(sheet->findChild<QPushButton *>(u"notes.aiSheet.summary"_s)->isEnabled());
        QVERIFY(!sheet->findChild<QPushButton *>(u"notes.aiSheet.findTasks"_s)->isEnabled());
        // findChildren matches the whole object name, so the ".sent" and ".toCalendar" widgets are
        // not counted here.
        QCOMPARE(sheet->findChildren<QWidget *>(u"notes.aiSheet.task"_s).size(), 3);
        QCOMPARE(sheet->findChildren<QWidget *>(u"notes.aiSheet.task.sent"_s).size(), 1);
        QCOMPARE(sheet->findChildren<QAbstractButton *>(u"notes.aiSheet.task.toCalendar"_s).size(), 2);
        saveScreen(frame, u"notes-aisheet"_s, scheme);
        sheet->findChild<QAbstractButton *>(u"notes.aiSheet.close"_s)->click();
        QCOMPARE(closed, 1);
    }

    // Return in a checklist item starts the next one; Return in the empty one ends the list.
    void returnContinuesAChecklist()
    {
        NoteTextView view;
        view.showBody(u"n"_s, u"<div>\u2610 milk</div>"_s);
        view.moveCursor(QTextCursor::End);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.toPlainText(), u"\u2610 milk\n\u2610 "_s);
        QTest::keyClicks(&view, u"eggs"_s);
        QTest::keyClick(&view, Qt::Key_Return);
        // The first Return opens an empty third item and this one takes its box away instead of
        // starting a fourth. The text then ends in a single line break, and what is typed next is
        // plain.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.toPlainText(), u"\u2610 milk\n\u2610 eggs\n"_s);
        QTest::keyClicks(&view, u"done"_s);
        QCOMPARE(view.toPlainText(), u"\u2610 milk\n\u2610 eggs\ndone"_s);
    }

    void pastedStyledTextKeepsOnlyWhatANoteHolds()
    {
        NoteTextView view;
        view.showBody(u"n"_s, u"<div>start </div>"_s);
        view.moveCursor(QTextCursor::End);
        // Set up after showBody, so that only the paste is counted.
        QSignalSpy edited(&view, &NoteTextView::bodyEdited);
        // The clipboard takes ownership of the data, so it is made with new and not deleted here.
        auto *styled = new QMimeData;
        styled->setHtml(u"<html><head><style>b{color:red}</style></head><body><p><b>Bold</b> "
                        u"<script>alert(1)</script><a href=\"javascript:alert(1)\">bad</a> "
                        u"<a href=\"https://example.org/a\">good</a></p></body></html>"_s);
        // Both formats are offered. The result below holds the words of the HTML and not this
        // text, so the styled form is the one that is pasted.
        styled->setText(u"plain fallback"_s);
        QApplication::clipboard()->setMimeData(styled);
        view.paste();
        // The whole paste is reported as one edit, not as one for each run.
        QCOMPARE(edited.count(), 1);
        // The pasted paragraph joins the line it lands in. The script goes with its content, while
        // the refused link leaves its words behind as text.
        QCOMPARE(view.toPlainText(), u"start Bold bad good"_s);
        const QList<NoteTextRun> runs = view.runs();
        // Looks up a run by its exact text. The text must be a run of its own, because the result
        // of the search is dereferenced at once.
        const auto runOf = [&runs](const QString &text) {
            return *std::find_if(runs.cbegin(), runs.cend(), [&text](const NoteTextRun &run) { return run.text == text; });
        };
        QVERIFY(runOf(u"Bold"_s).bold);
        QCOMPARE(runOf(u"good"_s).link, std::optional<QUrl>(QUrl(u"https://example.org/a"_s)));
        QVERIFY(std::none_of(runs.cbegin(), runs.cend(), [](const NoteTextRun &run) {
            return run.link && run.link->scheme() == u"javascript"_s;
        }));

        // Plain text stays as it is, markup and all, in the plain style.
        auto *plain = new QMimeData;
        // No HTML is set this time, so the tags are ordinary characters and must come out
        // unchanged.
        plain->setText(u" <b>x</b>"_s);
        QApplication::clipboard()->setMimeData(plain);
        view.moveCursor(QTextCursor::End);
        view.paste();
        QCOMPARE(view.toPlainText(), u"start Bold bad good <b>x</b>"_s);
        QVERIFY(!view.runs().last().bold);
    }

    void aConflictLocksTheTextAndOffersTheWaysOut_data() { addSchemeRows(); }
    void aConflictLocksTheTextAndOffersTheWaysOut()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesWorkspace &workspace = show(QSize(900, 600));
        waitForTask(m_f->model->openNote(u"n"_s));
        // Written straight to the store, behind the editor's back. The note moves on from revision
        // 1 while the editor still holds the text of that revision.
        QVERIFY(waitForTask(m_f->store->updateNote(u"n"_s, u"<div>theirs</div>"_s, 1)));
        NoteTextView &text = workspace.editor().textView();
        text.moveCursor(QTextCursor::End);
        text.insertPlainText(u" typed"_s);
        // Saving the typed text now meets the newer revision. The call's result is dropped because
        // the conflict is checked in the widgets.
        std::ignore = waitForTask(m_f->model->flushPendingEdits(u"n"_s));
        QVERIFY(text.isReadOnly());
        QVERIFY(workspace.findChild<QPushButton *>(u"notes.editor.reload"_s)->isVisibleTo(&workspace));
        QVERIFY(workspace.findChild<QPushButton *>(u"notes.editor.saveCopy"_s)->isVisibleTo(&workspace));
        // Trying again is not among the ways out of a conflict; only reloading and saving a copy
        // are offered.
        QVERIFY(!workspace.findChild<QPushButton *>(u"notes.editor.retry"_s)->isVisibleTo(&workspace));
        saveScreen(workspace, u"notes-conflict"_s, scheme);

        workspace.findChild<QPushButton *>(u"notes.editor.reload"_s)->click();
        // The click only starts the reload. When it is done the text can be edited again and shows
        // the stored version, without the typed words.
        QVERIFY(m_f->settle([&] { return !text.isReadOnly(); }));
        QCOMPARE(text.toPlainText(), u"theirs"_s);
    }

    // At the smallest window every page of the editor lies inside its pane, beside the
    // sidebar: the placeholders' texts wrap to the pane, and every control of the note (with
    // every notice of the header up) can be reached.
    void everyEditorPageFitsItsPaneAtTheSmallestWindow_data()
    {
        // The rows are the object names of the editor's pages, and each name serves as the row
        // name too.
        QTest::addColumn<QString>("page");
        for (const char *page : {"notes.editor.failedStore", "notes.editor.noSelection", "notes.editor.loading",
                                 "notes.editor.failedNote", "notes.editor.surface"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }
    void everyEditorPageFitsItsPaneAtTheSmallestWindow()
    {
        QFETCH(QString, page);
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesWorkspace &workspace = show(QSize(900, 600));
        waitForTask(m_f->model->openNote(u"n"_s));
        QWidget &editor = workspace.editor();
        // The note has to be on screen before a page is picked by hand below; otherwise the
        // opening note could still change the page.
        QVERIFY(m_f->settle([&] { return pages().currentWidget()->objectName() == u"notes.editor.surface"_s; }));
        QWidget *shown = editor.findChild<QWidget *>(page);
        QVERIFY(shown);
        // Shows every notice at once, whatever the model's state, to make the header as full as it
        // can get. An empty label would take up hardly any room, so it is given a text first.
        for (const char *notice : {"notes.editor.saveState", "notes.editor.saveCopy", "notes.editor.reload",
                                   "notes.editor.retry", "notes.editor.recovery"}) {
            auto *widget = editor.findChild<QWidget *>(QString::fromLatin1(notice));
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->text().isEmpty())
                label->setText(u"Couldn't save — retrying"_s);
            widget->show();
        }
        pages().setCurrentWidget(shown);
        QVERIFY(editor.geometry().right() < workspace.sidebar().geometry().left());
        const QRect pane = editor.rect();
        QStringList outside;
        for (QWidget *child : shown->findChildren<QWidget *>()) {
            // Hidden and empty widgets take no room on the page and would only add false reports.
            if (!child->isVisible() || child->size().isEmpty())
                continue;
            // A widget's position is relative to its direct parent. It is mapped to the editor so
            // that it can be compared with the pane, whose rectangle starts at 0,0.
            const QRect at(child->mapTo(&editor, QPoint()), child->size());
            // Misplaced widgets are collected rather than failed one by one, so a single run names
            // them all with their geometry.
            if (!pane.contains(at))
                outside.append(u"%1 at %2,%3 %4x%5"_s.arg(child->objectName(), QString::number(at.x()),
                                                          QString::number(at.y()), QString::number(at.width()),
                                                          QString::number(at.height())));
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u"; "_s)));
        // The placeholders' texts are whole at the width they are given.
        for (QLabel *label : shown->findChildren<QLabel *>()) {
            // A wrapped label lower than the height its text needs at this width would cut off its
            // last lines.
            if (label->isVisible() && label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
    }

    void aNewUserWritesFindsTrashesAndRestoresANoteThroughTheWindow()
    {
        NotesWorkspace &workspace = show(QSize(1180, 770));
        QVERIFY(m_f->settle([&] { return !m_f->model->folders().isEmpty(); }));
        workspace.findChild<QPushButton *>(u"notes.sidebar.newNote"_s)->click();
        QVERIFY(m_f->settle([&] { return m_f->model->editorState().kind == NotesViewModel::EditorStateKind::Ready; }));
        // Read only once the editor is ready, since the new note is made and selected after the
        // click.
        const QString id = m_f->model->selectedNoteID().value();

        NoteTextView &text = workspace.editor().textView();
        // Replaces whatever text a new note starts with.
        text.selectAll();
        text.insertPlainText(u"Shopping"_s);
        text.moveCursor(QTextCursor::End);
        text.insertPlainText(u"\nmilk"_s);
        // The cursor is at the end, so only the line "milk" gets a box.
        workspace.findChild<QAbstractButton *>(u"notes.editor.checklist"_s)->click();
        // Selects from the start to the end of the first block, so that only "Shopping" turns
        // bold.
        text.moveCursor(QTextCursor::Start);
        text.moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        workspace.findChild<QAbstractButton *>(u"notes.editor.bold"_s)->click();
        // Saves the edits now, so that the store can be read on the next line.
        QVERIFY(waitForTask(m_f->model->flushPendingEdits(id)));
        QCOMPARE(m_f->stored(id).bodyHTML, u"<div><b>Shopping</b><br>\u2610 milk</div>"_s);
        // The note's name comes from its first line, without the bold tags.
        QCOMPARE(m_f->model->notes().first().name, u"Shopping"_s);

        auto *search = workspace.findChild<QLineEdit *>(u"notes.sidebar.search"_s);
        search->setText(u"milk"_s);
        workspace.sidebar().searchNow();
        const auto *results = workspace.findChild<QListWidget *>(u"notes.sidebar.results"_s);
        QVERIFY(m_f->settle([&] { return !m_f->model->notesResults().isEmpty(); }));
        QCOMPARE(results->item(0)->data(Qt::UserRole).toString(), id);
        search->clear();

        // Deleting and restoring go through the model, not through clicks: the trash and the notes
        // list have to follow it by themselves.
        waitForTask(m_f->model->deleteNote(NoteItem(m_f->stored(id))));
        const auto *trash = workspace.findChild<QListWidget *>(u"notes.sidebar.trash"_s);
        QCOMPARE(trash->count(), 1);
        QVERIFY(trash->isVisibleTo(&workspace));
        waitForTask(m_f->model->restoreTrashedNote(m_f->model->deletedNotes().first()));
        QCOMPARE(trash->count(), 0);
        QCOMPARE(workspace.findChild<QListWidget *>(u"notes.sidebar.notes"_s)->count(), 1);
    }

    // A title that looks like markup is shown in the notes list's tooltip as it was typed.
    void aNoteTitleTooltipShowsTheTitleAsTyped()
    {
        const QString title = u"<b>Plan</b> & <i>budget</i> <img src=\"x\">"_s;
        // Escaped, so that the body holds the tags as typed characters and the title read back
        // equals the original.
        m_f->addNote(u"n"_s, u"<div>"_s + title.toHtmlEscaped() + u"</div>"_s);
        NotesWorkspace &workspace = show(QSize(1180, 770));
        const auto *notes = workspace.findChild<QListWidget *>(u"notes.sidebar.notes"_s);
        QVERIFY(m_f->settle([&] { return notes->count() == 1; }));
        QCOMPARE(m_f->model->notes().first().name, title);
        // Qt renders a tooltip that looks like rich text, so a title passed on unescaped would
        // lose its tags and show styled words.
        QCOMPARE(shownToolTip(notes->item(0)->toolTip()), title);
    }

    // The meetings workspace lists the transcripts, the filter narrows the notes and the
    // results, and a result row shows its kind, marks the searched words and opens its note.
    void theKindFilterNarrowsTheNotesAndTheResults_data() { addSchemeRows(); }
    void theKindFilterNarrowsTheNotesAndTheResults()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        m_f->addNote(u"plan"_s, u"<div>Budget plan</div><div>Review the plan with finance</div>"_s);
        // The only note with "zebra", and not a transcript; the hidden results further down depend
        // on both.
        m_f->addNote(u"memo"_s, u"<div>Memo</div><div>zebra</div>"_s);
        QVERIFY(waitForTask(m_f->store->createNote(u"standup"_s, m_f->inbox(),
                                           u"<div>Standup</div><div>Speaker 1: the plan for <b>today</b></div>"_s,
                                           NoteKind::Transcript)));
        NotesWorkspace &workspace = show(QSize(900, 600));
        NotesSidebar &sidebar = workspace.sidebar();
        waitForTask(m_f->model->selectFolder(m_f->inbox()));
        const auto *notes = workspace.findChild<QListWidget *>(u"notes.sidebar.notes"_s);
        // Ids are sorted, so the checks are about which notes are listed and not about their
        // order.
        const auto listed = [notes] {
            QStringList ids;
            for (int row = 0; row < notes->count(); ++row)
                ids.append(notes->item(row)->data(Qt::UserRole).toString());
            ids.sort();
            return ids;
        };
        const auto *heading = workspace.findChild<SymbolLabel *>(u"notes.sidebar.heading"_s);
        // The button's name ends in the filter's number, so the buttons follow the values of the
        // enum.
        const auto segment = [&](NoteKindFilter filter) {
            return workspace.findChild<QAbstractButton *>(u"notes.sidebar.kind.%1"_s.arg(int(filter)));
        };
        QCOMPARE(heading->text(), u"Notes"_s);
        QCOMPARE(listed(), (QStringList{u"memo"_s, u"plan"_s, u"standup"_s}));

        // One call changes the heading, its symbol and the kind filter.
        sidebar.setMeetingsWorkspace(true);
        QCOMPARE(heading->text(), u"Meetings"_s);
        QCOMPARE(heading->symbol(), u"waveform"_s);
        QVERIFY(segment(NoteKindFilter::Transcripts)->isChecked());
        QCOMPARE(listed(), QStringList{u"standup"_s});
        // A filter picked by hand holds only until the sidebar is shown again.
        segment(NoteKindFilter::Notes)->click();
        QCOMPARE(sidebar.kindFilter(), NoteKindFilter::Notes);
        QCOMPARE(listed(), (QStringList{u"memo"_s, u"plan"_s}));
        // Shown again, the sidebar takes its workspace's filter back.
        workspace.hide();
        workspace.show();
        QCOMPARE(sidebar.kindFilter(), NoteKindFilter::Transcripts);

        auto *search = workspace.findChild<QLineEdit *>(u"notes.sidebar.search"_s);
        search->setText(u"a plan"_s);
        sidebar.searchNow();
        // The model holds the results of every kind, so two are awaited here although the filter
        // leaves one in the list. Waiting for the index as well makes sure that the notice checked
        // next is gone.
        QVERIFY(m_f->settle([&] { return m_f->model->notesResults().size() == 2 && !m_f->model->indexWarming(); }));
        auto *results = workspace.findChild<QListWidget *>(u"notes.sidebar.results"_s);
        QVERIFY(!workspace.findChild<QWidget *>(u"notes.sidebar.indexing"_s)->isVisibleTo(&workspace));
        QCOMPARE(results->count(), 1);
        auto *row = results->itemWidget(results->item(0));
        // The row's object name ends in the note's id, which shows that the transcript was kept
        // and "plan" was filtered out.
        QCOMPARE(row->objectName(), u"notes.sidebar.result.standup"_s);
        QCOMPARE(row->findChild<SymbolLabel *>(u"notes.sidebar.result.title"_s)->symbol(), u"waveform"_s);
        const auto *excerpt = row->findChild<HighlightedExcerpt *>(u"notes.sidebar.result.excerpt"_s);
        QVERIFY(excerpt);
        // "a" is too short to mark; "plan" is marked where it stands, and markup stays text.
        QCOMPARE(excerpt->marked().size(), 1);
        // The mark's start counts characters of the text shown, so the four from there must spell
        // the word.
        QCOMPARE(excerpt->text().mid(excerpt->marked().first().start, 4), u"plan"_s);
        saveScreen(workspace, u"notes-results-transcripts"_s, scheme);

        // Back in the notes workspace both kinds are listed again, without a new search.
        sidebar.setMeetingsWorkspace(false);
        QCOMPARE(results->count(), 2);
        const QRect first = results->visualItemRect(results->item(0));
        // A list view takes its mouse events in the viewport, and visualItemRect gives coordinates
        // of that viewport.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, first.center());
        // The id is taken from the row that was clicked, so the test does not depend on how the
        // results are ranked.
        const QString clicked = results->item(0)->data(Qt::UserRole).toString();
        QVERIFY(m_f->settle([&] { return m_f->model->selectedNoteID() == clicked; }));
        saveScreen(workspace, u"notes-results-all"_s, scheme);

        // Results the filter hides all leave the area blank, without "Nothing found".
        search->setText(u"zebra"_s);
        sidebar.searchNow();
        QVERIFY(m_f->settle([&] { return m_f->model->notesResults().size() == 1; }));
        // The model still has its one result, but it is a plain note, so the list is left without
        // a row.
        sidebar.setKindFilter(NoteKindFilter::Transcripts);
        QCOMPARE(results->count(), 0);
        search->setText(u"nowhere"_s);
        sidebar.searchNow();
        // "Nothing found" is itself a row of the list, hence a count of one while the model has no
        // results.
        QVERIFY(m_f->settle([&] { return m_f->model->notesResults().isEmpty() && results->count() == 1; }));
        QCOMPARE(results->item(0)->text(), u"Nothing found"_s);
    }

    // While the index fills, the results area says so instead of "Nothing found".
    void theIndexingNoticeStandsWhileTheIndexFills()
    {
        m_f->addNote(u"plan"_s, u"<div>Budget plan</div>"_s);
        NotesWorkspace &workspace = show(QSize(900, 600));
        // The first filling has to be over before the reset, or the test could not tell the two
        // apart.
        QVERIFY(m_f->settle([&] { return !m_f->model->indexWarming(); }));
        waitForTask(m_f->model->resetSearchIndex());
        const auto *notice = workspace.findChild<QWidget *>(u"notes.sidebar.indexing"_s);
        const auto *results = workspace.findChild<QListWidget *>(u"notes.sidebar.results"_s);
        workspace.findChild<QLineEdit *>(u"notes.sidebar.search"_s)->setText(u"plan"_s);
        workspace.sidebar().searchNow();
        // Checked at once, without settling first, because settling could let the index fill
        // before the notice is looked at.
        QVERIFY(m_f->model->indexWarming());
        QVERIFY(notice->isVisibleTo(&workspace));
        QCOMPARE(results->count(), 0);
        // No second search is asked for: the result turns up by itself once the index has filled.
        QVERIFY(m_f->settle([&] { return !m_f->model->indexWarming() && m_f->model->notesResults().size() == 1; }));
        QVERIFY(!notice->isVisibleTo(&workspace));
        QCOMPARE(results->item(0)->data(Qt::UserRole).toString(), u"plan"_s);
    }

    void aResultOpensFromItsMenu()
    {
        m_f->addNote(u"plan"_s, u"<div>Budget plan</div>"_s);
        m_f->addNote(u"other"_s, u"<div>Other</div>"_s);
        NotesWorkspace &workspace = show(QSize(900, 600));
        workspace.findChild<QLineEdit *>(u"notes.sidebar.search"_s)->setText(u"budget"_s);
        workspace.sidebar().searchNow();
        QVERIFY(m_f->settle([&] { return m_f->model->notesResults().size() == 1; }));
        auto *results = workspace.findChild<QListWidget *>(u"notes.sidebar.results"_s);
        QStringList offered;
        // Queued before the menu is asked for, because the signal below does not return while the
        // menu is open. The timer fires inside the menu's own event loop, notes the entries,
        // triggers "Open" and closes the menu so that the test can go on.
        QTimer::singleShot(0, this, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a menu the list of entries stays empty, and the comparison after the signal
            // fails.
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                offered.append(action->text());
            if (auto *open = menu->findChild<QAction *>(u"notes.sidebar.result.open"_s))
                open->trigger();
            menu->close();
        });
        // Emitted by hand in place of a right click, at the middle of the first row.
        Q_EMIT results->customContextMenuRequested(results->visualItemRect(results->item(0)).center());
        QCOMPARE(offered, QStringList{u"Open"_s});
        QVERIFY(m_f->settle([&] { return m_f->model->selectedNoteID() == u"plan"_s; }));
    }

    void notesAndFoldersDroppedOnAFolderMoveThere()
    {
        const NoteFolder work = waitForTask(m_f->store->createFolder(u"Work"_s)).value();
        const QString inbox = m_f->inbox();
        m_f->addNote(u"plan"_s, u"<div>Plan</div>"_s);
        NotesWorkspace &workspace = show(QSize(900, 600));
        NotesSidebar &sidebar = workspace.sidebar();
        waitForTask(m_f->model->selectFolder(inbox));

        const NotesDrag note{NotesDrag::Note{u"plan"_s, inbox}};
        // A note is refused by the folder it is already in, and so is a note the model does not
        // know.
        QVERIFY(!sidebar.acceptsOnFolder(note, inbox));
        QVERIFY(sidebar.acceptsOnFolder(note, work.id));
        QVERIFY(!sidebar.acceptsOnFolder(NotesDrag{NotesDrag::Note{u"unknown"_s, inbox}}, work.id));
        sidebar.dropOnFolder(note, work.id);
        // The move reaches the store later, so the stored note is read until its folder has
        // changed.
        QVERIFY(m_f->settle([&] { return m_f->stored(u"plan"_s).folderID == work.id; }));

        const QString last = m_f->model->folders().last().id;
        const NotesDrag folder{NotesDrag::Folder{last}};
        QVERIFY(!sidebar.acceptsOnFolder(folder, last));
        // A folder dropped on another takes its place in the order: the last one becomes the
        // first, in the model and in the sidebar's rows.
        sidebar.dropOnFolder(folder, m_f->model->folders().first().id);
        QCOMPARE(m_f->model->folders().first().id, last);
        const auto *rows = workspace.findChild<QListWidget *>(u"notes.sidebar.folders"_s);
        QCOMPARE(rows->item(0)->data(Qt::UserRole).toString(), last);
    }

    void aFolderIsRenamedInItsRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("Return renames") << int(Qt::Key_Return) << u"Projects"_s;
        // Escape throws the typed name away, so the old one is expected.
        QTest::newRow("Escape keeps the name") << int(Qt::Key_Escape) << u"Work"_s;
    }
    void aFolderIsRenamedInItsRow()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        const NoteFolder work = waitForTask(m_f->store->createFolder(u"Work"_s)).value();
        NotesWorkspace &workspace = show(QSize(900, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        workspace.sidebar().renameInPlace(work.id);
        auto *rows = workspace.findChild<QListWidget *>(u"notes.sidebar.folders"_s);
        // The field that edits the row lives in the list's viewport. It holds the bare name,
        // without the part in brackets that the row adds.
        auto *field = rows->viewport()->findChild<QLineEdit *>();
        QVERIFY(field);
        QCOMPARE(field->text(), u"Work"_s);
        // The spaces around the name have to be trimmed: "  Projects " is stored as "Projects".
        field->setText(u"  Projects "_s);
        QTest::keyClick(field, Qt::Key(key));
        const auto named = [&] {
            const auto &folders = m_f->model->folders();
            return std::any_of(folders.cbegin(), folders.cend(), [&](const NoteFolder &f) {
                return f.id == work.id && f.name == name;
            });
        };
        // Waits until the model and the row agree. The row is looked up by folder id at every try,
        // as the list may have been filled again, and its text is the name, two spaces and an
        // opening bracket.
        QVERIFY(m_f->settle([&] {
            for (int row = 0; row < rows->count(); ++row) {
                if (rows->item(row)->data(Qt::UserRole).toString() == work.id)
                    return named() && rows->item(row)->text().startsWith(name + u"  ("_s);
            }
            return false;
        }));
    }

    void exportNamesAreSafeFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes") << u"a/b"_s << u"a-b.md"_s;
        // Each control character becomes one dash. The _s literal knows its length, so the zero
        // character does not end the string early.
        QTest::newRow("control characters") << u"a\u0000b\u0007c"_s << u"a-b-c.md"_s;
        // Nothing usable is left of such a title, so a fixed name stands in for it.
        QTest::newRow("dots only") << u".."_s << u"Talvor note.md"_s;
        // The limit is 100 characters before the extension: 150 letters are cut to 100, and ".md"
        // comes on top.
        QTest::newRow("long") << QString(150, u'x') << QString(100, u'x') + u".md"_s;
        // A family emoji is eleven code units and one character: it is kept whole or left out.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s;
        // The limit counts whole characters as a reader sees them. 98 letters and two emoji make
        // 100, though they take 98 + 22 = 120 code units, and "tail" is dropped.
        QTest::newRow("emoji at the cut") << QString(98, u'x') + family + family + u"tail"_s
                                          << QString(98, u'x') + family + family + u".md"_s;
        // An "e" and its combining accent count as one: 99 letters and the first pair make 100, so
        // the second pair goes as a whole.
        QTest::newRow("accent at the cut") << QString(99, u'x') + u"e\u0301e\u0301"_s
                                           << QString(99, u'x') + u"e\u0301.md"_s;
    }
    void exportNamesAreSafeFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(NoteExport::fileName(title), name);
    }

private:
    // Builds a new model and a workspace on it, and returns once the folders have loaded. Notes a
    // test wants in the first load go into the store before this call. The reference is valid
    // until the next show() or cleanup().
    NotesWorkspace &show(const QSize &size)
    {
        m_f->makeModel();
        m_workspace = std::make_unique<NotesWorkspace>(*m_f->model, NotesSidebarActions{});
        m_workspace->resize(size);
        m_workspace->show();
        // QVERIFY returns without a value, which does not compile in a function that returns a
        // reference, so the failure is recorded by hand and the workspace is still returned.
        if (!m_f->settle([&] { return !m_f->model->loading() && !m_f->model->folders().isEmpty(); }))
            QTest::qFail("the workspace did not load", __FILE__, __LINE__);
        return *m_workspace;
    }
    // Finds the editor's stack of pages; show() must have been called first, as there is no
    // workspace before it.
    QStackedWidget &pages() { return *m_workspace->editor().findChild<QStackedWidget *>(); }

    // Stays above the workspace, so that it is destroyed after it even when cleanup() has not run.
    std::optional<NotesModelFixture> m_f;
    std::unique_ptr<NotesWorkspace> m_workspace;
};

TALVOR_TEST_MAIN(NotesWorkspaceViewsTest)
#include "tst_notesworkspaceviews.moc"
