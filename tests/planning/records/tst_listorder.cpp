/*
 * Tests list orders, whose revisions name their parents and so form a graph. One part validates
 * graphs and fields, one derives the effective order from the heads, meaning the revisions that no
 * other names as parent, and one merges two copies by uniting their revisions. Small numbers stand
 * for revisions throughout: the fixtures turn them into IDs, which keeps expected results short.
 * Errors matter by kind, as a cycle, a broken rule and a conflicting change are told apart.
 */
#include "planning/records/ListOrder.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace talvor::PlanningExtensions;
using namespace Qt::StringLiterals;

// These two types travel through test columns. An empty optional in the failure column means the
// order is expected to be valid.
Q_DECLARE_METATYPE(talvor::PlanningExtensions::ListOrder)
Q_DECLARE_METATYPE(std::optional<talvor::PlanningExtensions::Invalid>)

namespace {

// Stands in wherever the content of a revision is irrelevant and only its ID or parents count.
const QStringList lists{u"calendar-A"_s};

std::optional<Invalid> orderFailure(const Result<void, Invalid> &result)
{
    return result ? std::nullopt : std::optional(result.error());
}

} // namespace

class ListOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The graph cases come from the shared fixtures and know nothing of this record's errors. The
    // verdict is translated here: Valid becomes no failure, Cycle becomes RevisionCycle, and
    // everything else becomes InvalidRecord.
    void revisionGraphs_data()
    {
        QTest::addColumn<RevisionGraphShape>("shape");
        QTest::addColumn<std::optional<Invalid>>("failure");
        for (const RevisionGraphCase &graph : revisionGraphCases()) {
            const std::optional<Invalid> failure = graph.verdict == GraphVerdict::Valid  ? std::nullopt
                                                   : graph.verdict == GraphVerdict::Cycle ? std::optional(Invalid::RevisionCycle)
                                                                                          : std::optional(Invalid::InvalidRecord);
            QTest::newRow(graph.name) << graph.shape << failure;
        }
    }
    void revisionGraphs()
    {
        QFETCH(RevisionGraphShape, shape);
        QFETCH(std::optional<Invalid>, failure);
        // Every revision gets the same valid list, so the shape of the graph alone decides the
        // outcome.
        QList<ListOrder::Revision> revisions;
        for (const auto &[id, parents] : shape)
            revisions.append(orderRevision(id, parents, lists));
        QCOMPARE(orderFailure(listOrder(revisions).validate()), failure);
    }

    // In the last row revisions 1 and 2 are each other's parent and 2 also holds a malformed list
    // name. InvalidRecord is expected, so the fields of all revisions must be checked before the
    // search for cycles.
    void otherRules_data()
    {
        QTest::addColumn<ListOrder>("order");
        QTest::addColumn<std::optional<Invalid>>("failure");
        const ListOrder order = listOrder({orderRevision(1, {}, {u"calendar-A"_s, u"calendar-B"_s})});
        const auto invalid = std::optional(Invalid::InvalidRecord);
        QTest::newRow("valid") << order << std::optional<Invalid>();
        // A revision may order no lists at all. An order without revisions is a different matter
        // and is refused, as the merge table below shows.
        QTest::newRow("no lists") << listOrder({orderRevision(1, {}, {})}) << std::optional<Invalid>();
        // Each list may appear once per revision, otherwise its position would be ambiguous.
        QTest::newRow("list twice") << listOrder({orderRevision(1, {}, {u"calendar-A"_s, u"calendar-A"_s})}) << invalid;
        QTest::newRow("list not an identifier") << listOrder({orderRevision(1, {}, {u"calendar A"_s})}) << invalid;
        QTest::newRow("revision id not a uuid") << changed(order, [](ListOrder &o) { o.revisions[0].id = u"r1"_s; }) << invalid;
        QTest::newRow("other scope") << changed(order, [](ListOrder &o) { o.scope = u"calendars"_s; }) << invalid;
        QTest::newRow("schema 2") << changed(order, [](ListOrder &o) { o.schemaVersion = 2; }) << invalid;
        // A broken rule of a revision counts before a cycle.
        QTest::newRow("cycle and a bad list")
            << listOrder({orderRevision(1, {2}, lists), orderRevision(2, {1}, {u"bad list"_s})}) << invalid;
    }
    void otherRules()
    {
        QFETCH(ListOrder, order);
        QFETCH(std::optional<Invalid>, failure);
        QCOMPARE(orderFailure(order.validate()), failure);
    }

    void effectiveOrder_data()
    {
        QTest::addColumn<QList<ListOrder::Revision>>("revisions");
        QTest::addColumn<QStringList>("order");
        // Revision 2 names 1 as its parent, which leaves 2 as the only head. The list of 1 is
        // superseded and plays no part.
        QTest::newRow("one head") << QList{orderRevision(1, {}, {u"A"_s, u"B"_s}), orderRevision(2, {1}, {u"B"_s, u"A"_s})}
                                  << QStringList{u"B"_s, u"A"_s};
        // Neither revision has a parent, so both are heads. They are taken by ascending ID and not
        // by position: 1 gives A, B, C, and 2 has nothing new to add.
        QTest::newRow("smaller head decides")
            << QList{orderRevision(2, {}, {u"A"_s}), orderRevision(1, {}, {u"A"_s, u"B"_s, u"C"_s})}
            << QStringList{u"A"_s, u"B"_s, u"C"_s};
        // Head 1 fixes C, A. Head 2 then contributes only what is still absent, so its A is
        // skipped and B goes to the end.
        QTest::newRow("next head adds the rest")
            << QList{orderRevision(1, {}, {u"C"_s, u"A"_s}), orderRevision(2, {}, {u"A"_s, u"B"_s})}
            << QStringList{u"C"_s, u"A"_s, u"B"_s};
        // currentOrder() does not validate. With no revisions it gives an empty order where
        // validate() would refuse.
        QTest::newRow("empty") << QList<ListOrder::Revision>() << QStringList();
    }
    void effectiveOrder()
    {
        QFETCH(QList<ListOrder::Revision>, revisions);
        QFETCH(QStringList, order);
        QCOMPARE(ListOrder::currentOrder(revisions), order);
    }

    // Both revisions lack parents and are therefore heads. The lower-case one is passed first, so
    // the expected result appears only if the function really sorts, and does so without folding
    // case.
    void currentRevisionsSortByCodePoint()
    {
        // Upper-case hex digits sort before lower-case ones.
        const ListOrder::Revision lower{uuid(1).replace(u'0', u'a'), {}, lists};
        const ListOrder::Revision upper{uuid(1).replace(u'0', u'A'), {}, lists};
        QCOMPARE(revisionIDs(ListOrder::currentRevisions({lower, upper})), (QStringList{upper.id, lower.id}));
    }

    void mergeUnitesRevisions()
    {
        // The stored revisions are out of order and revision 1 is present on both sides. The union
        // must hold it once and come out sorted by ID.
        const ListOrder stored = listOrder({orderRevision(2, {1}, lists), orderRevision(1, {}, lists)});
        const ListOrder incoming = listOrder({orderRevision(1, {}, lists), orderRevision(3, {1}, lists)});
        const auto merged = ListOrder::merge(stored, incoming);
        QVERIFY(merged);
        QCOMPARE(revisionIDs(merged->revisions), uuids({1, 2, 3}));
        // Merging an order with itself still sorts: 2, 1 goes in and 1, 2 comes out. The result
        // may therefore differ in layout from an unsorted input with the same content.
        QCOMPARE(revisionIDs(ListOrder::merge(stored, stored)->revisions), uuids({1, 2}));
    }

    void mergeRefusesConflictsAndInvalidOrders_data()
    {
        QTest::addColumn<ListOrder>("incoming");
        QTest::addColumn<Invalid>("failure");
        // A revision never changes once written. The same ID with another list order is a
        // conflict, and neither side is preferred.
        QTest::newRow("same revision, other order")
            << listOrder({orderRevision(1, {}, {u"calendar-B"_s, u"calendar-A"_s})}) << Invalid::ConflictingChange;
        QTest::newRow("invalid incoming") << listOrder({}) << Invalid::InvalidRecord;
        // Revisions 2 and 3 name each other as parent. The merge must pass on RevisionCycle here
        // and not flatten it into InvalidRecord.
        QTest::newRow("union with a cycle")
            << listOrder({orderRevision(2, {3}, lists), orderRevision(3, {2}, lists)}) << Invalid::RevisionCycle;
    }
    void mergeRefusesConflictsAndInvalidOrders()
    {
        QFETCH(ListOrder, incoming);
        QFETCH(Invalid, failure);
        const ListOrder stored = listOrder({orderRevision(1, {}, {u"calendar-A"_s, u"calendar-B"_s})});
        const auto merged = ListOrder::merge(stored, incoming);
        QVERIFY(!merged);
        QCOMPARE(merged.error(), failure);
    }
};

TALVOR_TEST_MAIN(ListOrderTest)
#include "tst_listorder.moc"
