/*
 * Plays whole pointer gestures on a calendar block and checks what the block reports and where its
 * floating ghost goes. The Block fixture turns translations into calls on a BlockDrag and writes
 * down the handler calls, and it owns the ghost box, row registry and clock that the drag works
 * with. A gesture is one or more moves followed by a drop; timed clean-up waits until the test
 * advances the clock. Vertical distances follow 56 px to the hour with 15-minute snapping, so one
 * step is 14 px. The last tests check colours and focus without a drag.
 */
#include "calendar/blocks/model/BlockDrag.h"
#include "calendar/blocks/model/BlockLook.h"
#include "calendar/blocks/model/GhostBox.h"
#include "core/async/BlockingWait.h"
#include "shell/model/RowFrameRegistry.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Strip = BlockDrag::Strip;

const Date dragDay = local(2025, 3, 5);
// The block's column stands 200 px right of the window's left edge; the sidebar is left of it.
const QPointF column(200, 0);

// A block of an item at 09:00 with the handlers written down.
struct Block {
    // The order of these members matters: the ghost box is built on the clock, and the drag, which
    // points at the ghosts and the rows, stands last so that it is destroyed first.
    FakeClock clock {Date(1000)};
    GhostBox ghosts {clock};
    RowFrameRegistry rows;
    QUuid window = QUuid::createUuid();
    QList<Date> moves;
    QList<Date> ends;
    QList<Date> starts;
    QList<std::optional<LocalGhost>> previews;
    QStringList linkedRows;
    int returns = 0;
    bool linkAnswer = true;
    // When set, the link's answer is held back until this object's name changes, so a test can act
    // while a drop is still pending.
    QObject *linkGate = nullptr;
    bool reduceMotion = false;
    // Optional so that a test can destroy the drag in the middle of a drop while the ghost box
    // lives on.
    std::optional<BlockDrag> drag;

    // isReminder decides which sidebar handler exists: the return to the list for a reminder, the
    // link to a row for an event. Without withStartResize the start handler stays unset, and
    // pulling the top edge is then reported as a move.
    explicit Block(const PlannedItem &item, bool isReminder = false, bool withStartResize = true)
    {
        BlockGeometry::Placement place;
        place.dayStart = dragDay;
        place.x = 0;
        place.width = 100;
        place.columnWidth = 120;
        BlockHandlers handlers;
        handlers.onMove = [this](Date start) { moves.append(start); };
        handlers.onResizeEnd = [this](Date end) { ends.append(end); };
        if (withStartResize)
            handlers.onResizeStart = [this](Date start) { starts.append(start); };
        handlers.onResizePreview = [this](std::optional<LocalGhost> ghost) { previews.append(ghost); };
        handlers.isOverSidebar = [](QPointF point) { return point.x() < column.x(); };
        handlers.rowFrames = &rows;
        handlers.window = window;
        if (isReminder) {
            handlers.onReturnToList = [this] { ++returns; };
        } else {
            handlers.onDropOnRow = [this](QString row) -> QCoro::Task<bool> {
                linkedRows.append(row);
                if (QObject *gate = linkGate)
                    co_await qCoro(gate, &QObject::objectNameChanged);
                co_return linkAnswer;
            };
        }
        drag.emplace(item, place, std::move(handlers), &ghosts, [this] { return reduceMotion; });
        // The frame is local to the column, so it is shifted by 200 px into window coordinates. An
        // hour at 09:00 becomes (200, 504, 98, 56) with its middle at (249, 532), the point that
        // at() measures from.
        drag->setGlobalFrame(drag->frame().rect.translated(column));
    }

    // The pointer's place after a translation from the block's middle.
    QPointF at(QPointF translation) const { return drag->globalFrame().center() + translation; }
    void move(QPointF translation) { drag->moveChanged(at(translation), translation); }
    // The end of a move is a coroutine, since a drop on a row waits for the link's answer; this
    // blocks until it has finished.
    void drop(QPointF translation) { waitForTask(drag->moveEnded(at(translation), translation)); }
    // Calls add up: 0.17 and then 0.02 stand at 0.19 s after the drop. clearDue() is called by
    // hand, so the tests need no real waiting.
    void expire(double seconds)
    {
        clock.advance(seconds);
        ghosts.clearDue();
    }
};

// The minute shifts both ends, so 5 gives 09:05 to 10:05, a start off the 15-minute grid.
PlannedItem nineOClock(int minute = 0)
{
    return eventItem(u"Standup"_qs, local(2025, 3, 5, 9, minute), local(2025, 3, 5, 10, minute));
}

} // namespace

class BlockDragTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void strips_data();
    void strips();
    void movesSnap_data();
    void movesSnap();
    void theGhostFollowsAndLands();
    void aNewerDragKeepsItsGhost();
    void dropsOnTheSidebar();
    void aLinkThatFailsFliesBack();
    void resizes();
    void looks_data();
    void looks();
    void focus();
};

void BlockDragTest::strips_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("height");
    QTest::addColumn<Strip>("strip");
    // Edges of 8 px leave an 18 px block a middle of only 2 px: from 8.0 up to, but not including,
    // 10.0.
    QTest::newRow("top of 18") << 7.9 << 18.0 << Strip::Top;
    QTest::newRow("middle of 18") << 8.0 << 18.0 << Strip::Middle;
    QTest::newRow("middle of 18, end") << 9.9 << 18.0 << Strip::Middle;
    QTest::newRow("bottom of 18") << 10.0 << 18.0 << Strip::Bottom;
    QTest::newRow("middle of 56") << 30.0 << 56.0 << Strip::Middle;
}

void BlockDragTest::strips()
{
    QFETCH(double, y);
    QFETCH(double, height);
    QFETCH(Strip, strip);
    QCOMPARE(BlockDrag::stripAt(y, height, 8), strip);
    // Moving needs more travel than resizing: 3 px is too little for the middle but enough for an
    // edge, where 2 px is not.
    QVERIFY(!BlockDrag::hasStarted(Strip::Middle, QPointF(0, 3)));
    QVERIFY(BlockDrag::hasStarted(Strip::Middle, QPointF(0, 4)));
    QVERIFY(!BlockDrag::hasStarted(Strip::Top, QPointF(2, 0)));
    QVERIFY(BlockDrag::hasStarted(Strip::Bottom, QPointF(0, -3)));
}

void BlockDragTest::movesSnap_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<Date>("start");
    // 20 minutes are 18.67 px and fall back to the 15-minute step; 23 minutes are past the
    // midpoint at 22.5 and go on to 30.
    QTest::newRow("20 minutes down") << 0 << QPointF(0, 20.0 / 60 * 56) << local(2025, 3, 5, 9, 15);
    QTest::newRow("23 minutes down") << 0 << QPointF(0, 23.0 / 60 * 56) << local(2025, 3, 5, 9, 30);
    // A column is 120 px wide and half a column rounds up: 168 px is one day, 180 px is two.
    QTest::newRow("1.4 columns right") << 0 << QPointF(1.4 * 120, 0) << local(2025, 3, 6, 9);
    QTest::newRow("1.5 columns right") << 0 << QPointF(1.5 * 120, 0) << local(2025, 3, 7, 9);
    // The resulting start is snapped, not the distance, so a drag that ends where it began still
    // takes 09:05 to 09:00.
    QTest::newRow("back to its place from 09:05") << 5 << QPointF(0, 0) << local(2025, 3, 5, 9);
}

void BlockDragTest::movesSnap()
{
    QFETCH(int, minute);
    QFETCH(QPointF, translation);
    QFETCH(Date, start);
    Block block(nineOClock(minute));
    // Going 30 px first passes the starting threshold, so that the row with no translation at the
    // end still counts as a drag.
    block.move(QPointF(0, 30));
    block.move(translation);
    QVERIFY(block.drag->isDragging());
    block.drop(translation);
    QCOMPARE(block.moves, QList<Date> {start});
    QVERIFY(!block.drag->isDragging());
}

void BlockDragTest::theGhostFollowsAndLands()
{
    Block block(nineOClock());
    const QRectF start = block.drag->globalFrame();
    QSignalSpy ghosts(&block.ghosts, &GhostBox::ghostChanged);
    block.move(QPointF(5, 20.0 / 60 * 56));
    QVERIFY(block.ghosts.ghost());
    // Not snapped: the ghost follows the pointer; its subtitle names the snapped times.
    QCOMPARE(block.ghosts.ghost()->rect, start.translated(5, 20.0 / 60 * 56));
    // A narrow no-break space (U+202F) stands before AM; an ordinary space would not match.
    QCOMPARE(block.ghosts.ghost()->subtitle, u"9:15\u202FAM – 10:15\u202FAM"_qs);
    QCOMPARE(block.ghosts.ghost()->title, u"Standup"_qs);
    QVERIFY(!block.ghosts.ghost()->isFree);
    // The same ghost again announces nothing.
    const qsizetype announced = ghosts.count();
    block.move(QPointF(5, 20.0 / 60 * 56));
    QCOMPARE(ghosts.count(), announced);
    // A frame change during the drag is not kept.
    block.drag->setGlobalFrame(QRectF(0, 0, 1, 1));
    QCOMPARE(block.drag->globalFrame(), start);

    // 5 px sideways is far less than half a column and is dropped, while 18.67 px down snaps to 14
    // px, which is 15 minutes.
    block.drop(QPointF(5, 20.0 / 60 * 56));
    // It lands on the snapped place and goes 0.18 s later.
    QCOMPARE(block.ghosts.ghost()->rect, start.translated(0, 14));
    QCOMPARE(block.ghosts.transitionMilliseconds(), BlockDrag::landMilliseconds);
    // 0.17 s stops just short of the clean-up, and 0.02 s more passes it.
    block.expire(0.17);
    QVERIFY(block.ghosts.ghost());
    block.expire(0.02);
    QVERIFY(!block.ghosts.ghost());
    QCOMPARE(block.ghosts.opacity(), 1.0);

    // With reduced motion it goes at once.
    block.reduceMotion = true;
    block.move(QPointF(0, 10));
    block.drop(QPointF(0, 10));
    QVERIFY(!block.ghosts.ghost());
}

