/*
 * Sends hand-made mouse events to the day columns of a shown canvas and checks how the slot picker
 * model, the picking bar and the drawn windows follow each other. The model holds the windows as
 * time spans. A drag on a column adds one, and the columns draw them clipped to their own day.
 * Vertical positions count 56 px per hour from midnight. Checks on drawn windows come after
 * flushDeletes(), so that widgets waiting for deletion are not counted.
 */
#include "calendar/canvas/view/SlotPickingBar.h"
#include "calendar/canvas/view/TimeGridView.h"
#include "slots/picker/SlotPickerModel.h"
#include "tests/calendar/canvas/view/CanvasFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The last argument is the button state after the event, so a release passes NoButton although the
// left button caused it. sendEvent() delivers straight to the widget, without looking for the
// child under the pointer.
void slotMouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Takes heights in column coordinates: 9 * 56 = 504 to 11 * 56 = 616 passes 560 on the way and
// means 9:00 to 11:00. The move to the end height comes before the release, as with a real
// pointer.
void drag(QWidget *column, double fromY, double toY)
{
    slotMouse(column, QEvent::MouseButtonPress, QPointF(30, fromY), Qt::LeftButton);
    slotMouse(column, QEvent::MouseMove, QPointF(30, (fromY + toY) / 2), Qt::LeftButton);
    slotMouse(column, QEvent::MouseMove, QPointF(30, toY), Qt::LeftButton);
    slotMouse(column, QEvent::MouseButtonRelease, QPointF(30, toY), Qt::NoButton);
}

// The column hands out guarded pointers, which turn null once a widget is destroyed, so both null
// and hidden entries are skipped. The column's order is kept, and the callers rely on it for
// first() and last().
QList<QWidget *> drawn(const DayColumnView *column)
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : column->slotWindows()) {
        if (window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

// deleteLater() takes effect in the event loop, which a test function does not return to between
// its checks. A null receiver means the pending deletions of all objects.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class SlotCanvasTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragsDrawWindowsWhilePicking()
    {
        CanvasFixture f;
        SlotPickerModel picker;
        f.slotPicker = &picker;
        CalendarCanvasView &canvas = f.show();
        QVERIFY(!canvas.slotPickingBar()->isVisible());
        DayColumnView *saturday = canvas.timeGrid()->columns().at(0);

        // The canvas is already on screen here, so the bar has to follow the model's change.
        picker.setActive(true);
        QVERIFY(canvas.slotPickingBar()->isVisible());
        QVERIFY(!canvas.slotPickingBar()->doneButton()->isEnabled());
        QCOMPARE(canvas.slotPickingBar()->doneButton()->text(), u"Done"_s);
        // A drag over the standup adds a window instead of opening the editor.
        drag(saturday, 9 * 56, 11 * 56);
        QCOMPARE(picker.windows(), (QList<TimeSpan>{{local(2025, 3, 1, 9), local(2025, 3, 1, 11)}}));
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(canvas.slotPickingBar()->doneButton()->text(), u"Done (1)"_s);
        QVERIFY(canvas.slotPickingBar()->doneButton()->isEnabled());
        // The drag was sent directly to the column and would have reached it anyway. This
        // attribute is what lets a real press on an event block fall through to the column.
        for (const QPointer<QWidget> &block : saturday->blocks())
            QVERIFY(block->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A double click makes nothing.
        slotMouse(saturday, QEvent::MouseButtonDblClick, QPointF(30, 15 * 56), Qt::LeftButton);
        QVERIFY(f.opened.isEmpty());

        // A window over midnight shows on both days, clipped to each.
        picker.addWindow({local(2025, 3, 1, 23), local(2025, 3, 2, 1)});
        flushDeletes();
        // The dragged window from 9 to 11 and the part of the new one before midnight.
        QCOMPARE(drawn(saturday).size(), 2);
        // 23 * 56 = 1288 is the top and one hour is 56 px high, which ends at 24 * 56 = 1344, the
        // end of the day. The width leaves 2 px free on each side.
        QCOMPARE(drawn(saturday).last()->geometry(), QRect(2, 1288, saturday->width() - 4, 56));
        DayColumnView *sunday = canvas.timeGrid()->columns().at(1);
        QCOMPARE(drawn(sunday).size(), 1);
        QCOMPARE(drawn(sunday).first()->geometry().top(), 0);
        QCOMPARE(drawn(sunday).first()->height(), 56);

        // Its remove button removes it from both days.
        auto *remove = drawn(sunday).first()->findChild<QAbstractButton *>(u"calendar.slotWindow.remove"_s);
        QVERIFY(remove);
        remove->click();
        flushDeletes();
        // The window from 9 to 11 stays; the one over midnight was a single entry in the model,
        // drawn twice.
        QCOMPARE(picker.windows().size(), 1);
        QVERIFY(drawn(sunday).isEmpty());

        // Cancel ends picking: blocks take input again and a drag opens the editor.
        canvas.slotPickingBar()->cancelButton()->click();
        flushDeletes();
        QVERIFY(!canvas.slotPickingBar()->isVisible());
        QCOMPARE(f.slotProposalShown, 1);
        QVERIFY(drawn(saturday).isEmpty());
        for (const QPointer<QWidget> &block : saturday->blocks())
            QVERIFY(!block->testAttribute(Qt::WA_TransparentForMouseEvents));
        drag(saturday, 16 * 56, 17 * 56);
        QCOMPARE(f.opened.size(), 1);
    }

    void screens_data() { addSchemeRows(); }

    void screens()
    {
        QFETCH(Scheme, scheme);
        // The scheme is set before the fixture builds its widgets.
        applyScheme(scheme);
        CanvasFixture f;
        SlotPickerModel picker;
        f.slotPicker = &picker;
        CalendarCanvasView &canvas = f.show(QSize(1180, 770));
        picker.setActive(true);
        // The four windows cover different shapes: whole hours, an end on the half hour, a span
        // over midnight, and a quarter of an hour, which is just 14 px high.
        picker.addWindow({local(2025, 3, 1, 10), local(2025, 3, 1, 12)});
        picker.addWindow({local(2025, 3, 3, 14), local(2025, 3, 3, 16, 30)});
        picker.addWindow({local(2025, 3, 4, 23), local(2025, 3, 5, 1)});
        picker.addWindow({local(2025, 3, 6, 9), local(2025, 3, 6, 9, 15)});
        flushDeletes();
        // 8.5 * 56 = 476 puts 8:30 at the top of the view, a little above the windows that start
        // at 9 and 10.
        canvas.timeGrid()->scroller()->verticalScrollBar()->setValue(int(8.5 * 56));
        QCoreApplication::processEvents();
        // The bar stands centred 16 px above the bottom edge, over the grid.
        const QRect bar = canvas.slotPickingBar()->geometry();
        // QRect::center() rounds down, so an exactly centred bar can be one pixel off: 400 px wide
        // at x = 390 has its centre at 589, while half of 1180 is 590.
        QVERIFY(std::abs(bar.center().x() - canvas.width() / 2) <= 1);
        saveScreen(*f.window, u"slots-canvas"_s, scheme);
    }
};

TALVOR_TEST_MAIN(SlotCanvasTest)
#include "tst_slotcanvas.moc"
