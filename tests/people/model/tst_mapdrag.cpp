/*
 * Checks how a press, its moves and its release on the people map become steps such as moving a
 * node, editing a group, drawing a frame or panning. MapHitTest answers what lies under a map
 * point, and MapDrag asks it when a press begins and keeps the target until the release. The
 * gesture rows replay whole gestures and compare the steps as text. Positions arrive in viewport
 * pixels as well as in map points, because some thresholds and translations use the one and some
 * the other.
 */
#include "people/model/MapDrag.h"
#include "people/model/MapHitTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

using Mode = PeopleCanvasModel::Mode;

// Any name other than group and link, such as the rows' select, gives Mode::Select.
Mode modeNamed(const QString &name)
{
    return name == u"group"_s ? Mode::Group : name == u"link"_s ? Mode::Link : Mode::Select;
}

// a (with a role) and b lie on the same spot; m has no position; c stands apart and is the
// only member of g3; g1 and g2 share a frame around a and b; n's labels cover the top of g3's
// chip.
MapHitTest hits(DragPositions drag = {}, std::optional<QString> pulsing = std::nullopt)
{
    // The orders matter: of two nodes or two chips on one spot the later in its list is found, so
    // b hides a and g2 hides g1. Reordering members or clusters changes the expected ids below.
    return {
        .members = {u"m"_s, u"a"_s, u"b"_s, u"c"_s, u"n"_s},
        .withRole = {u"a"_s},
        .clusters = {{u"g1"_s, u"Team"_s, {}, {}, {u"a"_s, u"b"_s}},
                     {u"g2"_s, u"Leads"_s, {}, {}, {u"a"_s}},
                     {u"g3"_s, u"Outside"_s, {}, {}, {u"c"_s}}},
        .positions = {{u"a"_s, {100, 100}}, {u"b"_s, {100, 100}}, {u"c"_s, {400, 100}}, {u"n"_s, {345, 10}}},
        .drag = std::move(drag),
        .pulsingID = std::move(pulsing),
        .font = QFont(),
    };
}

DragPositions dragging(const QString &id, QPointF translation)
{
    // Nothing is pending here, so apart from the dragged node all nodes keep their stored
    // positions.
    return {.draggingID = id, .translation = translation, .pending = {}};
}

QString point(QPointF p)
{
    // Whole doubles print without decimals, so the point (5, 0) becomes "5,0", the form used in
    // the expected steps.
    return u"%1,%2"_s.arg(p.x()).arg(p.y());
}

// Turns a step into one line that holds the fields its kind uses, so a failing row shows readable
// text. A new kind needs its own case here; without one it would come out as an empty string and
// could not be told from other unknown kinds.
QString describe(const MapDragStep &step)
{
    using Kind = MapDragStep::Kind;
    switch (step.kind) {
    case Kind::MoveNode:
        return u"move %1 %2"_s.arg(step.id, point(step.translation));
    case Kind::DropNode:
        return u"drop %1 %2"_s.arg(step.id, point(step.translation));
    case Kind::ClickNode:
        return u"click "_s + step.id;
    case Kind::EditGroup:
        // An edit step without a group shows as "-", which differs from the expected group name
        // and fails the row.
        return u"edit %1 %2"_s.arg(step.id, step.group ? step.group->name : u"-"_s);
    case Kind::DrawFrame:
        return u"draw %1 %2"_s.arg(point(step.from), point(step.to));
    case Kind::EndFrame:
        return u"end frame "_s + point(step.to);
    case Kind::Pan:
        // The suffix tells a pan in select mode from one in link mode, which otherwise carries the
        // same translation.
        return u"pan "_s + point(step.translation) + (step.selectMode ? u" select"_s : QString());
    case Kind::EndPan:
        return u"end pan"_s;
    }
    return {};
}

} // namespace

class MapDragTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nodeUnderAPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<QString>("pulsing");
        QTest::addColumn<QString>("found");

        // An empty string in the dragged, pulsing or found column stands for none.
        QTest::newRow("the later of two on one spot") << QPointF(100, 100) << QString() << QPointF() << QString() << u"b"_s;
        QTest::newRow("the dragged one over the later") << QPointF(100, 100) << u"a"_s << QPointF() << QString() << u"a"_s;
        QTest::newRow("the pulsing one over the later") << QPointF(100, 100) << QString() << QPointF() << u"a"_s << u"a"_s;
        // b lies over a at this spot but has no role, so its shape ends above y 150 and a, 50
        // below its centre, is found.
        QTest::newRow("only a node with a role reaches its role line")
            << QPointF(100, 150) << QString() << QPointF() << QString() << u"a"_s;
        // m comes before a and b in the list, so it is found here just because neither of them
        // covers (150, 120).
        QTest::newRow("a member without a position sits at the missing spot")
            << QPointF(150, 120) << QString() << QPointF() << QString() << u"m"_s;
        // c is stored at (400, 100) and dragged by (200, 0), so it answers at (600, 100) and, in
        // the next row, no longer at its stored place.
        QTest::newRow("a dragged node is found where it is drawn")
            << QPointF(600, 100) << u"c"_s << QPointF(200, 0) << QString() << u"c"_s;
        QTest::newRow("and no longer where it was") << QPointF(400, 100) << u"c"_s << QPointF(200, 0) << QString() << QString();
        // The point is 45 right of and 30 above the centre of a and b: within the 66 by 60 reach
        // used for group frames, yet outside what the nodes themselves answer to.
        QTest::newRow("beside the disc") << QPointF(145, 70) << QString() << QPointF() << QString() << QString();
        QTest::newRow("empty space") << QPointF(700, 400) << QString() << QPointF() << QString() << QString();
    }

    void nodeUnderAPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(QString, dragged);
        QFETCH(QPointF, by);
        QFETCH(QString, pulsing);
        QFETCH(QString, found);
        const MapHitTest map = hits(dragged.isEmpty() ? DragPositions() : dragging(dragged, by),
                                    pulsing.isEmpty() ? std::nullopt : std::optional(pulsing));
        // No hit becomes an empty string, which equals the empty found column.
        QCOMPARE(map.nodeAt(point).value_or(QString()), found);
    }

    void chipUnderAPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("cDragged");
        QTest::addColumn<QString>("found");

        // g1 and g2 frame a and b alike: (34, 40) to (166, 160); their chips start at (41, 47).
        QTest::newRow("the later of two chips on one spot") << QPointF(45, 52) << false << u"g2"_s;
        QTest::newRow("inside the frame, off the chip") << QPointF(100, 150) << false << QString();
        QTest::newRow("left of the chip") << QPointF(39, 52) << false << QString();
        // The frame around c alone starts at (334, 40) and its chip 7 further in, at (341, 47), so
        // (345, 52) lies on it. n's labels cover this part of the chip, but chipAt looks at chips
        // alone; the press decides between the two.
        QTest::newRow("the chip of a lone member") << QPointF(345, 52) << false << u"g3"_s;
        // Dragging c by 200 moves the chip's corner from x 341 to 541, so the hit moves from 345
        // to 545.
        QTest::newRow("the chip follows its dragged member") << QPointF(545, 52) << true << u"g3"_s;
        QTest::newRow("and leaves its old place") << QPointF(345, 52) << true << QString();
    }

    void chipUnderAPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, cDragged);
        QFETCH(QString, found);
        const MapHitTest map = hits(cDragged ? dragging(u"c"_s, QPointF(200, 0)) : DragPositions());
        const std::optional<Cluster> chip = map.chipAt(point);
        QCOMPARE(chip ? chip->id : QString(), found);
    }

    void chipsAreAsWideAsTheirNames()
    {
        const QRectF frame(10, 20, 300, 200);
        const QRectF shortChip = groupChipRect({u"g"_s, u"A"_s, {}, {}, {}}, frame, QFont());
        const QRectF longChip = groupChipRect({u"g"_s, u"A much longer name"_s, {}, {}, {}}, frame, QFont());
        // The chip sits 7 right of and 7 below the frame's corner, whatever its name: 10 + 7 and
        // 20 + 7.
        QCOMPARE(shortChip.topLeft(), QPointF(17, 27));
        QCOMPARE(longChip.topLeft(), QPointF(17, 27));
        QCOMPARE(longChip.height(), shortChip.height());
        // Widths depend on the font of the machine, so they are compared with margins instead of
        // exact numbers.
        QVERIFY(longChip.width() > shortChip.width() + 40);
        QVERIFY(shortChip.width() > 16);
    }

    // Each row gives the press, moves and release in viewport pixels; the test divides them by the
    // zoom to get map points. Expected steps are in map points, except pans, which stay in pixels.
    void gestures_data()
    {
        QTest::addColumn<QString>("modeName");
        QTest::addColumn<bool>("draggable");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<QPointF>("release");
        QTest::addColumn<QStringList>("steps");

        const QPointF c(400, 100);
        const QPointF chip(345, 62);
        const QPointF empty(700, 400);
        QTest::newRow("a node pressed and barely moved is clicked")
            << u"select"_s << true << 1.0 << c << QList<QPointF>{{404, 100}} << QPointF(404, 100)
            << QStringList{u"click c"_s};
        // The move to 403 is 3 away and yields no step; 405 reaches the threshold of 5.
        // Translations count from the press and not from the previous move, so the drop at (430,
        // 110) reads 30,10.
        QTest::newRow("a node dragged follows from its press")
            << u"select"_s << true << 1.0 << c << QList<QPointF>{{403, 100}, {405, 100}, {420, 110}}
            << QPointF(430, 110) << QStringList{u"move c 5,0"_s, u"move c 20,10"_s, u"drop c 30,10"_s};
        // Once lifted, the node follows even a move of 1, and the release is a drop and not a
        // click.
        QTest::newRow("a drag back under the threshold keeps dragging")
            << u"select"_s << true << 1.0 << c << QList<QPointF>{{410, 100}, {401, 100}} << QPointF(401, 100)
            << QStringList{u"move c 10,0"_s, u"move c 1,0"_s, u"drop c 1,0"_s};
        QTest::newRow("a node of the tree layout stays and is clicked")
            << u"select"_s << false << 1.0 << c << QList<QPointF>{{450, 100}} << QPointF(450, 100)
            << QStringList{u"click c"_s};
        // At zoom 2 the press is at pixel 800. Pixel 808 is 4 map points away and too near, while
        // 810 is 5 and lifts the node.
        QTest::newRow("a node lifts after 5 map points at any zoom")
            << u"select"_s << true << 2.0 << 2 * c << QList<QPointF>{{808, 200}, {810, 200}} << QPointF(810, 200)
            << QStringList{u"move c 5,0"_s, u"drop c 5,0"_s};
        // The point lies on both n's labels and g3's chip, and the node is asked first.
        QTest::newRow("a node over a chip takes the press")
            << u"select"_s << true << 1.0 << QPointF(345, 50) << QList<QPointF>{} << QPointF(345, 50)
            << QStringList{u"click n"_s};
        // The move yields no step; the edit comes from the release, which must land on the pressed
        // chip again.
        QTest::newRow("a chip is edited on a release over it")
            << u"select"_s << true << 1.0 << chip << QList<QPointF>{{380, 60}} << QPointF(346, 63)
            << QStringList{u"edit g3 Outside"_s};
        QTest::newRow("a chip released elsewhere does nothing")
            << u"select"_s << true << 1.0 << chip << QList<QPointF>{} << empty << QStringList{};
        // The press falls through to the background, as a frame may start on a chip. The 2 pixels
        // moved are too few to draw, so the release reports the end of the pan alone.
        QTest::newRow("in group mode a chip is empty space")
            << u"group"_s << true << 1.0 << chip << QList<QPointF>{{347, 62}} << QPointF(347, 62)
            << QStringList{u"end pan"_s};
        // The frame starts at the press and not where the threshold was passed: the move to 703
        // draws from 700. The release closes the frame at its own point, then ends the pan.
        QTest::newRow("a group frame after 3 pixels")
            << u"group"_s << true << 1.0 << empty << QList<QPointF>{{702, 400}, {703, 400}, {750, 450}}
            << QPointF(760, 460)
            << QStringList{u"draw 700,400 703,400"_s, u"draw 700,400 750,450"_s, u"end frame 760,460"_s,
                           u"end pan"_s};
        // At zoom 2 the pixels 700 and 706 are the map points 350 and 353.
        QTest::newRow("a group frame in map points")
            << u"group"_s << true << 2.0 << empty << QList<QPointF>{{706, 400}} << QPointF(706, 400)
            << QStringList{u"draw 350,200 353,200"_s, u"end frame 353,200"_s, u"end pan"_s};
        QTest::newRow("a press in group mode without a drag draws nothing")
            << u"group"_s << true << 1.0 << empty << QList<QPointF>{{702, 400}} << QPointF(702, 400)
            << QStringList{u"end pan"_s};
        // The move to 703 is too short, and 704 starts the pan. After that the threshold no longer
        // counts, so coming back to 702 pans by 2.
        QTest::newRow("the map pans after 4 pixels, then with every move")
            << u"select"_s << true << 1.0 << empty << QList<QPointF>{{703, 400}, {704, 400}, {702, 400}}
            << QPointF(702, 400) << QStringList{u"pan 4,0 select"_s, u"pan 2,0 select"_s, u"end pan"_s};
        // Pixel 704 is just 2 map points from the press at zoom 2, yet the step says 4.
        QTest::newRow("the pan counts viewport pixels at any zoom")
            << u"select"_s << true << 2.0 << empty << QList<QPointF>{{704, 400}} << QPointF(704, 400)
            << QStringList{u"pan 4,0 select"_s, u"end pan"_s};
        QTest::newRow("in link mode the drag on empty space is not a select pan")
            << u"link"_s << true << 1.0 << empty << QList<QPointF>{{700, 410}} << QPointF(700, 410)
            << QStringList{u"pan 0,10"_s, u"end pan"_s};
    }

    void gestures()
    {
        QFETCH(QString, modeName);
        QFETCH(bool, draggable);
        QFETCH(double, zoom);
        QFETCH(QPointF, press);
        QFETCH(QList<QPointF>, moves);
        QFETCH(QPointF, release);
        QFETCH(QStringList, steps);

        const Mode mode = modeNamed(modeName);
        const MapHitTest map = hits();
        MapDrag drag;
        QStringList seen;
        // The same place is passed twice, first in viewport pixels and then in map points.
        // Swapping or mixing them shows up in the rows whose zoom is 2.
        drag.press(press, press / zoom, map, mode);
        for (const QPointF &move : std::as_const(moves)) {
            // A move that changes nothing gives nullopt and leaves no entry, so the expected lists
            // also prove which moves were too small.
            if (const std::optional<MapDragStep> step = drag.move(move, move / zoom, mode, draggable))
                seen.append(describe(*step));
        }
        // One release can give several steps, as with a drawn frame, and their order is part of
        // the comparison.
        for (const MapDragStep &step : drag.release(release / zoom, map, mode))
            seen.append(describe(step));
        QCOMPARE(seen, steps);
        // Every gesture has to leave the drag idle, including those that gave no step at all.
        QCOMPARE(drag.target(), MapDrag::Target::None);
        QVERIFY(!drag.isDragging());
    }

    // After a release the next press starts afresh: moves without a press, and a second
    // release, do nothing.
    void aReleaseEndsThePress()
    {
        const MapHitTest map = hits();
        MapDrag drag;
        // Without a press even the end of a pan is not reported.
        QVERIFY(drag.release(QPointF(700, 400), map, Mode::Select).isEmpty());
        QVERIFY(!drag.move(QPointF(750, 400), QPointF(750, 400), Mode::Select, true));

        drag.press(QPointF(400, 100), QPointF(400, 100), map, Mode::Select);
        QCOMPARE(drag.target(), MapDrag::Target::Node);
        QCOMPARE(drag.pressedID(), u"c"_s);
        QVERIFY(drag.move(QPointF(450, 100), QPointF(450, 100), Mode::Select, true));
        QVERIFY(drag.isDragging());
        // The single step is the drop; a dragged node gives no click on top of it.
        QCOMPARE(drag.release(QPointF(450, 100), map, Mode::Select).size(), 1);
        QVERIFY(!drag.move(QPointF(500, 100), QPointF(500, 100), Mode::Select, true));
        QVERIFY(drag.release(QPointF(500, 100), map, Mode::Select).isEmpty());

        // A press on empty space right after a node drag does not carry the node along.
        drag.press(QPointF(700, 400), QPointF(700, 400), map, Mode::Select);
        QCOMPARE(drag.target(), MapDrag::Target::Background);
        QVERIFY(drag.pressedID().isEmpty());
        QCOMPARE(describe(*drag.move(QPointF(710, 400), QPointF(710, 400), Mode::Select, true)),
                 u"pan 10,0 select"_s);
    }
};

TALVOR_TEST_MAIN(MapDragTest)
#include "tst_mapdrag.moc"