// A clean-up belongs to the drag that asked for it. The first drop leaves one waiting, and when
// its time comes it must not remove the ghost that a second drag has since put in the shared box.
void BlockDragTest::aNewerDragKeepsItsGhost()
{
    Block first(nineOClock());
    first.move(QPointF(0, 10));
    first.drop(QPointF(0, 10));
    // Another block's drag starts on the same box before the clean-up.
    BlockDrag other(eventItem(u"Other"_qs, local(2025, 3, 5, 12), local(2025, 3, 5, 13)), first.drag->placement(),
                    BlockHandlers {}, &first.ghosts);
    // 12:00 lies at 12 x 56 = 672 px. The 8 px of travel in the next call is enough to start a
    // move, and the handlers may all be unset for that.
    other.setGlobalFrame(QRectF(200, 672, 98, 56));
    other.moveChanged(QPointF(250, 700), QPointF(0, 8));
    first.expire(1);
    QVERIFY(first.ghosts.ghost());
    QCOMPARE(first.ghosts.ghost()->title, u"Other"_qs);
}

void BlockDragTest::dropsOnTheSidebar()
{
    // An event over a task row lights the row up and is linked there; the ghost shrinks into it.
    Block event(nineOClock());
    event.rows.setFrame(event.window, u"task-1"_qs, QRectF(20, 400, 160, 30));
    const QPointF overRow = QPointF(60, 415) - event.drag->globalFrame().center();
    // The translation is (60, 415) - (249, 532) = (-189, -117), which puts the pointer inside the
    // row's frame and left of the column.
    event.move(overRow);
    QVERIFY(event.drag->pointerOverSidebar());
    QCOMPARE(event.rows.highlighted(), std::optional(RowFrameRegistry::Row {event.window, u"task-1"_qs}));
    // Over the sidebar the subtitle keeps the item's own times: the 117 px of upward travel do not
    // count as a move in time.
    QCOMPARE(event.ghosts.ghost()->subtitle, u"9:00\u202FAM – 10:00\u202FAM"_qs);
    event.drop(overRow);
    QCOMPARE(event.linkedRows, QStringList {u"task-1"_qs});
    QVERIFY(event.moves.isEmpty());
    QCOMPARE(event.rows.highlighted(), std::nullopt);
    // The 24 px square starts 12 px inside the row's left edge, 20 + 12 = 32, and is centred on
    // its height, 415 - 12 = 403.
    QCOMPARE(event.ghosts.ghost()->rect, QRectF(32, 403, 24, 24));
    QCOMPARE(event.ghosts.opacity(), 0.0);
    // Shrinking into a row lasts longer than landing on the canvas: the ghost is still there at
    // 0.27 s and gone at 0.29 s.
    event.expire(0.27);
    QVERIFY(event.ghosts.ghost());
    event.expire(0.02);
    QVERIFY(!event.ghosts.ghost());

    // Over the sidebar away from any row: nothing moves, the ghost flies back.
    const QPointF offRows = QPointF(60, 100) - event.drag->globalFrame().center();
    // The pointer is at (60, 100), left of the column but well above the row, which covers 400 to
    // 430.
    event.move(offRows);
    event.drop(offRows);
    QVERIFY(event.moves.isEmpty());
    QCOMPARE(event.ghosts.ghost()->rect, event.drag->globalFrame());

    // A placed reminder dropped anywhere over the sidebar goes back to its list.
    Block reminder(reminderItem(u"Call"_qs, local(2025, 3, 5, 9), 1800), true);
    reminder.move(offRows);
    reminder.drop(offRows);
    QCOMPARE(reminder.returns, 1);
    QVERIFY(reminder.moves.isEmpty());
    // offRows was measured from the event's middle. at() adds it to the reminder's own middle, so
    // the pointer has to be worked out again for the ghost's square around it.
    const QPointF pointer = reminder.at(offRows);
    QCOMPARE(reminder.ghosts.ghost()->rect, QRectF(pointer.x() - 12, pointer.y() - 12, 24, 24));
}

