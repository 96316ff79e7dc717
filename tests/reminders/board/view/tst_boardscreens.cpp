/*
 * Shows the whole board in a real window and works it with mouse and keys, checking the widgets,
 * the model and the store behind them. BoardFixture fills the store, builds the model and, in
 * show(), the window with the view; openEditor() then clicks a card and hands back the form in its
 * popover. Saves and reloads finish later than the click or key that caused them, so such results
 * are awaited with QTRY macros or waitForTask(), while direct reactions are compared at once.
 * Several tests also save a picture of the window, and the layout must have run before that.
 */
#include "core/async/BlockingWait.h"
#include "reminders/board/model/BoardCardEditor.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "reminders/board/view/BoardCardView.h"
#include "reminders/board/view/BoardColumnView.h"
#include "reminders/board/view/BoardEditorPopover.h"
#include "reminders/board/view/BoardWorkspaceView.h"
#include "reminders/sidebar/view/InlineReminderEditorView.h"
#include "toolkit/Popover.h"
#include "toolkit/CapsuleButton.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Three lists in the user's order: Work with an overdue, a today and an undated task; Home
// with two; Someday empty.
struct BoardFixture {
    // Declared first and so destroyed last. Members go in reverse order: the window with its view,
    // then the model the view shows, then the fixture the model works on.
    SidebarFixture f;
    StoreCalendar work;
    StoreCalendar home;
    StoreCalendar someday;
    std::unique_ptr<BoardWorkspaceModel> model;
    std::unique_ptr<QWidget> window;
    // Belongs to the window and dies with it. After restart() it must not be used until show() has
    // made a new one.
    BoardWorkspaceView *view = nullptr;

    // Durations are set after the reload, once the reminders are loaded, and the model comes last
    // so that it starts with the lists in order.
    BoardFixture()
    {
        RemindersFixture &r = f.r;
        work = r.list();
        home = r.storeGateway.createReminderList(u"Home"_s, QColor(52, 120, 246)).value();
        someday = r.storeGateway.createReminderList(u"Someday"_s, QColor(175, 82, 222)).value();
        // The due dates hang on the fixture's clock, which stands at 13:00 on 1 March: 27 hours
        // earlier is 28 February 10:00. Three hours later is still today, and 26 hours later is
        // 15:00 tomorrow. Another start time could move a card to a different filter.
        const Date now = r.tree.clock().now();
        r.putReminder(u"w1"_s, u"Send the quarterly report to Anna before the planning meeting on Monday"_s,
                      now.addingSeconds(-27 * 3600), work);
        // The notes go in as a raw iCalendar line, where commas in a text are escaped with a
        // backslash. The editor shows them without it.
        r.putReminder(u"w2"_s, u"Prepare slides for the planning review"_s, now.addingSeconds(3 * 3600), work,
                      u"DESCRIPTION:Agenda\\, numbers\\, next steps"_s);
        r.putReminder(u"w3"_s, u"Book a room"_s, std::nullopt, work);
        r.putReminder(u"h1"_s, u"Buy stamps"_s, std::nullopt, home);
        r.putReminder(u"h2"_s, u"Call the plumber"_s, now.addingSeconds(26 * 3600), home);
        r.reload();
        (void)r.reminders().setDuration(45 * 60, u"w2"_s);
        (void)r.reminders().setDuration(90 * 60, u"h1"_s);
        f.listIcons.setOrder({work.identifier, home.identifier, someday.identifier});
        makeModel();
    }

    // Replaces the current model, so no view of the old one may be left; restart() drops the
    // window first for that reason.
    void makeModel()
    {
        model = std::make_unique<BoardWorkspaceModel>(BoardWorkspaceModel::Services {
            f.r.reminders(), f.listIcons, f.settings, f.r.diagnostics, CivilCalendar(QLocale(u"de_DE"_s))});
    }

