/*
 * Opens the schedule database through openLocalObjectStore() under staged failures and checks
 * which store ends up in use, what lies beside the main file afterwards and what the status
 * reports. The failures come from an injector asked at stages of a load, from a replaceable marker
 * writer, from damaged bytes on disk or from a file system that fails one call. The tests share
 * the three paths that init() derives from a new temporary folder. Many run several launches in a
 * row on that folder, because the marker file and the copies in CorruptStores left by one launch
 * decide or prove what the next one does.
 */
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "core/sqlite/SqliteDatabase.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ReminderSchedule.h"
#include "tests/support/FaultingVfs.h"
#include "tests/support/TestMain.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <tuple>

using namespace talvor;
using namespace Qt::StringLiterals;

// These enums are column types of the data-driven tests. The macro specialises a Qt template, so
// it stands outside every namespace and spells the full names.
Q_DECLARE_METATYPE(talvor::PersistenceStoreStatus::Mode)
Q_DECLARE_METATYPE(talvor::ObjectStoreError::Kind)
Q_DECLARE_METATYPE(talvor::test::FaultingVfs::Call)

namespace {

using Mode = PersistenceStoreStatus::Mode;

// A failed stat() leaves the zeroed struct as it was, so a missing path gives 0, which matches no
// mode the tests expect. The mask drops the file type bits: 0100600 becomes 0600.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Fails every load of the stores named in `failing` ("main", "recovery", "memory") and
// remembers which stores were asked to load.
struct StoreFaults {
    // Any database on disk with another path counts as "recovery", so one StoreFaults serves
    // launches of a single main path.
    QString mainPath;
    QStringList failing;
    QStringList loaded;

    QString nameOf(const StoreDescription &description) const
    {
        if (description.kind == StoreDescription::Kind::InMemory)
            return u"memory"_s;
        return description.path == mainPath ? u"main"_s : u"recovery"_s;
    }

    // The returned function keeps a pointer to this object: the StoreFaults must stay in place
    // until the last load that uses the injector is over.
    ObjectStore::FaultInjector injector()
    {
        return [this](const StoreDescription &description, ObjectStore::LoadStage stage) -> std::optional<ObjectStoreError> {
            const QString name = nameOf(description);
            if (stage != ObjectStore::LoadStage::Open)
                return std::nullopt;
            // Recorded at the Open stage alone, so one load gives one entry however many stages it
            // reaches, and a second attempt at the same store shows up as a second entry. It
            // happens before the check for failure, so failed attempts are listed as well.
            loaded.append(name);
            if (!failing.contains(name))
                return std::nullopt;
            // The text carries the store's name, which lets the expected messages below tell which
            // store's error was passed on.
            return ObjectStoreError{ObjectStoreError::Kind::Damaged, description.path, name + u" is damaged"_s, 11};
        };
    }
};

// Writes one schedule row through the store's own context.
bool writeRow(const LocalObjectStore &store, const QString &externalID)
{
    // Callers use this both to fill a store and to probe whether the active one takes a save. When
    // the store is passed as a temporary, it lives until the end of the calling statement, so the
    // row is saved before it goes.
    const auto row = std::dynamic_pointer_cast<ReminderSchedule>(store.context->insert(ReminderSchedule::entityName));
    row->setExternalID(externalID);
    return store.context->save().hasValue();
}

QStringList corruptCopies(const QString &folder)
{
    // A missing folder and an empty one both give an empty list here. A test that must prove the
    // folder was never made checks for its existence instead.
    return QDir(folder + u"/CorruptStores"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList rowsOf(const LocalObjectStore &store)
{
    QStringList ids;
    // A row without an external ID is listed as an empty string, so the length of the list is
    // still the number of rows.
    for (const auto &object : store.context->fetch({ReminderSchedule::entityName, {}, {}}).value())
        ids.append(std::dynamic_pointer_cast<ReminderSchedule>(object)->externalID().value_or(QString()));
    return ids;
}

} // namespace

class LocalObjectStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test runs init() before each test function and each data row. Replacing the folder
        // deletes the previous one with its contents, so no marker, database or copy leaks from
        // one row into the next. The paths below have to be derived after this.
        m_root.emplace();
        m_main = m_root->filePath(u"Slot.sqlite"_s);
        m_recovery = m_root->filePath(u"Slot-recovery.sqlite"_s);
        m_marker = m_root->filePath(u"Slot-recovery.active"_s);
    }