void BlockDragTest::aLinkThatFailsFliesBack()
{
    Block event(nineOClock());
    event.rows.setFrame(event.window, u"task-1"_qs, QRectF(20, 400, 160, 30));
    QObject gate;
    event.linkGate = &gate;
    event.linkAnswer = false;
    const QPointF overRow = QPointF(60, 415) - event.drag->globalFrame().center();
    event.move(overRow);
    // Not waited for yet: the drop runs as far as the gated link and pauses there, so the next
    // steps happen while the answer is pending.
    QCoro::Task<> dropping = event.drag->moveEnded(event.at(overRow), overRow);
    // The block goes away while the link is made: the ghost is still handled.
    const QRectF start = event.drag->globalFrame();
    // The frame was copied beforehand because the drag cannot be asked for it after this.
    event.drag.reset();
    // Setting a new name emits objectNameChanged, the signal that the gated link waits for.
    gate.setObjectName(u"answered"_qs);
    waitForTask(dropping);
    // A refused link brings the ghost back to the block's frame at full opacity, instead of
    // shrinking and fading it into the row.
    QCOMPARE(event.ghosts.ghost()->rect, start);
    QCOMPARE(event.ghosts.opacity(), 1.0);
    event.expire(0.2);
    QVERIFY(!event.ghosts.ghost());
}

void BlockDragTest::resizes()
{
    Block block(nineOClock());
    // A ghost still fading from an earlier drag becomes opaque again and is not cleared by it.
    const QUuid earlier = block.ghosts.beginSession();
    block.ghosts.setGhost(CalendarGhost {QRectF(0, 0, 10, 10), u"x"_qs, Qt::red, QString(), false});
    block.ghosts.moveGhost(QRectF(0, 0, 10, 10), true);
    // The clean-up carries the earlier session's id, so it is due during the resize below but must
    // not touch the resize's ghost.
    block.ghosts.clearGhostLater(false, true, earlier);

    // The bottom edge 20 minutes down: snapped to 10:15, previewed 70 px tall.
    block.drag->resizeChanged(Strip::Bottom, 20.0 / 60 * 56);
    QCOMPARE(block.ghosts.opacity(), 1.0);
    QCOMPARE(block.drag->bottomDelta(), 14.0);
    // The preview is in column coordinates, so x is 0 and not 200. The top stays at 504 and the
    // height grows from 56 to 70.
    QCOMPARE(block.previews.last(), std::optional(LocalGhost {QRectF(0, 504, 98, 70), u"9:00\u202FAM – 10:15\u202FAM"_qs}));
    block.expire(1);
    QVERIFY(block.ghosts.ghost());
    block.drag->resizeEnded(Strip::Bottom, 20.0 / 60 * 56);
    QCOMPARE(block.ends, QList<Date> {local(2025, 3, 5, 10, 15)});
    QCOMPARE(block.previews.last(), std::nullopt);
    QCOMPARE(block.drag->bottomDelta(), 0.0);

    // Above the top: the end before the start goes to the column unchanged; the preview is 15.
    block.drag->resizeChanged(Strip::Bottom, -90);
    // The snapped offset is -84 px, which would leave 56 - 84 = -28 px, so the preview stops at
    // its smallest height.
    QCOMPARE(block.previews.last()->rect.height(), 15.0);
    block.drag->resizeEnded(Strip::Bottom, -90);
    // The end stood at 560 px; 560 - 90 = 470 px is about 08:23:34, past the midpoint at 08:22:30,
    // so it snaps to 08:30.
    QCOMPARE(block.ends.last(), local(2025, 3, 5, 8, 30));

    // The top edge.
    block.drag->resizeChanged(Strip::Top, -14);
    QCOMPARE(block.drag->topDelta(), -14.0);
    // Only the top edge goes up, from 504 to 490; the bottom stays at 10:00, so the height is
    // again 70.
    QCOMPARE(block.previews.last(), std::optional(LocalGhost {QRectF(0, 490, 98, 70), u"8:45\u202FAM – 10:00\u202FAM"_qs}));
    block.drag->resizeEnded(Strip::Top, -14);
    QCOMPARE(block.starts, QList<Date> {local(2025, 3, 5, 8, 45)});

    // Without a start resize the top edge moves the item.
    Block mover(nineOClock(), false, false);
    // 28 px are half an hour. The whole item shifts from 09:00 to 09:30, reported through onMove.
    mover.drag->resizeChanged(Strip::Top, 28);
    mover.drag->resizeEnded(Strip::Top, 28);
    QCOMPARE(mover.moves, QList<Date> {local(2025, 3, 5, 9, 30)});
}

