/*
 * Tests the store that keeps when and for how long reminders are planned, on a real database file
 * in a temporary folder. A change goes from a ScheduleStore method to the planning journal, then
 * to the save function, and last to the completion the journal returned; refusal at an earlier
 * step rolls the change back. Rows are also written straight through the shared ObjectContext,
 * past the store's checks, to create duplicates and damaged values. Closing and reopening the
 * stores stands for a new launch. Exports of the rows serve as the baseline that applySyncRecords
 * compares before it changes anything.
 */
#include "core/CanonicalJson.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>

using namespace talvor;
using namespace Qt::StringLiterals;

// Lets QTest carry records, alone or in lists, in the data columns of the tests below.
Q_DECLARE_METATYPE(talvor::ScheduleStore::SyncRecord)

namespace {

using Mode = PersistenceStoreStatus::Mode;
using Record = ScheduleStore::SyncRecord;
using Kind = ScheduleMutationError::Kind;

// The fake clock starts here in every test, so expected dates are plain offsets from it. In the
// JSON of a record this date appears as the number 800000000.
const Date t0(800000000);

// What the planning journal was handed, and what it answers.
struct JournalSpy {
    // One pair per call: the exported records before the change and those after it. A call the
    // journal refuses is noted too, since it is added before the failure is looked at.
    QList<QPair<QList<Record>, QList<Record>>> calls;
    // Counts completions that were run, not those handed out: the store is expected to run one
    // only after its save succeeded.
    int completions = 0;
    std::optional<QString> failure;

    ScheduleStore::PlanningJournal hook()
    {
        // The closure holds the address of this spy and reads failure when it is called. A test
        // can therefore change the answer after installing the hook, but the spy must stay in
        // place as long as the store may call it.
        return [this](const QList<Record> &before, const QList<Record> &after)
                   -> Result<ScheduleStore::JournalCompletion, QString> {
            calls.append({before, after});
            if (failure)
                return Failure{*failure};
            return ScheduleStore::JournalCompletion([this] { ++completions; });
        };
    }
};

} // namespace

