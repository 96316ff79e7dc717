/*
 * Drives a shown canvas with synthetic mouse, wheel, key and hover events and checks what reaches
 * the model, the fixture's recorded callbacks and the widgets. A step changes the model's days at
 * once, while the columns may keep the old days until the new items are read; tests that read
 * columns after a step therefore wait for the reload tick or for isWaitingForItems to turn false.
 * Later tests count painted pixels and compare screen contents, to hold the grid to moving kept
 * columns instead of painting them again. Each slot builds its own objects, so no state passes
 * from one to the next.
 */
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/CanvasTexts.h"
#include "calendar/canvas/NewEventTarget.h"
#include "calendar/canvas/view/AllDayBarsView.h"
#include "calendar/canvas/view/CanvasHeader.h"
#include "calendar/canvas/view/MiniMonthViews.h"
#include "calendar/canvas/view/MonthView.h"
#include "calendar/canvas/view/ShortcutsCard.h"
#include "calendar/canvas/view/TimeGridView.h"
#include "platform/symbols/SymbolIcon.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "toolkit/HeaderButton.h"
#include "toolkit/PillButton.h"
#include "toolkit/Popover.h"
#include "toolkit/ShellLabel.h"
#include "tests/calendar/canvas/view/CanvasFixture.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/support/TestMain.h"

#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Mode = CalendarViewModel::Mode;

