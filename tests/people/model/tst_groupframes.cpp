/*
 * Checks the frame drawn around a group's members and which nodes a hand-drawn rectangle takes in.
 * The frame tests pass stored positions along with those of a NodeDragState, so the same call
 * covers resting, dragged and just-dropped members.
 */
#include "people/model/GroupFrames.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class GroupFramesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameSurroundsThePositionedMembers()
    {
        NodeDragState drag;
        const QHash<QString, QPointF> positions{{u"a"_s, {100, 100}}, {u"b"_s, {300, 200}}};
        // A node takes 66 to either side of its centre and 60 above and below: a spans 34 to 166
        // by 40 to 160, and b stretches that to 366 by 260. The id without a position is skipped.
        QCOMPARE(liveFrame({u"a"_s, u"gone"_s, u"b"_s}, positions, drag.positions()), QRectF(34, 40, 332, 220));
        QCOMPARE(liveFrame({u"a"_s}, positions, drag.positions()), QRectF(34, 40, 132, 120));
        QCOMPARE(liveFrame({u"gone"_s}, positions, drag.positions()), std::nullopt);
        QCOMPARE(liveFrame({}, positions, drag.positions()), std::nullopt);
    }

    void frameFollowsADraggedMemberAndItsDrop()
    {
        NodeDragState drag;
        const QHash<QString, QPointF> positions{{u"a"_s, {100, 100}}, {u"b"_s, {300, 200}}};
        drag.dragChanged(u"b"_s, positions.value(u"b"_s), QPointF(100, 0));
        QCOMPARE(liveFrame({u"a"_s, u"b"_s}, positions, drag.positions()), QRectF(34, 40, 432, 220));
        drag.dragEnded(u"b"_s, QPointF(100, 0));
        // The stored positions still hold b's old place, so the width stays 432 through what the
        // drag state remembers of the drop.
        QCOMPARE(liveFrame({u"a"_s, u"b"_s}, positions, drag.positions()), QRectF(34, 40, 432, 220));
        // A non-member dropped inside changes nothing.
        QCOMPARE(liveFrame({u"a"_s}, positions, drag.positions()), QRectF(34, 40, 132, 120));
    }

    void drawnRectangles()
    {
        QCOMPARE(drawnRectangle(QPointF(100, 250), QPointF(10, 50)), QRectF(10, 50, 90, 200));
        QCOMPARE(drawnRectangle(QPointF(10, 50), QPointF(100, 250)), QRectF(10, 50, 90, 200));
        // One long side does not make up for a short one.
        QVERIFY(!makesGroup(QRectF(0, 0, 44, 200)));
        QVERIFY(makesGroup(QRectF(0, 0, 45, 45)));
    }

    void membersInsideUseHalfOpenEdges()
    {
        const QHash<QString, QPointF> positions{
            {u"left"_s, {0, 50}}, {u"right"_s, {100, 50}}, {u"top"_s, {50, 0}}, {u"bottom"_s, {50, 100}}, {u"in"_s, {50, 50}}};
        const QStringList members{u"right"_s, u"in"_s, u"top"_s, u"left"_s, u"bottom"_s, u"nowhere"_s};
        // The result follows the order of the member list, not of the hash.
        QCOMPARE(membersInside(members, positions, QRectF(0, 0, 100, 100)), (QStringList{u"in"_s, u"top"_s, u"left"_s}));
    }
};

TALVOR_TEST_MAIN(GroupFramesTest)
#include "tst_groupframes.moc"
