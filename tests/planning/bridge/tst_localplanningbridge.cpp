/*
 * Runs one simulated computer through schedule changes, journal replays, receipts and the
 * migration of older data, then checks what the planning store and the journal file hold. A
 * schedule change travels through the journal hook: an entry is begun, the schedule store saves,
 * the entry is marked committed, and importSnapshot later applies it to the planning records and
 * removes it from the journal. The cases break that path at one point, restart over the same files
 * and look for a lost or doubled change. A restart rebuilds the stores and the bridge but does not
 * attach the hook again, so schedule changes made after it are not journaled.
 */
#include "core/UuidText.h"
#include "planning/bridge/LocalPlanningBridge.h"
#include "core/sqlite/SqliteDatabase.h"
#include "planning/store/PlanningDatabase.h"
#include "planning/store/SelectedRecords.h"
#include "tests/planning/bridge/BridgeFixtures.h"
#include "tests/planning/bridge/ImportFixtures.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Row = ScheduleStore::SyncRecord;
using Entry = LocalPlanningJournal::Entry;
namespace Types = PlanningRecordTypes;

// R1 gets this start before the journal is attached, so the planning store can learn it only
// through the migration, as 1700000000000 milliseconds.
const Date firstStart = Date::fromUnixSeconds(1700000000);
// One hour after firstStart. A time block that shows 1700003600000 milliseconds therefore comes
// from a journaled change and not from the first write.
const Date movedStart = Date::fromUnixSeconds(1700003600);
// Its first field is the list that reminderCandidate uses by default, so source and candidates
// agree on list-1.
const PlanningSource inbox {u"list-1"_s, u"caldav"_s, u"reminder"_s, u"Inbox"_s};

// Blocks the test until the coroutine has finished and hands back its result, so that a case reads
// as a plain sequence of steps.
template <typename T> T awaited(QCoro::Task<T> task)
{
    // A QCoro task can be moved but not copied, so it is handed on with std::move.
    return waitForTask(std::move(task));
}

// Leaves out entries that were begun but not yet marked committed; journalSize counts those too.
QList<Entry> journalEntries(PlanningComputer &computer)
{
    return computer.bridge->journal().committedEntries().value();
}

// Replays what the journal holds; nothing may be set aside.
void replay(PlanningComputer &computer)
{
    // R1 is the sole candidate here; a reminder without a candidate can still be imported, as the
    // replay-during-a-replay case shows.
    const auto replayed = awaited(computer.bridge->importSnapshot({reminderCandidate(u"R1"_s)}, {inbox}, {}));
    // A failed check returns from this helper only. The calling case goes on, which is why callers
    // also look at the journal or at the planning state afterwards.
    QVERIFY2(replayed.hasValue(), replayed.hasValue() ? "" : qPrintable(replayed.error().description()));
    QCOMPARE(replayed->size(), 0);
}

// Gives nullopt in two cases: the reminder has no time block, or the current revision of its block
// has no start.
std::optional<qint64> currentStart(const PlanningStoreState &state, const QString &externalID)
{
    const std::optional<PlanningSlotV2> block = timeBlockOf(state, externalID);
    if (!block)
        return std::nullopt;
    // Of several revisions only the current one counts, so an earlier start left in the history
    // does not satisfy a check.
    return PlanningSlotV2::currentRevision(block->revisions)->startMilliseconds;
}

