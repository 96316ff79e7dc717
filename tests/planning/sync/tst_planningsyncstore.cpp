/*
 * Checks that the sync's batched writes leave a planning store in the same state as the store's
 * own record-by-record operations. One test runs a shared scenario three ways: through the core
 * one record at a time, through the sync store in one call, and through the sync store in two
 * kept-back parts followed by a flush. The loaded states are then compared whole. The other tests
 * cover what waits in memory: when it reaches the store, in which order, and what the pending
 * records show meanwhile. Each test has its own temporary folder, so nothing carries over between
 * them.
 */
#include "planning/store/PlanningStoreCore.h"
#include "planning/sync/PlanningSyncStore.h"
#include "tests/planning/sync/PlanningSyncFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

namespace {

using Fetched = PlanningCloudRecords::Fetched;

// The fields that fetched records carry. They differ from the ones the tests give to
// confirmations, so a stored record shows which of the two was written last.
const QByteArray systemFields("system fields");

// Turns a store entry into a record as the server would deliver it. Just the name, type and
// payload are taken over; the entry's generation, dirty flag and own system fields are dropped.
// With `fits` false the system fields are absent, and that absence is what marks a record to be
// set aside.
Fetched fetched(const PlanningStoreEntry &entry, bool fits = true)
{
    return Fetched{entry.name, entry.type, entry.payload, fits ? std::optional(systemFields) : std::nullopt};
}

// A stored state and fetched records that meet it in every way the store knows: taken over
// new, equal, widened, mirrored from a first-version block, refused for a changed object, a
// changed type or a payload that is not JSON, and set aside for not fitting.
struct Scenario {
    PlanningStoreState stored;
    QList<Fetched> records;
};

// Builds the stored state and the nine records afresh on each call, so a test may use them without
// affecting another. The order of the records matters: the data rows below refer to them by
// position.
Scenario scenario()
{
    Scenario made;
    put(made.stored, object(u"reminder-A"_s, u"reminder"_s, u"A"_s), Types::object);
    put(made.stored, object(u"reminder-B"_s, u"reminder"_s, u"B"_s), Types::object);
    put(made.stored, slotV2({revisionV2(1)}, u"reminder-A"_s), Types::timeBlockV2);
    put(made.stored, object(u"reminder-T"_s, u"reminder"_s, u"T"_s), Types::object);
    made.stored.migrationDigest = u"done"_s;

    // Keeps the name of the stored reminder T but claims another type, so the clash is found under
    // a name the store already holds.
    PlanningStoreEntry retyped = objectEntry(u"reminder-T"_s);
    retyped.type = Types::locator.toString();
    // The name and type are those of an ordinary object, which leaves the payload as the reason
    // for refusal. The last three values have no effect, since fetched() does not copy them.
    PlanningStoreEntry notJson{u"object-reminder-N"_s, Types::object.toString(), "{not json", 1, true, {}};
    // Positions 2, 5 and 7 are the refused records and position 4 is the one that does not fit.
    // The full list therefore sets four records aside. Position 3 holds revision 1, which is
    // stored already, plus a revision 2 built on it, so the stored block grows instead of
    // clashing.
    made.records = {
        fetched(objectEntry(u"reminder-C"_s)),
        fetched(entryOf(object(u"reminder-B"_s, u"reminder"_s, u"B"_s), Types::object)),
        fetched(entryOf(object(u"reminder-A"_s, u"reminder"_s, u"changed"_s), Types::object)),
        fetched(timeBlockEntry(u"reminder-A"_s, {revisionV2(1), revisionV2(2, {1})})),
        fetched(objectEntry(u"reminder-D"_s), false),
        fetched(retyped),
        fetched(entryOf(slotV1({revisionV1(5)}, u"reminder-B"_s), Types::timeBlockV1)),
        fetched(notJson),
        fetched(objectEntry(u"reminder-E"_s)),
    };
    return made;
}

} // namespace