    // The program was killed and runs again: the drafts it left come back, blocked.
    void restart()
    {
        // Taken down from the top: the view before its model, and the model before the services it
        // uses.
        window.reset();
        model.reset();
        f.restart();
        // Waits until the drafts are read back, so that an editor opened afterwards finds its
        // recovered text.
        waitForTask(f.r.drafts().loadRecoveredDrafts());
        makeModel();
    }

    // A second call replaces the window and destroys the earlier view, so references from the
    // first call end there. Events are processed before returning because the tests measure widths
    // and positions right away.
    BoardWorkspaceView &show(QSize size)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        view = new BoardWorkspaceView(*model, f.calendar, f.host, window.get(), window.get());
        // The view is sized by hand and no layout is set on the window, so resizing the window
        // later would not resize the view.
        view->setGeometry(window->rect());
        window->show();
        QApplication::processEvents();
        return *view;
    }
};

// Clicks the card of the reminder and answers the editor's form in its popover.
InlineReminderEditorView *openEditor(BoardFixture &b, const QString &uid)
{
    // Cards are looked up by the row's id, which is not the reminder's uid. The card must be on
    // the board under the current filter.
    BoardCardView *card = b.view->card(b.f.row(uid).id);
    // Clicks 8 pixels inside the right edge at half height, to land beside the card's text and not
    // on it.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 8, card->height() / 2));
    return b.view->editorPopover().form();
}

// Lists the cards in the column's order. A long column has not built all of its cards, so this can
// be shorter than the list.
QStringList cardIDs(const BoardColumnView *column)
{
    QStringList ids;
    for (const BoardCardView *card : column->cards())
        ids.append(card->row().reminder->externalIdentifier());
    return ids;
}

} // namespace

class BoardScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A card's title and notes and a column's list name are shown as written, never as markup.
    void dataTextsAreShownLiterally()
    {
        BoardFixture b;
        // The same markup goes into a title, a note and, below, a list name, so one pass over the
        // view covers all three.
        b.f.r.putReminder(u"m1"_s, markupTitle, std::nullopt, b.home, u"DESCRIPTION:"_s + markupTitle);
        (void)b.f.r.storeGateway.createReminderList(markupTitle, std::nullopt);
        b.f.r.reload();
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        QTRY_VERIFY(view.card(b.f.row(u"m1"_s).id));
        // Answers an empty string when all is well and otherwise a text that becomes the failure
        // message.
        const QString problem = markupShownLiterally(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const auto *title = view.card(b.f.row(u"m1"_s).id)->findChild<QLabel *>(u"board.card.title"_s);
        // Compares the label's raw text too, so escaping or stripping the markup before display
        // would not pass.
        QCOMPARE(title->text(), markupTitle);
    }

    void board_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        // Light and dark rows share a picture name because saveScreen() also gets the scheme.
        QTest::newRow("light") << Scheme::Light << QSize(1180, 770) << u"board"_s;
        QTest::newRow("dark") << Scheme::Dark << QSize(1180, 770) << u"board"_s;
        QTest::newRow("light minimum") << Scheme::Light << QSize(900, 600) << u"board-minimum"_s;
        QTest::newRow("dark minimum") << Scheme::Dark << QSize(900, 600) << u"board-minimum"_s;
    }

    void board()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        applyScheme(scheme);
        BoardFixture b;
        BoardWorkspaceView &view = b.show(size);

        const QList<BoardColumnView *> columns = view.columns();
        QCOMPARE(columns.size(), 3);
        QCOMPARE(columns.at(0)->model().list().identifier, b.work.identifier);
        QCOMPARE(columns.at(2)->model().list().title, u"Someday"_s);
        // Three columns of the four chosen share the width; the lanes sit side by side.
        QCOMPARE(columns.at(0)->width(), columns.at(2)->width());
        // The area is the width of the widget two levels above the column, and the computed width
        // is cut to whole pixels. The count is 3, the lower of three lists and four chosen
        // columns.
        QCOMPARE(columns.at(0)->width(), int(boardColumnWidth(columns.at(0)->parentWidget()->parentWidget()->width(), 3)));
        QVERIFY(columns.at(0)->geometry().right() < columns.at(1)->geometry().left());
        QCOMPARE(cardIDs(columns.at(1)).size(), 2);
        QVERIFY(cardIDs(columns.at(2)).isEmpty());
        QVERIFY(columns.at(2)->findChild<QWidget *>(u"board.column.emptyHint"_s)->isVisible());
        QCOMPARE(columns.at(0)->findChild<QLabel *>(u"board.column.count"_s)->text(), u"3"_s);

        const BoardCardView *overdue = view.findChild<BoardCardView *>(u"board.card."_s + b.f.row(u"w1"_s).id);
        QVERIFY(overdue && overdue->isOverdue());
        // The expected text holds U+202F, a narrow no-break space, before AM; an ordinary space
        // would not match.
        QCOMPARE(overdue->dueText(), u"Feb 28 10:00\u202FAM"_s);
        // Work's three cards and Home's two make five. The one for tomorrow is h2, due in 26
        // hours.
        QCOMPARE(view.chip(BoardFilter::All)->countText(), u"5"_s);
        QCOMPARE(view.chip(BoardFilter::Overdue)->countText(), u"1"_s);
        QCOMPARE(view.chip(BoardFilter::Tomorrow)->countText(), u"1"_s);
        // Long titles wrap inside the card.
        const QLabel *title = overdue->findChild<QLabel *>(u"board.card.title"_s);
        QVERIFY(title->geometry().right() <= overdue->width());

        saveScreen(*b.window, name, scheme);
    }

    // A card's date and duration keep their whole texts in narrow columns: where they do not
    // fit side by side the duration goes below.
    void chipsKeepTheirTexts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first run") << QSize(1180, 770);
        QTest::newRow("minimum") << QSize(900, 600);
    }

    void chipsKeepTheirTexts()
    {
        QFETCH(QSize, size);
        applyScheme(Scheme::Light);
        BoardFixture b;
        (void)b.f.r.reminders().setDuration(150 * 60, u"h2"_s);
        (void)b.f.r.reminders().setDuration(60 * 60, u"w1"_s);
        BoardWorkspaceView &view = b.show(size);
        QApplication::processEvents();
        int chips = 0;
        for (BoardCardView *card : view.findChildren<BoardCardView *>()) {
            for (const char *name : {"board.card.due", "board.card.duration"}) {
                const QWidget *chip = card->findChild<QWidget *>(QString::fromLatin1(name));
                // A card without a due date or duration has no such chip; w3 has neither.
                if (!chip)
                    continue;
                ++chips;
                // Mapped into the card's coordinates, since the chip need not be a direct child of
                // the card.
                const QRect frame(chip->mapTo(card, QPoint(0, 0)), chip->size());
                QVERIFY2(chip->width() >= chip->sizeHint().width(), qPrintable(card->objectName() + QString::fromLatin1(name)));
                QVERIFY2(card->rect().contains(frame), qPrintable(card->objectName() + QString::fromLatin1(name)));
            }
        }
        // Three due dates (w1, w2, h2) and four durations (w1, w2, h1, h2). Without this count the
        // loop would also pass if it found no chips at all.
        QCOMPARE(chips, 7);
        saveScreen(*b.window, u"board-chips-%1"_s.arg(size.width()), Scheme::Light);
    }

    void chipsPickerAndMenuDriveTheBoard()
    {
        applyScheme(Scheme::Light);
        BoardFixture b;
        BoardWorkspaceView &view = b.show(QSize(1180, 770));

        QTest::mouseClick(view.chip(BoardFilter::Overdue), Qt::LeftButton);
        QCOMPARE(b.model->filter(), BoardFilter::Overdue);
        QCOMPARE(cardIDs(view.columns().at(0)), QStringList{u"w1"_s});
        QVERIFY(view.columns().at(1)->cards().isEmpty());
        QVERIFY(view.chip(BoardFilter::Overdue)->isSelected());
        // The chosen chip again returns to All.
        QTest::mouseClick(view.chip(BoardFilter::Overdue), Qt::LeftButton);
        QCOMPARE(b.model->filter(), BoardFilter::All);
        QCOMPARE(view.columns().at(0)->cards().size(), 3);

        auto *two = view.findChild<QAbstractButton *>(u"board.columnCount.2"_s);
        QTest::mouseClick(two, Qt::LeftButton);
        // The picker writes to the settings, and the buttons follow from there: 2 is checked and
        // 4, the earlier choice, is not.
        QCOMPARE(b.f.settings.boardColumnCount(), 2);
        QVERIFY(two->isChecked());
        QVERIFY(!view.findChild<QAbstractButton *>(u"board.columnCount.4"_s)->isChecked());

        // Home was on the board, so the toggle takes it off. Someday moves up to the second
        // column.
        b.model->toggleListOnBoard(b.home.identifier);
        QCOMPARE(view.columns().size(), 2);
        QCOMPARE(view.columns().at(1)->model().list().title, u"Someday"_s);
        QCOMPARE(view.findChild<QToolButton *>(u"board.listMenu"_s)->text(), u"2 lists"_s);
        // Home's two cards leave the chip's count, 5 - 2 = 3, while the badge goes on counting all
        // five open reminders.
        QCOMPARE(view.chip(BoardFilter::All)->countText(), u"3"_s);
        QCOMPARE(view.findChild<QLabel *>(u"board.badge"_s)->text(), u"5"_s);

        b.model->toggleListOnBoard(b.work.identifier);
        b.model->toggleListOnBoard(b.someday.identifier);
        QVERIFY(view.findChild<QWidget *>(u"board.empty"_s)->isVisible());
        // Lists taken off the board stay in the sorted lists, so that they can be put back.
        QCOMPARE(b.model->content().sortedLists().size(), 3);
    }

    // The filter belongs to one visit: back on the board after another workspace, all shows.
    void leavingTheBoardShowsEverythingOnReturn()
    {
        applyScheme(Scheme::Light);
        BoardFixture b;
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        QTest::mouseClick(view.chip(BoardFilter::Today), Qt::LeftButton);
        QCOMPARE(b.model->filter(), BoardFilter::Today);

        view.hide();
        // The model is reset as the view is hidden, not when it returns, so it is compared without
        // waiting.
        QCOMPARE(b.model->filter(), BoardFilter::All);
        view.show();
        QApplication::processEvents();
        QCOMPARE(view.columns().at(0)->cards().size(), 3);
        QVERIFY(view.chip(BoardFilter::All)->isSelected());
    }

    // Adds the rows that the test reads back as "scheme".
    void editor_data() { addSchemeRows(); }

    // A click beside the text opens the editor next to the card; typing survives the reloads
    // its own autosave brings, and dismissing the popover saves at once.
    void editor()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        BoardFixture b;
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        InlineReminderEditorView *form = openEditor(b, u"w2"_s);
        QVERIFY(form && form->isVisible());
        Popover *popover = view.editorPopover().popover();
        QCOMPARE(popover->anchor(), view.card(b.f.row(u"w2"_s).id));
        QCOMPARE(form->width(), InlineReminderEditorView::cardWidth);
        // Maps the card's left edge into the window to compare it with the popover, which must
        // start to the right of it.
        QVERIFY(popover->cardGeometry().left() > popover->anchor()->mapTo(b.window.get(), QPoint()).x());
        QCOMPARE(form->titleField()->toPlainText(), u"Prepare slides for the planning review"_s);
        QCOMPARE(form->notesField()->toPlainText(), u"Agenda, numbers, next steps"_s);
        QVERIFY(form->dueSwitch()->isChecked());
        // The row's own close button and title warning belong to the sidebar.
        QVERIFY(!form->findChild<QWidget *>(u"reminder.editor.close"_s)->isVisible());
        QVERIFY(form->titleField()->hasFocus());
        // Lets the field settle on its height before it is measured.
        QApplication::processEvents();
        // Two lines of title, no empty third one.
        QCOMPARE(form->titleField()->height(), 2 * form->titleField()->fontMetrics().lineSpacing() + 6);
        saveScreen(*b.window, u"board-editor"_s, scheme);

        // textCursor() returns a copy, so moving it has no effect until it is set back. Without
        // this the typed words might not land at the end of the title.
        QTextCursor end = form->titleField()->textCursor();
        end.movePosition(QTextCursor::End);
        form->titleField()->setTextCursor(end);
        QTest::keyClicks(form->titleField(), u" and demo"_s);
        b.f.passAutosave(view.editorPopover().editor()->editor());
        QCOMPARE(b.f.r.stored(u"w2"_s)->title(), u"Prepare slides for the planning review and demo"_s);
        // The save reloaded the board: the popover moved to the new card, the typing goes on.
        QTRY_COMPARE(popover->anchor(), view.card(b.f.row(u"w2"_s).id));
        QVERIFY(popover->isVisible());
        QVERIFY(form->titleField()->hasFocus());
        QTest::keyClicks(form->titleField(), u"!"_s);

        // The popover closes at once, but its last save still runs, so the stored title is
        // awaited.
        QTest::keyClick(popover, Qt::Key_Escape);
        QVERIFY(!view.editorPopover().isOpen());
        QTRY_COMPARE(b.f.r.stored(u"w2"_s)->title(), u"Prepare slides for the planning review and demo!"_s);
        // Neither the autosave nor the save on closing may tell the user anything.
        QCOMPARE(b.f.r.takeToasts(), QStringList());
    }

    void recoveredDraft_data() { addSchemeRows(); }

    // Typing that a kill interrupted comes back in the card's editor, which asks what to keep.
    void recoveredDraft()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        BoardFixture b;
        const QString typed = u"Prepare slides and the budget for the planning review"_s;
        {
            // Types in an editor made by the fixture, not on the board; the draft is found by
            // reminder, wherever it was written. The block ends the editor's life before the
            // restart.
            auto editor = b.f.editor(u"w2"_s);
            editor->setTitle(typed);
            // Waits for the mirror first and then for the draft file, so the text is on disk when
            // the restart plays the kill.
            waitForTask(b.f.sidebar->draftMirror().settled(u"w2"_s));
            waitForTask(b.f.r.drafts().draftFileSettled(u"w2"_s));
        }
        b.restart();
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        InlineReminderEditorView *form = openEditor(b, u"w2"_s);
        QCOMPARE(form->titleField()->toPlainText(), typed);
        QVERIFY(form->banner()->isVisible());
        QCOMPARE(form->applyButton()->text(), u"Apply recovered text"_s);
        QApplication::processEvents();
        // Both buttons whole inside the banner, in either language.
        for (const QPushButton *button : {form->keepButton(), form->applyButton()}) {
            QVERIFY(form->banner()->rect().contains(button->geometry()));
            QVERIFY(button->width() >= button->sizeHint().width());
        }
        saveScreen(*b.window, u"board-editor-recovered"_s, scheme);

        form->applyButton()->click();
        QTRY_COMPARE(b.f.r.stored(u"w2"_s)->title(), typed);
        // Asks the popover for its form again instead of using the earlier pointer, since the save
        // may have closed or replaced the form.
        QTRY_VERIFY(!view.editorPopover().form() || !view.editorPopover().form()->banner()->isVisible());
    }

    // The editor goes with its card: completed elsewhere, filtered out, or the board left.
    void theEditorClosesWhenItsCardLeaves()
    {
        applyScheme(Scheme::Light);
        BoardFixture b;
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        QVERIFY(openEditor(b, u"w1"_s));
        // w1 is overdue, so its card stays under this filter and the editor with it. Tomorrow
        // shows h2 alone, which takes the card away.
        QTest::mouseClick(view.chip(BoardFilter::Overdue), Qt::LeftButton);
        QVERIFY(view.editorPopover().isOpen());
        QTest::mouseClick(view.chip(BoardFilter::Tomorrow), Qt::LeftButton);
        QVERIFY(!view.editorPopover().isOpen());

        // Clicking the chosen chip again goes back to All; h1 has no due date and would have no
        // card otherwise.
        QTest::mouseClick(view.chip(BoardFilter::Tomorrow), Qt::LeftButton);
        QVERIFY(openEditor(b, u"h1"_s));
        waitForTask(b.f.r.reminders().completeReminder(b.f.r.open(u"h1"_s)));
        QTRY_VERIFY(!view.editorPopover().isOpen());

        InlineReminderEditorView *form = openEditor(b, u"w3"_s);
        QTest::keyClicks(form->notesField(), u"Third floor"_s);
        // Leaving the board closes the editor at once without dropping what was typed: the notes
        // reach the store shortly after.
        view.hide();
        QVERIFY(!view.editorPopover().isOpen());
        QTRY_COMPARE(b.f.r.stored(u"w3"_s)->notes(), u"Third floor"_s);
    }

    // A long list builds its cards a page at a time as it is scrolled; the count is the list's.
    void aLongColumnBuildsItsCardsAsItIsScrolled()
    {
        applyScheme(Scheme::Light);
        BoardFixture b;
        // The steps below need a page of 34 to 50 cards: two pages must fit into 100 and three
        // must reach it.
        for (int index = 0; index < 100; ++index)
            b.f.r.putReminder(u"s%1"_s.arg(index), u"Idea %1"_s.arg(index), std::nullopt, b.someday);
        b.f.r.reload();
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        BoardColumnView *someday = view.columns().at(2);
        QCOMPARE(someday->cards().size(), BoardColumnView::cardPage);
        // The label already shows the full 100 while a single page of cards exists.
        QCOMPARE(someday->findChild<QLabel *>(u"board.column.count"_s)->text(), u"100"_s);

        // Held across the reload further down, so the column must keep its scroll area when its
        // content is renewed.
        auto *scroll = someday->findChild<QScrollArea *>();
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Reaching the end builds the next page directly, so the number of cards is compared
        // without waiting.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCOMPARE(someday->cards().size(), 2 * BoardColumnView::cardPage);
        // A reload keeps what was built, so the scrolled column stays where it is.
        b.f.r.reload();
        QTRY_COMPARE(view.columns().at(2)->cards().size(), 2 * BoardColumnView::cardPage);
        // The scroll range follows the new cards once the layout ran.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > scroll->verticalScrollBar()->value());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // The third page is cut short by the end of the list.
        QCOMPARE(someday->cards().size(), 100);
    }

    void theAddButtonOpensTheFieldAndCreatesACard()
    {
        applyScheme(Scheme::Light);
        BoardFixture b;
        BoardWorkspaceView &view = b.show(QSize(1180, 770));
        BoardColumnView *someday = view.columns().at(2);
        QTest::mouseClick(someday->findChild<QAbstractButton *>(u"board.column.add"_s), Qt::LeftButton);
        auto *field = someday->findChild<QLineEdit *>(u"board.column.addTitle"_s);
        QVERIFY(field->isVisible());
        // The hint for an empty column makes room for the field, though the column still has no
        // cards.
        QVERIFY(!someday->findChild<QWidget *>(u"board.column.emptyHint"_s)->isVisible());
        QTest::keyClicks(field, u"Learn Italian"_s);
        QTest::keyClick(field, Qt::Key_Return);
        // Saving runs on after the key press, and the card appears with the reload that follows.
        // The columns are fetched from the view again for each check.
        QTRY_COMPARE(view.columns().at(2)->cards().size(), 1);
        QCOMPARE(view.columns().at(2)->cards().at(0)->row().title, u"Learn Italian"_s);
    }
};

TALVOR_TEST_MAIN(BoardScreensTest)
#include "tst_boardscreens.moc"
