/*
 * Exercises both versions of the time block record: what validate() accepts, how merge() unites
 * the revisions of two blocks, how a first-version block is upgraded and which revision counts as
 * the current one. Blocks are built from small revision numbers, and uuid() turns the same numbers
 * into the expected ids. Many table rows take a valid block and change one thing in a copy, so a
 * failing row points at a single rule. The two versions differ on purpose in places, such as the
 * durations they allow and how strictly a merge checks its argument.
 */
#include "planning/records/PlanningSlot.h"
#include "planning/records/PlanningSlotV2.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

#include <cmath>
#include <limits>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// The macro specializes a Qt template at global scope, so these lines stay outside the namespaces
// and spell each type in full.
Q_DECLARE_METATYPE(talvor::PlanningSlot)
Q_DECLARE_METATYPE(talvor::PlanningSlotV2)
Q_DECLARE_METATYPE(talvor::test::RevisionGraphShape)

namespace {

// Builds a block from pairs of a revision number and its parents' numbers. Order and repeated ids
// are handed on as given, so that validate() judges the shape itself.
PlanningSlotV2 slotOfShape(const RevisionGraphShape &shape)
{
    QList<PlanningSlotV2::Revision> revisions;
    for (const auto &[id, parents] : shape)
        revisions.append(revisionV2(id, parents));
    return slotV2(revisions);
}

} // namespace

class TimeBlocksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void revisionGraphs_data()
    {
        QTest::addColumn<RevisionGraphShape>("shape");
        QTest::addColumn<bool>("valid");
        // Every verdict other than Valid counts as false here: the test asks whether a graph is
        // refused, not for which reason.
        for (const RevisionGraphCase &graph : revisionGraphCases())
            QTest::newRow(graph.name) << graph.shape << (graph.verdict == GraphVerdict::Valid);
    }
    void revisionGraphs()
    {
        QFETCH(RevisionGraphShape, shape);
        QFETCH(bool, valid);
        QCOMPARE(bool(slotOfShape(shape).validate()), valid);
    }

    void firstVersionRules_data()
    {
        QTest::addColumn<PlanningSlot>("slot");
        QTest::addColumn<bool>("valid");
        const PlanningSlot slot = slotV1({revisionV1(1)});
        // Applies a change to the first revision of a copy of the valid block; the shared block is
        // const and stays the same for every row.
        const auto withRevision = [&](auto change) {
            return changed(slot, [&](PlanningSlot &s) { change(s.revisions[0]); });
        };
        QTest::newRow("30 minutes") << slot << true;
        // Durations run from 1 to 10080 minutes, which is 7 * 24 * 60 or one week. Both ends are
        // accepted, and 0 and 10081 are the nearest values outside.
        QTest::newRow("1 minute") << withRevision([](auto &r) { r.durationMinutes = 1; }) << true;
        QTest::newRow("10080 minutes") << withRevision([](auto &r) { r.durationMinutes = 10080; }) << true;
        QTest::newRow("0 minutes") << withRevision([](auto &r) { r.durationMinutes = 0; }) << false;
        QTest::newRow("10081 minutes") << withRevision([](auto &r) { r.durationMinutes = 10081; }) << false;
        QTest::newRow("no start") << withRevision([](auto &r) { r.startMilliseconds.reset(); }) << true;
        QTest::newRow("negative start") << withRevision([](auto &r) { r.startMilliseconds = -5; }) << true;
        // Digits look the same in either case, so a 4 in the id is turned into a letter to give
        // the lower case something to show.
        QTest::newRow("lower-case uuid") << withRevision([](auto &r) { r.id = r.id.toLower().replace(u'4', u'a'); }) << true;
        QTest::newRow("id not a uuid") << withRevision([](auto &r) { r.id = u"revision-1"_s; }) << false;
        // QUuid reads the braced form, but a record id has to be written without braces.
        QTest::newRow("braced uuid") << withRevision([](auto &r) { r.id = u'{' + r.id + u'}'; }) << false;
        QTest::newRow("utc") << withRevision([](auto &r) { r.timeZone = u"UTC"_s; }) << true;
        QTest::newRow("zone link") << withRevision([](auto &r) { r.timeZone = u"US/Pacific"_s; }) << true;
        QTest::newRow("unknown zone") << withRevision([](auto &r) { r.timeZone = u"Mars/Olympus_Mons"_s; }) << false;
        QTest::newRow("empty zone") << withRevision([](auto &r) { r.timeZone.clear(); }) << false;
        // Zone names are matched by exact case; a lookup that ignores case would let this row
        // through.
        QTest::newRow("zone in lower case") << withRevision([](auto &r) { r.timeZone = u"europe/berlin"_s; }) << false;
        // A system's zone directory can hold a file of this name, so the existence of a file does
        // not make a zone.
        QTest::newRow("database file") << withRevision([](auto &r) { r.timeZone = u"localtime"_s; }) << false;
        QTest::newRow("schema 2") << changed(slot, [](PlanningSlot &s) { s.schemaVersion = 2; }) << false;
        QTest::newRow("second-version id") << changed(slot, [](PlanningSlot &s) { s.id = u"slot2-reminder-R1"_s; }) << false;
        // Reference and id change together, so the id still fits the reference and only the space
        // in the reference can be the cause of the refusal.
        QTest::newRow("bad reference") << changed(slot, [](PlanningSlot &s) {
            s.reminderReferenceID = u"reminder R1"_s;
            s.id = u"slot-reminder R1"_s;
        }) << false;
    }
    void firstVersionRules()
    {
        QFETCH(PlanningSlot, slot);
        QFETCH(bool, valid);
        const auto result = slot.validate();
        QCOMPARE(bool(result), valid);
        // The error is read only for a refused block, since a successful result holds none.
        if (!valid)
            QCOMPARE(result.error(), PlanningError::UnsupportedRecord);
    }

    void secondVersionDurations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("valid");
        // Unlike the first version, a duration of zero is allowed and a week is no limit: 1e9
        // seconds is far more than 604800. Negative zero compares equal to zero and passes too.
        QTest::newRow("zero") << 0.0 << true;
        QTest::newRow("negative zero") << -0.0 << true;
        QTest::newRow("fraction") << 0.5 << true;
        QTest::newRow("beyond a week") << 1e9 << true;
        QTest::newRow("minus one") << -1.0 << false;
        // This is the negative number closest to zero, so the lower bound has no tolerance.
        QTest::newRow("smallest negative") << -std::numeric_limits<double>::denorm_min() << false;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
        // Every ordered comparison with NaN is false, so a check for negative values alone would
        // accept it.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void secondVersionDurations()
    {
        QFETCH(double, seconds);
        QFETCH(bool, valid);
        QCOMPARE(bool(slotV2({revisionV2(1, {}, 0, seconds)}).validate()), valid);
    }

    void secondVersionNamesItsVersion()
    {
        // Version number and id prefix must both be those of the second version; each line breaks
        // one and leaves the other intact.
        QVERIFY(!changed(slotV2({revisionV2(1)}), [](PlanningSlotV2 &s) { s.schemaVersion = 1; }).validate());
        QVERIFY(!changed(slotV2({revisionV2(1)}), [](PlanningSlotV2 &s) { s.id = u"slot-reminder-R1"_s; }).validate());
    }

    void mergeUnitesRevisionsSortedById()
    {
        // Revision 1 is on both sides with equal content and appears once in the union. Revisions
        // 2 and 3 both have 1 as parent and are nobody's parent themselves, which leaves two
        // heads.
        const PlanningSlotV2 stored = slotV2({revisionV2(1), revisionV2(2, {1})});
        const PlanningSlotV2 incoming = slotV2({revisionV2(3, {1}), revisionV2(1)});
        const auto merged = incoming.merge(stored);
        QVERIFY(merged);
        QCOMPARE(revisionIDs(merged->revisions), uuids({1, 2, 3}));
        QCOMPARE(PlanningSlotV2::heads(merged->revisions).size(), 2);

        // Merging a block with itself adds nothing, yet the result is still sorted.
        const PlanningSlotV2 unsorted = slotV2({revisionV2(2, {1}), revisionV2(1)});
        QCOMPARE(revisionIDs(unsorted.merge(unsorted)->revisions), uuids({1, 2}));
    }

    void mergeRefusesWhatCannotBeUnited_data()
    {
        QTest::addColumn<PlanningSlotV2>("other");
        const PlanningSlotV2 base = slotV2({revisionV2(1)});
        // The receiver holds only revision 1. An id stands for one fixed content, so the same id
        // with another duration or start is a conflict and neither side wins.
        QTest::newRow("same id, other duration") << slotV2({revisionV2(1, {}, 1700000000000, 60)});
        QTest::newRow("same id, other start") << slotV2({revisionV2(1, {}, std::nullopt)});
        QTest::newRow("other reminder") << slotV2({revisionV2(1)}, u"reminder-R2"_s);
        QTest::newRow("argument without revisions") << slotV2({});
        QTest::newRow("argument of schema 3") << changed(base, [](PlanningSlotV2 &s) { s.schemaVersion = 3; });
        // The union alone would be valid: revision 1 is in the receiver.
        QTest::newRow("argument missing a parent") << slotV2({revisionV2(2, {1})});
        // Revisions 2 and 3 each name the other as parent. The helper replaces the revisions after
        // the block is built.
        QTest::newRow("union with a cycle")
            << changed(slotV2({revisionV2(1)}), [](PlanningSlotV2 &s) { s.revisions = {revisionV2(2, {3}), revisionV2(3, {2})}; });
    }
    void mergeRefusesWhatCannotBeUnited()
    {
        QFETCH(PlanningSlotV2, other);
        const auto merged = slotV2({revisionV2(1)}).merge(other);
        QVERIFY(!merged);
        QCOMPARE(merged.error(), PlanningError::UnsupportedRecord);
    }

    void firstVersionMergeChecksOnlyTheUnion()
    {
        const PlanningSlot receiver = slotV1({revisionV1(1)});
        // Revision 2 names parent 1, which only the receiver has. The first version accepts this
        // because the union is complete; the second version refuses the same argument.
        const auto merged = receiver.merge(slotV1({revisionV1(2, {1})}));
        QVERIFY(merged);
        QCOMPARE(merged->revisions.size(), 2);
        QVERIFY(!receiver.merge(slotV1({revisionV1(1, {}, 45)})));
        // A receiver that holds one id twice with different content is no source of a merge.
        QVERIFY(!slotV1({revisionV1(1), revisionV1(1, {}, 45)}).merge(receiver));
    }

    void upgradeKeepsRevisionsInSeconds()
    {
        // Revision 2 comes first on purpose: an upgrade keeps the given order, where a merge would
        // sort. Minutes become seconds, so 45 gives 45 * 60 = 2700 and 10080 gives 604800.
        const PlanningSlot slot = slotV1({revisionV1(2, {1}, 45), revisionV1(1, {}, 10080)});
        const auto upgraded = PlanningSlotV2::upgrading(slot);
        QVERIFY(upgraded);
        QCOMPARE(upgraded->id, u"slot2-reminder-R1"_s);
        QCOMPARE(upgraded->schemaVersion, 2);
        QCOMPARE(revisionIDs(upgraded->revisions), uuids({2, 1}));
        QCOMPARE(upgraded->revisions[0].durationSeconds, 2700.0);
        QCOMPARE(upgraded->revisions[0].parents, uuids({1}));
        QCOMPARE(upgraded->revisions[1].durationSeconds, 604800.0);
        // Zero seconds would be valid in the second version, so the refusal shows that the block
        // is held to the first version's rules before it is converted.
        QVERIFY(!PlanningSlotV2::upgrading(slotV1({revisionV1(1, {}, 0)})));
    }

    void effectiveRevision_data()
    {
        QTest::addColumn<QList<PlanningSlotV2::Revision>>("revisions");
        QTest::addColumn<std::optional<QString>>("expected");
        // Only heads compete, that is, revisions no other one names as parent. A head without a
        // start beats those with one, and among equals the smallest id wins.
        QTest::newRow("single head") << QList{revisionV2(1), revisionV2(2, {1})} << std::optional(uuid(2));
        QTest::newRow("unplaced head wins") << QList{revisionV2(1), revisionV2(3), revisionV2(2, {}, std::nullopt)}
                                            << std::optional(uuid(2));
        QTest::newRow("smallest placed head") << QList{revisionV2(3), revisionV2(2)} << std::optional(uuid(2));
        // Revision 1 has the smallest id but has a start, so the choice is between 5 and 4.
        QTest::newRow("smallest unplaced head")
            << QList{revisionV2(5, {}, std::nullopt), revisionV2(1), revisionV2(4, {}, std::nullopt)} << std::optional(uuid(4));
        // Revision 1 has no start, but 2 replaces it, so it is no longer a head and its priority
        // does not count.
        QTest::newRow("replaced unplaced revision") << QList{revisionV2(1, {}, std::nullopt), revisionV2(2, {1})}
                                                    << std::optional(uuid(2));
        // In a cycle every revision is somebody's parent, so there is no head and no current
        // revision.
        QTest::newRow("no heads") << QList{revisionV2(1, {2}), revisionV2(2, {1})} << std::optional<QString>();
        QTest::newRow("empty") << QList<PlanningSlotV2::Revision>() << std::optional<QString>();
    }
    void effectiveRevision()
    {
        QFETCH(QList<PlanningSlotV2::Revision>, revisions);
        QFETCH(std::optional<QString>, expected);
        const auto current = PlanningSlotV2::currentRevision(revisions);
        QCOMPARE(current ? std::optional(current->id) : std::nullopt, expected);
    }
};

TALVOR_TEST_MAIN(TimeBlocksTest)
#include "tst_timeblocks.moc"
