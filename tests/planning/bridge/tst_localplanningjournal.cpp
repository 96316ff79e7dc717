/*
 * Tests a journal that records planning changes in one JSON file, so that a write to a store can
 * be settled later by comparing what the store holds. An entry starts pending through begin,
 * becomes committed through markCommitted or commit, and leaves through remove, setAside or a
 * commit that finds the write never happened. The tests check the journal's answers and, where it
 * matters, the bytes on disk, since pending entries do not show up in committedEntries. Some write
 * the file behind the journal's back or pass in their own write function, to reach damaged files,
 * failed saves and re-entry.
 */
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "planning/bridge/LocalPlanningJournal.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

using Entry = LocalPlanningJournal::Entry;
using Kind = LocalPlanningJournalError::Kind;

// Domain names exactly as they stand in the file. The spelling is part of the format: an entry
// with the singular "schedule" makes the whole file refused.
const QString schedules = u"schedules"_s;
const QString links = u"links"_s;
const QString order = u"order"_s;

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike
// here; tests that care about absence ask QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Builds an entry as it is stored, with the bytes in Base64: "B" becomes "Qg==" and "A" becomes
// "QQ==". There is no context key, which the journal accepts, so context is optional on disk.
QJsonObject entryJson(const QString &id, const QString &domain, bool committed = true)
{
    return {{u"id"_s, id},
            {u"domain"_s, domain},
            {u"before"_s, QString::fromLatin1(QByteArray("B").toBase64())},
            {u"after"_s, QString::fromLatin1(QByteArray("A").toBase64())},
            {u"committed"_s, committed}};
}