// What sync writes per report goes into the store at once; the result must be what the
// store's own operations give record by record.
class PlanningSyncStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fetchedRecordsMatchTheStoresOwnOperations_data()
    {
        // `order` picks records by position in scenario(). `setAside` is the number expected to
        // end up outside the records: for {7, 5, 2} it is 3, as position 4 is not among them.
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("setAside");
        QTest::newRow("as listed") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << 4;
        // Refusals at both ends and in a row show that one refused record neither stops the batch
        // nor undoes its neighbours.
        QTest::newRow("refused ones first and last") << QList<int>{2, 5, 0, 1, 3, 4, 6, 8, 7} << 4;
        QTest::newRow("refused ones in a row") << QList<int>{0, 2, 5, 7, 4, 1, 3, 6, 8} << 4;
        QTest::newRow("only refused ones") << QList<int>{7, 5, 2} << 3;
        QTest::newRow("none refused") << QList<int>{0, 1, 3, 6, 8} << 0;
    }

    void fetchedRecordsMatchTheStoresOwnOperations()
    {
        QFETCH(QList<int>, order);
        QFETCH(int, setAside);
        const Scenario base = scenario();
        QList<Fetched> records;
        for (int index : order)
            records.append(base.records[index]);

        // The reference result: each record goes through the core by itself, and the state this
        // leaves is what the batched ways are measured against.
        QTemporaryDir oneByOne;
        PlanningStoreCore core(oneByOne.path());
        QVERIFY(core.save(base.stored));
        qsizetype expectedSetAside = 0;
        for (const Fetched &record : records) {
            // The branch follows the optional system fields. Dereferencing them is valid only on
            // the first path; a record without them goes straight to quarantine under its name.
            const Result<void, PlanningStoreError> done =
                record.systemFields ? core.applyFetchedRecord(record.name, record.type, record.payload, *record.systemFields)
                                    : core.quarantineRecord(record.name, record.payload);
            // A refusal must be about incompatible records. Any other error would mean that the
            // reference run itself had failed, and counting it would hide that.
            if (!done) {
                QVERIFY(done.error().is(PlanningError::IncompatibleRecords));
                ++expectedSetAside;
            } else if (!record.systemFields) {
                ++expectedSetAside;
            }
        }

        QTemporaryDir atOnce;
        PlanningStore store(atOnce.path());
        QVERIFY(waitForTask(store.save(base.stored)));
        PlanningSyncStore sync(store);
        // Ties the reference run to the number written in the data row. Without it, both ways
        // could agree on a wrong count.
        QCOMPARE(expectedSetAside, setAside);
        const Result<qsizetype, PlanningSyncError> setAsideAtOnce = sync.applyFetched(records);
        QVERIFY(setAsideAtOnce);
        QCOMPARE(*setAsideAtOnce, expectedSetAside);
        QCOMPARE(waitForTask(store.load()).value(), core.load().value());

        // Kept back from two reports and written together: the same state.
        QTemporaryDir keptBack;
        PlanningStore keptStore(keptBack.path());
        QVERIFY(waitForTask(keptStore.save(base.stored)));
        const PlanningStoreState before = waitForTask(keptStore.load()).value();
        PlanningSyncStore keeping(keptStore);
        // Integer division leaves the larger part for the second report: nine records split into
        // four and five, three into one and two. mid(half) takes everything that remains, so no
        // record is lost to rounding.
        const qsizetype half = records.size() / 2;
        QVERIFY(keeping.keepFetched(records.mid(0, half)));
        QVERIFY(keeping.keepFetched(records.mid(half)));
        // The store on disk must still be as it was before the two reports. This relies on the
        // scenario's payloads staying below the byte limit, which would otherwise cause a write.
        QCOMPARE(waitForTask(keptStore.load()).value(), before);
        QVERIFY(keeping.flush());
        QCOMPARE(waitForTask(keptStore.load()).value(), core.load().value());
    }

    void savedRecordsStopAtTheFirstRefusal()
    {
        QTemporaryDir folder;
        PlanningStore store(folder.path());
        PlanningStoreState state;
        put(state, object(u"reminder-A"_s, u"reminder"_s), Types::object);
        put(state, object(u"reminder-B"_s, u"reminder"_s), Types::object);
        QVERIFY(waitForTask(store.save(state)));

        PlanningSyncStore sync(store);
        // The unknown name stands between two known ones. What happens to A shows that the work
        // before the refusal is kept, and what happens to B shows that nothing after it is done.
        const Result<void, PlanningSyncError> marked = sync.markSaved({{u"object-reminder-A"_s, 1, "a"},
                                                                       {u"object-unknown"_s, 1, "u"},
                                                                       {u"object-reminder-B"_s, 1, "b"}});
        QVERIFY(!marked);
        QVERIFY(marked.error().is(PlanningError::UnsupportedRecord));
        // The confirmation of A may still be waiting in memory after the refusal, so it has to be
        // flushed before the store is loaded and inspected.
        QVERIFY(sync.flush());
        const PlanningStoreState after = waitForTask(store.load()).value();
        QCOMPARE(after.records.value(u"object-reminder-A"_s).systemFields, QByteArray("a"));
        QVERIFY(!after.records.value(u"object-reminder-A"_s).dirty);
        // B was never reached: it has no system fields and remains dirty, so it is still due to be
        // sent.
        QVERIFY(!after.records.value(u"object-reminder-B"_s).systemFields);
        QVERIFY(after.records.value(u"object-reminder-B"_s).dirty);
    }

    // Confirmations wait until a thousand of them can be written at once; meanwhile the
    // pending records are already what they make of them, and any other write of the sync
    // takes them along, before its own change.
    void confirmationsAreKeptBack()
    {
        QTemporaryDir folder;
        PlanningStore store(folder.path());
        PlanningStoreState state;
        // Two records for the first step, plus exactly as many as fill the limit in the last one.
        // With a limit of 1000 that makes 1002 records, numbered 0 to 1001.
        const qsizetype count = PlanningSyncStore::keptBackRecords + 2;
        for (qsizetype i = 0; i < count; ++i)
            put(state, object(u"reminder-%1"_s.arg(i, 4, 10, QChar(u'0')), u"reminder"_s), Types::object);
        QVERIFY(waitForTask(store.save(state)));
        // The stored name is the object's identifier with "object-" in front. Padding to four
        // digits makes text order equal number order, so record 0000 sorts before all the others.
        const auto name = [](qsizetype i) { return u"object-reminder-%1"_s.arg(i, 4, 10, QChar(u'0')); };
        // Loads the store again on each call, so it shows what has been written and not what the
        // sync still holds in memory.
        const auto stored = [&store](const QString &record) { return waitForTask(store.load()).value().records.value(record); };

        PlanningSyncStore sync(store);
        // The first one was sent at an older generation: it stays pending, with the new fields.
        QVERIFY(sync.markSaved({{name(0), 0, "older"}, {name(1), 1, "one"}}));
        // Two confirmations are far below the limit, so the store must not have changed yet.
        QVERIFY(stored(name(1)).dirty);
        // The list already reflects the waiting confirmations: record 1 is gone from it, while
        // record 0 remains and carries the fields of its outdated confirmation.
        const QList<PlanningStoreEntry> pending = sync.pendingRecords().value();
        QCOMPARE(pending.size(), count - 1);
        QCOMPARE(pending.first().name, name(0));
        QCOMPARE(pending.first().systemFields, QByteArray("older"));

        // The server's version of the second one comes after its confirmation.
        QVERIFY(sync.applyFetched({fetched(stored(name(1)))}));
        QCOMPARE(stored(name(0)).systemFields, QByteArray("older"));
        QVERIFY(stored(name(0)).dirty);
        // Proves the order of the two writes. Had the fetched version gone first, the later
        // confirmation would have left "one" here.
        QCOMPARE(stored(name(1)).systemFields, systemFields);
        QVERIFY(!stored(name(1)).dirty);

        QList<PlanningSyncStore::SavedRecord> saved;
        // Covers records 2 to count - 2, which is one less than the limit. With 1000 that is 999
        // confirmations, and the next single one must cause the write. The two earlier ones no
        // longer count, as applyFetched has written them.
        for (qsizetype i = 2; i < count - 1; ++i)
            saved.append({name(i), 1, "saved"});
        QVERIFY(sync.markSaved(saved));
        QVERIFY(stored(name(2)).dirty);
        QVERIFY(sync.markSaved({{name(count - 1), 1, "saved"}}));
        QVERIFY(!stored(name(2)).dirty);
        QVERIFY(!stored(name(count - 1)).dirty);
        // Record 0 is the one left over, because its confirmation was for generation 0 and not for
        // the current one.
        QCOMPARE(sync.pendingRecords().value().size(), 1);
    }

    // Fetched records kept back are written before the pending records are read, and at once
    // when their payloads reach the byte limit.
    void fetchedRecordsAreKeptBack()
    {
        QTemporaryDir folder;
        PlanningStore store(folder.path());
        const Scenario base = scenario();
        QVERIFY(waitForTask(store.save(base.stored)));
        const auto holds = [&store](const QString &name) { return waitForTask(store.load()).value().records.contains(name); };
        PlanningSyncStore sync(store);

        const Fetched taken = fetched(objectEntry(u"reminder-C"_s));
        QVERIFY(sync.keepFetched({taken}));
        QVERIFY(!holds(taken.name));
        // Called for its side effect: reading the pending records must first write the fetched
        // record that was kept back.
        QVERIFY(sync.pendingRecords());
        QVERIFY(holds(taken.name));

        // The payload is exactly as long as the limit, so reaching it is enough and it need not be
        // exceeded. Without system fields the record goes to quarantine, where the check below
        // finds it without a flush.
        const Fetched large{u"object-reminder-L"_s, Types::object.toString(),
                            QByteArray(PlanningSyncStore::keptBackBytes, 'x'), std::nullopt};
        QVERIFY(sync.keepFetched({large}));
        QCOMPARE(waitForTask(store.load()).value().quarantine.value(large.name).size(), 1);
    }
};

TALVOR_TEST_MAIN(PlanningSyncStoreTest)
#include "tst_planningsyncstore.moc"