// R1 re-created as R2 in list-1.
PlanningRecreationReceipt recreationOfR1()
{
    // The fixed id makes the marker and the redirect's record name predictable: both end in
    // uuid(7). No planned start is set; the duration of 1800 is enough to give the new reminder a
    // time block.
    PlanningRecreationReceipt receipt;
    receipt.id = QUuid::fromString(uuid(7));
    receipt.oldExternalID = u"R1"_s;
    receipt.newExternalID = u"R2"_s;
    receipt.calendarID = u"list-1"_s;
    receipt.providerClass = u"caldav"_s;
    receipt.duration = 1800;
    return receipt;
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives the same empty bytes as an empty one. For journalSize
    // this means no JSON object, no entries and so a count of 0.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pending entries as well as committed ones.
qsizetype journalSize(PlanningComputer &computer)
{
    // Reads the "entries" array straight from the file, because committedEntries would hide an
    // entry that is still pending.
    const QJsonObject journal = QJsonDocument::fromJson(fileBytes(computer.bridge->journal().path())).object();
    return journal.value(u"entries"_s).toArray().size();
}

} // namespace

// Qt Test calls init before each test function and again before each data row, so no case sees the
// files of another. A function ending in _data supplies the rows of the function with the same
// name.
class LocalPlanningBridgeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order matters: R1 is scheduled first and the hook attached after, so the journal starts
    // empty and the planning store has no block for R1. Emplacing also destroys the previous
    // computer together with its temporary folder.
    void init()
    {
        m_computer.emplace();
        QVERIFY(m_computer->schedules->setSchedule(u"R1"_s, firstStart, 1800, true));
        m_computer->attachJournal();
    }

    // The column "applied" says whether the change must arrive in the planning store. At the first
    // stop the schedule store never took the change, so it must not arrive; at the other two the
    // rows were written, so it must.
    void aProgramStoppedAnywhereLosesNothingAndAppliesNothingTwice_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("applied");
        QTest::newRow("between begin and the store write") << u"store write"_s << false;
        QTest::newRow("between the store write and markCommitted") << u"mark committed"_s << true;
        QTest::newRow("between applyRecords and remove") << u"remove"_s << true;
    }

    // Stops the program at one place, starts a new one over the same files, settles and replays
    // the journal, and then does both once more to show that the second round changes nothing.
    void aProgramStoppedAnywhereLosesNothingAndAppliesNothingTwice()
    {
        QFETCH(QString, stop);
        QFETCH(bool, applied);
        PlanningComputer &computer = *m_computer;
        // With this seam the entry has been begun when the save fails, so setSchedule reports
        // failure and a pending entry stays behind.
        computer.failScheduleSaves = stop == u"store write";
        // Here the rows are saved, but the completion returns at once, so the entry stays pending
        // although the change is real.
        computer.commitAfterWrite = stop != u"mark committed";
        const bool written = bool(computer.schedules->setSchedule(u"R1"_s, movedStart, 1800, true));
        QCOMPARE(written, stop != u"store write");

        std::optional<PlanningStoreState> appliedState;
        if (stop == u"remove") {
            // Set after setSchedule, so begin and markCommitted have already written the journal.
            // What fails now is taking the entry out once its records are applied, hence a Storage
            // failure from a replay whose change did arrive.
            computer.failJournalWrites = true;
            const auto replayed = awaited(computer.bridge->importSnapshot({reminderCandidate(u"R1"_s)}, {inbox}, {}));
            QCOMPARE(replayed.error().journalFailure(), std::optional(LocalPlanningJournalError::Kind::Storage));
            appliedState = computer.planningState();
            QCOMPARE(currentStart(*appliedState, u"R1"_s), std::optional<qint64>(1700003600000));
            // The entry is still listed as committed, so the next replay meets a change that the
            // planning store already holds.
            QCOMPARE(journalEntries(computer).size(), 1);
        }

        // The next program settles the journal against the stores and replays it.
        computer.failScheduleSaves = false;
        // The flags belong to the computer and survive restart, so they are put back by hand.
        computer.commitAfterWrite = true;
        computer.failJournalWrites = false;
        computer.restart();
        // A pending entry is settled by comparing it with the snapshot: rows equal to its after
        // side make it committed, rows equal to its before side let it go. This has to come before
        // the replay, which takes committed entries only.
        QVERIFY(awaited(computer.bridge->commit(computer.snapshot(), computer.bridge->journal().mark())));
        replay(computer);
        // Counts pending entries as well, so 0 also proves that the entry from the failed store
        // write was dropped and not just passed over.
        QCOMPARE(journalSize(computer), 0);
        const PlanningStoreState state = computer.planningState();
        // After the failed store write R1 has no block at all: its first start was written before
        // the journal was attached.
        QCOMPARE(currentStart(state, u"R1"_s), applied ? std::optional<qint64>(1700003600000) : std::nullopt);
        // Compares the whole state, so a second revision, a new reference or a changed generation
        // from applying the entry again would show here.
        if (appliedState)
            QCOMPARE(state, *appliedState);
        // With the journal empty, settling and replaying again must leave the planning state
        // exactly as it is.
        QVERIFY(awaited(computer.bridge->commit(computer.snapshot(), computer.bridge->journal().mark())));
        replay(computer);
        QCOMPARE(computer.planningState(), state);
    }

    // Puts four committed entries in the journal, the unreadable one first, so the case fails if
    // one bad entry holds up those behind it.
    void anEntryThatCannotBeImportedIsSetAsideAndTheNextOneApplied()
    {
        PlanningComputer &computer = *m_computer;
        LocalPlanningJournal &journal = computer.bridge->journal();
        // The entry is begun and marked by hand, since the schedule hook would not produce an
        // order entry. Its after side cannot be parsed, which is the side an import needs.
        const QString poison = journal.begin(u"order"_s, "[]", "not json", std::nullopt).value();
        QVERIFY(journal.markCommitted(poison));
        // Of an order entry only the order after the change is read.
        const QString order = journal.begin(u"order"_s, "not json", R"(["list-1"])", std::nullopt).value();
        QVERIFY(journal.markCommitted(order));
        // One link from reminder R1 to note D1. The entry goes from no links to this one, so its
        // import has to write the record link-L1.
        const LinksData linked = LocalPlanningPayloads::normalizedLinks(
            {ObjectLink {u"L1"_s, LinkObjectType::Reminder, u"R1"_s, LinkObjectType::Note, u"D1"_s, firstStart, {}}},
            {});
        const QString links = journal
                                  .begin(u"links"_s, LocalPlanningPayloads::links({}).value(),
                                         LocalPlanningPayloads::links(linked).value(), std::nullopt)
                                  .value();
        QVERIFY(journal.markCommitted(links));
        QVERIFY(computer.schedules->setSchedule(u"R1"_s, movedStart, 1800, true));
        // The hook appended this entry last, so its id is found at the end of the list.
        const QString good = journalEntries(computer).last().id;

        const auto replayed = awaited(computer.bridge->importSnapshot({reminderCandidate(u"R1"_s)}, {inbox}, {}));
        QVERIFY(replayed.hasValue());
        // One issue for four entries: the three that can be read are applied without a report.
        QCOMPARE(replayed->size(), 1);
        const LocalStoreIssue issue = replayed->first();
        QVERIFY(issue.message.contains(poison));
        QVERIFY(!issue.blocksWrites);
        QVERIFY(issue.path && QFileInfo(*issue.path).dir().dirName() == u"Quarantine"_s);
        // The file set aside has the journal's own format, so a journal object opened on its path
        // can read the entry back with its id and bytes unchanged.
        const QList<Entry> kept = LocalPlanningJournal(*issue.path).committedEntries().value();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().id, poison);
        QCOMPARE(kept.first().after, QByteArray("not json"));

        // The refused entry has left the journal too; otherwise each later replay would report it
        // again.
        QCOMPARE(journalEntries(computer), QList<Entry>());
        const PlanningStoreState state = computer.planningState();
        // An applied entry leaves a marker under its own id. The refused entry has none, so it
        // does not pass for imported.
        QVERIFY(state.importMarkers->contains(good));
        QVERIFY(state.importMarkers->contains(order));
        QVERIFY(!state.importMarkers->contains(poison));
        QVERIFY(state.records.contains(u"listOrder-reminderLists"_s));
        QVERIFY(state.importMarkers->contains(links));
        // The note's key can be used as a planning id, so its reference is "note-" plus the key
        // and needs no lookup.
        QCOMPARE(storedRecord<LinkRecord>(state, u"link-L1"_s).targetReferenceID, u"note-D1"_s);
        QCOMPARE(currentStart(state, u"R1"_s), std::optional<qint64>(1700003600000));
    }

    // Tells a store that cannot be reached from an entry that cannot be read: the first keeps the
    // journal as it is, the second sets the entry aside.
    void aStoreThatCannotBeOpenedKeepsEveryEntry()
    {
        PlanningComputer &computer = *m_computer;
        QVERIFY(computer.schedules->setSchedule(u"R1"_s, movedStart, 1800, true));
        // A folder at the path of the database file cannot be opened as an SQLite database. It is
        // made before restart, so the new bridge meets it on its first access.
        QVERIFY(QDir().mkpath(computer.planningFolder() + u"/planning-v1.sqlite"_s));
        computer.restart();
        const auto replayed = awaited(computer.bridge->importSnapshot({}, {inbox}, {}));
        QVERIFY(!replayed);
        // refusesContent is what separates the two kinds of failure; false means that the entry is
        // not to blame.
        QVERIFY(!replayed.error().refusesContent());
        QCOMPARE(journalEntries(computer).size(), 1);
    }

    // A disk that fails part-way through the save is no fault of the entry: it stays in the
    // journal for the next replay rather than being set aside.
    void aStoreWhoseWriteFailsKeepsTheEntry()
    {
        PlanningComputer &computer = *m_computer;
        QVERIFY(computer.schedules->setSchedule(u"R1"_s, movedStart, 1800, true));
        const QString filePath = PlanningDatabase(computer.planningFolder()).filePath();
        // Opening the planning database once creates its tables. The trigger below needs the table
        // members to exist.
        QVERIFY(PlanningDatabase(computer.planningFolder()).open());
        {
            // The block closes this connection before the bridge opens the same file.
            SqliteDatabase file = std::move(SqliteDatabase::open(filePath)).value();
            // Aborts the insert of a time block row, whose key begins with "slot2-". Inserts with
            // other keys pass, so the save breaks in the middle and not at its start.
            QVERIFY(file.exec(u"CREATE TRIGGER failingDisk BEFORE INSERT ON members WHEN new.key LIKE 'slot2-%' "
                              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;"_s));
        }
        computer.restart();
        const auto replayed = awaited(computer.bridge->importSnapshot({reminderCandidate(u"R1"_s)}, {inbox}, {}));
        QVERIFY(!replayed);
        QVERIFY(!replayed.error().refusesContent());
        QCOMPARE(journalEntries(computer).size(), 1);
        // No Quarantine folder may appear: nothing was set aside, and the entry is kept in the
        // journal alone.
        QVERIFY(!QDir(computer.planningFolder() + u"/Quarantine"_s).exists());

        {
            SqliteDatabase file = std::move(SqliteDatabase::open(filePath)).value();
            QVERIFY(file.exec(u"DROP TRIGGER failingDisk"_s));
        }
        computer.restart();
        // The very same entry goes through once the trigger is gone, with no repair of the journal
        // in between.
        replay(computer);
        QCOMPARE(journalEntries(computer), QList<Entry>());
        QCOMPARE(currentStart(computer.planningState(), u"R1"_s), std::optional<qint64>(1700003600000));
    }

    // A second call while a replay is running must neither wait for it nor apply the same entries
    // beside it.
    void aReplayDuringAReplayReturnsAtOnce()
    {
        PlanningComputer &computer = *m_computer;
        QVERIFY(computer.schedules->setSchedule(u"R1"_s, movedStart, 1800, true));
        // A QCoro task starts running when it is called, so the first replay is already under way
        // when the second is asked for. Awaiting the first one here would make them run one after
        // the other and test nothing.
        auto first = computer.bridge->importSnapshot({}, {inbox}, {});
        auto second = computer.bridge->importSnapshot({}, {inbox}, {});
        // The second call succeeds with an empty list, and the entry is still in the journal: it
        // did not do the first one's work.
        QCOMPARE(awaited(std::move(second)).value(), QList<LocalStoreIssue>());
        QCOMPARE(journalEntries(computer).size(), 1);
        QVERIFY(awaited(std::move(first)));
        QCOMPARE(journalEntries(computer), QList<Entry>());
    }

    // Settles two domains against one snapshot, first with a schedules entry that fits nowhere and
    // then without it.
    void reconciliationSettlesEachDomainInTurn()
    {
        PlanningComputer &computer = *m_computer;
        LocalPlanningJournal &journal = computer.bridge->journal();
        // No links, just two transcript notes, in the normal form that the journal entry stores.
        const LinksData links = LocalPlanningPayloads::normalizedLinks({}, {u"a"_s, u"b"_s});
        const QString linksEntry = journal
                                       .begin(u"links"_s, LocalPlanningPayloads::links({}).value(),
                                              LocalPlanningPayloads::links(links).value(), std::nullopt)
                                       .value();
        // A schedules entry that matches neither side of the store.
        const QString stray = journal.begin(u"schedules"_s, "[]", "[{}]", std::nullopt).value();
        LocalPlanningBridge::Snapshot snapshot = computer.snapshot();
        // The same two notes in another order and with b twice. The links entry matches only if
        // the snapshot is brought to normal form before the comparison.
        snapshot.links.transcriptNoteIDs = {u"b"_s, u"a"_s, u"b"_s};

        const auto refused = awaited(computer.bridge->commit(snapshot, computer.bridge->journal().mark()));
        // An entry that matches neither its before nor its after side is a conflict. It refuses
        // the whole commit: the links entry, which does match, is not marked committed either.
        QCOMPARE(refused.error().journalFailure(), std::optional(LocalPlanningJournalError::Kind::Conflict));
        QCOMPARE(journalEntries(computer), QList<Entry>());

        // Removal takes the entry itself, so it is rebuilt here as still pending and without a
        // context.
        QVERIFY(journal.remove(Entry {stray, u"schedules"_s, "[]", "[{}]", false, std::nullopt}));
        QVERIFY(awaited(computer.bridge->commit(snapshot, computer.bridge->journal().mark())));
        QCOMPARE(journalEntries(computer).size(), 1);
        QCOMPARE(journalEntries(computer).first().id, linksEntry);
    }

    // A receipt is applied under a marker made from its kind and id, so handing in the same
    // receipt twice must give the same state as once.
    void receiptsAreAppliedOnceUnderTheirMarkers()
    {
        PlanningComputer &computer = *m_computer;
        const PlanningRecreationReceipt receipt = recreationOfR1();
        QVERIFY(awaited(computer.bridge->recordRecreation(receipt, {reminderCandidate(u"R2"_s)})));
        const PlanningStoreState state = computer.planningState();
        QVERIFY(state.importMarkers->contains(u"mac-recreation-"_s + uuid(7)));
        QVERIFY(state.records.contains(u"redirect-"_s + uuid(7)));
        QVERIFY(timeBlockOf(state, u"R2"_s));
        // The marker is already there, so nothing is added: no second redirect and no further
        // revision of the block.
        QVERIFY(awaited(computer.bridge->recordRecreation(receipt, {reminderCandidate(u"R2"_s)})));
        QCOMPARE(computer.planningState(), state);

        const EventLinkIdentity before {u"cal-1"_s, u"E1"_s, u"single"_s};
        // Moves event E1 from cal-1 to cal-2. Both endpoints are given, which makes the edit
        // complete.
        const EventIdentityJournal::Receipt edit {
            QUuid::fromString(uuid(8)),
            {before, u"local"_s, std::nullopt},
            EventIdentityJournal::Endpoint {{u"cal-2"_s, u"E1"_s, u"single"_s}, u"local"_s, std::nullopt}};
        QVERIFY(awaited(computer.bridge->recordEventEdit(edit)));
        QVERIFY(computer.planningState().importMarkers->contains(u"mac-event-edit-"_s + uuid(8)));
        // Without the endpoint after the edit there is nowhere to move the event, so the receipt
        // is refused for its content.
        const auto open =
            awaited(computer.bridge->recordEventEdit({QUuid::fromString(uuid(9)), edit.before, std::nullopt}));
        QVERIFY(!open && open.error().refusesContent());
    }

    // Each unit of work tells the kept answers which records it changed; what it tells must
    // be what a comparison of the records finds.
    void theRecordsAUnitChangedAreToldAsTheyAre()
    {
        // Compares two answers to one question: whether the key of a record type changed, and
        // whether the records of that type really differ.
        PlanningComputer &computer = *m_computer;
        const PlanningRecreationReceipt receipt = recreationOfR1();
        // The units run in this order on one computer, so the second starts from the state the
        // first left.
        const QList<std::pair<const char *, std::function<bool()>>> units {
            {"a moved reminder",
             [&] {
                 if (!computer.schedules->setSchedule(u"R1"_s, movedStart, 1800, true))
                     return false;
                 replay(computer);
                 // A failed check inside replay does not reach this function, so the empty journal
                 // is what shows that the change was applied.
                 return journalSize(computer) == 0;
             }},
            {"a re-created reminder",
             [&] { return bool(awaited(computer.bridge->recordRecreation(receipt, {reminderCandidate(u"R2"_s)}))); }},
        };
        // Only names and payloads are compared, so a difference in another field of an entry does
        // not count as a change here.
        const auto ofType = [](const PlanningStoreState &state, const QString &type) {
            QMap<QString, QByteArray> payloads;
            for (const PlanningStoreEntry &entry : state.records) {
                if (entry.type == type)
                    payloads.insert(entry.name, entry.payload);
            }
            return payloads;
        };
        for (const auto &[name, unit] : units) {
            const PlanningStoreState before = computer.planningState();
            QVERIFY2(unit(), name);
            const PlanningStoreState after = computer.planningState();
            // A unit that changed nothing would pass the checks below without proving anything.
            QVERIFY2(!(after.records == before.records), name);
            QSet<QString> types;
            // Types are gathered from both states, so one that appears for the first time or
            // disappears is checked as well.
            for (const PlanningStoreState *state : {&before, &after}) {
                for (const PlanningStoreEntry &entry : state->records)
                    types.insert(entry.type);
            }
            for (const QString &type : std::as_const(types)) {
                const bool same = ofType(before, type) == ofType(after, type);
                // Checked in both directions: equal payloads must give equal keys, and different
                // payloads different ones.
                QVERIFY2((SelectedRecordsKey(before, {type}) == SelectedRecordsKey(after, {type})) == same,
                         qPrintable(u"%1, %2"_s.arg(QLatin1StringView(name), type)));
            }
        }
    }

    // Migrates schedules, a link and a list order in one go, compares the records with the backup
    // written beside them, then runs again without the backup.
    void theLegacyDataIsMigratedOnce()
    {
        PlanningComputer &computer = *m_computer;
        QVERIFY(computer.schedules->setDuration(u"R2"_s, 900));
        LocalPlanningBridge::Snapshot snapshot = computer.snapshot();
        snapshot.links.links = {
            ObjectLink {u"L1"_s, LinkObjectType::Reminder, u"R1"_s, LinkObjectType::Note, u"D1"_s, firstStart, {}}};
        // list-2 is in the order but not among the sources given below. It must still get a
        // calendar reference, so the order keeps both places.
        snapshot.order = {u"list-2"_s, u"list-1"_s};
        QVERIFY(awaited(computer.bridge->migrateLegacy(
            snapshot, {reminderCandidate(u"R1"_s), reminderCandidate(u"R2"_s)}, {inbox})));

        const QString backupPath = computer.planningFolder() + u"/mac-legacy-planning-v1.backup.json"_s;
        const QJsonObject backup = QJsonDocument::fromJson(fileBytes(backupPath)).object();
        QCOMPARE(backup.value(u"version"_s).toInteger(), 1);
        const QString operationID = backup.value(u"operationID"_s).toString();
        // The operation id in the backup is the root of the ids checked below, so it has to be a
        // proper UUID.
        QVERIFY(isUuidText(operationID));
        QCOMPARE(LocalPlanningSnapshot::fromJson(backup.value(u"snapshot"_s)).value(), snapshot.normalized());

        const PlanningStoreState state = computer.planningState();
        QVERIFY(state.importMarkers->contains(u"mac-legacy-planning-v1"_s));
        QCOMPARE(state.migrationDigest, std::optional(u"mac-legacy-planning-v1"_s));
        for (const Row &row : snapshot.schedules) {
            const PlanningSlotV2 block = *timeBlockOf(state, row.externalID);
            QCOMPARE(block.revisions.size(), 1);
            // Revision ids are derived from the operation id and the reminder, so a run resumed
            // from the same backup makes the same ids and not second revisions.
            QCOMPARE(block.revisions.first().id, scheduleContextID(operationID, row.externalID).value());
            QCOMPARE(block.revisions.first().timeZone, u"UTC"_s);
        }
        QVERIFY(state.records.contains(u"link-L1"_s));
        const auto order = storedRecord<PlanningExtensions::ListOrder>(state, u"listOrder-reminderLists"_s);
        // The list order has a single new revision, which uses the operation id itself.
        QCOMPARE(order.revisions.first().id, operationID);
        QCOMPARE(order.revisions.first().calendarReferenceIDs.size(), 2);
        QCOMPARE(state.calendarBindings.value(order.revisions.first().calendarReferenceIDs.last()), u"list-1"_s);

        // Applied: later runs neither read nor write the backup.
        QVERIFY(QFile::remove(backupPath) && QFile::remove(backupPath + u".backup"_s));
        // Both backup files are gone, yet the run succeeds and does not write them again: the
        // marker in the state decides, not the files.
        QVERIFY(awaited(computer.bridge->migrateLegacy(computer.snapshot(), {}, {inbox})));
        QVERIFY(!QFile::exists(backupPath));
        QCOMPARE(computer.planningState(), state);
    }

    void refusedLegacyLinksAreSetAsideAndTheRestMigrated()
    {
        PlanningComputer &computer = *m_computer;
        LocalPlanningBridge::Snapshot snapshot = computer.snapshot();
        const auto link = [](const QString &id, const QString &target) {
            return ObjectLink {id, LinkObjectType::Reminder, u"R1"_s, LinkObjectType::Note, target, firstStart, {}};
        };
        // Of four links one is good. The second has an id that cannot be used, and the last two
        // share the id L2 with different targets, so neither can be preferred.
        snapshot.links.links = {link(u"L1"_s, u"D1"_s), link(u"not/url safe"_s, u"D2"_s), link(u"L2"_s, u"D3"_s),
                                link(u"L2"_s, u"D4"_s)};
        const auto migrated =
            awaited(computer.bridge->migrateLegacy(snapshot, {reminderCandidate(u"R1"_s)}, {inbox}));
        QVERIFY(migrated);
        // One issue for each refused link: 1 for the unusable id and 2 for the repeated one.
        QCOMPARE(migrated->size(), 3);
        QVERIFY(std::ranges::any_of(*migrated, [](const LocalStoreIssue &issue) {
            return issue.message.contains(u"not/url safe"_s);
        }));
        const std::optional<QString> copy = migrated->first().path;
        QVERIFY(copy && QFile::exists(*copy));
        // D4 is the target of the second L2 link, so even a link refused as a repeat can be found
        // again in the copy.
        QVERIFY(fileBytes(*copy).contains("D4"));

        const PlanningStoreState state = computer.planningState();
        QVERIFY(state.importMarkers->contains(u"mac-legacy-planning-v1"_s));
        QVERIFY(state.records.contains(u"link-L1"_s));
        QVERIFY(!state.records.contains(u"link-L2"_s));
        QVERIFY(timeBlockOf(state, u"R1"_s));
        // Migrated once: the next pass neither migrates nor reports again.
        const auto again = awaited(computer.bridge->migrateLegacy(snapshot, {}, {inbox}));
        QVERIFY(again && again->isEmpty());
    }

    // The first run fails after it has written the backup. The second must take its data from that
    // backup and not from the snapshot it is given.
    void anInterruptedMigrationResumesFromItsBackup()
    {
        PlanningComputer &computer = *m_computer;
        const LocalPlanningBridge::Snapshot first = computer.snapshot();
        // The empty name makes the source unusable, which stops the run before a record of R1 is
        // written.
        const PlanningSource unnamed {u"list-9"_s, u"caldav"_s, u"reminder"_s, QString()};
        QVERIFY(!awaited(computer.bridge->migrateLegacy(first, {}, {unnamed})));
        const PlanningStoreState before = computer.planningState();
        // No marker set exists yet, so the next run still counts the migration as due.
        QVERIFY(!before.importMarkers);
        QVERIFY(!timeBlockOf(before, u"R1"_s));

        // The user went on in the meantime; the next program migrates what the backup holds.
        QVERIFY(computer.schedules->setSchedule(u"R3"_s, movedStart, 600, true));
        computer.restart();
        QVERIFY(awaited(computer.bridge->migrateLegacy(computer.snapshot(), {}, {inbox})));
        const PlanningStoreState state = computer.planningState();
        QVERIFY(state.importMarkers->contains(u"mac-legacy-planning-v1"_s));
        QCOMPARE(currentStart(state, u"R1"_s), std::optional<qint64>(1700000000000));
        // R3 is in the snapshot handed over but not in the backup. Its change was journaled when
        // it was made, so the migration need not carry it.
        QVERIFY(!timeBlockOf(state, u"R3"_s));
        // An empty order makes no list-order record.
        QVERIFY(!state.records.contains(u"listOrder-reminderLists"_s));
    }

    // A backup that cannot be used must stop the run. Writing a new one over it would lose the
    // data and the operation id it was kept for.
    void anUnusableBackupStopsTheMigration()
    {
        PlanningComputer &computer = *m_computer;
        const QString backupPath = computer.planningFolder() + u"/mac-legacy-planning-v1.backup.json"_s;
        const QJsonObject snapshot = computer.snapshot().toJson();
        // Everything else in this backup is in order; just the operation id is no UUID.
        const QByteArray notAUuid =
            QJsonDocument(QJsonObject {{u"version"_s, 1}, {u"operationID"_s, u"op-1"_s}, {u"snapshot"_s, snapshot}})
                .toJson();
        QVERIFY(writeFileDurably(backupPath, notAUuid));
        const auto refused = awaited(computer.bridge->migrateLegacy(computer.snapshot(), {}, {inbox}));
        QVERIFY(refused.error().is(PlanningError::UnsupportedRecord));
        // The file must be unchanged byte for byte after the refusal.
        QCOMPARE(fileBytes(backupPath), notAUuid);
        QVERIFY(!computer.planningState().importMarkers);
    }

private:
    // Optional so that init can destroy the old computer and build a new one in place.
    std::optional<PlanningComputer> m_computer;
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the file moc makes
// from it is included at the end.
TALVOR_TEST_MAIN(LocalPlanningBridgeTest)
#include "tst_localplanningbridge.moc"
