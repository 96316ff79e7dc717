#include "links/drag/DragPayloads.h"
#include "platform/symbols/SymbolIcon.h"
#include "reminders/sidebar/model/NewReminderDrafts.h"
#include "reminders/sidebar/view/AutoPlaceSheet.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/SymbolButton.h"
#include "tests/reminders/sidebar/view/SidebarViewFixture.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Counts the resizes of the widgets it watches.
struct ResizeCounter : QObject {
    int count = 0;
    explicit ResizeCounter(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Resize;
        return false;
    }
};

// Whether `area` of `image` holds a pixel far from the colour of its top left corner.
bool inked(const QImage &image, const QRect &area)
{
    const QRect inside = area & image.rect();
    if (inside.isEmpty())
        return false;
    const QColor ground = image.pixelColor(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 150)
                return true;
        }
    return false;
}

} // namespace

class SidebarViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySymbolOfTheSidebarResolves()
    {
        SidebarViewFixture v;
        v.show();
        for (const QString &name :
             {u"sidebar.leading"_s, u"tray.full"_s, u"calendar"_s, u"exclamationmark.circle"_s, u"hourglass"_s,
              u"wand.and.stars"_s, u"chevron.down"_s, u"chevron.up"_s, u"chevron.right"_s, u"circle"_s,
              u"plus.circle.fill"_s, u"pencil"_s, u"checkmark.circle"_s, u"calendar.badge.minus"_s, u"trash"_s,
              u"list.bullet"_s, u"arrow.uturn.backward.circle.fill"_s, u"checkmark"_s, u"circle.fill"_s,
              u"exclamationmark.triangle.fill"_s}) {
            QVERIFY2(SymbolIcon::has(name), qPrintable(name));
            const QImage drawn = SymbolIcon::image(name, QSize(24, 24), 1, Qt::black);
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y)
                for (int x = 0; x < drawn.width() && !inked; ++x)
                    inked = qAlpha(drawn.pixel(x, y)) > 0;
            QVERIFY2(inked, qPrintable(name + u" draws nothing"_s));
        }
    }

    void clickingARowOpensItsEditorAndEmptySpaceClosesIt()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        v.f.r.putReminder(u"r2"_s, u"Buy stamps"_s);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        ReminderRowView *row = section->row(v.f.row(u"r1"_s).id);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->titleLabel()->mapTo(row, row->titleLabel()->rect().center()));
        QVERIFY(row->isEditing());
        QCOMPARE(view.model().selection(), std::optional(row->row().id));

        // Another row takes over the one editor; the first saves what was typed.
        row->editorView()->titleField()->setPlainText(u"Call Anna back"_s);
        ReminderRowView *other = section->row(v.f.row(u"r2"_s).id);
        QTest::mouseClick(other, Qt::LeftButton, {}, other->titleLabel()->mapTo(other, other->titleLabel()->rect().center()));
        QVERIFY(!row->isEditing());
        QVERIFY(other->isEditing());
        waitForTask(row->editor()->savesSettled());
        QCOMPARE(v.f.r.stored(u"r1"_s)->title(), u"Call Anna back"_s);

        QWidget *content = view.findChild<QWidget *>(u"sidebar.content"_s);
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(content->width() / 2, content->height() - 5));
        QCOMPARE(view.model().selection(), std::nullopt);
    }

    void collapsingOrClosingWhileEditingSavesTheEdit()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        v.f.r.putReminder(u"r2"_s, u"Buy stamps"_s);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        view.model().setSelection(v.f.row(u"r1"_s).id);
        section->row(v.f.row(u"r1"_s).id)->editorView()->titleField()->setPlainText(u"Call Anna back"_s);
        // The section goes away under the editor; the selection stays.
        view.model().toggleSection(section->section().key);
        QVERIFY(section->rows().isEmpty());
        QTRY_COMPARE(v.f.r.stored(u"r1"_s)->title(), u"Call Anna back"_s);
        QCOMPARE(view.model().selection(), std::optional(v.f.row(u"r1"_s).id));

        // Opened again, the row edits anew; the whole sidebar going saves too.
        view.model().toggleSection(section->section().key);
        ReminderRowView *row = section->row(v.f.row(u"r1"_s).id);
        QVERIFY(row->isEditing());
        row->editorView()->notesField()->setPlainText(u"About the lease"_s);
        v.window.reset();
        QTRY_COMPARE(v.f.r.stored(u"r1"_s)->notes(), std::optional(u"About the lease"_s));
    }

    void aRecoveredDraftIsOfferedInTheBannerAndTheEditor()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        v.f.r.putReminder(u"gone"_s, u"Buy stamps"_s);
        v.f.r.reload();
        for (const QString &uid : {u"r1"_s, u"gone"_s}) {
            auto editor = v.f.editor(uid);
            editor->setTitle(uid + u" typed before the crash"_s);
            waitForTask(v.f.sidebar->draftMirror().settled(uid));
            waitForTask(v.f.r.drafts().draftFileSettled(uid));
        }
        // The next run: one of the two reminders was completed elsewhere meanwhile.
        v.f.r.tree.remove(v.f.r.list(), u"gone.ics"_s);
        v.f.restart();
        waitForTask(v.f.r.drafts().loadRecoveredDrafts());
        RemindersSidebarView &view = v.show();
        QVERIFY(view.draftBanner()->isVisible());
        auto *goneLine = view.draftBanner()->findChild<QWidget *>(u"sidebar.draftBanner.gone"_s);
        QVERIFY(!goneLine->findChild<QPushButton *>(u"open"_s)->isEnabled());

        auto *line = view.draftBanner()->findChild<QWidget *>(u"sidebar.draftBanner.r1"_s);
        line->findChild<QPushButton *>(u"open"_s)->click();
        QApplication::processEvents();
        ReminderRowView *row = view.sections().at(0)->row(v.f.row(u"r1"_s).id);
        QVERIFY(row->isEditing());
        QCOMPARE(row->editorView()->titleField()->toPlainText(), u"r1 typed before the crash"_s);
        QVERIFY(row->editorView()->banner()->isVisible());
        QCOMPARE(row->editorView()->keepButton()->text(), u"Keep current version"_s);

        goneLine = view.draftBanner()->findChild<QWidget *>(u"sidebar.draftBanner.gone"_s);
        goneLine->findChild<QPushButton *>(u"discard"_s)->click();
        QVERIFY(!view.draftBanner()->findChild<QWidget *>(u"sidebar.draftBanner.gone"_s));
    }

    void draggingAHeaderOntoAnotherReordersTheLists()
    {
        SidebarViewFixture v;
        const StoreCalendar first = v.f.r.list();
        const StoreCalendar second = v.f.r.storeGateway.createReminderList(u"Errands"_s, std::nullopt).value();
        v.f.r.reload();
        v.f.listIcons.setOrder({first.identifier, second.identifier});
        RemindersSidebarView &view = v.show();
        QApplication::processEvents();
        QWidget *header = view.section(first.identifier)->header();
        QWidget *target = view.section(second.identifier)->header();
        const QPoint start(20, header->height() / 2);
        const QPoint over =
            header->mapFrom(v.window.get(), target->mapTo(v.window.get(), QPoint(30, target->height() / 2)));
        QTest::mousePress(header, Qt::LeftButton, {}, start);
        QTest::mouseMove(header, over);
        QVERIFY(v.headerFrames.isHighlighted(v.windowID, second.identifier));
        QTest::mouseRelease(header, Qt::LeftButton, {}, over);
        QVERIFY(!v.headerFrames.highlighted());
        // Moved down, the list lands just after its target; the section stays open.
        QCOMPARE(v.f.listIcons.order(), (QStringList{second.identifier, first.identifier}));
        QCOMPARE(view.sections().at(0)->section().calendarID, std::optional(second.identifier));
        QVERIFY(view.section(first.identifier)->isExpanded());
    }

    // A drag comes into a section anywhere (usually its padding); only over the header of
    // another list does it drop, decided again at every move.
    void aReminderDropsOnAListHeaderReachedByMoving()
    {
        SidebarViewFixture v;
        const StoreCalendar first = v.f.r.list();
        const StoreCalendar errands = v.f.r.storeGateway.createReminderList(u"Errands"_s, std::nullopt).value();
        v.f.r.putReminder(u"r1"_s, u"Buy stamps"_s);
        v.f.r.reload();
        v.f.listIcons.setOrder({first.identifier, errands.identifier});
        RemindersSidebarView &view = v.show();
        QApplication::processEvents();
        ReminderSectionView *target = view.section(errands.identifier);
        QMimeData data;
        DragPayload::write(data, ReminderDragPayload{u"r1"_s});
        const QRect header = target->header()->geometry();
        const QPoint padding(header.center().x(), header.bottom() + 3);
        QVERIFY(target->rect().contains(padding));

        QVERIFY(!target->followDrag(data, &view, padding));
        QVERIFY(!target->isDropTargeted());
        QVERIFY(target->followDrag(data, &view, header.center()));
        QVERIFY(target->isDropTargeted());
        // Another program's drag, or a drop that moved off the header, is not taken.
        QVERIFY(!target->followDrag(data, nullptr, header.center()));
        QVERIFY(!target->dropAt(data, &view, padding));
        QCOMPARE(v.f.r.open(u"r1"_s)->calendar()->identifier, first.identifier);

        QVERIFY(target->dropAt(data, &view, header.center()));
        QVERIFY(!target->isDropTargeted());
        QTRY_COMPARE(v.f.r.open(u"r1"_s) ? v.f.r.open(u"r1"_s)->calendar()->identifier : QString(),
                     errands.identifier);
    }

    void theProposalsSheetAppliesOnlyWhenConfirmed()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Write the report"_s);
        v.f.r.putReminder(u"r2"_s, u"Review the budget"_s);
        v.f.r.reload();
        QVERIFY(v.f.r.reminders().setDuration(3600, u"r1"_s));
        QVERIFY(v.f.r.reminders().setDuration(1800, u"r2"_s));
        RemindersSidebarView &view = v.show(QSize(290, 640));
        v.window->resize(900, 640);
        v.overlay->setGeometry(v.window->rect());

        waitForTask(view.model().requestProposals());
        QApplication::processEvents();
        GlassModal *sheet = view.proposalsSheet();
        QVERIFY(sheet);
        // It covers the whole window from the overlay host, not only the sidebar.
        QCOMPARE(sheet->parentWidget(), v.overlay);
        QCOMPARE(sheet->geometry(), v.overlay->rect());
        auto *content = sheet->findChild<AutoPlaceSheet *>();
        QCOMPARE(content->findChild<QLabel *>(u"sidebar.autoPlaceSheet.count"_s)->text(), u"2"_s);
        QCOMPARE(content->startTexts().size(), 2);

        // Escape closes it without writing.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!view.model().showsProposals());
        QVERIFY(!v.f.r.stored(u"r1"_s)->dueDateComponents());

        waitForTask(view.model().requestProposals());
        QApplication::processEvents();
        QTRY_VERIFY(view.proposalsSheet());
        view.proposalsSheet()->findChild<AutoPlaceSheet *>()->scheduleButton()->click();
        QTRY_VERIFY(view.model().canAutoPlace());
        QVERIFY(v.f.r.stored(u"r1"_s)->dueDateComponents().has_value());
        QVERIFY(v.f.r.stored(u"r2"_s)->dueDateComponents().has_value());
    }

    // Typed by keyboard alone: Tab leads from the title to the notes, Escape closes and keeps
    // both.
    void theKeyboardLeadsThroughTheEditorAndEscapeKeepsTheText()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        QApplication::setActiveWindow(v.window.get());
        QVERIFY(QTest::qWaitForWindowActive(v.window.get()));
        view.model().setSelection(v.f.row(u"r1"_s).id);
        ReminderRowView *row = view.sections().at(0)->rows().at(0);
        QVERIFY(row->isEditing());
        QTRY_VERIFY(row->editorView()->notesField()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), row->editorView()->titleField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), u" back"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row->editorView()->notesField());
        QTest::keyClicks(QApplication::focusWidget(), u"About the lease"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!row->isEditing());
        waitForTask(row->editor()->savesSettled());
        QTRY_COMPARE(v.f.r.stored(u"r1"_s)->notes(), std::optional(u"About the lease"_s));
        QCOMPARE(v.f.r.stored(u"r1"_s)->title(), u"Call Anna back"_s);
    }

    void focusedControlsDrawARing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbol button") << u"symbol"_s;
        QTest::newRow("capsule button") << u"capsule"_s;
    }

    void focusedControlsDrawARing()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto *before = new QPushButton(u"Before"_s, &window);
        before->move(0, 40);
        QAbstractButton *button = nullptr;
        if (kind == u"symbol"_s) {
            button = new SymbolButton(u"chevron.up"_s, 11, &window);
        } else {
            auto *capsule = new CapsuleButton({u"calendar"_s, 10, 11}, &window);
            capsule->setTitle(u"Today"_s);
            button = capsule;
        }
        button->resize(button->sizeHint() + QSize(6, 6));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QImage plain = button->grab().toImage();
        // Focused without the keyboard (a click, the window's first focus): no ring.
        button->setFocus(Qt::OtherFocusReason);
        QVERIFY(button->hasFocus());
        QCOMPARE(button->grab().toImage(), plain);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QVERIFY(button->grab().toImage() != plain);
    }

    // What is typed into a list's new-reminder field survives a crash and comes back in the
    // field; once added it is gone from the file.
    void aNewReminderFieldKeepsItsTextAcrossACrash()
    {
        SidebarViewFixture v;
        v.f.r.reload();
        {
            RemindersSidebarView &view = v.show();
            ReminderSectionView *section = view.sections().at(0);
            section->startAdding();
            QTest::keyClicks(section->addField(), u"Call Anna"_s);
            QVERIFY(view.model().newReminderDrafts().flush());
            v.window.reset();
        }
        // The next run reads the file anew.
        v.f.restart();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        QVERIFY(section->isAdding());
        QCOMPARE(section->addField()->text(), u"Call Anna"_s);
        QVERIFY(section->addField()->isVisible());
        // Opening the field again keeps the text; Return adds it.
        section->startAdding();
        QCOMPARE(section->addField()->text(), u"Call Anna"_s);
        const QString key = section->section().key;
        QTest::keyClick(section->addField(), Qt::Key_Return);
        QTRY_VERIFY(!section->isAdding());
        QVERIFY(view.model().newReminderDrafts().flush());
        QCOMPARE(NewReminderDrafts().text(key), std::nullopt);
    }

    void returnInTheTitleClosesTheEditor()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        view.model().setSelection(v.f.row(u"r1"_s).id);
        ReminderRowView *row = view.sections().at(0)->rows().at(0);
        QVERIFY(row->isEditing());
        QTest::keyClick(row->editorView()->titleField(), Qt::Key_Return);
        QVERIFY(!row->isEditing());
        QCOMPARE(view.model().selection(), std::nullopt);
    }

    void theHeaderTogglesAndTheAddButtonOpensTheField()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"r1"_s, u"Call Anna"_s);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        QTest::mouseClick(section->header(), Qt::LeftButton, {}, QPoint(20, section->header()->height() / 2));
        QVERIFY(!section->isExpanded());
        QVERIFY(section->rows().isEmpty());

        section->addButton()->click();
        QVERIFY(section->isExpanded());
        QVERIFY(section->isAdding());
        QTest::keyClicks(section->addField(), u"   "_s);
        QTest::keyClick(section->addField(), Qt::Key_Return);
        QVERIFY(!section->isAdding());
        QCOMPARE(v.f.r.openTitles().size(), 1);

        section->addButton()->click();
        QTest::keyClicks(section->addField(), u"Water the plants"_s);
        QTest::keyClick(section->addField(), Qt::Key_Return);
        QTRY_VERIFY(!section->isAdding());
        QTRY_VERIFY(v.f.r.openTitles().contains(u"Water the plants"_s));
    }

    // A long list makes widgets only for the rows on screen and near it: a scroll brings the
    // rows it reaches and ends those far behind, the open editor's row stays wherever it is,
    // and the list is as tall as all its rows so the scroll bar covers them.
    void aLongListMakesOnlyTheRowsOnScreen()
    {
        SidebarViewFixture v;
        constexpr int count = 300;
        for (int i = 0; i < count; ++i)
            v.f.r.putReminder(u"r%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"Task %1"_s.arg(i));
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        const QList<ReminderRowData> items = section->section().items;
        QCOMPARE(items.size(), count);
        const QString first = items.first().id;
        const QString last = items.last().id;
        const qsizetype made = view.findChildren<ReminderRowView *>().size();
        QVERIFY2(made > 5 && made < count / 4, qPrintable(QString::number(made)));
        QVERIFY(section->row(first));
        QVERIFY(!section->row(last));
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll->verticalScrollBar()->maximum() > made * section->row(first)->height());

        // A row far below the screen, once selected (as the context panel or a search does), is
        // made with its editor open, and the selection stays; closing it ends the row again.
        view.model().setSelection(last);
        QApplication::processEvents();
        QCOMPARE(view.model().selection(), std::optional<QString>(last));
        QVERIFY(section->row(last));
        QVERIFY(section->row(last)->isEditing());
        view.model().setSelection(std::nullopt);
        QTRY_VERIFY(!section->row(last));

        // The first row's editor stays open while the list scrolls to its end; the open editor
        // fits its row, and the row below starts under it.
        view.model().setSelection(first);
        QPointer<ReminderRowView> editing = section->row(first);
        QVERIFY(editing->isEditing());
        QApplication::processEvents();
        QVERIFY(editing->editorView());
        QVERIFY2(editing->editorView()->geometry().bottom() < editing->height(),
                 qPrintable(u"%1 in %2"_s.arg(editing->editorView()->geometry().bottom()).arg(editing->height())));
        QCOMPARE(section->row(items.at(1).id)->geometry().top(), editing->geometry().bottom() + 1);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QApplication::processEvents();
        QVERIFY(section->row(last));
        QVERIFY(section->row(last)->isVisible());
        QCOMPARE(section->row(first), editing.data());
        QVERIFY(!section->row(items.at(1).id));
        QVERIFY(view.findChildren<ReminderRowView *>().size() < count / 4);
        // The rows follow one another without gaps or overlaps.
        const QList<ReminderRowView *> rows = section->rows();
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (rows.at(i - 1) != editing)
                QCOMPARE(rows.at(i)->geometry().top(), rows.at(i - 1)->geometry().bottom() + 1);
        }

        // Another selection closes the editor; its row, far from the screen, ends then.
        view.model().setSelection(std::nullopt);
        QTRY_VERIFY(!editing);
    }

    // A reload after one reminder changed gives the new text to that row; the rows on screen
    // stay the same widgets.
    void aReloadKeepsTheRowsAndShowsTheChange()
    {
        SidebarViewFixture v;
        for (int i = 0; i < 5; ++i)
            v.f.r.putReminder(u"r%1"_s.arg(i), u"Task %1"_s.arg(i));
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        QList<QPointer<ReminderRowView>> before;
        for (ReminderRowView *row : section->rows())
            before.append(row);
        QCOMPARE(before.size(), 5);
        v.f.r.putReminder(u"r2"_s, u"Task 2, renamed"_s);
        v.f.r.reload();
        QApplication::processEvents();
        const QList<ReminderRowView *> after = section->rows();
        QCOMPARE(after.size(), 5);
        for (const QPointer<ReminderRowView> &row : before)
            QVERIFY(row && after.contains(row.data()));
        QCOMPARE(section->row(v.f.row(u"r2"_s).id)->titleLabel()->text(), u"Task 2, renamed"_s);
    }

    // Chinese and Japanese titles wrap unlike their estimate. Whatever the number of rows, the
    // sidebar settles at once: after the first turn of the event loop nothing moves any more,
    // every row is as tall as its content, the rows follow one another, and the rows are as
    // wide whether or not the list needs its scroll bar.
    void cjkRowsSettleAtOnce_data()
    {
        QTest::addColumn<int>("count");
        for (int count = 0; count <= 60; count += 3)
            QTest::addRow("%d rows", count) << count;
    }

    void cjkRowsSettleAtOnce()
    {
        QFETCH(int, count);
        const QStringList titles {u"给安娜打电话，讨论下周的项目计划和预算"_s, u"買い物：牛乳、卵、パン、りんご"_s,
                                  u"提交季度报告"_s, u"会議の資料を準備して、チームに送る前に部長に確認してもらう"_s,
                                  u"预约牙医"_s};
        SidebarViewFixture v;
        for (int i = 0; i < count; ++i)
            v.f.r.putReminder(u"r%1"_s.arg(i, 2, 10, QLatin1Char('0')), titles.at(i % titles.size()),
                              i % 4 == 0 ? std::optional(v.f.r.tree.clock().now().addingSeconds(86'400 * i))
                                         : std::nullopt);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        auto *scroll = view.findChild<QScrollArea *>();
        ResizeCounter resizes({scroll->viewport(), scroll->widget()});
        const auto frames = [&view] {
            QList<QRect> frames;
            for (ReminderRowView *row : view.findChildren<ReminderRowView *>())
                frames.append(QRect(row->mapTo(&view, QPoint(0, 0)), row->size()));
            return frames;
        };
        const QList<QRect> settled = frames();
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        QCOMPARE(resizes.count, 0);
        QCOMPARE(frames(), settled);
        QCOMPARE(view.sections().size(), 1);
        const QList<ReminderRowView *> rows = view.sections().at(0)->rows();
        QCOMPARE(rows.isEmpty(), count == 0);
        // The section has grown to its rows: the ones the viewport shows whole are not cut.
        const QWidget *strip = view.sections().at(0)->findChild<QWidget *>(u"reminder.section.rows"_s);
        QVERIFY2(strip->parentWidget()->height() >= strip->geometry().bottom() + 1,
                 qPrintable(u"%1 in %2"_s.arg(strip->height()).arg(strip->parentWidget()->height())));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            ReminderRowView *row = rows.at(i);
            QVERIFY2(row->height() >= row->heightForWidth(row->width()), qPrintable(row->row().title));
            QVERIFY(row->titleLabel()->geometry().bottom() < row->height());
            if (i > 0)
                QCOMPARE(row->geometry().top(), rows.at(i - 1)->geometry().bottom() + 1);
        }
        // The rows keep their width when the scroll bar comes or goes, so a change of the one
        // never changes the other.
        QCOMPARE(scroll->widget()->width(), scroll->viewport()->width());
        const int width = scroll->viewport()->width();
        v.window->resize(v.window->width(), 200);
        view.resize(v.window->size());
        QApplication::processEvents();
        QCOMPARE(scroll->viewport()->width(), width);
    }

    // The window folds the column away (its clip narrower and narrower, the sidebar itself
    // keeping its size, then hidden) and brings it back the same way; meanwhile a reload may
    // come. Afterwards the list's header and rows are there and drawn, without a scroll or a
    // resize.
    void rowsArePaintedAfterTheColumnWasHiddenAndShown_data()
    {
        QTest::addColumn<bool>("reloadWhileHidden");
        QTest::newRow("hidden") << false;
        QTest::newRow("reloaded while hidden") << true;
    }

    void rowsArePaintedAfterTheColumnWasHiddenAndShown()
    {
        QFETCH(bool, reloadWhileHidden);
        SidebarViewFixture v;
        for (int i = 0; i < 12; ++i)
            v.f.r.putReminder(u"r%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"Task number %1 with a longer title"_s.arg(i));
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        auto *column = new QWidget(v.window.get());
        column->setGeometry(v.window->rect());
        view.setParent(column);
        view.move(0, 0);
        column->show();
        view.show();
        QApplication::processEvents();
        const int full = view.width();
        // As the window animates it: shown at no width before it widens, hidden once it has none.
        const auto fold = [&](int from, int to) {
            for (int width = from; from < to ? width <= to : width >= to; width += from < to ? 29 : -29) {
                column->setFixedWidth(width);
                column->setVisible(width > 0 || from < to);
                QApplication::processEvents();
            }
            column->setFixedWidth(to);
            column->setVisible(to > 0);
            QApplication::processEvents();
        };
        for (int round = 0; round < 2; ++round) {
            fold(full, 0);
            if (reloadWhileHidden) {
                v.f.r.putReminder(u"r03"_s, u"Task number 3, renamed"_s);
                v.f.r.reload();
                QApplication::processEvents();
            }
            fold(0, full);

            ReminderSectionView *section = view.sections().at(0);
            QVERIFY(section->isVisible());
            const QImage shown = view.grab().toImage();
            QVERIFY2(inked(shown, QRect(section->header()->mapTo(&view, QPoint(0, 0)), section->header()->size())),
                     "the list header is not drawn");
            const QList<ReminderRowView *> rows = section->rows();
            QVERIFY(rows.size() >= 5);
            for (ReminderRowView *row : rows.mid(0, 5)) {
                QVERIFY(row->isVisible());
                QLabel *title = row->titleLabel();
                QVERIFY2(inked(shown, QRect(title->mapTo(&view, QPoint(0, 0)), title->size())),
                         qPrintable(title->text() + u" is not drawn"_s));
            }
        }
    }

    // A date-only due names its day and no time; a timed one its time on the locale's clock.
    void aDateOnlyDueShowsNoTime()
    {
        SidebarViewFixture v;
        v.f.r.putReminder(u"day"_s, u"Pay the rent"_s, std::nullopt, std::nullopt, u"DUE;VALUE=DATE:20250320"_s);
        v.f.r.putReminder(u"timed"_s, u"Call Anna"_s, std::nullopt, std::nullopt, u"DUE:20250320T130000Z"_s);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        ReminderSectionView *section = view.sections().at(0);
        QCOMPARE(section->row(v.f.row(u"day"_s).id)->dueText(), u"Mar 20"_s);
        QCOMPARE(section->row(v.f.row(u"timed"_s).id)->dueText(), u"Mar 20 2:00\u202FPM"_s);
    }

    // Titles, notes and list names are shown as written, never read as markup.
    void dataTextsAreShownLiterally()
    {
        SidebarViewFixture v;
        const StoreCalendar list = v.f.r.storeGateway.createReminderList(markupTitle, std::nullopt).value();
        v.f.r.putReminder(u"r1"_s, markupTitle, std::nullopt, list, u"DESCRIPTION:"_s + markupTitle);
        v.f.r.reload();
        RemindersSidebarView &view = v.show();
        const QString problem = markupShownLiterally(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ReminderRowView *row = view.findChild<ReminderRowView *>();
        QVERIFY(row);
        QCOMPARE(row->titleLabel()->text(), markupTitle);
        QCOMPARE(row->titleLabel()->textFormat(), Qt::PlainText);
    }

    // Rows that come with a reload after the sidebar is shown are drawn whole: the list grows to
    // them in the turns of the event loop that follow, without a scroll or a resize.
    void rowsAddedWhileShownAreShownWhole()
    {
        SidebarViewFixture v;
        RemindersSidebarView &view = v.show();
        for (const QString &title : {u"Buy stamps"_s, u"Send the quarterly report to Anna before the planning review"_s,
                                     u"Call the plumber about the kitchen sink"_s}) {
            v.f.r.putReminder(title.left(4), title);
            v.f.r.reload();
            QApplication::processEvents();
        }
        QTRY_COMPARE(view.findChildren<ReminderRowView *>().size(), 3);
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        for (const ReminderRowView *row : view.findChildren<ReminderRowView *>())
            QVERIFY2(row->visibleRegion().boundingRect() == row->rect(), qPrintable(row->row().title));
    }

    void theHideButtonAndTheEmptySidebar()
    {
        SidebarViewFixture v;
        v.f.r.storeGateway.refreshAccess();
        RemindersSidebarView &view = v.show();
        view.findChild<SymbolButton *>(u"sidebar.hide"_s)->click();
        QCOMPARE(v.closes, 1);
        // The fresh tree's one list is shown empty; without lists the sidebar says so.
        QCOMPARE(view.sections().size(), 1);
        v.f.r.hidden.insert(v.f.r.list().identifier);
        v.f.r.reload();
        QTRY_VERIFY(view.sections().isEmpty());
        QVERIFY(view.emptyLabel()->isVisible());
    }
};

TALVOR_TEST_MAIN(SidebarViewTest)
#include "tst_sidebarview.moc"
