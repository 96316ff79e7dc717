/*
 * Checks how offered time windows are drawn on a day of the canvas and what happens to them when
 * picking ends. The first tests turn windows into rectangles for one day column. The last drives a
 * controller and a picker model over a calendar with one event: activate, add a window, then
 * finish or cancel.
 */
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/SlotWindowFrames.h"
#include "slots/picker/SlotPickerModel.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Makes the type usable as a test data column. It has to stand outside the namespace, hence the
// full name.
Q_DECLARE_METATYPE(talvor::TimeSpan)

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class SlotPickingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An hour is 56 pixels high and the frame is inset by 2 on both sides of a 100-pixel column.
    // So 14:00 lies at 14 × 56 = 784, and a quarter hour is 14 high. The overnight window is cut
    // at midnight into a piece for each day; a window ending at midnight gives the next day
    // nothing.
    void framesOfADay_data()
    {
        QTest::addColumn<TimeSpan>("window");
        QTest::addColumn<int>("day");
        QTest::addColumn<QRectF>("frame");
        const TimeSpan quarter{local(2025, 3, 6, 14), local(2025, 3, 6, 14, 15)};
        const TimeSpan overnight{local(2025, 3, 6, 23), local(2025, 3, 7, 1)};
        QTest::newRow("quarter hour") << quarter << 6 << QRectF(2, 784, 96, 14);
        QTest::newRow("before midnight") << overnight << 6 << QRectF(2, 1288, 96, 56);
        QTest::newRow("after midnight") << overnight << 7 << QRectF(2, 0, 96, 56);
        QTest::newRow("another day") << quarter << 7 << QRectF();
        QTest::newRow("ends at midnight") << TimeSpan{local(2025, 3, 6, 22), local(2025, 3, 7)} << 7 << QRectF();
    }

    void framesOfADay()
    {
        QFETCH(TimeSpan, window);
        QFETCH(int, day);
        QFETCH(QRectF, frame);
        const Date start = local(2025, 3, day);
        const QList<SlotWindowFrame> frames =
            slotWindowFrames({window}, start, CanvasScale::dayEnd(start, CivilCalendar()), 100);
        // A null rectangle in the row means that no frame is expected.
        if (frame.isNull()) {
            QVERIFY(frames.isEmpty());
            return;
        }
        QCOMPARE(frames.size(), 1);
        // The frame keeps the whole window even where its rectangle shows just one day's part.
        QCOMPARE(frames.first().window, window);
        QCOMPARE(frames.first().frame, frame);
    }

    // Windows are neither merged nor deduplicated, and keep their order. With a width of 3 the
    // insets would leave 3 − 4 = −1, so the width stops at 0.
    void equalAndOverlappingWindowsAreAllDrawn()
    {
        const TimeSpan a{local(2025, 3, 6, 9), local(2025, 3, 6, 11)};
        const TimeSpan b{local(2025, 3, 6, 10), local(2025, 3, 6, 12)};
        const Date start = local(2025, 3, 6);
        const QList<SlotWindowFrame> frames = slotWindowFrames({a, b, a}, start, local(2025, 3, 7), 3);
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(1).window, b);
        QCOMPARE(frames.at(0).frame.width(), 0.0);
    }

    void doneCarvesTheWindowsAndCancelDropsThem()
    {
        CalendarScreen screen;
        screen.tree.clock().set(local(2025, 3, 5, 10, 5));
        screen.putEvent(u"Call"_s, local(2025, 3, 6, 14, 30), local(2025, 3, 6, 15));
        // The picker and the counter are declared before the controller that refers to them, so
        // they are destroyed after it.
        SlotPickerModel picker;
        int shown = 0;
        CanvasHooks hooks;
        hooks.showSlotProposal = [&shown] { ++shown; };
        CanvasController controller(screen.model, screen.tree.clock(), hooks);
        controller.setSlotPicker(&picker);
        QVERIFY(!controller.isPickingSlots());
        picker.setActive(true);
        picker.setMinutes(30);
        picker.addWindow({local(2025, 3, 6, 14), local(2025, 3, 6, 16)});
        QVERIFY(controller.isPickingSlots());
        // The 30-minute steps from 14:00 to 16:00 start at 14:00, 14:30, 15:00 and 15:30; the call
        // takes the second, which leaves three.
        waitForTask(controller.finishSlotPicking());
        QCOMPARE(picker.carvedSlots(),
                 (QList<Date>{local(2025, 3, 6, 14), local(2025, 3, 6, 15), local(2025, 3, 6, 15, 30)}));
        QVERIFY(!picker.active());
        QCOMPARE(shown, 1);

        // Cancelling also calls the proposal hook, which is why the counter reaches 2.
        picker.setActive(true);
        controller.cancelSlotPicking();
        QVERIFY(!picker.active());
        QVERIFY(picker.windows().isEmpty());
        // The slots of the last done stay for the compose tab to take.
        QCOMPARE(picker.carvedSlots().size(), 3);
        QCOMPARE(shown, 2);
    }
};

TALVOR_TEST_MAIN(SlotPickingTest)
#include "tst_slotpicking.moc"