// One store on one file, built anew for a test function or data row. Tests that need another mode
// or a second store on the same context build their own beside it.
class ScheduleStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The stores are closed before the folder is replaced, because emplace removes the old
        // folder and the open database lies in it. The store goes before the local objects it
        // works on.
        m_store.reset();
        m_local.reset();
        m_root.emplace();
        m_clock.set(t0);
        m_saveFailure.reset();
        // Assigned in place, so the spy keeps its address. The store that held the earlier hook is
        // already gone.
        m_journal = JournalSpy{};
        m_diagnostics.calls.clear();
        reopen();
    }

    void placesAndKeepsRowsAcrossLaunches()
    {
        const auto placed = m_store->setSchedule(u"R1"_s, t0.addingSeconds(3600), 1800, true);
        QVERIFY(placed.hasValue());
        QCOMPARE((*placed)->createdAt(), std::optional(t0));
        m_clock.advance(60);
        QVERIFY(m_store->setDuration(u"R1"_s, 2700).hasValue());
        QVERIFY(m_store->setDuration(u"R2"_s, 900).hasValue());
        QVERIFY(m_store->removeFromCalendar(u"R3"_s).hasValue());
        // Four calls leave three entries: R3 has no row, so taking it off the calendar succeeds
        // without changing or reporting anything.
        QCOMPARE(m_diagnostics.ran(), (QStringList{u"feature reminders/schedule_item/success"_s,
                                                   u"feature reminders/edit_item/success"_s,
                                                   u"feature reminders/edit_item/success"_s}));

        reopen();
        const auto first = m_store->schedule(u"R1"_s);
        QVERIFY(first);
        QCOMPARE(first->plannedStart(), std::optional(t0.addingSeconds(3600)));
        QCOMPARE(first->duration(), 2700.0);
        QVERIFY(first->isOnCalendar());
        QCOMPARE(first->createdAt(), std::optional(t0));
        // The later change of duration moved the update date by 60 seconds and left the creation
        // date alone.
        QCOMPARE(first->updatedAt(), std::optional(t0.addingSeconds(60)));
        // A row made by setDuration has no place on the calendar.
        const auto second = m_store->schedule(u"R2"_s);
        QVERIFY(!second->plannedStart());
        QVERIFY(!second->isOnCalendar());
        QVERIFY(!m_store->schedule(u"R3"_s));

        m_clock.advance(60);
        // Taking a reminder off the calendar clears the flag but keeps its planned start, unlike a
        // record applied by sync, which drops the start too.
        QVERIFY(m_store->removeFromCalendar(u"R1"_s).hasValue());
        QVERIFY(!m_store->schedule(u"R1"_s)->isOnCalendar());
        QCOMPARE(m_store->schedule(u"R1"_s)->plannedStart(), std::optional(t0.addingSeconds(3600)));
        QVERIFY(m_store->removeSchedule(u"R2"_s).hasValue());
        // Removing a row that is already gone succeeds, so the call can be repeated.
        QVERIFY(m_store->removeSchedule(u"R2"_s).hasValue());
        reopen();
        QVERIFY(!m_store->schedule(u"R2"_s));
        QCOMPARE(m_store->containsSchedule(u"R1"_s).value(), true);
        QCOMPARE(m_store->containsSchedule(u"R2"_s).value(), false);
    }

    void identifiersAreCheckedNotChanged()
    {
        // An identifier of nothing but white space counts as missing, just as an empty one does.
        QCOMPARE(m_store->setDuration(u" \n\t"_s, 60).error().kind, Kind::MissingStableIdentifier);
        QCOMPARE(m_store->setSchedule(QString(), t0, 60, true).error().kind, Kind::MissingStableIdentifier);
        QCOMPARE(m_store->containsSchedule(u"  "_s).error().description(),
                 u"The reminder has no stable identifier. Scheduling was blocked."_s);
        // Spaces around an identifier are part of it. Trimming would make it match another
        // reminder, so a row for A with spaces is not found under plain A, and the export carries
        // the spaces as well.
        QVERIFY(m_store->setDuration(u" A "_s, 60).hasValue());
        QVERIFY(m_store->schedule(u" A "_s));
        QVERIFY(!m_store->schedule(u"A"_s));
        QCOMPARE(m_store->syncRecords().value().at(0).externalID, u" A "_s);
    }

    void durationsMustBeFiniteAndNotNegative_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity();
        // Negative values are refused, but zero is not: the test writes a duration of 0 at its
        // end.
        QTest::newRow("negative") << -60.0;
    }

    void durationsMustBeFiniteAndNotNegative()
    {
        QFETCH(double, duration);
        m_store->setPlanningJournal(m_journal.hook());
        QVERIFY(m_store->setDuration(u"kept"_s, 600).hasValue());

        const auto bySchedule = m_store->setSchedule(u"R1"_s, t0, duration, true);
        QCOMPARE(bySchedule.error().kind, Kind::InvalidDuration);
        QVERIFY(bySchedule.error().description().startsWith(u"The duration of "_s));
        QCOMPARE(m_store->setDuration(u"kept"_s, duration).error().kind, Kind::InvalidDuration);
        // The baseline is the current export, so the duration is what makes this call fail and not
        // a stale baseline.
        QCOMPARE(m_store->applySyncRecords(m_store->syncRecords().value(), {Record{u"R2"_s, {}, duration, false}})
                     .error()
                     .kind,
                 Kind::InvalidDuration);

        // Nothing was written, so every later write, and planning sync, still work.
        QCOMPARE(m_store->syncRecords().value(), (QList<Record>{{u"kept"_s, {}, 600, false}}));
        QVERIFY(m_store->setDuration(u"kept"_s, 0).hasValue());
        // Two calls for the durations 600 and 0. The three refused changes did not reach the
        // journal.
        QCOMPARE(m_journal.calls.size(), 2);
    }

    // An empty refusal means that writing is allowed in that mode. MemoryOnly appears twice: as an
    // emergency it refuses writes, since they would be lost on exit, but it accepts them when
    // memory was asked for.
    void writeGuardFollowsTheMode_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("explicitInMemory");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("loading") << Mode::Loading << false
                                 << u"The schedule database is loading. Wait a moment and try again."_s;
        QTest::newRow("primary") << Mode::Primary << false << QString();
        QTest::newRow("recovery") << Mode::Recovery << false << QString();
        QTest::newRow("emergency memory")
            << Mode::MemoryOnly << false
            << u"Local storage is unavailable. The change was blocked to prevent losing it on exit. Repair storage and "
               "restart Talvor."_s;
        QTest::newRow("explicit memory") << Mode::MemoryOnly << true << QString();
        QTest::newRow("unavailable")
            << Mode::Unavailable << false
            << u"The schedule database is unavailable. No change was made. Repair storage and restart Talvor."_s;
    }

    void writeGuardFollowsTheMode()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, explicitInMemory);
        QFETCH(QString, refusal);
        // The context works in memory in every row; only the status is set by hand. The outcomes
        // thus depend on the reported mode and not on a real storage failure.
        const LocalObjectStore memory = openLocalObjectStore(true);
        auto status = std::make_shared<PersistenceStoreStatus>(explicitInMemory);
        status->store({mode, {}, {}, {}, {}});
        ScheduleStore store(memory.context, status, [&] { return memory.context->save(); }, {}, m_clock, m_diagnostics);
        // Written through the context, because the store would refuse to create the row in the
        // guarded modes.
        QVERIFY(memory.context->insert(ReminderSchedule::entityName)->setValue(u"externalID", u"R1"_s));
        QVERIFY(memory.context->save().hasValue());

        // Covers two calls that only read, containsSchedule and syncRecords, because the guard
        // holds for them as well. R2 is removed rather than R1, so that R1 is still there for the
        // read at the end. The empty baseline does not match the row, but that gives the value
        // false and not an error.
        const QList<std::optional<ScheduleMutationError>> outcomes{
            error(store.ensureWritable()),
            error(store.setSchedule(u"R1"_s, t0, 60, true)),
            error(store.setDuration(u"R1"_s, 60)),
            error(store.removeFromCalendar(u"R1"_s)),
            error(store.removeSchedule(u"R2"_s)),
            error(store.mergeDuplicates(u"R1"_s)),
            error(store.containsSchedule(u"R1"_s)),
            error(store.syncRecords()),
            error(store.applySyncRecords({}, {})),
        };
        for (const auto &outcome : outcomes) {
            QCOMPARE(outcome.has_value(), !refusal.isEmpty());
            if (outcome) {
                QCOMPARE(outcome->kind, Kind::StoreUnavailable);
                // The error carries the mode, from which its text differs between loading,
                // unavailable and emergency memory.
                QCOMPARE(outcome->mode, mode);
                QCOMPARE(outcome->description(), refusal);
            }
        }
        // Reads answer in every mode.
        QVERIFY(store.schedule(u"R1"_s));
        QVERIFY(store.duplicateExternalIDs().hasValue());
    }

    void withoutDatabaseReadsFindNothing()
    {
        StoreFaultsAll faults;
        // The injector fails the load, and since memory was not asked for, the store ends up
        // Unavailable.
        const LocalObjectStore none = openLocalObjectStore(false, m_root->filePath(u"x/Slot.sqlite"_s),
                                                           {faults.injector(), writeFileDurably});
        QCOMPARE(none.status->mode(), Mode::Unavailable);
        ScheduleStore store(none.context, none.status, [&] { return none.context->save(); }, {}, m_clock, m_diagnostics);
        // Three ways to answer without a database: a lookup finds nothing, a write is refused by
        // the guard, and the search for duplicates reports that reading failed.
        QVERIFY(!store.schedule(u"R1"_s));
        QCOMPARE(store.setDuration(u"R1"_s, 60).error().kind, Kind::StoreUnavailable);
        QCOMPARE(store.duplicateExternalIDs().error().kind, Kind::PersistenceFailed);
    }

    void duplicatesBlockWritesUntilMerged_data()
    {
        // updatedAt and createdAt of three rows, as seconds after t0 (-1: missing); the row that stays.
        QTest::addColumn<QList<int>>("updated");
        QTest::addColumn<QList<int>>("created");
        QTest::addColumn<int>("kept");

        QTest::newRow("latest update wins") << QList{10, 30, 20} << QList{0, 0, 0} << 1;
        // Rows 0 and 1 share the latest update, 30, so the creation decides: 2 is later than 1 and
        // row 1 stays. Row 2, updated at 5, is out before creation is looked at.
        QTest::newRow("equal updates: latest creation") << QList{30, 30, 5} << QList{1, 2, 0} << 1;
        // An update at t0 itself beats a missing one, even though the rows without an update were
        // created later, at 9.
        QTest::newRow("missing update is the distant past") << QList{-1, 0, -1} << QList{9, 0, 9} << 1;
        QTest::newRow("all missing: latest creation") << QList{-1, -1, -1} << QList{-1, 4, 3} << 1;
    }

    void duplicatesBlockWritesUntilMerged()
    {
        QFETCH(QList<int>, updated);
        QFETCH(QList<int>, created);
        QFETCH(int, kept);
        const auto at = [](int seconds) { return seconds < 0 ? std::optional<Date>() : std::optional(t0.addingSeconds(seconds)); };
        QVERIFY(m_store->setDuration(u"other"_s, 60).hasValue());
        // The rows get the durations 100, 200 and 300, so the duration left after the merge tells
        // which row was kept: row 1 gives 200.
        for (int i = 0; i < updated.size(); ++i)
            insertRow(u"DUP"_s, 100.0 * (i + 1), at(updated[i]), at(created[i]));
        m_store->setPlanningJournal(m_journal.hook());

        const QString blocked = u"Duplicate reminder DUP in the schedule database. Writing was blocked."_s;
        // Removal is blocked like the other writes: with several rows for one reminder the store
        // does not choose one by itself. The check is per reminder, so other can still be changed
        // below.
        QCOMPARE(m_store->setSchedule(u"DUP"_s, t0, 60, true).error().description(), blocked);
        QCOMPARE(m_store->setDuration(u"DUP"_s, 60).error().description(), blocked);
        QCOMPARE(m_store->removeFromCalendar(u"DUP"_s).error().description(), blocked);
        QCOMPARE(m_store->removeSchedule(u"DUP"_s).error().description(), blocked);
        QVERIFY(m_store->schedule(u"DUP"_s));
        QVERIFY(m_store->setDuration(u"other"_s, 120).hasValue());
        QCOMPARE(m_store->duplicateExternalIDs().value(), QStringList{u"DUP"_s});
        // The export lists the duplicates one by one: three rows of DUP and one of other.
        QCOMPARE(m_store->syncRecords().value().size(), 4);

        // The change of other above was journalled; clearing leaves the call of the merge alone to
        // be counted.
        m_journal.calls.clear();
        // The result is the number of rows removed, two of three. Merging again after the reopen
        // finds a single row and returns 0.
        QCOMPARE(m_store->mergeDuplicates(u"DUP"_s).value(), 2);
        QCOMPARE(m_journal.calls.size(), 1);
        // The journal sees one record per reminder on both sides: the planning records cannot
        // carry a reminder twice.
        QCOMPARE(m_journal.calls[0].first.size(), 2);
        QCOMPARE(m_journal.calls[0].second.size(), 2);
        reopen();
        QCOMPARE(m_store->duplicateExternalIDs().value(), QStringList{});
        QCOMPARE(m_store->schedule(u"DUP"_s)->duration(), 100.0 * (kept + 1));
        QCOMPARE(m_store->mergeDuplicates(u"DUP"_s).value(), 0);
        QVERIFY(m_store->setDuration(u"DUP"_s, 60).hasValue());
    }

    void mergingOneRowSavesNothing()
    {
        QVERIFY(m_store->setDuration(u"R1"_s, 60).hasValue());
        // The spy starts after the row was written, so it counts just the saves that the merges
        // would make.
        QSignalSpy saved(m_local->context.get(), &ObjectContext::saved);
        QCOMPARE(m_store->mergeDuplicates(u"R1"_s).value(), 0);
        QCOMPARE(m_store->mergeDuplicates(u"none"_s).value(), 0);
        QCOMPARE(saved.count(), 0);
        // A blank identifier is an error, while an unknown one simply has nothing to merge.
        QCOMPARE(m_store->mergeDuplicates(u" "_s).error().kind, Kind::MissingStableIdentifier);
    }

    void journalHearsEveryChangeBeforeItIsSaved()
    {
        // Written before the journal is installed: the journal does not hear of B being made, but
        // finds it in the records before the next change.
        QVERIFY(m_store->setDuration(u"B"_s, 60).hasValue());
        m_store->setPlanningJournal(m_journal.hook());
        QSignalSpy saved(m_local->context.get(), &ObjectContext::saved);
        QVERIFY(m_store->setSchedule(u"A"_s, t0, 300, true).hasValue());
        QCOMPARE(m_journal.calls.size(), 1);
        QCOMPARE(m_journal.calls[0].first, (QList<Record>{{u"B"_s, {}, 60, false}}));
        QCOMPARE(m_journal.calls[0].second, (QList<Record>{{u"A"_s, t0, 300, true}, {u"B"_s, {}, 60, false}}));
        QCOMPARE(m_journal.completions, 1);
        QCOMPARE(saved.count(), 1);

        // No change: no journal call and no save.
        QVERIFY(m_store->removeFromCalendar(u"missing"_s).hasValue());
        QCOMPARE(m_journal.calls.size(), 1);

        m_journal.failure = u"journal is full"_s;
        // The journal refuses before anything is saved. The new duration is rolled back to 60, the
        // context has no changes left, and the completion count stays at 1.
        const auto refused = m_store->setDuration(u"B"_s, 999);
        QCOMPARE(refused.error().description(), u"Could not save the schedule: journal is full"_s);
        QCOMPARE(m_store->schedule(u"B"_s)->duration(), 60.0);
        QVERIFY(!m_local->context->hasChanges());
        QCOMPARE(m_journal.completions, 1);

        m_journal.failure.reset();
        // Here the journal accepts and the save fails afterwards. The completion is not run, so
        // the planning side is not told that a change was kept which the file does not have.
        m_saveFailure = ObjectStoreError{ObjectStoreError::Kind::SaveFailed, {}, u"disk full"_s, 13};
        const auto unsaved = m_store->setSchedule(u"C"_s, t0, 60, true);
        QCOMPARE(unsaved.error().kind, Kind::PersistenceFailed);
        QVERIFY(unsaved.error().detail.endsWith(u"disk full"_s));
        QCOMPARE(m_journal.completions, 1);
        QVERIFY(!m_store->schedule(u"C"_s));
        QVERIFY(!m_local->context->hasChanges());
    }

    void exportIsSortedByCodePoint()
    {
        // Sorting by UTF-16 units would differ here: U+1F600 is stored as surrogates starting with
        // 0xD83D, which is below 0xFF21. By code point it is the larger one and comes last.
        for (const QString &id : {u"b"_s, u"\U0001F600"_s, u"\uFF21"_s, u"B"_s, u"a"_s})
            QVERIFY(m_store->setDuration(id, 60).hasValue());
        QStringList order;
        const QList<Record> records = m_store->syncRecords().value();
        for (const Record &record : records)
            order.append(record.externalID);
        QCOMPARE(order, (QStringList{u"B"_s, u"a"_s, u"b"_s, u"\uFF21"_s, u"\U0001F600"_s}));
    }

    void damagedRowsAreLeftOutAndNamed()
    {
        QVERIFY(m_store->setDuration(u"good"_s, 60).hasValue());
        // The store itself refuses such values, so these rows go through the context.
        insertRow(u"minus"_s, -5, t0, t0);
        insertRow(u"infinite"_s, std::numeric_limits<double>::infinity(), t0, t0);
        insertRow(QString(), 60, t0, t0);
        m_store->setPlanningJournal(m_journal.hook());

        const ScheduleStore::SyncExport exported = m_store->exportSyncRecords().value();
        QCOMPARE(exported.records, (QList<Record>{{u"good"_s, {}, 60, false}}));
        QCOMPARE(exported.skipped.size(), 3);
        // Skipped rows are sorted by identifier, with the missing one first, and an empty
        // identifier is reported as none at all.
        QCOMPARE(exported.skipped[0].externalID, std::nullopt);
        QCOMPARE(exported.skipped[0].description(),
                 u"A schedule row without a reminder identifier is damaged and is left out of planning sync."_s);
        QCOMPARE(exported.skipped[1].externalID, std::optional(u"infinite"_s));
        QCOMPARE(exported.skipped[2].externalID, std::optional(u"minus"_s));
        QCOMPARE(exported.skipped[2].description(),
                 u"The schedule of reminder minus is damaged (a duration of -5 s) and is left out of planning sync. "
                 "Set its duration again or remove its schedule."_s);

        // The other reminders are still written and journalled.
        QVERIFY(m_store->setDuration(u"good"_s, 120).hasValue());
        QVERIFY(m_store->setSchedule(u"new"_s, t0, 30, true).hasValue());
        QCOMPARE(m_journal.calls.size(), 2);
        // The journal gets the usable records only. The three damaged rows are still in the
        // database, but they do not stop changes to other reminders.
        QCOMPARE(m_journal.calls[1].second, (QList<Record>{{u"good"_s, {}, 120, false}, {u"new"_s, t0, 30, true}}));
    }

    void damagedRowIsRepairedByItsReminder_data()
    {
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QList<Record>>("after");
        QTest::newRow("duration") << u"setDuration"_s << QList<Record>{{u"bad"_s, {}, 300, false}};
        QTest::newRow("schedule") << u"setSchedule"_s << QList<Record>{{u"bad"_s, t0, 300, true}};
        // Removal expects an empty export: the damaged row is gone and not just left out, which
        // the check for skipped rows confirms.
        QTest::newRow("removal") << u"removeSchedule"_s << QList<Record>{};
        QTest::newRow("applied record") << u"applySyncRecords"_s << QList<Record>{{u"bad"_s, {}, 300, false}};
    }

    void damagedRowIsRepairedByItsReminder()
    {
        QFETCH(QString, repair);
        QFETCH(QList<Record>, after);
        // A duration of -5 is never exported, so the baseline of this store is empty. That is why
        // the last repair passes an empty list as its baseline and is accepted.
        insertRow(u"bad"_s, -5, t0, t0);
        m_store->setPlanningJournal(m_journal.hook());

        if (repair == u"setDuration"_s)
            QVERIFY(m_store->setDuration(u"bad"_s, 300).hasValue());
        else if (repair == u"setSchedule"_s)
            QVERIFY(m_store->setSchedule(u"bad"_s, t0, 300, true).hasValue());
        else if (repair == u"removeSchedule"_s)
            QVERIFY(m_store->removeSchedule(u"bad"_s).hasValue());
        else
            QCOMPARE(m_store->applySyncRecords({}, {Record{u"bad"_s, {}, 300, false}}).value(), true);

        // The repair has to be in the file, so the row is checked after closing and opening the
        // store again.
        reopen();
        const ScheduleStore::SyncExport exported = m_store->exportSyncRecords().value();
        QCOMPARE(exported.records, after);
        QVERIFY(exported.skipped.isEmpty());
        // The damaged row was rewritten in place, not joined by a second one.
        QCOMPARE(m_store->duplicateExternalIDs().value(), QStringList{});
    }

    void syncRecordJsonHasFixedKeys()
    {
        const Record placed{u"R/1"_s, t0, 1800.5, true};
        // The keys come out sorted, whatever order toJson fills them in. A record without a
        // planned start leaves the key out instead of writing null, as the next one shows.
        QCOMPARE(canonicalJson(QJsonValue(placed.toJson())),
                 QByteArray(R"({"duration":1800.5,"externalID":"R/1","isOnCalendar":true,"plannedStart":800000000})"));
        const Record unplaced{u"R2"_s, {}, 60, false};
        QCOMPARE(canonicalJson(QJsonValue(unplaced.toJson())), QByteArray(R"({"duration":60,"externalID":"R2","isOnCalendar":false})"));
        // Encoding and decoding must give back an equal record, with and without a start.
        QCOMPARE(Record::fromJson(placed.toJson()).value(), placed);
        QCOMPARE(Record::fromJson(unplaced.toJson()).value(), unplaced);
    }

    void syncRecordDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // The rows that decode all give the same record: A, 60 seconds, off the calendar, no
        // start. A null start and a missing one mean the same, and unknown keys do not hinder
        // reading.
        QTest::newRow("no planned start") << QByteArray(R"({"externalID":"A","duration":60,"isOnCalendar":false})") << true;
        QTest::newRow("null planned start")
            << QByteArray(R"({"externalID":"A","duration":60,"isOnCalendar":false,"plannedStart":null})") << true;
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"externalID":"A","duration":60,"isOnCalendar":false,"colorHex":"ffffff"})") << true;
        QTest::newRow("no identifier") << QByteArray(R"({"duration":60,"isOnCalendar":false})") << false;
        QTest::newRow("no duration") << QByteArray(R"({"externalID":"A","isOnCalendar":false})") << false;
        QTest::newRow("no calendar flag") << QByteArray(R"({"externalID":"A","duration":60})") << false;
        // Values are not converted: text in the place of a number makes the whole record fail.
        QTest::newRow("duration as text") << QByteArray(R"({"externalID":"A","duration":"60","isOnCalendar":false})") << false;
        QTest::newRow("start as text")
            << QByteArray(R"({"externalID":"A","duration":60,"isOnCalendar":true,"plannedStart":"2026-01-01"})") << false;
    }

    void syncRecordDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const auto decoded = Record::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(decoded.hasValue(), decodes);
        if (decodes)
            QCOMPARE(decoded.value(), (Record{u"A"_s, {}, 60, false}));
    }

    // Every way the rows can change between two exports: the second export shows the change,
    // as a store that never read before does.
    void aWriteBetweenExportsIsNeverHidden_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QList<Record>>("expected");
        const Record r1{u"R1"_s, {}, 600, false};
        const Record r2{u"R2"_s, {}, 900, false};
        QTest::newRow("set by the store") << u"set"_s << QList{Record{u"R1"_s, t0, 1200, true}, r2};
        QTest::newRow("removed by the store") << u"remove"_s << QList{r1};
        QTest::newRow("applied from planning") << u"apply"_s << QList{r1, Record{u"R2"_s, t0, 900, true}};
        QTest::newRow("another store on the context") << u"other store"_s << QList{r1, r2, Record{u"R3"_s, {}, 60, false}};
        // R0 sorts before R1, so the row written past the store has to appear at the head of the
        // list and not at its end.
        QTest::newRow("saved by another user of the context") << u"context"_s << QList{Record{u"R0"_s, {}, 30, false}, r1, r2};
        QTest::newRow("changed, not saved") << u"unsaved"_s << QList{Record{u"R1"_s, {}, 1200, false}, r2};
        // The expected list equals the one before the write, because the rollback undoes it.
        QTest::newRow("read while changed, then rolled back") << u"rolled back"_s << QList{r1, r2};
    }

    void aWriteBetweenExportsIsNeverHidden()
    {
        QFETCH(QString, write);
        QFETCH(QList<Record>, expected);
        // With planning sync on, a write keeps the export the journal heard.
        m_store->setPlanningJournal(m_journal.hook());
        QVERIFY(m_store->setDuration(u"R1"_s, 600).hasValue());
        QVERIFY(m_store->setDuration(u"R2"_s, 900).hasValue());
        // The rows are exported through both methods before the write, so whatever the store keeps
        // from an export is in place and would show if it were reused wrongly.
        const QList<Record> before = m_store->syncRecords().value();
        QCOMPARE(m_store->exportSyncRecords().value().records, before);

        ObjectContext &context = *m_local->context;
        // Saves the shared context directly. The other stores built here use it in place of the
        // save function that can be made to fail.
        const auto save = [&context]() -> Result<void, ObjectStoreError> { return context.save(); };
        // Only the entry the data row names is run. The functions work on the store and context of
        // this test and return whether the write, or the read in between, went as planned.
        const QHash<QString, std::function<bool()>> writes{
            {u"set"_s, [&] { return m_store->setSchedule(u"R1"_s, t0, 1200, true).hasValue(); }},
            {u"remove"_s, [&] { return m_store->removeSchedule(u"R2"_s).hasValue(); }},
            {u"apply"_s,
             [&] {
                 // The first record is handed back unchanged and R2 gets a start, so the call has
                 // to find the baseline valid and change one row.
                 const auto applied = m_store->applySyncRecords(before, {before[0], Record{u"R2"_s, t0, 900, true}});
                 return applied.hasValue() && *applied;
             }},
            {u"other store"_s,
             [&] {
                 // A second store on the same context: m_store is not told of this write by any
                 // call to itself.
                 ScheduleStore other(m_local->context, m_local->status, save, {}, m_clock, m_diagnostics);
                 return other.setDuration(u"R3"_s, 60).hasValue();
             }},
            {u"context"_s,
             [&] {
                 insertRow(u"R0"_s, 30, t0, t0);
                 return true;
             }},
            {u"unsaved"_s,
             [&] {
                 // Changes the row object and does not save. The export has to show the context as
                 // it stands, unsaved changes included.
                 m_store->schedule(u"R1"_s)->setDuration(1200);
                 return context.hasChanges();
             }},
            {u"rolled back"_s,
             [&] {
                 m_store->schedule(u"R1"_s)->setDuration(1200);
                 // The export in the middle shows the unsaved 1200. After the rollback that result
                 // must not be given out again, as the row is back at 600.
                 const bool seen = m_store->syncRecords().value().at(0).duration == 1200;
                 context.rollback();
                 return seen;
             }},
        };
        QVERIFY(writes.value(write)());

        QCOMPARE(m_store->syncRecords().value(), expected);
        QCOMPARE(m_store->exportSyncRecords().value().records, expected);
        // A store that has exported nothing yet serves as the reference: it can only read the rows
        // themselves.
        ScheduleStore fresh(m_local->context, m_local->status, save, {}, m_clock, m_diagnostics);
        QCOMPARE(fresh.syncRecords().value(), expected);
    }

    void applyingNeedsTheBaseline()
    {
        QVERIFY(m_store->setSchedule(u"A"_s, t0, 600, true).hasValue());
        QVERIFY(m_store->setDuration(u"B"_s, 300).hasValue());
        m_store->setPlanningJournal(m_journal.hook());
        const QList<Record> baseline = m_store->syncRecords().value();
        QSignalSpy saved(m_local->context.get(), &ObjectContext::saved);

        QList<Record> changedDuration = baseline;
        changedDuration[1].duration = 301;
        QList<Record> reordered{baseline[1], baseline[0]};
        // Four baselines that do not match: one duration off by a second, the right records in the
        // wrong order, one record missing, and none. The answer is the value false, not an error,
        // and C is not added.
        for (const QList<Record> &stale : {changedDuration, reordered, baseline.mid(1), QList<Record>{}}) {
            QCOMPARE(m_store->applySyncRecords(stale, {Record{u"C"_s, {}, 60, false}}).value(), false);
            QCOMPARE(m_store->syncRecords().value(), baseline);
        }
        // Applying what the store already holds is accepted and saves nothing.
        QCOMPARE(m_store->applySyncRecords(baseline, baseline).value(), true);
        QCOMPARE(saved.count(), 0);

        // Moves the clock to t0 plus 30, so a row touched by the next call can be told from one
        // left alone.
        m_clock.advance(30);
        const QList<Record> incoming{
            {u"A"_s, t0.addingSeconds(900), 600, false},   // off the calendar: the start goes too
            {u"B"_s, {}, 300, true},                       // on the calendar without a start: stays off
            {u"C"_s, t0.addingSeconds(60), 120, true},     // new
        };
        QCOMPARE(m_store->applySyncRecords(baseline, incoming).value(), true);
        QCOMPARE(saved.count(), 1);
        // The journal is installed but not called: records applied by sync do not go back to it as
        // local changes.
        QCOMPARE(m_journal.calls.size(), 0);
        // A loses its start together with the flag. B asked for the calendar without a start and
        // stays off it, which makes it equal to the held row, so its update date does not move.
        QCOMPARE(m_store->syncRecords().value(),
                 (QList<Record>{{u"A"_s, {}, 600, false}, {u"B"_s, {}, 300, false}, {u"C"_s, t0.addingSeconds(60), 120, true}}));
        QCOMPARE(m_store->schedule(u"C"_s)->createdAt(), std::optional(t0.addingSeconds(30)));
        // Only the changed row was touched.
        QCOMPARE(m_store->schedule(u"B"_s)->updatedAt(), std::optional(t0));
    }

    void applyingRewritesARowOnTheCalendarWithoutStart()
    {
        // No start is set, but the row is flagged as on the calendar, a state the store does not
        // take over from records.
        insertRow(u"A"_s, 60, t0, t0, true);
        const QList<Record> baseline = m_store->syncRecords().value();
        QCOMPARE(baseline, (QList<Record>{{u"A"_s, {}, 60, true}}));
        // The baseline is applied to itself, and still the row changes: a record on the calendar
        // without a start is stored as off it.
        QCOMPARE(m_store->applySyncRecords(baseline, baseline).value(), true);
        QCOMPARE(m_store->syncRecords().value(), (QList<Record>{{u"A"_s, {}, 60, false}}));
    }

    void applyingFailsWholeOnDuplicatesAndBadRecords()
    {
        insertRow(u"D"_s, 60, t0, t0);
        insertRow(u"D"_s, 90, t0, t0);
        const QList<Record> baseline = m_store->syncRecords().value();
        // The valid new record stands before the one for the duplicated D. When D fails, the new
        // row must be gone as well, which the comparison with the baseline shows.
        const auto duplicate = m_store->applySyncRecords(baseline, {Record{u"new"_s, {}, 10, false}, Record{u"D"_s, {}, 5, false}});
        QCOMPARE(duplicate.error().kind, Kind::DuplicateReminder);
        QCOMPARE(m_store->syncRecords().value(), baseline);
        QVERIFY(!m_local->context->hasChanges());

        QCOMPARE(m_store->applySyncRecords(baseline, {Record{u" "_s, {}, 10, false}}).error().kind,
                 Kind::MissingStableIdentifier);

        // Now the records are good and the save itself fails. The rows have to be back at the
        // baseline here too.
        m_saveFailure = ObjectStoreError{ObjectStoreError::Kind::SaveFailed, {}, u"disk full"_s, 13};
        QCOMPARE(m_store->applySyncRecords(baseline, {Record{u"new"_s, {}, 10, false}}).error().kind,
                 Kind::PersistenceFailed);
        m_saveFailure.reset();
        QCOMPARE(m_store->syncRecords().value(), baseline);
    }

    // A pass works out on a worker which records to apply and hands the store only those:
    // for every case the store ends as it ends when handed all of them, or fails alike.
    void applyingOnlyTheRecordsToApplyDoesTheSame()
    {
        // A case lists the changed records only; the apply function below places them among the
        // records the store already holds.
        struct Case {
            const char *name;
            QList<Record> incoming;
            // Whether the store holds a row whose identifier is blank, which is exported.
            bool blankRow = false;
        };
        // The cases cover changes that succeed, records that fail and a repeated reminder. The
        // first and last change nothing by themselves, but the flagged row C is rewritten if the
        // call gets that far.
        const QList<Case> cases{
            {"unchanged", {}},
            {"moved", {{u"A"_s, t0.addingSeconds(900), 600, true}}},
            {"off the calendar", {{u"A"_s, t0, 600, false}}},
            {"longer", {{u"B"_s, {}, 900, false}}},
            {"new", {{u"N"_s, t0, 60, true}}},
            {"twice", {{u"B"_s, t0, 60, true}, {u"B"_s, {}, 120, false}}},
            {"no identifier", {{u" "_s, {}, 60, false}}},
            {"no duration", {{u"N"_s, {}, std::numeric_limits<double>::quiet_NaN(), false}}},
            {"a blank identifier unchanged", {}, true},
        };
        // Returns nothing, because QVERIFY leaves the function with a bare return. The outcome is
        // handed over in m_outcome instead.
        const auto apply = [this](const Case &given, bool onlyToApply) {
            const QList<Record> &incoming = given.incoming;
            // A new folder, clock and store for a run, so that the second run of a case starts
            // from the same rows as the first.
            init();
            QVERIFY(m_store->setSchedule(u"A"_s, t0, 600, true).hasValue());
            QVERIFY(m_store->setDuration(u"B"_s, 300).hasValue());
            insertRow(u"C"_s, 60, t0, t0, true);
            if (given.blankRow)
                insertRow(u" "_s, 60, t0, t0);
            const QList<Record> baseline = m_store->syncRecords().value();
            // Every record as the store has it, the changes of the case in their place.
            QList<Record> records = baseline;
            for (const Record &record : incoming) {
                // A record that occurs once in the case replaces the held one in its place. One
                // that occurs twice, as B does in the case named twice, is appended both times, so
                // the list holds B three times with the original.
                const auto same = std::find_if(records.begin(), records.end(),
                                               [&](const Record &held) { return held.externalID == record.externalID; });
                if (same != records.end() && std::count_if(incoming.cbegin(), incoming.cend(), [&](const Record &other) {
                                                 return other.externalID == record.externalID;
                                             }) == 1)
                    *same = record;
                else
                    records.append(record);
            }
            // Only the list of records is cut down; the baseline stays whole, because the store
            // compares it with all its rows.
            if (onlyToApply)
                records = ScheduleStore::recordsToApply(baseline, records);
            // Created after the rows are set up, so it counts the saves of the apply alone.
            QSignalSpy saved(m_local->context.get(), &ObjectContext::saved);
            const auto applied = m_store->applySyncRecords(baseline, records);
            m_outcome = {applied ? std::nullopt : std::optional(applied.error().kind), m_store->syncRecords().value(),
                         int(saved.count())};
        };
        for (const Case &applied : cases) {
            apply(applied, false);
            // Copied, because the next run overwrites m_outcome.
            const AppliedOutcome all = m_outcome;
            apply(applied, true);
            // QVERIFY2 prints the name of the case, which a plain check in a loop would not show.
            QVERIFY2(m_outcome.failure == all.failure, applied.name);
            QVERIFY2(m_outcome.records == all.records, applied.name);
            QVERIFY2(m_outcome.saves == all.saves, applied.name);
        }
        // Unchanged, only the row on the calendar without a start is rewritten.
        init();
        insertRow(u"C"_s, 60, t0, t0, true);
        QVERIFY(m_store->setDuration(u"B"_s, 300).hasValue());
        const QList<Record> baseline = m_store->syncRecords().value();
        // The record comes back as it was handed in, still flagged as on the calendar. Turning it
        // off is left to the store when it applies the record.
        QCOMPARE(ScheduleStore::recordsToApply(baseline, baseline), (QList<Record>{{u"C"_s, {}, 60, true}}));
    }