void BlockDragTest::looks_data()
{
    QTest::addColumn<BlockFocus>("focus");
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<bool>("emphasized");
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("white");
    QTest::addColumn<double>("fill");
    QTest::addColumn<double>("opacity");

    QTest::newRow("plain") << BlockFocus::None << false << false << false << false << 0.42 << 1.0;
    QTest::newRow("emphasized") << BlockFocus::None << false << true << false << true << 0.9 << 1.0;
    // Free time multiplies the fill by 0.28, here 0.9 to 0.252, and leaves the opacity of the
    // whole block alone.
    QTest::newRow("emphasized and free") << BlockFocus::None << false << true << true << true << 0.9 * 0.28 << 1.0;
    QTest::newRow("linked") << BlockFocus::Linked << false << false << false << true << 0.9 << 1.0;
    // While dragged, the block itself is only a faint trace at 0.2, since the ghost shows the item
    // under the pointer.
    QTest::newRow("dragging") << BlockFocus::None << true << false << false << true << 0.95 << 0.2;
    // Dimming wins over emphasis: the fill stays at the plain 0.42, the text is not white and the
    // whole block fades to 0.32.
    QTest::newRow("dimmed and emphasized") << BlockFocus::Dimmed << false << true << false << false << 0.42 << 0.32;
    QTest::newRow("free") << BlockFocus::None << false << false << true << false << 0.42 * 0.28 << 1.0;
}

void BlockDragTest::looks()
{
    QFETCH(BlockFocus, focus);
    QFETCH(bool, dragging);
    QFETCH(bool, emphasized);
    QFETCH(bool, free);
    QFETCH(bool, white);
    QFETCH(double, fill);
    QFETCH(double, opacity);

    PlannedItem item = nineOClock();
    if (free)
        item.asEvent()->event->setAvailability(Availability::Free);
    const BlockLook look = blockLook(item, focus, dragging, emphasized);
    QCOMPARE(look.whiteText, white);
    QVERIFY(qAbs(look.fillOpacity - fill) < 1e-9);
    QVERIFY(qAbs(look.opacity - opacity) < 1e-9);
    // The dashed border and the lost saturation need no columns of their own, because each follows
    // from one input: free time and dimming.
    QCOMPARE(look.dashedBorder, free);
    QCOMPARE(look.desaturated, focus == BlockFocus::Dimmed);
    QVERIFY(look.base.valueF() >= 0.72 - 1e-6);

    // A completed reminder is drawn at 55 %.
    PlannedItem done = reminderItem(u"Done"_qs, local(2025, 3, 5, 9), 1800);
    done.asReminder()->reminder->setCompleted(true);
    QCOMPARE(blockLook(done, BlockFocus::None, false, false).opacity, 0.55);
}

void BlockDragTest::focus()
{
    const PlannedItem event = nineOClock();
    const PlannedItem reminder = reminderItem(u"Task"_qs, local(2025, 3, 5, 9), 1800);
    // Events are matched by their encoded identity and not by their title, so the link lists below
    // hold this string.
    const QString identity = EventLinkIdentity::of(*event.asEvent()->event)->encoded();
    // No task in focus, or one without links to events: nothing changes.
    QCOMPARE(blockFocus(event, std::nullopt, {identity}), BlockFocus::None);
    // This reminder is itself the task in focus, yet with an empty link list it is not marked.
    QCOMPARE(blockFocus(reminder, u"Task"_qs, {}), BlockFocus::None);
    // With links present, an event is linked when its identity is in the list, a reminder when it
    // is the task in focus. Anything else is dimmed.
    QCOMPARE(blockFocus(event, u"Task"_qs, {identity}), BlockFocus::Linked);
    QCOMPARE(blockFocus(event, u"Task"_qs, {u"tvevent1:other"_qs}), BlockFocus::Dimmed);
    QCOMPARE(blockFocus(reminder, u"Task"_qs, {identity}), BlockFocus::Linked);
    QCOMPARE(blockFocus(reminder, u"Other task"_qs, {identity}), BlockFocus::Dimmed);
    QCOMPARE(focusName(BlockFocus::Dimmed), u"dimmed"_qs);
}

TALVOR_TEST_MAIN(BlockDragTest)
#include "tst_blockdrag.moc"
