/*
 * Checks the bookkeeping of a node drag from the first pointer move to the finished save. The
 * tests pass a node's stored position and the pointer's translation, then read back where the node
 * is to be drawn. A real move is kept as a pending drop under the node's id until saveFinished()
 * brings the same position, so the calls run dragChanged(), dragEnded(), saveFinished().
 */
#include "people/model/NodeDragState.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class NodeDragStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clickSavesNothing()
    {
        NodeDragState drag;
        QVERIFY(drag.dragChanged(u"a"_s, QPointF(100, 100), QPointF(0.5, 0.5)));
        // Half a point on each axis still counts as a click, so no position comes back to be
        // stored.
        QCOMPARE(drag.dragEnded(u"a"_s, QPointF(0.5, 0.5)), std::nullopt);
        QVERIFY(drag.pending().isEmpty());
        QCOMPARE(drag.draggingID(), std::nullopt);
        QCOMPARE(drag.translation(), QPointF());
    }

    void dropStaysAtItsPlaceUntilTheSaveFinishes()
    {
        NodeDragState drag;
        drag.dragChanged(u"a"_s, QPointF(100, 100), QPointF(1, 0));
        // Only the first change of a drag returns true; this later one returns false.
        QVERIFY(!drag.dragChanged(u"a"_s, QPointF(100, 100), QPointF(3, -2)));
        QCOMPARE(drag.livePosition(u"a"_s, QPointF(100, 100)), QPointF(103, 98));
        QCOMPARE(drag.livePosition(u"b"_s, QPointF(7, 7)), QPointF(7, 7));
        QCOMPARE(drag.dragEnded(u"a"_s, QPointF(3, -2)), QPointF(103, 98));
        // The layout still holds the old stored position.
        QCOMPARE(drag.livePosition(u"a"_s, QPointF(100, 100)), QPointF(103, 98));
        drag.saveFinished(u"a"_s, QPointF(103, 98));
        QCOMPARE(drag.livePosition(u"a"_s, QPointF(103, 98)), QPointF(103, 98));
        QVERIFY(drag.pending().isEmpty());
    }

    void draggedNodeIgnoresItsOwnPendingDrop()
    {
        NodeDragState drag;
        drag.dragChanged(u"a"_s, QPointF(0, 0), QPointF(10, 0));
        drag.dragEnded(u"a"_s, QPointF(10, 0));
        drag.dragChanged(u"b"_s, QPointF(50, 50), QPointF(0, 10));
        drag.dragEnded(u"b"_s, QPointF(0, 10));
        // The second drag starts again from the position passed in: (0, 0) plus (0, 5) gives (0,
        // 5), and the pending (10, 0) is not added.
        drag.dragChanged(u"a"_s, QPointF(0, 0), QPointF(0, 5));
        QCOMPARE(drag.livePosition(u"a"_s, QPointF(0, 0)), QPointF(0, 5));
        QCOMPARE(drag.livePosition(u"b"_s, QPointF(50, 50)), QPointF(50, 60));
        drag.dragEnded(u"a"_s, QPointF(0, 5));
        // The first save's completion leaves the entry of the second drop: the node stays
        // where it was dropped last instead of jumping back to the first save.
        drag.saveFinished(u"a"_s, QPointF(10, 0));
        QCOMPARE(drag.livePosition(u"a"_s, QPointF(10, 0)), QPointF(0, 5));
        drag.saveFinished(u"a"_s, QPointF(0, 5));
        QCOMPARE(drag.livePosition(u"a"_s, QPointF(0, 5)), QPointF(0, 5));
        QVERIFY(!drag.pending().contains(u"a"_s));
    }

    void pointerMovesOnlyChangeTheTranslation()
    {
        NodeDragState drag;
        QSignalSpy dragging(&drag, &NodeDragState::draggingIDChanged);
        QSignalSpy translation(&drag, &NodeDragState::translationChanged);
        QSignalSpy pending(&drag, &NodeDragState::pendingChanged);
        drag.dragChanged(u"a"_s, QPointF(), QPointF(2, 0));
        drag.dragChanged(u"a"_s, QPointF(), QPointF(4, 0));
        // The same translation a second time emits nothing, so three calls give two signals.
        drag.dragChanged(u"a"_s, QPointF(), QPointF(4, 0));
        QCOMPARE(dragging.count(), 1);
        QCOMPARE(translation.count(), 2);
        QCOMPARE(pending.count(), 0);
    }
};

TALVOR_TEST_MAIN(NodeDragStateTest)
#include "tst_nodedragstate.moc"
