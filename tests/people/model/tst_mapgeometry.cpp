/*
 * Checks the geometry of the people map: which links move with a dragged node, how a link's curve
 * runs and is cut to the screen, and where a node answers to clicks. Links are first split into
 * still and live ones, and linkCurve then reads the drag state according to that choice. The curve
 * tests build on three fixed positions, with NodeDragState supplying drags and drops.
 */
#include "people/model/MapGeometry.h"
#include "tests/support/TestMain.h"

#include <QPainterPath>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QPointF> positions{{u"a"_s, QPointF(100, 100)}, {u"b"_s, QPointF(300, 200)},
                                        {u"c"_s, QPointF(500, 100)}};

} // namespace

class MapGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDraggedNodesLinksAreDrawnApart()
    {
        const QList<PersonLink> links{{u"1"_s, u"a"_s, u"b"_s, LinkKind::Reports, {}},
                                      {u"2"_s, u"b"_s, u"c"_s, LinkKind::Custom, {}},
                                      {u"3"_s, u"c"_s, u"a"_s, LinkKind::Custom, {}}};
        // Without a dragged node every link stays in the still layer.
        QCOMPARE(splitLinks(links, std::nullopt).still.size(), 3);
        // b is an end of links 1 and 2, so both go live, in their given order; link 3 joins c and
        // a and stays still.
        const LinkSplit split = splitLinks(links, u"b"_s);
        QCOMPARE(split.still.size(), 1);
        QCOMPARE(split.still.first().id, u"3"_s);
        QCOMPARE(split.live.size(), 2);
        QCOMPARE(split.live.first().id, u"1"_s);
    }

    void curveEndsFollowTheDragOnlyWhenLive()
    {
        NodeDragState drag;
        // c is dropped before a is picked up, so the drag state holds a dropped place, (500, 150),
        // and a running translation of (20, 0) at the same time.
        drag.dragChanged(u"c"_s, QPointF(500, 100), QPointF(0, 50));
        drag.dragEnded(u"c"_s, QPointF(0, 50));
        drag.dragChanged(u"a"_s, QPointF(100, 100), QPointF(20, 0));
        const PersonLink link{u"1"_s, u"a"_s, u"c"_s, LinkKind::Reports, {}};

        // The dereference needs a curve, which exists when both ends have a position.
        const LinkCurve live = *linkCurve(link, positions, drag.positions(), true, {});
        QCOMPARE(live.a, QPointF(120, 100));
        QCOMPARE(live.b, QPointF(500, 150));
        // Each control point keeps the x of its end and takes the middle height, (100 + 150) / 2 =
        // 125, so the line leaves both ends vertically.
        QCOMPARE(live.control1, QPointF(120, 125));
        QCOMPARE(live.control2, QPointF(500, 125));
        // The still layer never reads the translation; it does read the dropped positions.
        const LinkCurve still = *linkCurve(link, positions, drag.positions(), false, {});
        QCOMPARE(still.a, QPointF(100, 100));
        QCOMPARE(still.b, QPointF(500, 150));

        const PersonLink outside{u"2"_s, u"a"_s, u"gone"_s, LinkKind::Reports, {}};
        // A link to someone without a position has no curve at all.
        QVERIFY(!linkCurve(outside, positions, drag.positions(), false, {}));
    }

    // A long solid line keeps only its stretches near the screen, and nothing of what the
    // screen shows is lost; a dashed line stays whole so its dashes do not move.
    void aLongSolidLineIsCutToTheScreen()
    {
        LinkCurve curve;
        curve.a = QPointF(0, 0);
        curve.b = QPointF(3000, 4000);
        curve.control1 = QPointF(0, 2000);
        curve.control2 = QPointF(3000, 2000);
        QPainterPath whole(curve.a);
        whole.cubicTo(curve.control1, curve.control2, curve.b);
        // The curve's midpoint is (1500, 2000), the centre of this rectangle, so the screen shows
        // a stretch far from both ends.
        const QRectF screen(1300, 1800, 400, 400);

        const QPainterPath cut = curve.path(screen);
        QVERIFY(!cut.isEmpty());
        // The whole curve is 4000 high, so a height under 1000 shows that it was really cut.
        QVERIFY(cut.boundingRect().height() < 1000);
        QVERIFY(screen.adjusted(-300, -300, 300, 300).contains(cut.boundingRect()));
        // The cut path may consist of several stretches; each becomes a polyline of its own, so no
        // false line joins them when distances are measured.
        const QList<QPolygonF> kept = cut.toSubpathPolygons();
        const auto distanceToKept = [&kept](QPointF point) {
            double nearest = 1e9;
            for (const QPolygonF &line : kept) {
                for (qsizetype i = 1; i < line.size(); ++i) {
                    const QPointF from = line.at(i - 1);
                    const QPointF along = line.at(i) - from;
                    const double lengthSquared = QPointF::dotProduct(along, along);
                    // Projects the point onto the segment and clamps to its ends, so a point
                    // beyond a stretch counts as far away. A segment of zero length would divide
                    // by zero, hence the check.
                    const double t = lengthSquared > 0
                        ? std::clamp(QPointF::dotProduct(point - from, along) / lengthSquared, 0.0, 1.0)
                        : 0.0;
                    const QPointF gap = point - (from + along * t);
                    nearest = std::min(nearest, std::hypot(gap.x(), gap.y()));
                }
            }
            return nearest;
        };
        int seen = 0;
        for (int step = 0; step <= 2000; ++step) {
            const QPointF point = whole.pointAtPercent(step / 2000.0);
            if (!screen.contains(point))
                continue;
            ++seen;
            // The curve is compared with straight pieces, so a gap below half a unit counts as
            // covered.
            QVERIFY2(distanceToKept(point) < 0.5, qPrintable(u"(%1, %2)"_s.arg(point.x()).arg(point.y())));
        }
        // Guards against an empty check: if no sampled point fell on the screen, the loop would
        // pass without having compared anything.
        QVERIFY(seen > 20);

        // Wholly on screen: the curve as it is.
        QCOMPARE(curve.path(QRectF(-10, -10, 3020, 4020)).boundingRect(), whole.boundingRect());
        curve.custom = true;
        const QPainterPath dashed = curve.path(screen);
        // One moveTo and one cubicTo, which Qt stores as three elements, make 4; a cut curve would
        // have a different count.
        QCOMPARE(dashed.elementCount(), 4);
        QCOMPARE(dashed.boundingRect(), whole.boundingRect());
    }

    void labelsShowOnFreeLinksThatAreNotFaded_data()
    {
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<bool>("faded");
        QTest::addColumn<std::optional<QString>>("shown");
        QTest::newRow("free") << LinkKind::Custom << std::optional(u"peers"_s) << false << std::optional(u"peers"_s);
        // A label of a single space counts as text and is shown; the empty one in the next row is
        // not.
        QTest::newRow("blank") << LinkKind::Custom << std::optional(u" "_s) << false << std::optional(u" "_s);
        QTest::newRow("empty") << LinkKind::Custom << std::optional(QString()) << false << std::optional<QString>();
        QTest::newRow("faded") << LinkKind::Custom << std::optional(u"peers"_s) << true << std::optional<QString>();
        QTest::newRow("org") << LinkKind::Reports << std::optional(u"boss"_s) << false << std::optional<QString>();
    }

    void labelsShowOnFreeLinksThatAreNotFaded()
    {
        QFETCH(LinkKind, kind);
        QFETCH(std::optional<QString>, label);
        QFETCH(bool, faded);
        QFETCH(std::optional<QString>, shown);
        NodeDragState drag;
        const PersonLink link{u"1"_s, u"a"_s, u"b"_s, kind, label};
        // Fading b, one end of the link, is enough to fade the link and hide its label.
        const LinkCurve curve = *linkCurve(link, positions, drag.positions(), false, faded ? QSet<QString>{u"b"_s} : QSet<QString>());
        QCOMPARE(curve.label, shown);
        QCOMPARE(curve.faded, faded);
        // The label sits halfway between a at (100, 100) and b at (300, 200).
        QCOMPARE(curve.labelPoint(), QPointF(200, 150));
    }

    // An empty role draws no role line, so the node is as short as one without a role.
    void onlyARoleWithTextShowsItsLine()
    {
        PersonNode person;
        QVERIFY(!nodeShowsRole(person));
        person.role = QString();
        QVERIFY(!nodeShowsRole(person));
        person.role = u"Lead"_s;
        QVERIFY(nodeShowsRole(person));
    }

    void nodesAnswerWhereTheyDraw()
    {
        const QPointF centre(200, 200);
        const QRectF group = avatarGroupRect(centre, true);
        QVERIFY(nodeContains(centre, true, group.center()));
        // The corners of the avatar group's square lie outside the disc, but the badge's does not.
        QVERIFY(!nodeContains(centre, true, group.topLeft() + QPointF(1, 1)));
        // The point is 3 in from the square's lower right corner, where the disc no longer reaches
        // but the badge does.
        QVERIFY(nodeContains(centre, true, group.bottomRight() - QPointF(3, 3)));
        // The labels take clicks across the node's width, the empty map beside them does not.
        const QRectF node = nodeRect(centre, true);
        QVERIFY(nodeContains(centre, true, QPointF(node.left() + 2, node.bottom() - 2)));
        QVERIFY(!nodeContains(centre, true, QPointF(node.right() + 2, node.bottom() - 2)));
        // The flag stands for a visible role line, so the node is shorter without it.
        QVERIFY(nodeRect(centre, false).height() < node.height());
    }

    void theDraggedNodeLiesOverThePulsingOneOverTheRest()
    {
        // A node that is dragged and pulsing at once takes the dragged rank, 10, and not the sum
        // or the lower 5.
        QCOMPARE(nodeStackingOrder(u"a"_s, u"a"_s, u"a"_s), 10);
        QCOMPARE(nodeStackingOrder(u"a"_s, u"b"_s, u"a"_s), 5);
        QCOMPARE(nodeStackingOrder(u"a"_s, std::nullopt, std::nullopt), 1);
    }
};

TALVOR_TEST_MAIN(MapGeometryTest)
#include "tst_mapgeometry.moc"