// Builds the file without going through the journal, so tests can write versions and entries that
// the journal itself would refuse to save.
QByteArray journalDocument(qint64 version, const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    return QJsonDocument(QJsonObject {{u"version"_s, version}, {u"entries"_s, array}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class LocalPlanningJournalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so each starts with a new folder,
    // no journal file and a journal object that remembers nothing.
    void init()
    {
        m_folder.emplace();
        m_path = m_folder->filePath(u"Planning/mac-journal-v1.json"_s);
        m_journal.emplace(m_path);
    }

    void missingFileIsAnEmptyJournal()
    {
        // Reading must not create the file, and marking an unknown id fails with MissingEntry
        // without creating it either.
        QCOMPARE(m_journal->committedEntries().value(), QList<Entry>());
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(m_journal->markCommitted(u"00000000-0000-4000-8000-000000000001"_s).error().kind, Kind::MissingEntry);
        QVERIFY(!QFile::exists(m_path));
    }

    void entriesGoFromPendingToCommittedToRemoved()
    {
        const Result<QString, LocalPlanningJournalError> id = m_journal->begin(links, "before", "after", std::nullopt);
        QVERIFY(id.hasValue());
        // New ids are written in upper case; ids read from a file keep the case they have there,
        // as idsKeepTheirLetterCase checks.
        QVERIFY(isUuidText(*id) && *id == id->toUpper());
        // One pending entry per domain; another domain may begin.
        QCOMPARE(m_journal->begin(links, "after", "later", std::nullopt).error().kind, Kind::Conflict);
        const QString orderID = m_journal->begin(order, "[]", "[\"L\"]", QByteArray("context")).value();
        // Both entries are still pending, and pending entries are left out of this list.
        QCOMPARE(m_journal->committedEntries().value(), QList<Entry>());

        QVERIFY(m_journal->markCommitted(*id).hasValue());
        const QList<Entry> committed = m_journal->committedEntries().value();
        QCOMPARE(committed, (QList<Entry> {Entry {*id, links, "before", "after", true, std::nullopt}}));
        // A second links change may begin now.
        QVERIFY(m_journal->begin(links, "after", "later", std::nullopt).hasValue());

        // Equal in every field, or it is not the entry.
        Entry pendingCopy = committed.first();
        // The copy differs from the stored entry in this flag alone, which is enough for remove to
        // refuse it.
        pendingCopy.committed = false;
        QCOMPARE(m_journal->remove(pendingCopy).error().kind, Kind::MissingEntry);
        QVERIFY(m_journal->remove(committed.first()).hasValue());
        QCOMPARE(m_journal->committedEntries().value(), QList<Entry>());

        // Written compactly as version 2, the context kept.
        const QJsonObject file = QJsonDocument::fromJson(readFile(m_path)).object();
        // The first links entry was removed, so the file holds the order entry followed by the
        // second links entry, both pending and in the order they were begun.
        QCOMPARE(file.value(u"version"_s).toInteger(), 2);
        QCOMPARE(file.value(u"entries"_s).toArray().size(), 2);
        QCOMPARE(file.value(u"entries"_s).toArray().at(0).toObject().value(u"id"_s).toString(), orderID);
        QCOMPARE(file.value(u"entries"_s).toArray().at(0).toObject().value(u"context"_s).toString(),
                 QString::fromLatin1(QByteArray("context").toBase64()));
        QVERIFY(!readFile(m_path).contains('\n'));
    }

    void reconciliationFollowsWhatTheStoreHolds_data()
    {
        // "held" is what the store contains at reconciliation. "remaining" lists the committed
        // flags expected in the file afterwards, in file order, so its length is also the expected
        // number of entries.
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QList<bool>>("remaining");
        // The entry of each row: links "B" -> "A"; a committed links entry and a pending order
        // entry ("B" -> "A") stand beside it.
        QTest::newRow("write happened") << QByteArray("A") << false << QList<bool> {true, true, false};
        // "B" equals the entry's before bytes, so the pending links entry is dropped and two of
        // the three entries stay.
        QTest::newRow("write never happened") << QByteArray("B") << false << QList<bool> {true, false};
        // "C" is neither before nor after, so the journal cannot tell what happened: it reports a
        // conflict and keeps all three entries.
        QTest::newRow("a third state") << QByteArray("C") << true << QList<bool> {true, false, false};
    }

    void reconciliationFollowsWhatTheStoreHolds()
    {
        QFETCH(QByteArray, held);
        QFETCH(bool, fails);
        QFETCH(QList<bool>, remaining);
        // This entry has the same bytes as the pending one but is already committed, so it shows
        // that reconciliation settles pending entries alone. It must be committed before the next
        // begin, which would otherwise be refused as a second pending links entry.
        const QString committedID = m_journal->begin(links, "B", "A", std::nullopt).value();
        QVERIFY(m_journal->markCommitted(committedID).hasValue());
        const QString pendingID = m_journal->begin(links, "B", "A", std::nullopt).value();
        QVERIFY(m_journal->begin(order, "B", "A", std::nullopt).hasValue());
        // Taken once all three entries are stored, so that a conflict can be shown to leave the
        // file byte for byte the same.
        const QByteArray before = readFile(m_path);

        const Result<void, LocalPlanningJournalError> committed = m_journal->commit(links, held);
        QCOMPARE(committed.hasValue(), !fails);
        if (fails) {
            QCOMPARE(committed.error().kind, Kind::Conflict);
            QCOMPARE(readFile(m_path), before);
        }
        // Read from the file, because committedEntries would hide the entries that are still
        // pending.
        const QJsonArray entries = QJsonDocument::fromJson(readFile(m_path)).object().value(u"entries"_s).toArray();
        QList<bool> flags;
        for (const QJsonValue &entry : entries)
            flags.append(entry.toObject().value(u"committed"_s).toBool());
        QCOMPARE(flags, remaining);
        QCOMPARE(entries.at(0).toObject().value(u"id"_s).toString(), committedID);
        // With three entries left, the settled entry keeps its place in the middle whether it was
        // committed or left pending.
        if (flags.size() == 3)
            QCOMPARE(entries.at(1).toObject().value(u"id"_s).toString(), pendingID);
    }

    // A pass reads the stores, then settles against what it read; an edit journalled in
    // between is not yet in what the pass read and must not be dropped as a write that never
    // happened: its writer commits it. A journal opened later (the next start) settles all.
    void anEntryBegunAfterTheStoresWereReadIsLeftToItsWriter()
    {
        const QString earlier = m_journal->begin(order, "B", "A", std::nullopt).value();
        // Divides the entries: "earlier" was begun before the mark and may be settled, while the
        // two begun below are out of reach for a commit given this mark.
        const LocalPlanningJournal::Mark readAt = m_journal->mark();
        const QString later = m_journal->begin(links, "B", "A", std::nullopt).value();
        const QString unwritten = m_journal->begin(schedules, "S", "T", std::nullopt).value();

        // Order holds its after bytes "A" and is committed. Links holds its before bytes "B" and
        // would be dropped, and schedules holds "X", neither "S" nor "T", and would be a conflict;
        // both were begun after the mark, so neither happens and the call succeeds.
        QVERIFY(m_journal->commit({{order, "A"}, {links, "B"}, {schedules, "X"}}, readAt).hasValue());
        QCOMPARE(m_journal->committedEntries().value().size(), 1);
        QCOMPARE(m_journal->committedEntries().value().first().id, earlier);
        // The writer can still confirm its entry, which shows the pass did not drop it.
        QVERIFY(m_journal->markCommitted(later).hasValue());
        QCOMPARE(m_journal->committedEntries().value().size(), 2);

        // A second object on the same file takes its own mark, which covers everything already
        // stored. Schedules holds "S", the before bytes, so the unwritten entry is now dropped.
        LocalPlanningJournal restarted(m_path);
        QVERIFY(restarted.commit({{schedules, "S"}}, restarted.mark()).hasValue());
        QCOMPARE(restarted.committedEntries().value().size(), 2);
        QCOMPARE(restarted.markCommitted(unwritten).error().kind, Kind::MissingEntry);
    }

    void anEntryThatChangedNothingIsCommittedAndKept()
    {
        // Before and after are equal, so the held bytes match both. The match with after has to
        // win, or the entry would be dropped as a write that never happened.
        const QString id = m_journal->begin(order, "same", "same", std::nullopt).value();
        QVERIFY(m_journal->commit(order, "same").hasValue());
        QCOMPARE(m_journal->committedEntries().value().size(), 1);
        QCOMPARE(m_journal->committedEntries().value().first().id, id);
    }

    void filesItWouldNotWriteAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Bytes that do not decode, without a backup: kept in quarantine and replaced by an
        // empty journal. A journal that decodes but breaks its rules (of another version,
        // perhaps) is left for the user to replace.
        QTest::addColumn<bool>("damaged");
        const QString id = u"00000000-0000-4000-8000-000000000001"_s;
        QJsonObject extraKey = entryJson(id, links);
        extraKey.insert(u"note"_s, u"x"_s);
        QJsonObject notBase64 = entryJson(id, links);
        notBase64.insert(u"before"_s, u"***"_s);
        QTest::newRow("version 3") << journalDocument(3, {entryJson(id, links)}) << false;
        QTest::newRow("singular domain") << journalDocument(2, {entryJson(id, u"schedule"_s)}) << false;
        // The two entries are in different domains, so ids must be unique across the whole file
        // and not just within a domain.
        QTest::newRow("repeated id") << journalDocument(2, {entryJson(id, links), entryJson(id, order)}) << false;
        QTest::newRow("id not a UUID") << journalDocument(2, {entryJson(u"entry-1"_s, links)}) << false;
        QTest::newRow("extra key in an entry") << journalDocument(2, {extraKey}) << false;
        // The JSON itself parses, but a field whose bytes cannot be decoded counts as damage,
        // unlike the rule breaks above.
        QTest::newRow("bytes not Base64") << journalDocument(2, {notBase64}) << true;
        QTest::newRow("not JSON") << QByteArray("{\"version\":2,") << true;
    }

    void filesItWouldNotWriteAreRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, damaged);
        QVERIFY(writeFileDurably(m_path, document).hasValue());
        QStringList replaced;
        // Registered before the first operation, because it is that operation's read that finds
        // the damage and reports the path of the kept copy.
        m_journal->onReplacedDamaged([&replaced](const QString &copy) { replaced.append(copy); });

        if (damaged) {
            const Result<QList<Entry>, LocalPlanningJournalError> entries = m_journal->committedEntries();
            // Damage without a backup is not an error to the caller: the read succeeds with an
            // empty list, and the callback is what tells of the replacement.
            QVERIFY(entries.hasValue());
            QCOMPARE(entries.value(), QList<Entry>());
            QCOMPARE(replaced.size(), 1);
            QCOMPARE(readFile(replaced.first()), document);
            QVERIFY(m_journal->begin(order, "B", "A", std::nullopt).hasValue());
            // The file was replaced by the first read, so later operations find a good journal and
            // do not report again.
            QCOMPARE(replaced.size(), 1);
            return;
        }
        // Reading and each kind of change are refused alike, so no operation can save over a file
        // the journal does not accept.
        QCOMPARE(m_journal->committedEntries().error().kind, Kind::InvalidState);
        QCOMPARE(m_journal->begin(order, "B", "A", std::nullopt).error().kind, Kind::InvalidState);
        QCOMPARE(m_journal->commit(links, "A").error().kind, Kind::InvalidState);
        QCOMPARE(m_journal->markCommitted(u"00000000-0000-4000-8000-000000000001"_s).error().kind, Kind::InvalidState);
        QCOMPARE(readFile(m_path), document);
        QVERIFY(replaced.isEmpty());
    }

    // The journal remembers the last file it read; whatever else wrote the file since is read
    // again, and a file it would not write is refused even right after one it read.
    void aFileWrittenByAnotherIsReadAgain_data()
    {
        QTest::addColumn<QByteArray>("document");
        // The number of committed entries expected after the file was replaced. The refused row
        // returns before it is compared, so its 0 has no effect.
        QTest::addColumn<int>("committed");
        QTest::addColumn<bool>("refused");
        const QString id = u"00000000-0000-4000-8000-000000000001"_s;
        const QString other = u"00000000-0000-4000-8000-000000000002"_s;
        QJsonObject pending = entryJson(id, links, false);
        QTest::newRow("entry gone") << journalDocument(2, {}) << 0 << false;
        // The two ids differ in the last digit alone, so the file keeps its length and a check by
        // size would miss the change.
        QTest::newRow("same size, other id") << journalDocument(2, {entryJson(other, links)}) << 1 << false;
        QTest::newRow("now pending") << journalDocument(2, {pending}) << 0 << false;
        QTest::newRow("version one") << journalDocument(1, {entryJson(id, links)}) << 1 << false;
        QTest::newRow("another format") << journalDocument(3, {entryJson(id, links)}) << 0 << true;
    }

    void aFileWrittenByAnotherIsReadAgain()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, committed);
        QFETCH(bool, refused);
        const QString id = u"00000000-0000-4000-8000-000000000001"_s;
        QVERIFY(writeFileDurably(m_path, journalDocument(2, {entryJson(id, links)})).hasValue());
        // This read gives the journal a file to remember; without it the replacement below would
        // simply be a first read.
        QCOMPARE(m_journal->committedEntries().value().size(), 1);
        QCOMPARE(m_journal->committedEntries().value().first().id, id);

        QVERIFY(writeFileDurably(m_path, document).hasValue());
        const Result<QList<Entry>, LocalPlanningJournalError> entries = m_journal->committedEntries();
        if (refused) {
            QCOMPARE(entries.error().kind, Kind::InvalidState);
            QCOMPARE(m_journal->commit(links, "A").error().kind, Kind::InvalidState);
            QCOMPARE(readFile(m_path), document);
            return;
        }
        QCOMPARE(entries.value().size(), committed);
        LocalPlanningJournal fresh(m_path);
        // The fresh journal has nothing remembered, so equal answers show that the first one read
        // the new file in full.
        QCOMPARE(entries.value(), fresh.committedEntries().value());
        // A save over it starts from what it holds now.
        QVERIFY(m_journal->begin(order, "B", "A", std::nullopt).hasValue());
        // The new entry is added to the other writer's entries: "entry gone" goes from 0 to 1, the
        // other accepted rows from 1 to 2. It is in the order domain, so the pending links entry
        // of "now pending" does not block it.
        QCOMPARE(QJsonDocument::fromJson(readFile(m_path)).object().value(u"entries"_s).toArray().size(),
                 QJsonDocument::fromJson(document).object().value(u"entries"_s).toArray().size() + 1);
    }

    void aDamagedFileIsRestoredFromItsBackup()
    {
        const QString id = m_journal->begin(links, "B", "A", std::nullopt).value();
        // This is the second save, so the backup it leaves holds the file from the first one,
        // where the entry is pending.
        QVERIFY(m_journal->markCommitted(id).hasValue());
        QVERIFY(writeFileDurably(m_path, "{\"version\":2,").hasValue());
        // The backup holds the state before the last save: the entry still pending.
        QCOMPARE(m_journal->committedEntries().value(), QList<Entry>());
        // The restored entry is pending again, and the held "A" equals its after bytes, so
        // reconciliation recovers the commit that was lost with the damaged file.
        QVERIFY(m_journal->commit(links, "A").hasValue());
        QCOMPARE(m_journal->committedEntries().value().first().id, id);
        QCOMPARE(QDir(m_folder->filePath(u"Planning/Quarantine"_s)).entryList(QDir::Files).size(), 1);
    }

    void idsKeepTheirLetterCase()
    {
        // Contains lower-case hex letters, so changing the case on reading would show both in the
        // comparison and in remove, which needs an equal entry.
        const QString id = u"0000000a-0000-4000-8000-00000000000b"_s;
        QVERIFY(writeFileDurably(m_path, journalDocument(2, {entryJson(id, links)})).hasValue());
        const QList<Entry> entries = m_journal->committedEntries().value();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().id, id);
        QVERIFY(m_journal->remove(entries.first()).hasValue());
    }

    void aVersionOneFileIsRewrittenAsVersionTwo()
    {
        const QString id = u"00000000-0000-4000-8000-000000000001"_s;
        const QByteArray versionOne = journalDocument(1, {entryJson(id, links)});
        QVERIFY(writeFileDurably(m_path, versionOne).hasValue());

        // Any save writes version 2, even one that adds an unrelated entry; the old entry is
        // carried over.
        QVERIFY(m_journal->begin(schedules, "B", "A", std::nullopt).hasValue());
        QCOMPARE(QJsonDocument::fromJson(readFile(m_path)).object().value(u"version"_s).toInteger(), 2);
        // The backup is the version 1 file byte for byte, and an older version is not treated as
        // damage, so nothing goes to quarantine.
        QCOMPARE(readFile(m_path + u".backup"_s), versionOne);
        QVERIFY(!QDir(m_folder->filePath(u"Planning/Quarantine"_s)).exists());
        // Every later edit works on the rewritten file.
        QVERIFY(m_journal->remove(m_journal->committedEntries().value().first()).hasValue());
        QCOMPARE(m_journal->committedEntries().value(), QList<Entry>());
    }

    void aFailedSaveLeavesTheFileAsItWas()
    {
        bool failWrites = false;
        LocalPlanningJournal journal(m_path,
                                   [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
                                       // Limited to the journal file itself, so a write to any
                                       // other path, such as the backup, still goes through.
                                       if (failWrites && path == m_path)
                                           return Failure {FileError {28, u"No space left on device"_s}};
                                       return writeFileDurably(path, bytes);
                                   });
        const QString id = journal.begin(links, "B", "A", std::nullopt).value();
        const QByteArray before = readFile(m_path);
        failWrites = true;
        const Result<void, LocalPlanningJournalError> marked = journal.markCommitted(id);
        QCOMPARE(marked.error().kind, Kind::Storage);
        QVERIFY(marked.error().detail.contains(u"No space left on device"_s));
        QCOMPARE(readFile(m_path), before);
        failWrites = false;
        // The entry is still pending after writing works again, so the journal did not keep the
        // failed change in memory.
        QCOMPARE(journal.committedEntries().value(), QList<Entry>());
    }

    // A save whose last step failed (the folder's sync after the rename) has its entries in the
    // file: the change counts as recorded, and the next one on the domain is not refused.
    void aSaveWhoseFolderSyncFailedCountsAsRecorded()
    {
        bool failSync = false;
        LocalPlanningJournal journal(m_path, [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            // The bytes really reach the file before the failure is reported. A real write error
            // is passed on unchanged, so the made-up one stands for a failure after the data is in
            // place.
            Result<void, FileError> written = writeFileDurably(path, bytes);
            if (written && failSync && path == m_path)
                return Failure {FileError {EIO, u"Cannot sync folder: Input/output error"_s, true}};
            return written;
        });
        failSync = true;
        const Result<QString, LocalPlanningJournalError> begun = journal.begin(links, "B", "A", std::nullopt);
        QVERIFY(begun.hasValue());
        QVERIFY(journal.markCommitted(*begun).hasValue());
        failSync = false;
        QCOMPARE(journal.committedEntries().value().size(), 1);
        QCOMPARE(journal.committedEntries().value().first().id, *begun);
        // Accepted because the first entry is committed; had it been left pending, this would be a
        // conflict.
        QVERIFY(journal.begin(links, "A", "C", std::nullopt).hasValue());
    }

    // A pass settles every domain each time: with nothing pending the file, which holds whole
    // domains, is not written again.
    void aReconciliationThatChangesNothingWritesNothing()
    {
        int writes = 0;
        LocalPlanningJournal journal(m_path, [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            // Counts calls of the write function and not saves, since one save may write more than
            // one file.
            ++writes;
            return writeFileDurably(path, bytes);
        });
        const QString id = journal.begin(links, "B", "A", std::nullopt).value();
        QVERIFY(journal.markCommitted(id).hasValue());
        const int written = writes;
        QVERIFY(journal.commit(links, "A").hasValue());
        // No order entry is pending, so there is nothing to compare with and these bytes cannot
        // cause a conflict.
        QVERIFY(journal.commit(order, "anything").hasValue());
        QCOMPARE(writes, written);

        QVERIFY(journal.begin(order, "B", "A", std::nullopt).hasValue());
        // The store still holds the before bytes, so the entry is dropped, and that change does
        // have to be written.
        QVERIFY(journal.commit(order, "B").hasValue());
        QCOMPARE(journal.committedEntries().value().size(), 1);
        // At least two more writes: one for the begin and one for the commit that dropped its
        // entry.
        QVERIFY(writes > written + 1);
    }

    // The domains a pass settles together are read once and written at most once; a conflict
    // in one keeps what the domains before it settled.
    void severalDomainsAreSettledInOneSave()
    {
        int writes = 0;
        LocalPlanningJournal journal(m_path, [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            ++writes;
            return writeFileDurably(path, bytes);
        });
        const QString linksID = journal.begin(links, "B", "A", std::nullopt).value();
        const QString orderID = journal.begin(order, "X", "Y", std::nullopt).value();
        int before = writes;
        const QString schedulesID = journal.begin(schedules, "S", "T", std::nullopt).value();
        // Measured instead of assumed, so the check below holds however many files one save
        // writes.
        const int perSave = writes - before;

        // Settled in the order given: links matches its after bytes and is committed, order holds
        // "Z", neither "X" nor "Y", and stops the pass. Schedules comes after it and stays
        // pending, although "T" would have matched.
        const Result<void, LocalPlanningJournalError> stopped =
            journal.commit({{links, "A"}, {order, "Z"}, {schedules, "T"}});
        QCOMPARE(stopped.error().kind, Kind::Conflict);
        QCOMPARE(journal.committedEntries().value().size(), 1);
        QCOMPARE(journal.committedEntries().value().first().id, linksID);

        before = writes;
        QVERIFY(journal.commit({{links, "A"}, {order, "Y"}, {schedules, "T"}}).hasValue());
        // Two entries, order and schedules, are committed here at the cost of one save. Links was
        // settled by the stopped pass and needs nothing more.
        QCOMPARE(writes - before, perSave);
        QList<QString> committed;
        for (const Entry &entry : journal.committedEntries().value())
            committed.append(entry.id);
        QCOMPARE(committed, (QList<QString> {linksID, orderID, schedulesID}));
    }

    void anOperationIsNeverReentered()
    {
        // Declared empty first because the write function needs to refer to the journal that is
        // constructed with it.
        std::optional<LocalPlanningJournal> journal;
        std::optional<Result<QList<Entry>, LocalPlanningJournalError>> inner;
        journal.emplace(m_path, [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            // Runs in the middle of begin's save. The empty "inner" limits the attempt to the
            // first write, and its result is checked after begin returns.
            if (!inner)
                inner = journal->committedEntries();
            return writeFileDurably(path, bytes);
        });
        QVERIFY(journal->begin(links, "B", "A", std::nullopt).hasValue());
        QVERIFY(inner);
        // The nested call gets an error instead of waiting for the operation it is part of, and
        // the outer begin still succeeds.
        QCOMPARE(inner->error().kind, Kind::InvalidState);
        QCOMPARE(journal->committedEntries().value(), QList<Entry>());
    }

    void operationsFromSeveralThreadsDoNotInterleave()
    {
        constexpr int rounds = 25;
        // Each worker has its own domain, because a second pending entry in the same one would be
        // refused. Within a worker each entry is committed before the next begin for the same
        // reason.
        const auto work = [this](const QString &domain) {
            for (int round = 0; round < rounds; ++round) {
                const Result<QString, LocalPlanningJournalError> id =
                    m_journal->begin(domain, QByteArray::number(round), QByteArray::number(round + 1), std::nullopt);
                if (!id || !m_journal->markCommitted(*id))
                    return false;
            }
            return true;
        };
        QFuture<bool> first = QtConcurrent::run(work, schedules);
        QFuture<bool> second = QtConcurrent::run(work, links);
        // The third worker runs on the test's own thread, alongside the two in the pool; result()
        // below waits for those.
        QVERIFY(work(order));
        QVERIFY(first.result());
        QVERIFY(second.result());
        const QList<Entry> entries = m_journal->committedEntries().value();
        // Each change rewrites the shared file, so if two operations overlapped, one could
        // overwrite the other's entry and leave fewer than 3 * 25 = 75.
        QCOMPARE(entries.size(), 3 * rounds);
    }

    void anEntrySetAsideIsKeptAsAJournalOfItsOwn()
    {
        const QString id = m_journal->begin(order, "B", "not json", std::nullopt).value();
        QVERIFY(m_journal->markCommitted(id).hasValue());
        const Entry entry = m_journal->committedEntries().value().first();

        // Moves the entry out of the journal into a file of its own and returns that file's path.
        const Result<QString, LocalPlanningJournalError> copy = m_journal->setAside(entry);
        QVERIFY(copy.hasValue());
        QCOMPARE(QFileInfo(*copy).dir().dirName(), u"Quarantine"_s);
        QCOMPARE(m_journal->committedEntries().value(), QList<Entry>());
        // The copy opens as an ordinary journal and gives back an equal entry, so nothing of it is
        // lost by setting it aside.
        QCOMPARE(LocalPlanningJournal(*copy).committedEntries().value(), QList<Entry> {entry});
        QCOMPARE(m_journal->setAside(entry).error().kind, Kind::MissingEntry);
    }

private:
    // Optional so that init can replace it for each test; replacing it deletes the previous folder
    // with its files. Declared before the journal, so the journal is destroyed first.
    std::optional<QTemporaryDir> m_folder;
    QString m_path;
    std::optional<LocalPlanningJournal> m_journal;
};

TALVOR_TEST_MAIN(LocalPlanningJournalTest)
#include "tst_localplanningjournal.moc"
