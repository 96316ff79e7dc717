/*
 * Checks the two layouts of the people map: a chart of managers over their reports, and a free map
 * that keeps stored positions. The chart reads the reporting links among the members, sorts by
 * name and puts unlinked people in a row below; the free map places members without a position on
 * a spiral. Both also return a size, which has a minimum and grows with the content.
 */
#include "people/model/MapLayout.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

using Positions = QHash<QString, QPointF>;

PersonLink reports(const QString &manager, const QString &report)
{
    // Built from both ids, so two links differ unless they join the same pair in the same
    // direction.
    return PersonLink{manager + u'>' + report, manager, report, LinkKind::Reports, std::nullopt};
}

// Ids are the names.
QString byID(const QString &id)
{
    return id;
}

void comparePoint(QPointF actual, QPointF expected)
{
    // The expected spiral points are rounded to two decimals, hence the tolerance. A failure here
    // leaves just this helper, and the calling test runs on.
    QVERIFY2(std::abs(actual.x() - expected.x()) < 0.01 && std::abs(actual.y() - expected.y()) < 0.01,
             qPrintable(u"(%1, %2) is not (%3, %4)"_s.arg(actual.x()).arg(actual.y()).arg(expected.x()).arg(expected.y())));
}

} // namespace

class MapLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void managerOverSortedReportsAndTheUnlinkedRow()
    {
        const MapLayout layout = orgTreeLayout({u"Zoe"_s, u"Mila"_s, u"Boris"_s, u"anton"_s},
                                               {reports(u"Mila"_s, u"Boris"_s), reports(u"Mila"_s, u"anton"_s)}, byID);
        // Columns are 150 apart from x 90 and rows 140 apart from y 96. The reports take x 90 and
        // 240, with case ignored in sorting, and Mila is centred over them at 165. Zoe has no link
        // and gets the next column, 390, one row below the deepest report: 236 + 140 = 376.
        QCOMPARE(layout.positions.value(u"anton"_s), QPointF(90, 236));
        QCOMPARE(layout.positions.value(u"Boris"_s), QPointF(240, 236));
        QCOMPARE(layout.positions.value(u"Mila"_s), QPointF(165, 96));
        QCOMPARE(layout.positions.value(u"Zoe"_s), QPointF(390, 376));
        QCOMPARE(layout.width, 1000.0);
        // The lowest row plus 160 would be 536, so the minimum of 680 applies.
        QCOMPARE(layout.height, 680.0);
    }

    void treeShapes_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QList<PersonLink>>("links");
        QTest::addColumn<Positions>("expected");

        QTest::newRow("no members") << QStringList() << QList<PersonLink>() << Positions();
        // With no chart above, the row still starts at 236 and leaves the first row empty.
        QTest::newRow("only unlinked, by name")
            << QStringList{u"c"_s, u"a"_s, u"b"_s} << QList<PersonLink>()
            << Positions{{u"a"_s, {90, 236}}, {u"b"_s, {240, 236}}, {u"c"_s, {390, 236}}};
        QTest::newRow("custom links and strangers do not count")
            << QStringList{u"a"_s, u"b"_s}
            << QList<PersonLink>{PersonLink{u"l"_s, u"a"_s, u"b"_s, LinkKind::Custom, std::nullopt},
                                 reports(u"a"_s, u"ghost"_s)}
            << Positions{{u"a"_s, {90, 236}}, {u"b"_s, {240, 236}}};
        // m1 comes first by name and takes p, so m2 is left as a root without reports in the next
        // column.
        QTest::newRow("two managers: the first by name keeps the report")
            << QStringList{u"p"_s, u"m2"_s, u"m1"_s} << QList<PersonLink>{reports(u"m2"_s, u"p"_s), reports(u"m1"_s, u"p"_s)}
            << Positions{{u"p"_s, {90, 236}}, {u"m1"_s, {90, 96}}, {u"m2"_s, {240, 96}}};
        // Ben is laid out before Cid and takes him along. Ann still counts Cid's slot at 240, so
        // she stands at (90 + 240) / 2 = 165 and not right above Ben.
        QTest::newRow("report taken by an earlier sibling leaves an empty slot")
            << QStringList{u"Ann"_s, u"Ben"_s, u"Cid"_s}
            << QList<PersonLink>{reports(u"Ann"_s, u"Ben"_s), reports(u"Ann"_s, u"Cid"_s), reports(u"Ben"_s, u"Cid"_s)}
            << Positions{{u"Cid"_s, {90, 376}}, {u"Ben"_s, {90, 236}}, {u"Ann"_s, {165, 96}}};
        // Each of the two has a manager, so the layout starts with the first by name, Ann. Ben's
        // link back to her does not place her again.
        QTest::newRow("a cycle has no root")
            << QStringList{u"Ben"_s, u"Ann"_s} << QList<PersonLink>{reports(u"Ann"_s, u"Ben"_s), reports(u"Ben"_s, u"Ann"_s)}
            << Positions{{u"Ann"_s, {90, 96}}, {u"Ben"_s, {90, 236}}};
        // The link to itself makes a part of the chart, in the top row, while b goes to the
        // unlinked row below.
        QTest::newRow("self link is a one-node chart")
            << QStringList{u"a"_s, u"b"_s} << QList<PersonLink>{reports(u"a"_s, u"a"_s)}
            << Positions{{u"a"_s, {90, 96}}, {u"b"_s, {240, 236}}};
    }
    void treeShapes()
    {
        QFETCH(QStringList, members);
        QFETCH(QList<PersonLink>, links);
        QFETCH(Positions, expected);
        const MapLayout layout = orgTreeLayout(members, links, byID);
        QCOMPARE(layout.positions, expected);
    }

    void deepChainNeedsNoRecursion()
    {
        // A hand-edited file can chain reports arbitrarily deep.
        constexpr int depth = 200000;
        // Six digits with leading zeros make the order by name equal to the order in the chain.
        QStringList members;
        QList<PersonLink> links;
        for (int i = 0; i < depth; ++i) {
            members.append(u"p%1"_s.arg(i, 6, 10, QLatin1Char('0')));
            if (i > 0)
                links.append(reports(members.at(i - 1), members.at(i)));
        }
        const MapLayout layout = orgTreeLayout(members, links, byID);
        QCOMPARE(layout.positions.size(), depth);
        // The last person stands 199999 rows below the first, at y 27999956. A layout that called
        // itself once per level would risk running out of stack long before that.
        QCOMPARE(layout.positions.value(members.last()), QPointF(90, 96 + 140.0 * (depth - 1)));
        QCOMPARE(layout.height, 96 + 140.0 * (depth - 1) + 160);
    }

    void namesEqualButForCaseKeepTheirOrder()
    {
        QStringList ids{u"2"_s, u"1"_s, u"3"_s};
        const QHash<QString, QString> names{{u"1"_s, u"anna"_s}, {u"2"_s, u"Anna"_s}, {u"3"_s, u"Ab"_s}};
        sortPersonIDs(ids, [&names](const QString &id) { return names.value(id); });
        // Ab sorts first; Anna and anna compare equal, so 2 stays ahead of 1 as in the input,
        // which takes a stable sort.
        QCOMPARE(ids, (QStringList{u"3"_s, u"2"_s, u"1"_s}));
    }

    void freeMapKeepsStoredPositionsAndSpiralsTheRest()
    {
        const QStringList members{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        MapLayout layout = freeMapLayout(members, {{u"b"_s, QPointF(10, 20)}, {u"ghost"_s, QPointF(5000, 5000)}});
        QCOMPARE(layout.positions.value(u"b"_s), QPointF(10, 20));
        // The spiral runs around (800, 550), the middle of the 1600 by 1100 map. Its radius is 46
        // and grows by 30 a step, while the angle turns by about 137.5 degrees. b has a stored
        // place and uses up no step, so c is the second point, at radius 76, and d the third, at
        // 106.
        comparePoint(layout.positions.value(u"a"_s), QPointF(846, 550));
        comparePoint(layout.positions.value(u"c"_s), QPointF(743.96, 601.34));
        comparePoint(layout.positions.value(u"d"_s), QPointF(809.27, 444.41));
        // A stored position of someone who is not a member is dropped, and it does not stretch the
        // map either: 5000 would exceed the sizes below.
        QVERIFY(!layout.positions.contains(u"ghost"_s));
        QCOMPARE(layout.width, 1600.0);
        QCOMPARE(layout.height, 1100.0);

        const MapLayout empty = freeMapLayout({}, {});
        // An empty free map has a size of its own, larger than the minimum for one with members.
        QCOMPARE(empty.width, 1800.0);
        QCOMPARE(empty.height, 1300.0);
        const MapLayout emptyTree = orgTreeLayout({}, {}, byID);
        QCOMPARE(emptyTree.width, 1000.0);
        QCOMPARE(emptyTree.height, 680.0);
        // A far-off node widens the map to its x plus 200.
        QCOMPARE(freeMapLayout({u"a"_s}, {{u"a"_s, QPointF(2000, 3000)}}).width, 2200.0);
    }
};

TALVOR_TEST_MAIN(MapLayoutTest)
#include "tst_maplayout.moc"
