/*
 * Renders the reminders sidebar in a real window at several widths and states, checks its layout
 * and texts, and saves a picture of each. Every test runs once per colour scheme: its data
 * function adds the rows, then the scheme is applied before the fixture builds any widgets. Data
 * must be in the fixture before show(), whose returned view is used only while that fixture lives.
 * A failed check leaves the test at once, so a picture is saved only after the checks before it
 * have passed.
 */
#include "reminders/sidebar/view/AutoPlaceSheet.h"
#include "reminders/sidebar/view/SidebarChipRow.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/ShellLabel.h"
#include "tests/reminders/sidebar/view/SidebarViewFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Three lists: Work with an overdue task, one due today with a duration and notes, and an
// undated one; Home with two tasks; Someday without any.
struct ListsFixture {
    SidebarViewFixture v;
    StoreCalendar work;
    StoreCalendar home;
    StoreCalendar someday;

    // The reload comes after the reminders are put, and the durations after the reload. The list
    // order is set last, since the tests find sections by position: 0 is Work, 1 Home, 2 Someday.
    ListsFixture()
    {
        RemindersFixture &r = v.f.r;
        work = r.list();
        home = r.storeGateway.createReminderList(u"Home"_s, QColor(52, 120, 246)).value();
        someday = r.storeGateway.createReminderList(u"Someday"_s, QColor(175, 82, 222)).value();
        const Date now = r.tree.clock().now();
        // 27 hours back is more than a day, so this task falls on an earlier date and counts as
        // overdue but not as due today.
        r.putReminder(u"w1"_s, u"Send the quarterly report to Anna"_s, now.addingSeconds(-27 * 3600), work);
        // The doubled backslashes leave one in the string, as iCalendar text needs before a comma.
        r.putReminder(u"w2"_s, u"Prepare slides for the planning review"_s, now.addingSeconds(3 * 3600), work,
                      u"DESCRIPTION:Agenda\\, numbers\\, next steps"_s);
        r.putReminder(u"w3"_s, u"Book a room"_s, std::nullopt, work);
        r.putReminder(u"h1"_s, u"Buy stamps"_s, std::nullopt, home);
        // 26 hours ahead lands on the next day, which keeps the Today count at one.
        r.putReminder(u"h2"_s, u"Call the plumber"_s, now.addingSeconds(26 * 3600), home);
        r.reload();
        (void)r.reminders().setDuration(45 * 60, u"w2"_s);
        (void)r.reminders().setDuration(90 * 60, u"h1"_s);
        v.f.listIcons.setOrder({work.identifier, home.identifier, someday.identifier});
    }
};

// Gives the reminders' own identifiers (w1, w2), not the row ids that section->row() takes. It
// sees only rows that have widgets, so the list must be short enough to be on screen.
QStringList rowIDs(const ReminderSectionView *section)
{
    QStringList ids;
    for (const ReminderRowView *row : section->rows())
        ids.append(row->row().reminder->externalIdentifier());
    return ids;
}

} // namespace

class SidebarScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void full_data() { addSchemeRows(); }

    void full()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        ListsFixture lists;
        RemindersSidebarView &view = lists.v.show(QSize(320, 680));

        // The chips keep their full form at 320 pixels and turn compact at 250, so the switch lies
        // somewhere between these two widths.
        QVERIFY(!view.chipRow()->isCompact());
        QCOMPARE(view.chipRow()->chip(ReminderFilter::Today)->countText(), u"1"_s);
        QCOMPARE(view.chipRow()->chip(ReminderFilter::Overdue)->countText(), u"1"_s);
        const QList<ReminderSectionView *> sections = view.sections();
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections.at(0)->section().name, lists.work.title);
        QStringList work = rowIDs(sections.at(0));
        // Sorted so that the check covers which rows are there and not the order the section gives
        // them.
        work.sort();
        QCOMPARE(work, (QStringList{u"w1"_s, u"w2"_s, u"w3"_s}));
        QCOMPARE(sections.at(2)->section().name, u"Someday"_s);
        // A list without reminders still gets its section; the empty label stays hidden as long as
        // there are sections.
        QVERIFY(sections.at(2)->rows().isEmpty());
        QVERIFY(!view.emptyLabel()->isVisible());
        // The rows stack inside their sections, each below the one before.
        const ReminderRowView *overdue = sections.at(0)->row(lists.v.f.row(u"w1"_s).id);
        QVERIFY(overdue->dueIsOverdue());
        QCOMPARE(overdue->durationText(), QString());
        // The task is due three hours after the test clock's now, so 4:00 PM means that now is
        // 1:00 PM. The character before PM is a narrow no-break space; an ordinary space would
        // fail the comparison.
        const ReminderRowView *slides = sections.at(0)->row(lists.v.f.row(u"w2"_s).id);
        // The American clock of the tests' region (C, read as United States English).
        QCOMPARE(slides->dueText(), u"Today 4:00\u202FPM"_s);
        QCOMPARE(slides->durationText(), u"45 min"_s);
        // bottom() is the last pixel inside a rectangle: a section with top 0 and height 100 ends
        // at 99, and the next may start at 100.
        QVERIFY(sections.at(0)->geometry().bottom() < sections.at(1)->geometry().top());
        // Rows and list headers are registered for the drags tracked by hand.
        QVERIFY(lists.v.rowFrames.frame(lists.v.windowID, u"w1"_s));
        // Row frames are looked up by reminder identifier, header frames by list identifier, both
        // within one window.
        QVERIFY(lists.v.headerFrames.frame(lists.v.windowID, lists.home.identifier));

        saveScreen(*lists.v.window, u"sidebar-full"_s, scheme);
    }

    void compact_data() { addSchemeRows(); }

    void compact()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        ListsFixture lists;
        RemindersSidebarView &view = lists.v.show(QSize(250, 600));
        QVERIFY(view.chipRow()->isCompact());
        QCOMPARE(view.chipRow()->chip(ReminderFilter::All)->symbol(), u"tray.full"_s);
        QVERIFY(!view.chipRow()->chip(ReminderFilter::Today)->showsTitle());
        // With its title hidden, the chip still tells its name through the tooltip.
        QCOMPARE(view.chipRow()->chip(ReminderFilter::Today)->toolTip(), u"Today"_s);
        saveScreen(*lists.v.window, u"sidebar-compact"_s, scheme);
    }

    void proposals_data() { addSchemeRows(); }

    void proposals()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        // The duration set next makes w3, like h1, an undated reminder with a duration.
        ListsFixture lists;
        (void)lists.v.f.r.reminders().setDuration(30 * 60, u"w3"_s);
        RemindersSidebarView &view = lists.v.show(QSize(320, 680));
        lists.v.window->resize(760, 680);
        // The sheet takes its size from the overlay, so the overlay must be fitted to the widened
        // window before proposals are requested.
        lists.v.overlay->setGeometry(lists.v.window->rect());
        waitForTask(view.model().requestProposals());
        QApplication::processEvents();
        QVERIFY(view.proposalsSheet());
        // The card sits inside the window, centred over it.
        const QRect card = view.proposalsSheet()->cardGeometry();
        QVERIFY(lists.v.window->rect().contains(card));
        QCOMPARE(card.width(), AutoPlaceSheet::width);
        saveScreen(*lists.v.window, u"sidebar-proposals"_s, scheme);
    }

    void editing_data() { addSchemeRows(); }

    void editing()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        ListsFixture lists;
        RemindersSidebarView &view = lists.v.show(QSize(320, 680));
        // The selection takes the row's id, while the context panel below is checked against the
        // reminder's identifier.
        const QString rowID = lists.v.f.row(u"w2"_s).id;
        view.model().setSelection(rowID);
        QApplication::processEvents();
        ReminderRowView *row = view.sections().at(0)->row(rowID);
        QVERIFY(row->isEditing());
        QVERIFY(row->editorView()->isVisible());
        QCOMPARE(row->editorView()->titleField()->toPlainText(), u"Prepare slides for the planning review"_s);
        QCOMPARE(row->editorView()->durationButton()->accessibleName(), u"45 min"_s);
        // The open editor is laid out whole inside its row, and the row inside the list.
        QVERIFY(row->rect().contains(row->editorView()->geometry()));
        QVERIFY(row->parentWidget()->rect().contains(row->geometry()));
        // The context panel follows the edited reminder.
        QCOMPARE(lists.v.f.host.contextID, std::optional(u"w2"_s));
        saveScreen(*lists.v.window, u"sidebar-editing"_s, scheme);
    }

    // A recovered draft of a long title at the column's width in the main window: the banner
    // ends the title in an ellipsis, the editor with its banner stays inside its row.
    void recoveredDraft_data() { addSchemeRows(); }

    void recoveredDraft()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        SidebarViewFixture v;
        const QString title = u"Send the quarterly report to Anna before the planning review on Thursday"_s;
        v.f.r.putReminder(u"r1"_s, title);
        v.f.r.reload();
        {
            // The typed title has to reach the draft mirror and then the draft file. Both waits
            // come before the restart, or there might be no draft on disk to recover.
            auto editor = v.f.editor(u"r1"_s);
            editor->setTitle(title + u" and the budget"_s);
            waitForTask(v.f.sidebar->draftMirror().settled(u"r1"_s));
            waitForTask(v.f.r.drafts().draftFileSettled(u"r1"_s));
        }
        v.f.restart();
        waitForTask(v.f.r.drafts().loadRecoveredDrafts());
        RemindersSidebarView &view = v.show(QSize(270, 640));
        QApplication::processEvents();

        // Lines are found by object name, which ends in the reminder's identifier; renaming them
        // in the view means changing this lookup too.
        QWidget *line = view.draftBanner()->findChild<QWidget *>(u"sidebar.draftBanner.r1"_s);
        auto *label = line->findChild<ShellLabel *>(u"title"_s);
        QVERIFY(label->isElided());
        // The tooltip holds the stored title, without the words typed into the draft.
        QCOMPARE(label->toolTip(), title);
        // The buttons leave the title most of the line.
        QVERIFY(label->width() > line->width() / 2);
        // geometry() is relative to a widget's parent, so this check relies on the buttons being
        // direct children of the line.
        for (const QPushButton *button : line->findChildren<QPushButton *>())
            QVERIFY(line->rect().contains(button->geometry()));
        QVERIFY(view.draftBanner()->geometry().right() <= view.width());

        line->findChild<QPushButton *>(u"open"_s)->click();
        QApplication::processEvents();
        ReminderRowView *row = view.sections().at(0)->row(v.f.row(u"r1"_s).id);
        QVERIFY(row->isEditing());
        // The banner may appear some turns of the event loop after the editor opens, so this check
        // polls.
        QTRY_VERIFY(row->editorView()->banner()->isVisible());
        // The editor grown by its banner is laid out whole inside its row, and the row inside
        // the list.
        QVERIFY(row->rect().contains(row->editorView()->geometry()));
        QVERIFY(row->parentWidget()->rect().contains(row->geometry()));
        // The editor sits several widgets deep, so its origin is mapped into the view. In a view
        // 270 wide the last pixel inside is 269, hence the strict comparison.
        const QRect editor(row->editorView()->mapTo(&view, QPoint(0, 0)), row->editorView()->size());
        QVERIFY2(editor.right() < view.width(), qPrintable(u"editor ends at %1"_s.arg(editor.right())));
        for (const QPushButton *button : {row->editorView()->keepButton(), row->editorView()->applyButton()}) {
            const QRect frame(button->mapTo(row->editorView(), QPoint(0, 0)), button->size());
            QVERIFY(row->editorView()->rect().contains(frame));
            // A button squeezed to fit would pass the check above, so its width must also reach
            // its size hint.
            QVERIFY(button->width() >= button->sizeHint().width());
        }
        saveScreen(*v.window, u"sidebar-recovered"_s, scheme);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it.
TALVOR_TEST_MAIN(SidebarScreensTest)
#include "tst_sidebarscreens.moc"