namespace {

// The X11 and Wayland scan code of a key: its evdev code plus 8.
quint32 scanCode(char key)
{
    // For example 'm' gives 50 + 8 = 58. A key without a case gives 0, which names no key, so a
    // test that presses another key needs a case here first.
    switch (key) {
    case 'd':
        return 32 + 8;
    case 'w':
        return 17 + 8;
    case 'm':
        return 50 + 8;
    case 't':
        return 20 + 8;
    case '3':
        return 4 + 8;
    case '4':
        return 5 + 8;
    default:
        return 0;
    }
}

// Sends a key press to the window as the platform delivers it: the layout's Qt key (here a
// Cyrillic one, to show that only the physical key counts) and the scan code.
void pressKey(QWidget &window, char key, Qt::KeyboardModifiers modifiers = {})
{
    // U+0444, the Cyrillic letter on the key of the US "a".
    QKeyEvent event(QEvent::KeyPress, 0x0444, modifiers, scanCode(key), 0, 0, QString());
    // The event goes to the QWindow and not to a widget, so it takes the route of a real key
    // press, past the window's filters and on to the focused widget. The window must have been
    // shown before, because windowHandle() is null until the native window exists.
    QCoreApplication::sendEvent(window.windowHandle(), &event);
}

// The position is in the widget's own coordinates; the global one is derived from it. As in Qt's
// own events, a move names no button but lists the held ones, while a release names its button and
// no longer lists it. sendEvent is synchronous, so its direct effects can be checked on the next
// line.
void mouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Deletes the cells of grids built again.
void flushDeferredDeletes()
{
    // deleteLater() acts when control returns to the event loop, which a test that runs straight
    // through doesn't reach. Until then findChild could return an old cell with the same object
    // name as the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Formats the target with a default CivilCalendar, as the expected texts assume. Those texts hold
// U+202F, a narrow no-break space, before AM; a plain space would not compare equal.
QString range(const EditTarget &target)
{
    return CanvasScale::timeRangeLabel(target.start, target.end, CivilCalendar());
}

// The area, in pixels, each watched widget was asked to paint.
class PaintedArea : public QObject {
public:
    // The filter ends with this object, since QObject removes it on destruction. The watcher can
    // therefore be destroyed before the widgets it watches.
    void watch(QWidget &widget) { widget.installEventFilter(this); }
    // The pixels painted, each counted once however many paint passes covered it.
    qint64 area() const
    {
        qint64 total = 0;
        // A QRegion is a union and iterates over rectangles that don't overlap. Two passes over
        // the same 10 by 10 pixels add 100 here, not 200; the same pixels in two widgets add 200.
        for (const QRegion &region : m_painted) {
            for (const QRect &rect : region)
                total += qint64(rect.width()) * rect.height();
        }
        return total;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is checked before the cast, as the filter sees the widget's other events too.
        // operator[] starts a widget's region empty at its first paint.
        if (event->type() == QEvent::Paint)
            m_painted[watched] += static_cast<QPaintEvent *>(event)->region();
        // Returning true would swallow the paint and change the very behaviour being measured.
        return false;
    }

private:
    // One region per widget, because each region is in its widget's own coordinates and two
    // columns would otherwise cover each other. The pointers serve as keys and are not followed,
    // so a deleted widget does no harm.
    QHash<QObject *, QRegion> m_painted;
};

// The days the grid's columns show, left to right.
QList<Date> columnDays(const TimeGridView &grid)
{
    // Sorted by x on a copy, so the result tells where the columns really stand on screen and not
    // in what order columns() lists them.
    QList<DayColumnView *> columns = grid.columns();
    std::sort(columns.begin(), columns.end(), [](const DayColumnView *a, const DayColumnView *b) { return a->x() < b->x(); });
    QList<Date> days;
    for (const DayColumnView *column : std::as_const(columns))
        days.append(column->dayStart());
    return days;
}

} // namespace

// The numbers in the slots follow from the fixture: its clock stands at Saturday 1 March 2025,
// 13:00, and the week starts at that day, so column 0 is Saturday, 1 is Sunday and 2 is Monday. An
// hour is 56 px high, which turns a y position into a time.
class CanvasViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragInAColumnDrawsANewEvent()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        DayColumnView *monday = canvas.timeGrid()->columns().at(2);
        // y = 504 is 9 * 56, so the press is at 09:00.
        mouse(monday, QEvent::MouseButtonPress, QPointF(40, 504), Qt::LeftButton, Qt::LeftButton);
        // Less than 6 px is no drag yet.
        mouse(monday, QEvent::MouseMove, QPointF(40, 509), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!monday->dragSpan());
        // y = 560 is 10 * 56, so the span reaches 10:00. The 50 px moved sideways play no part in
        // it.
        mouse(monday, QEvent::MouseMove, QPointF(90, 560), Qt::NoButton, Qt::LeftButton);
        QVERIFY(monday->dragSpan());
        QCOMPARE(CanvasScale::timeRangeLabel(monday->dragSpan()->start, monday->dragSpan()->end, CivilCalendar()),
                 u"9:00\u202FAM – 10:00\u202FAM"_s);
        // The release ends the drag, clears the drawn span and hands the target to the editor
        // callback exactly once.
        mouse(monday, QEvent::MouseButtonRelease, QPointF(90, 560), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!monday->dragSpan());
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(range(f.opened.at(0)), u"9:00\u202FAM – 10:00\u202FAM"_s);
        QCOMPARE(f.opened.at(0).start, local(2025, 3, 3, 9));
        QVERIFY(!f.opened.at(0).isAllDay);
    }

    void doubleClickMakesAnHourAndAClickClearsTheSelection()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        DayColumnView *sunday = canvas.timeGrid()->columns().at(1);
        // Something has to be selected first, or the check that a click clears the selection would
        // pass without proving anything.
        f.screen.model.setSelectedID(f.screen.model.items().first().id());
        mouse(sunday, QEvent::MouseButtonPress, QPointF(30, 532), Qt::LeftButton, Qt::LeftButton);
        mouse(sunday, QEvent::MouseButtonRelease, QPointF(30, 532), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!f.screen.model.selectedID());
        QVERIFY(f.opened.isEmpty());
        // 532 / 56 = 9.5, so the double click is at 09:30, and the new event gets the default
        // length of one hour. The single click before it opened nothing.
        mouse(sunday, QEvent::MouseButtonDblClick, QPointF(30, 532), Qt::LeftButton, Qt::LeftButton);
        mouse(sunday, QEvent::MouseButtonRelease, QPointF(30, 532), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(range(f.opened.at(0)), u"9:30\u202FAM – 10:30\u202FAM"_s);
        QCOMPARE(f.opened.at(0).start, local(2025, 3, 2, 9, 30));
    }

    void blocksSelectAndOpen()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        QWidget *standup = nullptr;
        for (const QPointer<QWidget> &block : canvas.timeGrid()->columns().at(0)->blocks()) {
            if (block->accessibleName() == u"Standup")
                standup = block;
        }
        QVERIFY(standup);
        QVERIFY(standup->objectName().startsWith(u"calendar.block.event-"_s));
        mouse(standup, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        // The press selects already, before any release. "calendar.block." is 15 characters long,
        // so mid(15) leaves the item's id.
        QCOMPARE(f.screen.model.selectedID().value_or(QString()), standup->objectName().mid(15));
        mouse(standup, QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.at(0).title, u"Standup"_s);
    }

    void editorPreviewShowsInTheColumnsItTouches()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        // The target runs over midnight, from Sunday 23:00 to Monday 01:00, so it touches columns
        // 1 and 2.
        canvas.setEditTarget(newTimedEventTarget(local(2025, 3, 2, 23), local(2025, 3, 3, 1), std::nullopt));
        // Painting it must not fail; the geometry is the columns' table.
        canvas.timeGrid()->columns().at(1)->grab();
        // A saved item replaces the new event as the target, and nullopt then takes the preview
        // away; both changes must work on a shown canvas.
        EditTarget saved = EditTarget::of(f.screen.model.items().first());
        canvas.setEditTarget(saved);
        canvas.setEditTarget(std::nullopt);
    }

    void theEditorsNewEventIsPreviewed()
    {
        EditorFixture fx;
        CanvasHooks hooks;
        // The hook and the canvas share one session: a double click calls the hook, the hook sets
        // the session's event editor, and the canvas previews what the session holds. The hook
        // keeps a reference to fx, which is declared before the window and so outlives the canvas.
        hooks.openEditor = [&fx](const EditTarget &target) { fx.session.setEventEditor(target); };
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *canvas = new CalendarCanvasView({fx.screen.model, fx.screen.tree.clock(), nullptr, &fx.screen.travelTimes,
                                               hooks, {}, nullptr, &fx.session},
                                              &window);
        layout->addWidget(canvas);
        window.resize(1100, 760);
        // Taken before the window is shown, since showing it starts the first reload.
        const int tick = fx.screen.model.reloadTick();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(fx.screen.model.reloadTick() != tick);

        // A double click opens the editor on a new hour, which the column previews.
        DayColumnView *sunday = canvas->timeGrid()->columns().at(1);
        // The column tells of its preview in its accessible description, so the test can read the
        // preview as text instead of pixels. Empty means that no preview is shown.
        QVERIFY(sunday->accessibleDescription().isEmpty());
        mouse(sunday, QEvent::MouseButtonDblClick, QPointF(30, 532), Qt::LeftButton, Qt::LeftButton);
        mouse(sunday, QEvent::MouseButtonRelease, QPointF(30, 532), Qt::LeftButton, Qt::NoButton);
        QVERIFY(fx.session.eventEditor());
        QVERIFY2(sunday->accessibleDescription().endsWith(u"9:30\u202FAM – 10:30\u202FAM"_s), qPrintable(sunday->accessibleDescription()));
        // The title typed in the editor follows, and the preview goes with the editor.
        EditTarget typed = *fx.session.eventEditor();
        typed.title = u"Focus time"_s;
        fx.session.setEventEditor(typed);
        QVERIFY(sunday->accessibleDescription().startsWith(u"Focus time"_s));
        fx.session.setEventEditor(std::nullopt);
        QVERIFY(sunday->accessibleDescription().isEmpty());
    }

    void keysOfTheWindow()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        // Keys belong to the active window, so the test waits for activation before it presses
        // any.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        pressKey(*f.window, 'm');
        QCOMPARE(f.screen.model.mode(), Mode::Month);
        // 'd' changes to the days mode and a digit sets how many days it shows. The digit works
        // with Ctrl as well, as the next press shows.
        pressKey(*f.window, 'd');
        pressKey(*f.window, '3');
        QCOMPARE(f.screen.model.mode(), Mode::Days);
        QCOMPARE(f.screen.model.dayCount(), 3);
        pressKey(*f.window, '4', Qt::ControlModifier);
        QCOMPARE(f.screen.model.dayCount(), 4);
        pressKey(*f.window, 'w');
        QCOMPARE(f.screen.model.mode(), Mode::Week);
        const Date anchor = f.screen.model.anchorDate();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114 + 8, 0, 0);
        QCoreApplication::sendEvent(f.window->windowHandle(), &right);
        // The arrow moves the anchor by one day, 86400 seconds, even in week mode, and not by
        // seven. The model has changed by the time sendEvent returns.
        QCOMPARE(f.screen.model.anchorDate(), anchor.addingSeconds(86400));

        // Typing in a text field never reaches the canvas.
        auto *field = new QLineEdit(f.window.get());
        // The field is a child of the same window and takes the focus, so the key arrives at the
        // same QWindow as before. If the canvas still acted on it, the mode would be Month and not
        // Week.
        field->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        pressKey(*f.window, 'm');
        QCOMPARE(f.screen.model.mode(), Mode::Week);
        delete field;
        Q_UNUSED(canvas);
    }

    void deleteKeyAsksAndDeletes()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QKeyEvent nothing(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, 111 + 8, 0, 0);
        QCoreApplication::sendEvent(f.window->windowHandle(), &nothing);
        // With nothing selected there is nothing to delete, so no question may appear.
        QVERIFY(!canvas.deleteConfirmation());

        // Copied, not referenced: the title is compared after the deletion, when the model's own
        // list may have changed.
        const PlannedItem item = f.screen.model.items().first();
        f.screen.model.setSelectedID(item.id());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, 14 + 8, 0, 0);
        QCoreApplication::sendEvent(f.window->windowHandle(), &press);
        // The box can be read straight after sendEvent, so it must be opened without a nested
        // event loop. A blocking exec() would keep sendEvent from returning until someone
        // answered.
        QMessageBox *box = canvas.deleteConfirmation();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), u"Delete “%1”?"_s.arg(item.title()));
        QCOMPARE(box->defaultButton()->text(), u"Delete"_s);
        box->defaultButton()->click();
        QCOMPARE(f.deleted, QStringList{item.title()});
    }

    void sidewaysScrollOverTheCanvasMovesDays()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        const Date anchor = f.screen.model.anchorDate();
        // The wheel events go to the window, so the point in the canvas is mapped to window
        // coordinates.
        const QPointF inside = canvas.mapTo(f.window.get(), QPointF(400, 400));
        // Each event is mainly horizontal, with a slight vertical part as fingers on a touchpad
        // make it; the small part must not turn it into a vertical scroll. Two events move two
        // days, one each.
        for (int notch = 0; notch < 2; ++notch) {
            QWheelEvent wheel(inside, f.window->mapToGlobal(inside), QPoint(-50, 3), QPoint(-400, 24), Qt::NoButton,
                              Qt::NoModifier, Qt::ScrollUpdate, false);
            QCoreApplication::sendEvent(f.window->windowHandle(), &wheel);
        }
        QCOMPARE(f.screen.model.anchorDate(), anchor.addingSeconds(2 * 86400));
        // A purely vertical scroll belongs to the hours and leaves the anchor where the sideways
        // events put it.
        QWheelEvent vertical(inside, f.window->mapToGlobal(inside), QPoint(0, -300), QPoint(0, -2400), Qt::NoButton,
                             Qt::NoModifier, Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(f.window->windowHandle(), &vertical);
        QCOMPARE(f.screen.model.anchorDate(), anchor.addingSeconds(2 * 86400));
    }

    void allDayDoubleClickCreatesOnThatDay()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        AllDayBarsView *bars = canvas.timeGrid()->allDayBars();
        // 4.5 columns is the middle of index 4, Wednesday 5 March. The event is sent straight to
        // the row, so the conference, whose bar covers indexes 2 to 4, doesn't take it.
        const QPointF wednesday(bars->columnWidth() * 4.5, bars->height() - 2);
        mouse(bars, QEvent::MouseButtonDblClick, wednesday, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(f.opened.at(0).isAllDay);
        QCOMPARE(f.opened.at(0).start, local(2025, 3, 5));
        // The end of an all-day target is exclusive: one day runs from midnight on the 5th to
        // midnight on the 6th.
        QCOMPARE(f.opened.at(0).end, local(2025, 3, 6));
    }

    void allDayBarsStretchAndMove()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        AllDayBarsView *bars = canvas.timeGrid()->allDayBars();
        const auto barNamed = [bars](const QString &title) -> QWidget * {
            for (auto *widget : bars->findChildren<QWidget *>()) {
                // Hidden widgets are passed over, as a bar may linger hidden after the row is laid
                // out again. The name prefix tells a bar from other children with the same
                // accessible name.
                if (!widget->isHidden() && widget->accessibleName() == title
                    && widget->objectName().startsWith(u"calendar.allday."_s))
                    return widget;
            }
            return nullptr;
        };
        // The pointer's screen positions stay put while the bar follows it.
        const auto drag = [](QWidget *bar, QPointF from, double dx) {
            // The screen and window positions are fixed once, before the press. Each event then
            // derives its local position again, because the bar under the pointer may have moved
            // or grown since the last one.
            const QPointF screen = bar->mapToGlobal(from);
            const QPointF window = bar->mapTo(bar->window(), from);
            const auto send = [bar, screen, window](QEvent::Type type, double x, Qt::MouseButton button,
                                                     Qt::MouseButtons buttons) {
                const QPointF offset(x, 0);
                QMouseEvent event(type, bar->mapFromGlobal(screen + offset), window + offset, screen + offset, button,
                                  buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(bar, &event);
            };
            send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
            // Two moves, half way and then all the way, so that the drag passes through an
            // unfinished state before its end.
            send(QEvent::MouseMove, dx / 2, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseMove, dx, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, dx, Qt::LeftButton, Qt::NoButton);
        };
        const auto shown = [bars] {
            QStringList lines;
            for (const AllDayBar &bar : bars->bars())
                lines.append(u"%1 %2 %3"_s.arg(bar.item.title()).arg(bar.startIndex).arg(bar.span));
            return lines;
        };
        // Each line is title, first column and number of days: the holiday covers column 0, the
        // conference columns 2 to 4.
        QCOMPARE(shown(), (QStringList{u"Holiday 0 1"_s, u"Conference 2 3"_s}));
        const double column = bars->columnWidth();
        // The trailing edge of the one-day holiday pulled 1.5 columns: two more days.
        QPointer<QWidget> holiday = barNamed(u"Holiday"_s);
        QVERIFY(holiday);
        // 4 px inside the trailing edge takes hold of the edge and not of the body. 1.5 columns
        // round to 2, so the holiday grows from 1 day to 3.
        drag(holiday, QPointF(holiday->width() - 4, 8), 1.5 * column);
        // Back at its place at once, until a reload shows the saved change.
        QVERIFY(!holiday || holiday->isHidden() || holiday->width() == int(std::round(column - 3)));
        QTRY_COMPARE(shown(), (QStringList{u"Holiday 0 3"_s, u"Conference 2 3"_s}));
        // The all-day row has grown to two rows: the conference moved down into the second.
        QTRY_COMPARE(bars->height(), 2 * AllDayBarsView::rowHeight);
        // The conference's body moved by 0.4 columns stays; by 1.6 columns it moves two days.
        QWidget *conference = barNamed(u"Conference"_s);
        QVERIFY(conference);
        drag(conference, QPointF(60, 8), 0.4 * column);
        QVERIFY(f.opened.isEmpty());
        // 1.6 rounds to 2 and 0.4 to 0: the start goes from column 2 to 4, and the length of 3
        // days stays.
        drag(conference, QPointF(60, 8), 1.6 * column);
        QTRY_COMPARE(shown(), (QStringList{u"Holiday 0 3"_s, u"Conference 4 3"_s}));
        // A click selects the bar.
        QWidget *moved = barNamed(u"Conference"_s);
        QVERIFY(moved);
        mouse(moved, QEvent::MouseButtonPress, QPointF(60, 8), Qt::LeftButton, Qt::LeftButton);
        mouse(moved, QEvent::MouseButtonRelease, QPointF(60, 8), Qt::LeftButton, Qt::NoButton);
        // "calendar.allday." is 16 characters long; what follows is the item's id.
        QCOMPARE(f.screen.model.selectedID().value_or(QString()), moved->objectName().mid(16));
    }

    // Without an all-day event read around the days the row looks at no item; a step that
    // reads one in shows it, and its days shown again show theirs.
    void allDayBarsFollowTheStepsThatReadThem()
    {
        CanvasFixture f;
        // The end date is exclusive, so the event fills 15 March alone. It is stored before the
        // canvas is shown and lies outside the first week.
        f.putAllDay(u"Offsite"_s, u"20250315", u"20250316", f.screen.tree.calendar());
        CalendarCanvasView &canvas = f.show();
        const AllDayBarsView *bars = canvas.timeGrid()->allDayBars();
        // Waits for the reload that the step causes, then lets the posted layout events run before
        // the row is read.
        const auto step = [&f, &canvas](int days) {
            const int tick = f.screen.model.reloadTick();
            canvas.controller().step(days);
            f.waitForReload(tick);
            QCoreApplication::processEvents();
        };
        const auto shown = [bars] {
            QStringList lines;
            for (const AllDayBar &bar : bars->bars())
                lines.append(u"%1 %2"_s.arg(bar.item.title()).arg(bar.startIndex));
            return lines;
        };
        QCOMPARE(shown(), (QStringList{u"Holiday 0"_s, u"Conference 2"_s}));
        // Saturday 8 to Friday 14 March, read whole.
        step(7);
        QVERIFY(!f.screen.model.mayHoldAllDayEvents());
        QCOMPARE(shown(), QStringList());
        // The days are now 9 to 15 March, which puts the event of the 15th at index 6.
        step(1);
        QCOMPARE(shown(), QStringList{u"Offsite 6"_s});
        QCOMPARE(bars->height(), AllDayBarsView::rowHeight);
        step(-1);
        QCOMPARE(shown(), QStringList());
        // From 8 March back to 1 March, the days shown at the start.
        step(-7);
        QCOMPARE(shown(), (QStringList{u"Holiday 0"_s, u"Conference 2"_s}));
    }

    void aMeetingWithGuestsStaysAndSaysWhy()
    {
        CanvasFixture f;
        // The ORGANIZER and ATTENDEE lines are what make this all-day event a meeting with guests.
        f.putAllDay(u"Offsite"_s, u"20250305", u"20250306", f.screen.tree.calendar(),
                    u"ORGANIZER:mailto:lead@example.org\nATTENDEE:mailto:sam@example.org\n"_s);
        CalendarCanvasView &canvas = f.show();
        AllDayBarsView *bars = canvas.timeGrid()->allDayBars();
        QWidget *offsite = nullptr;
        for (auto *widget : bars->findChildren<QWidget *>()) {
            if (widget->accessibleName() == u"Offsite")
                offsite = widget;
        }
        QVERIFY(offsite);
        // Both positions are taken before the press and only shifted by x afterwards, so the
        // pointer travels 200 px on the screen whatever the bar does meanwhile.
        const QPointF screen = offsite->mapToGlobal(QPointF(40, 8));
        const QPointF window = offsite->mapTo(f.window.get(), QPointF(40, 8));
        // A press, a move and a release, each with the button and held buttons that Qt gives for
        // that kind of event.
        for (const auto &[type, x, button, buttons] :
             {std::tuple{QEvent::MouseButtonPress, 0.0, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseMove, 200.0, Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, 200.0, Qt::LeftButton, Qt::MouseButtons()}}) {
            QMouseEvent event(type, QPointF(40 + x, 8), window + QPointF(x, 0), screen + QPointF(x, 0), button, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(offsite, &event);
        }
        // The refusal must reach the user: the toast is an error and its message gives the reason.
        QTRY_VERIFY(f.toasts.current());
        QVERIFY(f.toasts.current()->isError);
        QVERIFY(f.toasts.current()->message.startsWith(u"A meeting with guests can't be moved"_s));
    }

    void monthCellsShowTheDayAndOpenItems()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        // The count is set before the month is opened, so that the later change from a cell to the
        // days mode can show that it keeps 3 days.
        f.screen.model.setDayCount(3);
        canvas.controller().chooseMode(Mode::Month);
        // The cells start at Monday 24 February, so index 8 is Tuesday 4 March.
        MonthDayCell *tuesday = canvas.monthView()->cells().at(8);
        QCOMPARE(tuesday->day(), local(2025, 3, 4));
        QWidget *row = tuesday->itemRows().at(1);
        // The row has to accept the click. Qt passes an ignored mouse event on to the parent,
        // where it would count as a click on the cell and leave the month.
        mouse(row, QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton);
        mouse(row, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.screen.model.mode(), Mode::Month);
        // A release near the cell's lower right corner, clear of the rows, opens the cell's day.
        mouse(tuesday, QEvent::MouseButtonRelease, QPointF(tuesday->width() - 5, tuesday->height() - 5),
              Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.screen.model.mode(), Mode::Days);
        QCOMPARE(f.screen.model.dayCount(), 3);
        QCOMPARE(f.screen.model.anchorDate(), local(2025, 3, 4));
        QVERIFY(canvas.timeGrid()->isVisible());
    }

    void headerLayouts()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        CanvasHeader *header = canvas.header();
        QVERIFY(!header->isCompact());
        // ISO week 9 of 2025 runs from 24 February to 2 March, so it holds Saturday the 1st.
        QCOMPARE(header->weekBadge(), u"W9"_s);
        auto *sidebar = header->findChild<QAbstractButton *>(u"calendar.header.full.sidebar"_s);
        // The button offers the sidebar back, so it shows only while the sidebar is collapsed. The
        // notes button below works the same way.
        QVERIFY(!sidebar->isVisible());
        canvas.setSidebarCollapsed(true);
        QVERIFY(sidebar->isVisible());
        sidebar->click();
        QCOMPARE(f.sidebarToggles, 1);
        auto *notes = header->findChild<QAbstractButton *>(u"calendar.header.full.notes"_s);
        QVERIFY(!notes->isVisible());
        canvas.setNotesPanelHidden(true);
        QVERIFY(notes->isVisible());
        header->findChild<QAbstractButton *>(u"calendar.header.full.forward"_s)->click();
        // The anchor keeps its time of day: 1 March 13:00 becomes 2 March 13:00.
        QCOMPARE(f.screen.model.anchorDate(), local(2025, 3, 2, 13));
        f.window->resize(480, 600);
        // The header changes its layout when the resize is handled, hence the retry.
        QTRY_VERIFY(header->isCompact());
        // In the compact header this pill names the current mode, here the week; in the full
        // header it reads "Day" in the same mode.
        QCOMPARE(header->switcher()->dayCountPill()->text(), u"Week"_s);
    }

    void narrowColumnsShowTheDayNumberAlone_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("weekdays");
        // 290 px over seven columns leaves at most 41 px each, even before the hour labels take
        // their share; 1180 px leaves up to 168.
        QTest::newRow("the canvas between both side columns at 900 px") << 290 << false;
        QTest::newRow("the canvas alone at the first-run size") << 1180 << true;
    }

    void narrowColumnsShowTheDayNumberAlone()
    {
        QFETCH(int, width);
        QFETCH(bool, weekdays);
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show(QSize(width, 600));
        const QList<DayHeaderView *> headers = canvas.findChildren<DayHeaderView *>();
        QCOMPARE(headers.size(), 7);
        for (const DayHeaderView *header : headers) {
            QCOMPARE(header->showsWeekday(), weekdays);
            // The tooltip must be there in both cases, as a header without its weekday shows
            // little more than a number.
            QVERIFY(!header->toolTip().isEmpty());
        }
        // The title elides rather than cutting a word: what shows is the whole title or ends in "…".
        const auto *title = canvas.header()->findChild<ShellLabel *>(
            canvas.header()->isCompact() ? u"calendar.header.compact.title"_s : u"calendar.header.full.title"_s);
        QVERIFY(title);
        // A label that may become narrower than its text can give way to its neighbours and elide.
        // If the hint were as wide as the text, the title would force the header wider.
        QVERIFY(title->minimumSizeHint().width() < title->fontMetrics().horizontalAdvance(title->text()));
    }

    void aRowShowsEveryWeekdayOrNone()
    {
        // Around the width where weekdays give way, columns a pixel apart and weekdays of
        // different widths must not leave some headers with their weekday and some without.
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show(QSize(900, 600));
        const QList<DayHeaderView *> headers = canvas.findChildren<DayHeaderView *>();
        QCOMPARE(headers.size(), 7);
        // Index 0 stands for a width without weekdays, index 1 for a width with all seven.
        bool sawBoth[2] = {false, false};
        for (int width = 380; width <= 620; width += 3) {
            f.window->resize(width, 600);
            // Delivers the posted resize and layout events, and the empty wait runs the event loop
            // once more, so the headers are settled before they are counted.
            QCoreApplication::sendPostedEvents();
            QTest::qWait(0);
            int shown = 0;
            for (const DayHeaderView *header : headers)
                shown += header->showsWeekday() ? 1 : 0;
            QVERIFY2(shown == 0 || shown == 7, qPrintable(u"%1 of 7 weekdays at %2 px"_s.arg(shown).arg(width)));
            sawBoth[shown == 7] = true;
        }
        // The sweep of 81 widths has to cross the change in both states. Otherwise the check in
        // the loop could pass on one state alone.
        QVERIFY(sawBoth[0] && sawBoth[1]);
    }

    void focusControlKeepsTheTrailingEdge()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        CanvasHeader *header = canvas.header();
        auto *control = new QWidget;
        control->setFixedSize(38, 34);
        header->setFocusControl(control);
        QCOMPARE(header->focusControl(), control);
        // The QVERIFY and QCOMPARE macros return from the lambda, not from the slot: a failure is
        // recorded, and the slot goes on to its next step.
        const auto check = [&](const QString &row) {
            // The control sits 10 px from the header's trailing edge and 5 px from its top. In a
            // header 1100 px wide its x is 1100 - 10 - 38 = 1052.
            QCOMPARE(control->geometry(), QRect(header->width() - 10 - 38, 5, 38, 34));
            QVERIFY(control->isVisible());
            const QWidget *shown = header->findChild<QWidget *>(row);
            QVERIFY(shown->isVisible());
            QVERIFY(shown->geometry().right() < control->x());
            // Every part of the row fits before the control.
            for (const QWidget *part : shown->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (part->isVisible())
                    QVERIFY2(part->geometry().right() < shown->width(), qPrintable(part->objectName()));
            }
        };
        check(u"calendar.header.full.row"_s);
        f.window->resize(520, 600);
        QTRY_VERIFY(header->isCompact());
        check(u"calendar.header.compact.row"_s);
    }

    void switcherChoices()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        ViewSwitcher *switcher = canvas.header()->switcher();
        QVERIFY(switcher->weekPill()->isSelected());
        QCOMPARE(switcher->dayCountPill()->text(), u"Day"_s);
        // The third action of the menu is the one for three days.
        switcher->menu()->actions().at(2)->trigger();
        QCOMPARE(f.screen.model.mode(), Mode::Days);
        QCOMPARE(f.screen.model.dayCount(), 3);
        QCOMPARE(switcher->dayCountPill()->text(), u"3 days"_s);
        QVERIFY(switcher->dayCountPill()->isSelected());
        QVERIFY(!switcher->weekPill()->isSelected());

        // Pointing at the Month pill opens the month picker; a picked day moves the anchor.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(switcher->monthPill(), &enter);
        QVERIFY(canvas.popover()->isOpen());
        // The popover's content changes with the button that opened it; the cast gives null if it
        // isn't the month picker.
        auto *picker = qobject_cast<MiniMonthPopover *>(canvas.popover()->content());
        QVERIFY(picker);
        QCOMPARE(picker->title(), u"March 2025"_s);
        // The picker's days start at Monday 24 February, so day 20 is 16 March.
        picker->findChild<QAbstractButton *>(u"calendar.miniMonth.day.20"_s)->click();
        QCOMPARE(f.screen.model.anchorDate(), local(2025, 3, 16));
        // Picking a day moves the anchor and closes the popover, but leaves the mode alone. A
        // click on the pill, unlike pointing at it, goes to the month.
        QCOMPARE(f.screen.model.mode(), Mode::Days);
        QVERIFY(!canvas.popover()->isOpen());
        switcher->monthPill()->click();
        QCOMPARE(f.screen.model.mode(), Mode::Month);
    }

    void everySymbolResolves()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        canvas.setSidebarCollapsed(true);
        // Symbols that the search through the header buttons below isn't relied on to find, so
        // they are listed by hand. A symbol newly used outside a HeaderButton has to be added here
        // to be checked.
        QStringList used{u"pencil"_s, u"trash"_s, u"keyboard"_s, u"timer"_s, u"timer.circle.fill"_s,
                         u"pause.fill"_s, u"play.fill"_s, u"xmark"_s, u"calendar"_s};
        for (const HeaderButton *button : canvas.findChildren<HeaderButton *>()) {
            if (!button->symbolName().isEmpty())
                used.append(button->symbolName());
        }
        // These two come from the search and not from the list, which proves that the search found
        // the header's buttons at all.
        QVERIFY(used.contains(u"sidebar.leading"_s));
        QVERIFY(used.contains(u"smallcircle.filled.circle"_s));
        for (const QString &name : std::as_const(used))
            QVERIFY2(SymbolIcon::has(name), qPrintable(name));
    }

    void midnightMovesToday()
    {
        CanvasFixture f;
        // The clock is set before the canvas is shown, half a minute before midnight.
        f.screen.tree.clock().set(local(2025, 3, 1, 23, 59, 30));
        CalendarCanvasView &canvas = f.show();
        TimeGridView *grid = canvas.timeGrid();
        QVERIFY(grid->headers().at(0)->isToday());
        QVERIFY(grid->columns().at(0)->showsTimeLine());
        f.screen.tree.clock().set(local(2025, 3, 2, 0, 0, 30));
        // The tick is called by hand, so the test needn't wait for a timer. The columns keep their
        // days; only the mark and the time line pass to the next one.
        canvas.controller().tick();
        QVERIFY(!grid->headers().at(0)->isToday());
        QVERIFY(grid->headers().at(1)->isToday());
        QVERIFY(!grid->columns().at(0)->showsTimeLine());
        QVERIFY(grid->columns().at(1)->showsTimeLine());
        // Half a minute at 56 px an hour would be about 0.47 px; 0 shows that the line doesn't
        // count the seconds.
        QCOMPARE(grid->columns().at(1)->timeLineY(), 0.0);
    }

    void theTimeLineStaysOverTheBlocksWhenTheColumnsResize()
    {
        CanvasFixture f;
        // In the middle of the design review.
        f.screen.tree.clock().set(local(2025, 3, 1, 11, 30));
        CalendarCanvasView &canvas = f.show();
        DayColumnView *today = canvas.timeGrid()->columns().at(0);
        const int before = today->width();
        f.window->resize(900, 760);
        f.settle();
        // Makes sure that the columns really were laid out again; otherwise the check of the dot
        // would prove nothing.
        QVERIFY(today->width() < before);
        const QImage column = today->grab().toImage();
        // 11:30 is at 11.5 * 56 = 644 px, so the sampled row is 645. If the resized blocks came to
        // lie over the line, their colour would be found here instead of the red.
        const QColor dot = column.pixelColor(3, int(today->timeLineY()) + 1);
        QVERIFY2(dot.red() > dot.green() + 60 && dot.red() > dot.blue() + 60, qPrintable(dot.name()));
    }

    void nothingStaysUnderTheFloatingToolbar()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show(QSize(900, 600));
        // The toolbar's capsule covers this much of the window's bottom.
        const int covered = WorkspaceFloatingToolbar::bottomGap + 50;
        QScrollArea *scroller = canvas.timeGrid()->scroller();
        // Scrolled as far down as it goes, the day's end must still stand clear of the capsule, so
        // the scrolled content needs spare room below midnight.
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        DayColumnView *middle = canvas.timeGrid()->columns().at(3);
        const int midnight = middle->mapTo(&canvas, QPoint(0, int(CanvasScale::dayHeight))).y();
        QVERIFY2(midnight <= canvas.height() - covered, qPrintable(QString::number(midnight)));

        canvas.controller().chooseMode(Mode::Month);
        QCoreApplication::processEvents();
        const MonthDayCell *last = canvas.monthView()->cells().last();
        // The month isn't scrolled here, so its last row of cells itself has to end above the
        // capsule.
        QVERIFY(last->mapTo(&canvas, QPoint(0, last->height())).y() <= canvas.height() - covered);
    }

    void aDayStepShowsTheNewDaysOnceTheirItemsAreIn()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        // The model's visible days change within the step, so the old ones are kept here to
        // compare with the columns.
        const QList<Date> before = f.screen.model.visibleDays();
        const int tick = f.screen.model.reloadTick();
        canvas.controller().step(1);
        // The columns keep their days and items until the new days' items are read, unless
        // they were read before the step returned.
        if (canvas.timeGrid()->isWaitingForItems())
            QCOMPARE(columnDays(*canvas.timeGrid()), before);
        else
            QVERIFY(f.screen.model.reloadTick() != tick);
        // The read runs on a worker, which a loaded machine may start late.
        QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
        QVERIFY(f.screen.model.reloadTick() != tick);
        // Once the wait is over, columns and model must agree again, in the order of the days on
        // screen.
        QCOMPARE(columnDays(*canvas.timeGrid()), f.screen.model.visibleDays());
    }

    // The window's pixels after day steps, which move the painted columns rather than paint
    // them again, are those of a whole new paint; in a window whose columns are equally wide
    // and in one whose columns differ by a pixel, and with a capsule floating over the hours
    // (at their bottom, as the window's toolbar does, or across the morning's events), where
    // the pixels cannot be moved.
    void daySteps_data()
    {
        QTest::addColumn<int>("width");
        // Where the capsule is in the window, if there is one.
        QTest::addColumn<QRect>("capsule");
        QTest::newRow("equal columns") << 1100 << QRect();
        QTest::newRow("unequal columns") << 1103 << QRect();
        QTest::newRow("a capsule over the bottom") << 1100 << QRect(350, 680, 400, 56);
        QTest::newRow("a capsule across the morning") << 1100 << QRect(500, 200, 100, 260);
    }

    void daySteps()
    {
        QFETCH(int, width);
        QFETCH(QRect, capsule);
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show(QSize(width, 760));
        // An empty QRect is not valid, so the first two data rows run without a capsule.
        if (capsule.isValid()) {
            auto *floating = new QWidget(f.window.get());
            // Makes the capsule paint an opaque background. Pixels wrongly moved from under it
            // would leave its colour behind in the columns.
            floating->setAutoFillBackground(true);
            QPalette colors = floating->palette();
            colors.setColor(QPalette::Window, QColor(90, 40, 160));
            floating->setPalette(colors);
            floating->setGeometry(capsule);
            floating->show();
            QCoreApplication::processEvents();
        }
        // From the first day the offsets are 1, 2, 1, 0, -1 and 0, so the grid steps both ways,
        // turns round twice and also passes the day it started from.
        for (const int direction : {1, 1, -1, -1, -1, 1}) {
            canvas.controller().step(direction);
            QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
            QCoreApplication::processEvents();
            QCOMPARE(columnDays(*canvas.timeGrid()), f.screen.model.visibleDays());
            QWidget &window = *f.window;
            // grabWindow reads what is on the screen, including pixels that were moved there,
            // while grab() paints the widgets afresh. Both are brought to one format, so that the
            // comparison is about pixels alone.
            const QImage shown = window.screen()
                                     ->grabWindow(window.winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(shown.size(), painted.size());
            QVERIFY2(shown == painted, qPrintable(QStringLiteral("after a step of %1").arg(direction)));
        }
    }

    // A capsule floating over the bottom of the hours, as the window's toolbar does, keeps the
    // toolkit from moving the pixels below it, but not those of the hours above it: a step
    // paints the columns no more than with the capsule clear of them, but for the strip from
    // the capsule down. (Under load the toolkit may paint that strip in two passes.)
    void aDayStepUnderACapsulePaintsOnlyWhatItCannotMove()
    {
        const auto paintedByAStep = [](QRect capsule) {
            CanvasFixture f;
            CalendarCanvasView &canvas = f.show();
            auto *floating = new QWidget(f.window.get());
            floating->setGeometry(capsule);
            floating->show();
            // The columns' first items come in before the paints are counted.
            if (!QTest::qWaitFor([&canvas] { return !canvas.timeGrid()->isWaitingForItems(); }, 30000))
                qFatal("the first items were not read");
            QCoreApplication::processEvents();
            PaintedArea painted;
            // Watches the columns shown before the step. One that comes in from outside them isn't
            // counted, in either run.
            for (DayColumnView *column : canvas.timeGrid()->columns())
                painted.watch(*column);
            canvas.controller().step(1);
            if (!QTest::qWaitFor([&canvas] { return !canvas.timeGrid()->isWaitingForItems(); }, 30000))
                qFatal("the step's items were not read");
            QCoreApplication::processEvents();
            return painted.area();
        };
        // Run twice with the same kind of capsule, once near the window's top and once over the
        // hours, so that the two areas differ by the capsule's place.
        const qint64 clear = paintedByAStep(QRect(350, 2, 400, 8));
        const qint64 over = paintedByAStep(QRect(350, 680, 400, 56));
        // The full width of 1100 px from y = 680 down to 760: 1100 * 80 = 88,000 pixels that may
        // be painted in addition.
        const qint64 strip = qint64(1100) * (760 - 680);
        qInfo("DBG over %lld clear %lld", over, clear);
        QVERIFY2(over <= clear + strip, qPrintable(QStringLiteral("%1 and %2 clear").arg(over).arg(clear)));
    }

    // A day keeps its column's width while the days step, and a step paints none of the
    // columns and headers whose day stays: their pixels move with their rows. The odd pixels
    // of a row that does not split evenly go by the day, not by the place in the row.
    // A step taken while the canvas is hidden (another view in front) readies the next day in
    // a column out of view; showing the canvas again shows the days of the grid only, not the
    // readied column over the last of them.
    void aStepWhileHiddenShowsOnlyTheGridsDays()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        // Hidden before the step, so that the step and the readying of the next day both happen
        // out of view.
        f.window->hide();
        canvas.controller().step(1);
        QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.settle();
        const QList<DayColumnView *> shown = canvas.timeGrid()->columns();
        // findChildren also finds columns that columns() doesn't list, such as one readied ahead.
        // Those must stay hidden.
        for (DayColumnView *column : canvas.timeGrid()->findChildren<DayColumnView *>())
            QVERIFY2(shown.contains(column) || !column->isVisible(), qPrintable(column->objectName()));
    }

    // A canvas on screen before access was read in (the window shows the calendar of a user
    // who allowed it before) reads nothing then, and reloads once access is in.
    void aCanvasShownBeforeAccessReloadsWhenAccessComes()
    {
        CanvasFixture f;
        // Access is taken back and read in before make() builds the canvas, so the canvas never
        // sees the fixture's usual access.
        f.screen.tree.grant(AuthorizationStatus::NotDetermined);
        f.screen.storeGateway.refreshAccess();
        f.make();
        // Set up before the window is shown, so that a reload caused by showing it would be
        // counted.
        QSignalSpy reloads(&f.screen.model, &CalendarViewModel::reloadTickChanged);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Gives an unwanted reload time to arrive before the count is checked. The same wait at
        // the end looks for a second one.
        QTest::qWait(50);
        QCOMPARE(reloads.size(), 0);

        f.screen.tree.grant(AuthorizationStatus::FullAccess);
        f.screen.storeGateway.refreshAccess();
        QTRY_COMPARE(reloads.size(), 1);
        QVERIFY(!f.screen.model.items().isEmpty());
        QTest::qWait(50);
        QCOMPARE(reloads.size(), 1);
    }

    void aDayStepPaintsNoKeptColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("direction");
        // Whether the days the steps bring hold events, readied out of view before each key.
        QTest::addColumn<bool>("readied");
        QTest::newRow("equal columns, forward") << 1100 << 1 << false;
        QTest::newRow("equal columns, back") << 1100 << -1 << false;
        QTest::newRow("unequal columns, forward") << 1103 << 1 << false;
        QTest::newRow("unequal columns, back") << 1103 << -1 << false;
        QTest::newRow("six odd pixels, forward") << 1406 << 1 << false;
        QTest::newRow("six odd pixels, back") << 1406 << -1 << false;
        QTest::newRow("readied, equal columns, forward") << 1100 << 1 << true;
        QTest::newRow("readied, unequal columns, back") << 1103 << -1 << true;
        QTest::newRow("readied, six odd pixels, forward") << 1406 << 1 << true;
    }

    void aDayStepPaintsNoKeptColumn()
    {
        QFETCH(int, width);
        QFETCH(int, direction);
        QFETCH(bool, readied);
        CanvasFixture f;
        if (readied) {
            // Events on 8 to 11 March and on 28 down to 25 February. Three steps either way bring
            // three of these days, and the fourth is there to be readied after the last step.
            for (int day = 0; day < 4; ++day) {
                f.screen.putEvent(u"After %1"_s.arg(day), local(2025, 3, 8 + day, 9), local(2025, 3, 8 + day, 10));
                f.screen.putEvent(u"Before %1"_s.arg(day), local(2025, 2, 28 - day, 9), local(2025, 2, 28 - day, 10));
            }
        }
        CalendarCanvasView &canvas = f.show(QSize(width, 760));
        for (int step = 0; step < 3; ++step) {
            // From the second step on, the day the step brings was readied in a column out of
            // view, which comes in.
            const bool comesReadied = readied && step > 0;
            // Waits until the next day is laid out, or the step could arrive before there is a
            // readied column to take.
            if (comesReadied)
                QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->hasDayToPrepare(), 30000);
            const QList<DayColumnView *> shownBefore = canvas.timeGrid()->columns();
            std::map<Date, int> widths;
            // Keyed by day, not by widget, because a widget may show another day after the step.
            // PaintedArea is a QObject and can't be copied or moved, so the map holds pointers.
            std::map<Date, std::unique_ptr<PaintedArea>> painted;
            std::map<Date, std::unique_ptr<PaintedArea>> headersPainted;
            for (DayColumnView *column : canvas.timeGrid()->columns()) {
                widths[column->dayStart()] = column->width();
                painted[column->dayStart()] = std::make_unique<PaintedArea>();
                painted[column->dayStart()]->watch(*column);
            }
            for (DayHeaderView *header : canvas.timeGrid()->headers()) {
                headersPainted[header->day()] = std::make_unique<PaintedArea>();
                headersPainted[header->day()]->watch(*header);
            }
            canvas.controller().step(direction);
            QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
            // Paints that come late must be counted too, so events are run before the areas are
            // read.
            f.settle();
            QCoreApplication::processEvents();
            int keptWidth = 0;
            for (DayColumnView *column : canvas.timeGrid()->columns()) {
                const auto kept = widths.find(column->dayStart());
                // A day that wasn't shown before the step has nothing to be compared with; this is
                // the column the step brought.
                if (kept == widths.end())
                    continue;
                const QString day = column->objectName();
                // A width that changed by one odd pixel would force a new paint, so the width is
                // checked before the painted area.
                QVERIFY2(column->width() == kept->second, qPrintable(day));
                QVERIFY2(painted.at(column->dayStart())->area() == 0, qPrintable(day));
                keptWidth += column->width();
            }
            int keptHeaders = 0;
            for (DayHeaderView *header : canvas.timeGrid()->headers()) {
                const auto kept = headersPainted.find(header->day());
                if (kept == headersPainted.end())
                    continue;
                QVERIFY2(kept->second->area() == 0, qPrintable(header->objectName()));
                ++keptHeaders;
            }
            // A step of one day keeps six of the seven.
            QCOMPARE(keptHeaders, 6);
            QCOMPARE(widths.size(), 7);
            // Proves that at least one kept column went through the checks above.
            QVERIFY(keptWidth > 0);
            // Going forward the new day is the last column, going back it is the first.
            DayColumnView *brought =
                canvas.timeGrid()->columns().at(direction > 0 ? canvas.timeGrid()->columns().size() - 1 : 0);
            // A readied day arrives in a widget of its own, not in one of the seven that were on
            // screen.
            if (comesReadied)
                QVERIFY(!shownBefore.contains(brought));
            QVERIFY(brought->isVisible());
            // Only the readied rows put events on the days that come in, so only they may demand
            // blocks.
            QVERIFY(!brought->blocks().isEmpty() || !readied);
        }
    }

    // A day that comes back after a step takes the layout it had only if its items are the
    // same: an event added to it while it was out of view shows.
    void aDayThatComesBackShowsWhatChangedMeanwhile()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        const Date saturday = local(2025, 3, 1);
        const auto blocksOfSaturday = [&canvas, saturday] {
            for (const DayColumnView *column : canvas.timeGrid()->columns()) {
                if (column->dayStart() == saturday)
                    return column->blocks().size();
            }
            // -1 says that Saturday isn't shown, which 0 could not, as a shown day may be empty.
            return qsizetype(-1);
        };
        const qsizetype before = blocksOfSaturday();
        QVERIFY(before > 0);
        // Waits for the reload and then for the grid, so the counts below are read from columns
        // that hold their items.
        const auto step = [&](int direction) {
            const int tick = f.screen.model.reloadTick();
            canvas.controller().step(direction);
            f.waitForReload(tick);
            QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
        };
        step(1);
        QCOMPARE(blocksOfSaturday(), -1);
        step(-1);
        QCOMPARE(blocksOfSaturday(), before);
        // Saturday goes out of view again before the event is added, so the change happens while
        // its old layout is merely kept.
        step(1);
        QSignalSpy changed(&f.screen.storeGateway.store(), &EventStore::changed);
        f.screen.putEvent(u"Late call"_s, local(2025, 3, 1, 18), local(2025, 3, 1, 19));
        // wait() returns on a signal that arrives while it runs. The step back is taken only after
        // the store has told of the change.
        QVERIFY(changed.wait(10000));
        step(-1);
        QCOMPARE(blocksOfSaturday(), before + 1);
    }

    // The day a step will bring is laid out ahead from the events read ahead; if its events
    // change before the step, the step shows them as they are, not as laid out ahead.
    void aDayLaidOutAheadShowsWhatChangedBeforeItsStep()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        const Date sunday = local(2025, 3, 9);
        // Sunday the 9th is two steps away: the first shows 2 to 8 March, the second brings the
        // 9th.
        f.screen.putEvent(u"Sunday hike"_s, local(2025, 3, 9, 9), local(2025, 3, 9, 13));
        const auto step = [&] {
            const int tick = f.screen.model.reloadTick();
            canvas.controller().step(1);
            f.waitForReload(tick);
            QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
        };
        const auto blocksOfSunday = [&canvas, sunday] {
            QStringList titles;
            for (const DayColumnView *column : canvas.timeGrid()->columns()) {
                if (column->dayStart() != sunday)
                    continue;
                for (const QPointer<QWidget> &block : column->blocks())
                    titles.append(block->accessibleName());
            }
            // Sorted, so the comparison doesn't depend on the order in which the blocks were made.
            titles.sort();
            return titles;
        };
        step();
        // Only once Sunday has been laid out ahead, with the hike alone, does the next event make
        // that layout stale.
        QTRY_VERIFY(!canvas.timeGrid()->hasDayToPrepare());
        QSignalSpy changed(&f.screen.storeGateway.store(), &EventStore::changed);
        // Overlaps the hike from 12:00 to 13:00. The stale layout would show one block at full
        // width.
        f.screen.putEvent(u"Sunday lunch"_s, local(2025, 3, 9, 12), local(2025, 3, 9, 14));
        QVERIFY(changed.wait(10000));
        QTRY_VERIFY(!canvas.timeGrid()->isWaitingForItems());
        step();
        QCOMPARE(blocksOfSunday(), QStringList({u"Sunday hike"_s, u"Sunday lunch"_s}));
        // Side by side, as overlapping events stand.
        const QList<QPointer<QWidget>> blocks = canvas.timeGrid()->columns().last()->blocks();
        QCOMPARE(blocks.size(), 2);
        QVERIFY(blocks.at(0)->x() != blocks.at(1)->x());
    }

    void dayHeadersFollowTheDaysAfterSteps()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        // Forward and back again: the headers of the days that leave are taken by those that
        // come in, and each must show its own day in the order of the days.
        for (const int direction : {1, 1, -1}) {
            canvas.controller().step(direction);
            QTRY_VERIFY_WITH_TIMEOUT(!canvas.timeGrid()->isWaitingForItems(), 30000);
            QCoreApplication::processEvents();
            QList<DayHeaderView *> headers = canvas.findChildren<DayHeaderView *>();
            QCOMPARE(headers.size(), 7);
            // Sorted by place on screen, so each header is compared with the day that belongs at
            // its position.
            std::sort(headers.begin(), headers.end(),
                      [](const DayHeaderView *a, const DayHeaderView *b) { return a->x() < b->x(); });
            const QList<Date> days = f.screen.model.visibleDays();
            for (qsizetype index = 0; index < headers.size(); ++index) {
                const DayHeaderView *header = headers.at(index);
                QCOMPARE(header->day(), days.at(index));
                const QString number = CanvasTexts::dayNumber(days.at(index), f.screen.model.calendar());
                // A header taken over by another day has to renew its object name and tooltip as
                // well as its day; one left behind would name the day that has gone.
                QCOMPARE(header->objectName(), u"calendar.dayHeader."_s + number);
                QVERIFY2(header->toolTip().endsWith(number), qPrintable(header->toolTip()));
            }
        }
    }

    void hoursOpenAtEightAgainAfterTheMonth()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        QScrollBar *bar = canvas.timeGrid()->scroller()->verticalScrollBar();
        // 600 px is a place the canvas wouldn't choose itself, so the test can tell a kept
        // position from a reset one.
        bar->setValue(600);
        canvas.controller().step(1);
        QCOMPARE(bar->value(), 600);
        canvas.controller().chooseMode(Mode::Month);
        canvas.controller().chooseMode(Mode::Week);
        // A step keeps the scroll position, but coming back from the month opens the hours at the
        // starting position again.
        QCOMPARE(bar->value(), CanvasScale::openingScroll);
    }

    void shortcutsCard()
    {
        const QList<ShortcutsCard::Item> items = ShortcutsCard::items();
        QCOMPARE(items.size(), 12);
        // The checks go by position, so a shortcut inserted into the list shifts the indexes used
        // here.
        QCOMPARE(items.at(3).keys, QStringList{u"1–6"_s});
        QCOMPARE(items.at(6).keys, (QStringList{u"Ctrl"_s, u"N"_s}));
        QCOMPARE(items.at(10).title, u"Today’s reminders"_s);
        QCOMPARE(items.at(11).keys, QStringList{u"⌫"_s});
        // Keys that do nothing yet are not offered.
        for (const ShortcutsCard::Item &item : items)
            QVERIFY2(item.title != u"Search"_s && item.title != u"Dictation"_s, qPrintable(item.title));

        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        auto *button = canvas.header()->findChild<QAbstractButton *>(u"calendar.header.full.shortcuts"_s);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(button, &enter);
        QVERIFY(canvas.popover()->isOpen());
        QVERIFY(qobject_cast<ShortcutsCard *>(canvas.popover()->content()));
        QCOMPARE(canvas.popover()->cardGeometry().width(), ShortcutsCard::cardWidth);
        // Resting on the button draws no tooltip over the card's heading.
        QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
        // QToolTip::isVisible is about the whole application, so it would notice a tooltip from
        // any widget, not just this button.
        QCoreApplication::sendEvent(button, &help);
        QVERIFY(!QToolTip::isVisible());
        // With no tooltip, the accessible name is what still tells what the button does.
        QCOMPARE(button->accessibleName(), u"Keyboard shortcuts"_s);
    }

    void popoversCoverTheWholeWindow()
    {
        CanvasFixture f;
        CalendarCanvasView &canvas = f.showInOverlayHost();
        auto *host = f.window->findChild<OverlayHost *>();
        // In a window with an overlay host the popover lives in the host's layer and not in the
        // canvas, which is what lets it reach beyond the canvas.
        QCOMPARE(canvas.popover()->parentWidget(), host->layer(OverlayHost::Layer::Popovers));
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(canvas.header()->switcher()->monthPill(), &enter);
        QVERIFY(canvas.popover()->isOpen());
        // Over the sidebar too, so that a click there reaches the popover and closes it.
        QCOMPARE(canvas.popover()->geometry(), host->rect());
        auto *sidebar = f.window->findChild<QWidget *>(u"sidebar"_s);
        const QPoint overSidebar = sidebar->mapTo(host, QPoint(100, 400));
        // The position is in the host's coordinates and fits the popover too, because the popover
        // was just shown to have the host's rectangle.
        QTest::mouseClick(canvas.popover(), Qt::LeftButton, {}, overSidebar);
        QVERIFY(!canvas.popover()->isOpen());
    }

    void miniMonthPagesFromTheClocksMonth()
    {
        // 31 January is a trap for paging by month: February has no 31st, and a date that
        // overflowed would land in March.
        FakeClock clock(local(2026, 1, 31, 12));
        const CivilCalendar calendar(QLocale(u"de_DE"_s));
        QList<Date> picked;
        MiniMonthPopover picker(clock, calendar, [&](Date day) { picked.append(day); });
        // The calendar's locale decides on which weekday a week starts, the widget's locale the
        // language of the title, so the two are set apart here.
        picker.setLocale(QLocale(u"ru_RU"_s));
        QCOMPARE(picker.title(), u"Январь 2026"_s);
        // Paging from 31 January lands in February: five weeks from Monday 26 January.
        picker.showNextMonth();
        flushDeferredDeletes();
        QCOMPARE(picker.title(), u"Февраль 2026"_s);
        // February 2026 starts on a Sunday: 6 days of January before it and 28 of its own make 34,
        // rounded up to 35.
        QCOMPARE(picker.days().size(), 35);
        picker.findChild<QAbstractButton *>(u"calendar.miniMonth.day.0"_s)->click();
        // Day 0 belongs to January, yet it can be picked from February's page.
        QCOMPARE(picked, QList<Date>{local(2026, 1, 26)});
        picker.showNextMonth();
        // March 2026 starts on a Sunday as well: 6 + 31 = 37 days need six weeks, from 23
        // February.
        QCOMPARE(picker.days().size(), 42);
        QCOMPARE(picker.days().first(), local(2026, 2, 23));
    }

    void menuBarMiniMonthChoosesADay()
    {
        MiniMonth grid{CivilCalendar(QLocale(u"de_DE"_s))};
        grid.setLocale(QLocale(u"en_US"_s));
        grid.setSelection(local(2025, 6, 20, 15, 30));
        flushDeferredDeletes();
        QCOMPARE(grid.cells().size(), 42);
        // 1 June 2025 is a Sunday, so cells 0 to 5 come before the month. Here they are null,
        // where the picker above fills them with the neighbouring month's days.
        QVERIFY(!grid.cells().at(5));
        // Created after setSelection, so it counts the click alone.
        QSignalSpy chosen(&grid, &MiniMonth::selectionChanged);
        grid.findChild<QAbstractButton *>(u"calendar.miniMonth.cell.8"_s)->click();
        QCOMPARE(chosen.count(), 1);
        // Cell 6 is 1 June, so cell 8 is 3 June. The chosen day is its midnight and doesn't take
        // over the 15:30 of the earlier selection.
        QCOMPARE(grid.selection(), local(2025, 6, 3));
        // Clears away cells that the new selection may have replaced, so the lookup by name finds
        // the current one.
        flushDeferredDeletes();
        QCOMPARE(grid.findChild<QAbstractButton *>(u"calendar.miniMonth.cell.8"_s)->accessibleName(), u"Jun 3, 2025"_s);
    }
};

TALVOR_TEST_MAIN(CanvasViewsTest)
#include "tst_canvasviews.moc"