    // The suffix goes in before the last extension alone, so ".v2" stays part of the name. The
    // marker's name is derived from the recovery path, not from the main one.
    void derivesTheRecoveryNames()
    {
        QCOMPARE(ObjectStoreFiles::recoveryPath(u"/a/b/Store.v2.sqlite"_s), u"/a/b/Store.v2-recovery.sqlite"_s);
        QCOMPARE(ObjectStoreFiles::markerPath(u"/a/b/Store.v2-recovery.sqlite"_s), u"/a/b/Store.v2-recovery.active"_s);
        QCOMPARE(LocalObjectStore::defaultStorePath(), test::temporaryHome() + u"/.local/share/Talvor/Slot.sqlite"_s);
    }

    // Under umask 022 a folder made with default rights would be 0755 and a file 0644, so 0700 and
    // 0600 prove that the rights are set on purpose. The folder does not exist yet, which makes
    // the launch create it too.
    void healthyMainDatabaseIsPrimary()
    {
        ::umask(022);
        const QString folder = m_root->filePath(u"Talvor"_s);
        const LocalObjectStore store = openLocalObjectStore(false, folder + u"/Slot.sqlite"_s);
        const auto snapshot = store.status->snapshot();
        // The whole snapshot is compared, so a healthy launch must not carry a message, an issue
        // or a path of preserved files.
        QCOMPARE(snapshot, (PersistenceStoreStatus::Snapshot{Mode::Primary, {}, folder + u"/Slot.sqlite"_s, {}, {}}));
        QVERIFY(!store.status->allowsExplicitInMemoryWrites());
        QVERIFY(writeRow(store, u"A"_s));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(folder + u"/Slot.sqlite"_s), mode_t(0600));
        QVERIFY(!QFile::exists(folder + u"/Slot-recovery.active"_s));
    }

    // The order of attempts, one launch each, after a launch that left a healthy main
    // database (and, where `recoveryExists`, a recovery database) behind.
    void orderOfAttempts_data()
    {
        // `failing` names stores as StoreFaults does, `loaded` is the exact sequence of attempts,
        // and an empty `preservedFrom` means that the snapshot names no copies.
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("markerBefore");
        QTest::addColumn<bool>("recoveryExists");
        QTest::addColumn<bool>("markerWriteFails");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("markerAfter");
        QTest::addColumn<QString>("preservedFrom");

        // Qt Test calls this function before init(), and each row gets its own folder, so the path
        // is unknown here. %1 stands for it until orderOfAttempts() fills it in.
        const QString mainError = u"The local database is damaged (%1/Slot.sqlite): main is damaged"_s;
        // "main" appears twice because damage has to be found by a second load before the file is
        // given up. The recovery database gets a single attempt.
        QTest::newRow("main fails, recovery used")
            << QStringList{u"main"_s} << false << false << false << Mode::Recovery
            << QStringList{u"main"_s, u"main"_s, u"recovery"_s}
            << u"The main local database could not be loaded. Talvor is using a separate recovery database: "_s + mainError
            << true << u"Slot"_s;
        // With the marker present the main database is not even tried, although it is healthy in
        // this row.
        QTest::newRow("recovery marker present")
            << QStringList{} << true << true << false << Mode::Recovery << QStringList{u"recovery"_s}
            << u"Talvor is continuing with its previously activated recovery database."_s << true << QString();
        // The marker must not outlive a launch whose recovery database failed, or later launches
        // would be tied to a store that never worked. Both databases exist here, and the snapshot
        // names the copies of the recovery database, not those of the main one.
        QTest::newRow("recovery fails in the launch that chose it, memory only")
            << QStringList{u"main"_s, u"recovery"_s} << false << true << false << Mode::MemoryOnly
            << QStringList{u"main"_s, u"main"_s, u"recovery"_s, u"memory"_s}
            << u"Main database error: "_s + mainError
                   + u". Recovery database error: The local database is damaged (%1/Slot-recovery.sqlite): recovery is "
                     "damaged. Changes are temporary until storage is repaired."_s
            << false << u"Slot-recovery"_s;
        // This marker was there before the launch, so the failure does not remove it: earlier runs
        // may have left data in the recovery database. No recovery file exists in this row, so
        // there is nothing to copy aside.
        QTest::newRow("recovery fails in a later launch, marker stays")
            << QStringList{u"recovery"_s} << true << false << false << Mode::MemoryOnly
            << QStringList{u"recovery"_s, u"memory"_s}
            << u"Recovery database error: The local database is damaged (%1/Slot-recovery.sqlite): recovery is damaged. "
               "Changes are temporary until storage is repaired."_s
            << true << QString();
        // "recovery" is missing from the attempts: the marker is written before the recovery
        // database is opened, and without it that database stays untouched.
        QTest::newRow("marker cannot be written, memory only")
            << QStringList{u"main"_s} << false << true << true << Mode::MemoryOnly
            << QStringList{u"main"_s, u"main"_s, u"memory"_s}
            << u"Main database error: "_s + mainError
                   + u". Recovery database error: A durable recovery-store marker could not be created: disk full. "
                     "Changes are temporary until storage is repaired."_s
            << false << u"Slot"_s;
        // The message names the memory store's error alone, and without a path in parentheses,
        // since that store has none. The copies of the main database are still reported.
        QTest::newRow("all fail")
            << QStringList{u"main"_s, u"recovery"_s, u"memory"_s} << false << false << false << Mode::Unavailable
            << QStringList{u"main"_s, u"main"_s, u"recovery"_s, u"memory"_s}
            << u"Local databases and the emergency memory store failed to load: The local database is damaged: memory "
               "is damaged"_s
            << false << u"Slot"_s;
    }

    void orderOfAttempts()
    {
        QFETCH(QStringList, failing);
        QFETCH(bool, markerBefore);
        QFETCH(bool, recoveryExists);
        QFETCH(bool, markerWriteFails);
        QFETCH(Mode, mode);
        QFETCH(QStringList, loaded);
        QFETCH(QString, message);
        QFETCH(bool, markerAfter);
        QFETCH(QString, preservedFrom);

        // The row gives the main database something worth preserving. Without an earlier launch
        // the file would be new, and its failure would be handled as in
        // nothingToPreserveMakesNoFolder().
        QVERIFY(writeRow(openLocalObjectStore(false, m_main), u"main-row"_s));
        // Loading the store directly creates the recovery database without writing a marker, so
        // the two conditions can be set apart from each other.
        if (recoveryExists)
            QVERIFY(ObjectStore::load(StoreDescription::sqlite(m_recovery), LocalObjectStore::model()).hasValue());
        if (markerBefore)
            QVERIFY(ObjectStoreFiles::createMarker(m_marker).hasValue());

        StoreFaults faults{m_main, failing, {}};
        LocalObjectStore::Seams seams{faults.injector(), writeFileDurably};
        // With the file really on disk, the expected absence of the marker afterwards proves that
        // it is cleaned up, not merely that it was never written.
        if (markerWriteFails)
            seams.writeMarker = [](const QString &path, const QByteArray &bytes) -> Result<void, FileError> {
                // The marker reaches the disk, but its write reports a full disk.
                std::ignore = writeFileDurably(path, bytes);
                return Failure{FileError{ENOSPC, u"disk full"_s}};
            };
        const LocalObjectStore store = openLocalObjectStore(false, m_main, seams);
        const auto snapshot = store.status->snapshot();

        QCOMPARE(snapshot.mode, mode);
        QCOMPARE(faults.loaded, loaded);
        // replace() fills in each %1, and a message about two databases has two of them. A missing
        // message is compared as an empty string.
        QCOMPARE(snapshot.message.value_or(QString()), message.replace(u"%1"_s, m_root->path()));
        QCOMPARE(ObjectStoreFiles::markerExists(m_marker), markerAfter);
        if (markerAfter)
            QCOMPARE(readWholeFile(m_marker).value(), QByteArray("recovery"));
        // No row here ends in Primary, so a path is expected in Recovery mode and nowhere else.
        QCOMPARE(snapshot.activeStorePath,
                 mode == Mode::Recovery ? std::optional(m_recovery) : std::optional<QString>());

        if (preservedFrom.isEmpty()) {
            QVERIFY(!snapshot.preservedFilesPath);
        } else {
            QVERIFY(snapshot.preservedFilesPath);
            const QFileInfo folder(*snapshot.preservedFilesPath);
            QCOMPARE(folder.dir().path(), m_root->filePath(u"CorruptStores"_s));
            // The prefix alone is not enough: "Slot-recovery-<uuid>" starts with "Slot-" too. For
            // `preservedFrom` "Slot" the rest after five characters would then be
            // "recovery-<uuid>", which the UUID check below refuses.
            QVERIFY(folder.fileName().startsWith(preservedFrom + u'-'));
            QVERIFY(isUuidText(folder.fileName().mid(preservedFrom.size() + 1)));
        }

        // The user learns that the data was set aside, and where it is; only a store that
        // keeps changes accepts them.
        QCOMPARE(snapshot.issue.has_value(), true);
        QCOMPARE(snapshot.issue->blocksWrites, mode != Mode::Recovery);
        // Without copies the issue points at the main database, as in the row where the marker was
        // already present.
        QCOMPARE(snapshot.issue->path, snapshot.preservedFilesPath.value_or(m_main));
        QVERIFY(snapshot.issue->message.contains(*snapshot.issue->path));
        // The emergency memory store exists and can be read, yet it refuses writes just as an
        // unavailable store does. The next check tells the two apart: in Unavailable mode the
        // context has no store at all.
        QCOMPARE(store.status->modeRefusingWrites().has_value(), mode != Mode::Recovery);
        QCOMPARE(store.context->store() == nullptr, mode == Mode::Unavailable);
        if (mode == Mode::Recovery) {
            QVERIFY(writeRow(store, u"recovery-row"_s));
            // One row, not two: the recovery database starts without the rows of the main one, so
            // "main-row" must not turn up here.
            QCOMPARE(store.context->fetch({ReminderSchedule::entityName, {}, {}}).value().size(), 1);
        }
    }

    void damagedMainIsCopiedAsideAndNeverTriedAgain()
    {
        {
            // The inner scope ends the first launch before its file is overwritten, so that no
            // open connection can write to the file afterwards.
            const LocalObjectStore first = openLocalObjectStore(false, m_main);
            QVERIFY(writeRow(first, u"A"_s));
        }
        // No injector is used here: these bytes lack the SQLite file header, so the error and its
        // text come from SQLite itself.
        QVERIFY(writeFileDurably(m_main, QByteArray(4096, '\x42')).hasValue());
        QVERIFY(writeFileDurably(m_main + u"-wal"_s, "wal bytes").hasValue());

        const LocalObjectStore second = openLocalObjectStore(false, m_main);
        const auto snapshot = second.status->snapshot();
        QCOMPARE(snapshot.mode, Mode::Recovery);
        QVERIFY(snapshot.message->endsWith(u"The file is not a database ("_s + m_main + u"): file is not a database"_s));
        const QString copies = *snapshot.preservedFilesPath;
        QCOMPARE(modeOf(copies), mode_t(0700));
        QCOMPARE(modeOf(m_root->filePath(u"CorruptStores"_s)), mode_t(0700));
        QCOMPARE(readWholeFile(copies + u"/Slot.sqlite"_s).value(), QByteArray(4096, '\x42'));
        // The "-wal" file can hold changes that are not in the main file yet, so it has to be set
        // aside with it, byte for byte.
        QCOMPARE(readWholeFile(copies + u"/Slot.sqlite-wal"_s).value(), QByteArray("wal bytes"));
        QCOMPARE(modeOf(copies + u"/Slot.sqlite-wal"_s), mode_t(0600));
        // The damaged original stays where it was.
        QCOMPARE(readWholeFile(m_main).value(), QByteArray(4096, '\x42'));
        QCOMPARE(modeOf(m_marker), mode_t(0600));

        // Later launches keep to the recovery database, even once the main one is healthy again.
        for (const QString &file : ObjectStoreFiles::databaseFiles(m_main))
            QFile::remove(file);
        // Nothing is set to fail, so this object merely records. With its files gone, the main
        // database would be created afresh if it were loaded, yet "recovery" is the one attempt
        // expected. The single copy folder shows that this launch set nothing aside.
        StoreFaults faults{m_main, {}, {}};
        const LocalObjectStore third = openLocalObjectStore(false, m_main, {faults.injector(), writeFileDurably});
        QCOMPARE(third.status->mode(), Mode::Recovery);
        QCOMPARE(faults.loaded, QStringList{u"recovery"_s});
        QCOMPARE(corruptCopies(m_root->path()).size(), 1);
    }

    // A database the load itself created holds nothing of the user's: whatever its load
    // answers, it is not damage, nothing is set aside, and the next start creates it afresh.
    void nothingToPreserveMakesNoFolder()
    {
        // The main file does not exist before this launch. The same injected error on a file with
        // a row in it switches to recovery in orderOfAttempts().
        StoreFaults faults{m_main, {u"main"_s}, {}};
        const LocalObjectStore store = openLocalObjectStore(false, m_main, {faults.injector(), writeFileDurably});
        const auto snapshot = store.status->snapshot();
        QCOMPARE(snapshot.mode, Mode::Unavailable);
        QVERIFY(!snapshot.preservedFilesPath);
        QVERIFY(!ObjectStoreFiles::markerExists(m_marker));
        // Checked by existence, because corruptCopies() could not tell a missing folder from an
        // empty one.
        QVERIFY(!QFileInfo::exists(m_root->filePath(u"CorruptStores"_s)));
        QCOMPARE(snapshot.issue->path, m_main);

        const LocalObjectStore next = openLocalObjectStore(false, m_main);
        QCOMPARE(next.status->mode(), Mode::Primary);
        QVERIFY(writeRow(next, u"A"_s));
    }

    void copyFailingHalfWayReportsNoCopies()
    {
        QVERIFY(writeFileDurably(m_main, QByteArray(4096, 'x')).hasValue());
        // A folder where the "-wal" file would be cannot be copied. SQLite cannot open the
        // database beside it either, which is no damage, so the damage is reported for it.
        QVERIFY(QDir().mkpath(m_main + u"-wal"_s));
        StoreFaults faults{m_main, {u"main"_s}, {}};
        const LocalObjectStore store = openLocalObjectStore(false, m_main, {faults.injector(), writeFileDurably});
        const auto snapshot = store.status->snapshot();
        // Failed copying does not stop the switch to recovery. The half-filled folder stays on
        // disk, but the snapshot keeps quiet about it, so that nobody takes an incomplete set for
        // the whole database.
        QCOMPARE(snapshot.mode, Mode::Recovery);
        QVERIFY(!snapshot.preservedFilesPath);
        const QStringList folders = corruptCopies(m_root->path());
        QCOMPARE(folders.size(), 1);
        // The database file comes before its "-wal" file in the copying, so it is the one that got
        // through.
        QCOMPARE(QDir(m_root->filePath(u"CorruptStores/"_s + folders[0])).entryList(QDir::Files),
                 QStringList{u"Slot.sqlite"_s});
    }

    // Only a damaged main database switches to the recovery database for good; any other
    // failure leaves the file alone and refuses writes for the run.
    void onlyDamageSwitchesToRecovery_data()
    {
        using Kind = ObjectStoreError::Kind;
        // The kind and the SQLite code decide together. CannotOpen switches with SQLITE_CORRUPT
        // but not with SQLITE_BUSY, and UnknownSchema switches with code 0 but not with
        // SQLITE_IOERR.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("sqliteCode");
        QTest::addColumn<bool>("switches");

        QTest::newRow("damaged") << Kind::Damaged << SQLITE_CORRUPT << true;
        QTest::newRow("not a database") << Kind::NotADatabase << SQLITE_NOTADB << true;
        QTest::newRow("unknown layout") << Kind::UnknownSchema << 0 << true;
        QTest::newRow("corrupt page met while opening") << Kind::CannotOpen << SQLITE_CORRUPT << true;
        QTest::newRow("newer layout") << Kind::NewerSchema << 0 << false;
        QTest::newRow("read error") << Kind::CannotOpen << SQLITE_IOERR_READ << false;
        QTest::newRow("locked by another program") << Kind::CannotOpen << SQLITE_BUSY << false;
        QTest::newRow("layout unreadable after an I/O error") << Kind::UnknownSchema << SQLITE_IOERR << false;
        QTest::newRow("disk full while upgrading") << Kind::MigrationFailed << SQLITE_FULL << false;
    }

    void onlyDamageSwitchesToRecovery()
    {
        QFETCH(ObjectStoreError::Kind, kind);
        QFETCH(int, sqliteCode);
        QFETCH(bool, switches);
        QVERIFY(writeRow(openLocalObjectStore(false, m_main), u"main-row"_s));
        const QByteArray before = readWholeFile(m_main).value();

        const ObjectStore::FaultInjector fault = [&](const StoreDescription &description, ObjectStore::LoadStage stage) {
            // The error comes at the integrity check, after the file has been opened, and in each
            // load of the main database, so a second load confirms it. The recovery database has
            // another path and loads normally.
            if (description.path != m_main || stage != ObjectStore::LoadStage::IntegrityCheck)
                return std::optional<ObjectStoreError>();
            return std::optional(ObjectStoreError{kind, m_main, u"injected"_s, sqliteCode});
        };
        const LocalObjectStore store = openLocalObjectStore(false, m_main, {fault, writeFileDurably});
        const auto snapshot = store.status->snapshot();
        QCOMPARE(ObjectStoreFiles::markerExists(m_marker), switches);
        QCOMPARE(corruptCopies(m_root->path()).size(), switches ? 1 : 0);
        if (switches) {
            QCOMPARE(snapshot.mode, Mode::Recovery);
            // The checks after this describe a file that was left alone, which does not hold for a
            // row that switched.
            return;
        }
        QCOMPARE(snapshot.mode, Mode::Unavailable);
        QVERIFY(!store.context->store());
        QVERIFY(!snapshot.activeStorePath);
        QVERIFY(!snapshot.preservedFilesPath);
        QVERIFY(snapshot.message->contains(u"was left as it is"_s));
        QVERIFY(snapshot.message->endsWith(u"injected"_s));
        // The issue repeats the snapshot's message, points at the main file and blocks writes.
        QCOMPARE(snapshot.issue, std::optional(LocalStoreIssue{*snapshot.message, m_main, true}));
        QCOMPARE(store.status->modeRefusingWrites(), std::optional(Mode::Unavailable));
        QCOMPARE(readWholeFile(m_main).value(), before);

        // The next start finds the file and its rows.
        const LocalObjectStore next = openLocalObjectStore(false, m_main);
        QCOMPARE(next.status->mode(), Mode::Primary);
        QCOMPARE(rowsOf(next), QStringList{u"main-row"_s});
    }

    // Damage that a second load does not find was a read that failed once: nothing is set aside.
    void damageSeenOnceIsNotSetAside()
    {
        QVERIFY(writeRow(openLocalObjectStore(false, m_main), u"main-row"_s));
        int damaged = 1;
        const ObjectStore::FaultInjector fault = [&](const StoreDescription &description, ObjectStore::LoadStage stage) {
            // The counter is reached only for the main database at the integrity check, since ||
            // stops earlier otherwise. First load: 1 <= 0 is false, so the error is returned and
            // the counter drops to 0. Second load: 0 <= 0 is true, so it passes.
            if (description.path != m_main || stage != ObjectStore::LoadStage::IntegrityCheck || damaged-- <= 0)
                return std::optional<ObjectStoreError>();
            return std::optional(ObjectStoreError{ObjectStoreError::Kind::Damaged, m_main, u"malformed"_s, SQLITE_CORRUPT});
        };
        const LocalObjectStore store = openLocalObjectStore(false, m_main, {fault, writeFileDurably});
        QCOMPARE(store.status->mode(), Mode::Primary);
        QCOMPARE(rowsOf(store), QStringList{u"main-row"_s});
        QVERIFY(!ObjectStoreFiles::markerExists(m_marker));
        QVERIFY(corruptCopies(m_root->path()).isEmpty());
    }

    void newerVersionIsLeftAlone()
    {
        QVERIFY(writeRow(openLocalObjectStore(false, m_main), u"main-row"_s));
        // One above the model's own version is the smallest number that counts as newer. The bytes
        // are read after this change, so the later comparison covers just what the launch itself
        // does.
        QVERIFY(SqliteDatabase::open(m_main)->setUserVersion(LocalObjectStore::model()->version() + 1).hasValue());
        const QByteArray before = readWholeFile(m_main).value();

        const LocalObjectStore store = openLocalObjectStore(false, m_main);
        const auto snapshot = store.status->snapshot();
        QCOMPARE(snapshot.mode, Mode::Unavailable);
        QVERIFY(snapshot.message->startsWith(u"The schedule database was written by a newer version of Talvor and was "
                                             "left as it is."_s));
        QVERIFY(snapshot.issue->blocksWrites);
        QVERIFY(!ObjectStoreFiles::markerExists(m_marker));
        QCOMPARE(readWholeFile(m_main).value(), before);

        // Nothing but the version number was changed, so putting it back must give a normal launch
        // with the old row.
        QVERIFY(SqliteDatabase::open(m_main)->setUserVersion(LocalObjectStore::model()->version()).hasValue());
        const LocalObjectStore older = openLocalObjectStore(false, m_main);
        QCOMPARE(older.status->mode(), Mode::Primary);
        QCOMPARE(rowsOf(older), QStringList{u"main-row"_s});
    }

    // A full disk or an I/O error while the database is first created is no damage.
    void firstOpenSurvivesOneFault_data()
    {
        using Call = test::FaultingVfs::Call;
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("code");

        // Both ways a write can fail are tried at each of the first three writes, which makes six
        // rows. One sync row and three read rows bring the total to ten.
        for (int nth = 1; nth <= 3; ++nth) {
            QTest::addRow("disk full at write %d", nth) << Call::Write << nth << SQLITE_FULL;
            QTest::addRow("I/O error at write %d", nth) << Call::Write << nth << SQLITE_IOERR_WRITE;
        }
        QTest::newRow("I/O error at the first sync") << Call::Sync << 1 << SQLITE_IOERR_FSYNC;
        for (int nth = 1; nth <= 3; ++nth)
            QTest::addRow("I/O error at read %d", nth) << Call::Read << nth << SQLITE_IOERR_READ;
    }

    void firstOpenSurvivesOneFault()
    {
        QFETCH(test::FaultingVfs::Call, call);
        QFETCH(int, nth);
        QFETCH(int, code);
        {
            // The store is declared after the file system and so is destroyed first. Both are gone
            // before the next launch, which runs on the ordinary file system.
            test::FaultingVfs vfs;
            vfs.failOnce(m_main, call, nth, code);
            const LocalObjectStore store = openLocalObjectStore(false, m_main);
            // Proves that the chosen call really took place and failed. Without this, a row that
            // never reached its nth call would not be testing what its name says.
            QCOMPARE(vfs.hits(), 1);
            QCOMPARE(store.status->mode(), Mode::Unavailable);
        }
        QVERIFY(!ObjectStoreFiles::markerExists(m_marker));
        QVERIFY(!QFileInfo::exists(m_root->filePath(u"CorruptStores"_s)));

        const LocalObjectStore next = openLocalObjectStore(false, m_main);
        QCOMPARE(next.status->mode(), Mode::Primary);
        QVERIFY(writeRow(next, u"A"_s));
    }

    void openingRemovesLeftoverTemporaryFiles()
    {
        const QString old = m_root->filePath(u".Slot-recovery.active.0123456789abcdef.tmp"_s);
        const QString young = m_root->filePath(u".links.json.fedcba9876543210.tmp"_s);
        for (const QString &path : {old, young}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One file is dated two minutes back and the other now. The times are set explicitly,
            // so the test does not have to wait.
            const QDateTime changed = QDateTime::currentDateTimeUtc().addSecs(path == old ? -120 : 0);
            QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        }
        const LocalObjectStore store = openLocalObjectStore(false, m_main);
        QCOMPARE(store.status->mode(), Mode::Primary);
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(young));
    }

    void explicitInMemoryStoreAcceptsWrites()
    {
        const LocalObjectStore store = openLocalObjectStore(true);
        // The mode is the same as for the emergency memory store, but here there is no message or
        // issue and writes are accepted. The mode alone therefore does not tell whether a store
        // takes changes.
        QCOMPARE(store.status->snapshot(), (PersistenceStoreStatus::Snapshot{Mode::MemoryOnly, {}, {}, {}, {}}));
        QVERIFY(store.status->allowsExplicitInMemoryWrites());
        QVERIFY(!store.status->modeRefusingWrites());
        QVERIFY(writeRow(store, u"A"_s));

        StoreFaults faults{m_main, {u"memory"_s}, {}};
        // A requested memory store has nothing to fall back on, so its failure leads straight to
        // Unavailable. The main path given to StoreFaults plays no part, because an in-memory
        // store is named by its kind.
        const LocalObjectStore failed = openLocalObjectStore(true, std::nullopt, {faults.injector(), writeFileDurably});
        QCOMPARE(failed.status->mode(), Mode::Unavailable);
        QCOMPARE(*failed.status->snapshot().message,
                 u"Preview store failed to load: The local database is damaged: memory is damaged"_s);
        QCOMPARE(failed.status->modeRefusingWrites(), std::optional(Mode::Unavailable));
    }

    void sharedStoreOpensOnce()
    {
        const LocalObjectStore &shared = sharedLocalObjectStore();
        // The addresses are compared, so a second call must return the same object and not an
        // equal one. The default path lies in the temporary home, as derivesTheRecoveryNames()
        // checks.
        QCOMPARE(&sharedLocalObjectStore(), &shared);
        QCOMPARE(shared.status->snapshot().activeStorePath, std::optional(LocalObjectStore::defaultStorePath()));
        QCOMPARE(shared.status->mode(), Mode::Primary);
    }

private:
    // Optional so that init() can replace the folder in place. The three paths below belong to the
    // current folder and are stale once it is replaced.
    std::optional<QTemporaryDir> m_root;
    QString m_main;
    QString m_recovery;
    QString m_marker;
};

TALVOR_TEST_MAIN(LocalObjectStoreTest)
#include "tst_localobjectstore.moc"