private:
    // What one apply of the test above came to.
    struct AppliedOutcome {
        // Empty when the apply gave back a value, whether true or false.
        std::optional<Kind> failure;
        QList<Record> records;
        int saves = 0;
    };
    AppliedOutcome m_outcome;

    // Fails every load.
    struct StoreFaultsAll {
        ObjectStore::FaultInjector injector()
        {
            // The load stage is not looked at, so the error is given for whichever stage asks.
            return [](const StoreDescription &description, ObjectStore::LoadStage) {
                return std::optional(ObjectStoreError{ObjectStoreError::Kind::CannotOpen, description.path, {}, 14});
            };
        }
    };

    // Reduces results with different value types to their error, so that calls of different kinds
    // fit in one list.
    template <typename T>
    static std::optional<ScheduleMutationError> error(const Result<T, ScheduleMutationError> &result)
    {
        return result.hasValue() ? std::nullopt : std::optional(result.error());
    }

    // Closes the stores and opens the same file again, as a new launch would. The new store has no
    // planning journal: a test that wants one installs it after this call.
    void reopen()
    {
        m_store.reset();
        m_local.reset();
        m_local = std::make_unique<LocalObjectStore>(openLocalObjectStore(false, m_root->filePath(u"Slot.sqlite"_s)));
        QCOMPARE(m_local->status->mode(), Mode::Primary);
        ObjectContext *context = m_local->context.get();
        m_store = std::make_unique<ScheduleStore>(
            m_local->context, m_local->status,
            [this, context]() -> Result<void, ObjectStoreError> {
                // Looked up at the time of a save, so a test can switch the failure on and off
                // without building the store again. The context is not touched then, which leaves
                // undoing the change to the store.
                if (m_saveFailure)
                    return Failure{*m_saveFailure};
                return context->save();
            },
            ScheduleStore::PlanningJournal(), m_clock, m_diagnostics);
    }

    // A row as an older program, or another writer, may have left it.
    void insertRow(const QString &externalID, double duration, std::optional<Date> updated, std::optional<Date> created,
                   bool onCalendar = false)
    {
        // Goes past the checks, journal and save function of the store. That allows rows it would
        // refuse: repeated or empty identifiers, negative or infinite durations, and a calendar
        // flag without a start. The save works even while m_saveFailure is set.
        const auto row = std::dynamic_pointer_cast<ReminderSchedule>(m_local->context->insert(ReminderSchedule::entityName));
        row->setExternalID(externalID);
        row->setDuration(duration);
        row->setUpdatedAt(updated);
        row->setCreatedAt(created);
        row->setOnCalendar(onCalendar);
        QVERIFY(m_local->context->save().hasValue());
    }

    // Declared first and so destroyed last: the store and the database in this folder are closed
    // before it is removed. The clock and diagnostics outlive the store in the same way.
    std::optional<QTemporaryDir> m_root;
    test::FakeClock m_clock;
    test::RecordingDiagnostics m_diagnostics;
    JournalSpy m_journal;
    // While set, saves made by m_store fail with this error.
    std::optional<ObjectStoreError> m_saveFailure;
    std::unique_ptr<LocalObjectStore> m_local;
    std::unique_ptr<ScheduleStore> m_store;
};

TALVOR_TEST_MAIN(ScheduleStoreTest)
#include "tst_schedulestore.moc"
