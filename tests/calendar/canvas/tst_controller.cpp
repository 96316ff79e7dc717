/*
 * Drives a CanvasController over a real calendar model and checks what it changes there and what
 * it asks of the application. Canvas ties the parts together: the screen supplies the model and
 * the clock, and the hooks write each request into plain fields that a test reads afterwards.
 * Navigation tests look at the model's mode, day count and anchor date. Where a reload matters,
 * the test notes the model's reload tick before acting and waits for it to change.
 */
#include "calendar/canvas/CanvasController.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Mode = CalendarViewModel::Mode;
// Lets a mode be stored in a QTest data column.
Q_DECLARE_METATYPE(talvor::CalendarViewModel::Mode)

namespace {

// The controller over the calendar screen's fixture, recording what it asks of the
// application. The clock stands on Saturday 1 March 2025, 13:00 in Berlin.
struct Canvas {
    // Members are built in the order they are declared. The screen and the recording fields come
    // before the controller, which is constructed from the screen's model and clock and from hooks
    // that write to those fields.
    CalendarScreen screen;
    QList<EditTarget> opened;
    QStringList deleted;
    int sidebarToggles = 0;
    int focusClears = 0;
    bool keysAllowed = true;
    // The hooks capture the address of this Canvas, so a Canvas must stay where it was built: the
    // hooks of a copy would still write to the first one.
    CanvasController controller{screen.model, screen.tree.clock(), hooks()};

    CanvasHooks hooks()
    {
        CanvasHooks hooks;
        hooks.openEditor = [this](const EditTarget &target) { opened.append(target); };
        hooks.deleteItem = [this](const PlannedItem &item) { deleted.append(item.title()); };
        hooks.toggleSidebar = [this] { ++sidebarToggles; };
        // The field is read at each call, so a test can forbid keys halfway through by clearing
        // it.
        hooks.keysAllowed = [this] { return keysAllowed; };
        hooks.clearTaskFocus = [this] { ++focusClears; };
        return hooks;
    }

    CalendarViewModel &model() { return screen.model; }

    // Waits for a reload that the controller started.
    bool reloaded(int tickBefore)
    {
        // Runs the event loop until the tick differs, and gives false after 5 seconds. The caller
        // has to read the tick before the action; read afterwards, it could already include the
        // reload and the wait would time out.
        return QTest::qWaitFor([&] { return model().reloadTick() != tickBefore; }, 5000);
    }

    // A loaded event of the fixture's day, selected.
    PlannedItem selectEvent(const QString &title)
    {
        // The event runs from 10:00 to 11:00 on the day the clock stands on. The first loaded item
        // with the title is taken, so a test should use a title that nothing else in the fixture
        // has.
        screen.putEvent(title, local(2025, 3, 1, 10), local(2025, 3, 1, 11));
        screen.reload();
        for (const PlannedItem &item : model().items()) {
            if (item.title() == title) {
                model().setSelectedID(item.id());
                return item;
            }
        }
        // qFatal ends the program, which is why no return follows it.
        qFatal("the event was not loaded");
    }
};

CanvasKeyPress key(const QString &character, Qt::KeyboardModifiers modifiers = {})
{
    return {Qt::Key_A, character, modifiers};
}

} // namespace

class CanvasControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showDayKeepsTheDayCount()
    {
        Canvas canvas;
        // The count of 3 has to outlive the change to the month view: showDay() goes back to days
        // and must find it again.
        canvas.controller.chooseDayCount(3);
        canvas.controller.chooseMode(Mode::Month);
        const int tick = canvas.model().reloadTick();
        canvas.controller.showDay(local(2025, 3, 20));
        QCOMPARE(canvas.model().mode(), Mode::Days);
        QCOMPARE(canvas.model().dayCount(), 3);
        QCOMPARE(canvas.model().anchorDate(), local(2025, 3, 20));
        QVERIFY(canvas.reloaded(tick));
    }

    void choosingTheModeInPlaceStillReloads()
    {
        Canvas canvas;
        QSignalSpy modes(&canvas.model(), &CalendarViewModel::modeChanged);
        const int tick = canvas.model().reloadTick();
        // The model is in week mode already, so modeChanged stays silent and only the reload tick
        // shows that the call did something.
        canvas.controller.chooseMode(Mode::Week);
        QCOMPARE(modes.count(), 0);
        QVERIFY(canvas.reloaded(tick));
    }

    void stepsByDaysOrByMonths_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("steps");
        QTest::addColumn<Date>("anchor");
        QTest::newRow("week: one day") << Mode::Week << 1 << local(2025, 3, 2, 13);
        QTest::newRow("three days: one day back") << Mode::Days << -1 << local(2025, 2, 28, 13);
        // The step keeps 13:00 on the local clock. The clocks go forward on 30 March, so adding 31
        // times 24 hours would end at 14:00 on 1 April.
        QTest::newRow("month: one month") << Mode::Month << 1 << local(2025, 4, 1, 13);
    }

    void stepsByDaysOrByMonths()
    {
        QFETCH(Mode, mode);
        QFETCH(int, steps);
        QFETCH(Date, anchor);
        Canvas canvas;
        // The count is 3 in every row, yet a step in the week or days view moves the anchor by one
        // day, not by three or seven.
        canvas.model().setDayCount(3);
        canvas.model().setMode(mode);
        const int tick = canvas.model().reloadTick();
        canvas.controller.step(steps);
        QCOMPARE(canvas.model().anchorDate(), anchor);
        // The anchor's change reloads by itself.
        QVERIFY(canvas.reloaded(tick));
    }

    void todayIsNowInTheSameView()
    {
        Canvas canvas;
        canvas.controller.chooseDayCount(4);
        canvas.model().setAnchorDate(local(2025, 5, 9));
        // Moving the clock on to 13:02:05 shows that today is read when goToToday() is called, and
        // that the anchor takes the exact instant and not the start of the day.
        canvas.screen.tree.clock().advance(125);
        canvas.controller.goToToday();
        QCOMPARE(canvas.model().anchorDate(), canvas.screen.tree.clock().now());
        QCOMPARE(canvas.model().mode(), Mode::Days);
        QCOMPARE(canvas.model().dayCount(), 4);
    }

    void monthPickerMovesTheAnchorOnly()
    {
        Canvas canvas;
        canvas.model().setMode(Mode::Month);
        // Unlike showDay(), which switches to the days view, picking a day leaves the mode alone.
        canvas.controller.pickDay(local(2025, 7, 14));
        QCOMPARE(canvas.model().anchorDate(), local(2025, 7, 14));
        QCOMPARE(canvas.model().mode(), Mode::Month);
    }

    void deleteAsksFirst()
    {
        Canvas canvas;
        QVERIFY(!canvas.controller.requestDeleteSelected());
        // A selected ID that matches no loaded item counts as nothing to delete, so no question is
        // raised.
        canvas.model().setSelectedID(u"event-nothing-loaded"_s);
        QVERIFY(!canvas.controller.requestDeleteSelected());
        QVERIFY(!canvas.controller.pendingDelete());

        canvas.selectEvent(u"Dentist"_s);
        QSignalSpy pending(&canvas.controller, &CanvasController::pendingDeleteChanged);
        QVERIFY(canvas.controller.requestDeleteSelected());
        // The ID is copied because the next request replaces the pending delete. A repeated
        // request for the same item must get a new ID.
        const QUuid first = canvas.controller.pendingDelete()->id;
        QVERIFY(canvas.controller.requestDeleteSelected());
        QVERIFY(canvas.controller.pendingDelete()->id != first);
        QCOMPARE(canvas.controller.pendingDelete()->item.title(), u"Dentist"_s);
        QVERIFY(canvas.deleted.isEmpty());
        canvas.controller.cancelDelete();
        QVERIFY(canvas.deleted.isEmpty());
        QVERIFY(!canvas.controller.pendingDelete());

        QVERIFY(canvas.controller.requestDeleteSelected());
        canvas.controller.confirmDelete();
        QCOMPARE(canvas.deleted, QStringList{u"Dentist"_s});
        QVERIFY(!canvas.controller.pendingDelete());
        // The five changes are two requests, the cancel, the third request and the confirmation. A
        // request that replaces a pending one signals too.
        QCOMPARE(pending.count(), 5);
    }

    void editorOpenings()
    {
        Canvas canvas;
        canvas.controller.newTimedEvent(local(2025, 3, 3, 9), local(2025, 3, 3, 10));
        canvas.controller.newAllDayEvent(local(2025, 3, 30, 15));
        QCOMPARE(canvas.opened.size(), 2);
        // References into the list hold only until another opening is appended, so the timed and
        // all-day targets are checked before openEditor() is called below.
        const EditTarget &timed = canvas.opened.at(0);
        QVERIFY(!timed.item);
        QVERIFY(!timed.isAllDay);
        QCOMPARE(timed.start, local(2025, 3, 3, 9));
        QCOMPARE(timed.calendarID, canvas.model().defaultEventCalendar());
        // Without this check the comparison above would also hold if both calendars were empty.
        QVERIFY(timed.calendarID);
        // The day the clocks go forward is 23 hours long.
        const EditTarget &allDay = canvas.opened.at(1);
        QVERIFY(allDay.isAllDay);
        QCOMPARE(allDay.start, local(2025, 3, 30));
        QCOMPARE(allDay.end.secondsSince(allDay.start), 23 * 3600.0);

        const PlannedItem item = canvas.selectEvent(u"Review"_s);
        canvas.controller.openEditor(item);
        QCOMPARE(canvas.opened.size(), 3);
        QVERIFY(canvas.opened.last().item);
        QCOMPARE(canvas.opened.last().title, u"Review"_s);

        canvas.controller.clearSelection();
        QVERIFY(!canvas.model().selectedID());
    }

    void taskFocus()
    {
        Canvas canvas;
        const PlannedItem item = canvas.selectEvent(u"Focus"_s);
        // With no focus set, every item counts as in focus, and clearing the selection does not
        // call the focus hook.
        QVERIFY(canvas.controller.isInFocus(item));
        canvas.controller.clearSelection();
        QCOMPARE(canvas.focusClears, 0);
        // A task linked to no event is no focus at all.
        canvas.controller.setTaskFocus(QSet<QString>{});
        QVERIFY(!canvas.controller.taskFocus());
        QSignalSpy changes(&canvas.controller, &CanvasController::taskFocusChanged);
        canvas.controller.setTaskFocus(QSet<QString>{u"tvevent1:other"_s});
        QCOMPARE(changes.count(), 1);
        QVERIFY(!canvas.controller.isInFocus(item));
        QVERIFY(!canvas.controller.isInFocus(reminderItem(u"Task"_s, local(2025, 3, 1, 9), 600)));
        // The focus set holds event identities without the prefix of the item ID, so the first six
        // characters, as long as "event-", are cut off.
        const QString identity = item.id().mid(6);
        canvas.controller.setTaskFocus(QSet<QString>{identity});
        QVERIFY(canvas.controller.isInFocus(item));
        canvas.controller.clearSelection();
        // Clearing the selection asks the application to drop the task focus only when there is
        // one, so the count goes from 0 to 1 here.
        QCOMPARE(canvas.focusClears, 1);
    }

    void keys()
    {
        Canvas canvas;
        // Loaded before the keys start reloads of their own.
        const QString gym = canvas.selectEvent(u"Gym"_s).id();
        canvas.model().setSelectedID(std::nullopt);
        QVERIFY(canvas.controller.handleKey(key(u"m"_s)));
        QCOMPARE(canvas.model().mode(), Mode::Month);
        QVERIFY(canvas.controller.handleKey(key(u"d"_s)));
        // The 3 counts as a day count because nothing advances the clock after D, so the digit
        // window is still open.
        QVERIFY(canvas.controller.handleKey(key(u"3"_s)));
        QCOMPARE(canvas.model().mode(), Mode::Days);
        QCOMPARE(canvas.model().dayCount(), 3);
        // Delete passes while nothing is selected, and is taken with a selection.
        QVERIFY(!canvas.controller.handleKey({Qt::Key_Delete, std::nullopt, {}}));
        canvas.model().setSelectedID(gym);
        QVERIFY(canvas.controller.handleKey({Qt::Key_Backspace, std::nullopt, {}}));
        QVERIFY(canvas.controller.pendingDelete());
        // Nothing is taken while a sheet or the editor is open.
        canvas.keysAllowed = false;
        // A key that is refused must also have no effect: W would have switched to the week, and
        // the mode stays at days.
        QVERIFY(!canvas.controller.handleKey(key(u"w"_s)));
        QCOMPARE(canvas.model().mode(), Mode::Days);
        QVERIFY(!canvas.controller.handleKey({Qt::Key_Right, std::nullopt, {}}));
    }

    void swipesMoveByDaysInEveryMode_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("week") << Mode::Week;
        QTest::newRow("month") << Mode::Month;
    }

    void swipesMoveByDaysInEveryMode()
    {
        QFETCH(Mode, mode);
        Canvas canvas;
        canvas.model().setMode(mode);
        QSignalSpy anchors(&canvas.model(), &CalendarViewModel::anchorDateChanged);
        // Moving left goes forward in time. The two swipes add up to 200 and give four days, from
        // 1 to 5 March, with one anchor change for each day. At a fixed distance per day, four
        // come out only if the rest of the first swipe counts towards the second.
        canvas.controller.scrollSideways(-120);
        canvas.controller.scrollSideways(-80);
        QCOMPARE(canvas.model().anchorDate(), local(2025, 3, 5, 13));
        QCOMPARE(anchors.count(), 4);
        canvas.controller.endScroll();
        // Dragging right goes back: 30 is enough for one day, from 5 to 4 March. In a new drag
        // after the release, 27 is not.
        canvas.controller.dragWithMiddleButton(30);
        QCOMPARE(canvas.model().anchorDate(), local(2025, 3, 4, 13));
        canvas.controller.releaseMiddleButton();
        canvas.controller.dragWithMiddleButton(27);
        QCOMPARE(canvas.model().anchorDate(), local(2025, 3, 4, 13));
    }

    void todayMovesAtMidnight()
    {
        Canvas canvas;
        FakeClock &clock = canvas.screen.tree.clock();
        clock.set(local(2025, 3, 1, 23, 59, 30));
        // A second controller is built after the clock is set, so that it starts out at 23:59:30
        // on 1 March. It gets no hooks, as only tick() is called on it.
        CanvasController controller(canvas.model(), clock, {});
        QCOMPARE(controller.today(), local(2025, 3, 1));
        QSignalSpy today(&controller, &CanvasController::todayChanged);
        QSignalSpy minute(&controller, &CanvasController::minuteChanged);
        controller.tick();
        QCOMPARE(today.count(), 0);
        QCOMPARE(minute.count(), 0);
        clock.set(local(2025, 3, 2, 0, 0, 10));
        controller.tick();
        QCOMPARE(today.count(), 1);
        QCOMPARE(minute.count(), 1);
        QCOMPARE(controller.today(), local(2025, 3, 2));
        // The current minute is cut to its start: at 00:00:10 it is 00:00:00, the same instant as
        // the new day.
        QCOMPARE(controller.currentMinute(), local(2025, 3, 2));
    }
};

TALVOR_TEST_MAIN(CanvasControllerTest)
#include "tst_controller.moc"
