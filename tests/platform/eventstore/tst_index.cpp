#include "core/async/BlockingWait.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/internal/FileScan.h"
#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/TreeIndex.h"
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/FaultingVfs.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace talvor;
using namespace talvor::test;

Q_DECLARE_METATYPE(talvor::test::FaultingVfs::Call)

namespace {

QByteArray eventText(const QByteArray &uid, const QByteArray &start, const QByteArray &extra = {}, const QByteArray &title = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n"
        "DTSTART;TZID=Europe/Berlin:" + start + "\r\nDURATION:PT1H\r\n" + extra + "SUMMARY:" + (title.isEmpty() ? uid : title)
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Three events in January, three in March and a weekly series since 2024.
void putSmallTree(StoreFixture &tree)
{
    const StoreCalendar calendar = tree.calendar();
    for (int i = 1; i <= 3; ++i) {
        tree.put(calendar, QStringLiteral("jan-%1.ics").arg(i), eventText("jan-" + QByteArray::number(i), "2025011" + QByteArray::number(i) + "T100000"));
        tree.put(calendar, QStringLiteral("mar-%1.ics").arg(i), eventText("mar-" + QByteArray::number(i), "2025031" + QByteArray::number(i) + "T100000"));
    }
    tree.put(calendar, QStringLiteral("weekly.ics"), eventText("weekly", "20240101T090000", "RRULE:FREQ=WEEKLY\r\n"));
}

QStringList titles(const QList<EventPtr> &events)
{
    QStringList result;
    for (const EventPtr &event : events)
        result.append(event->title());
    return result;
}

// The small tree, indexed by the fixture's store once its folder settled: a folder changed a
// moment ago may change again within the same tick of its clock, and only a settled one is
// trusted by the next store.
void putIndexedTree(StoreFixture &tree)
{
    putSmallTree(tree);
    QThread::msleep(150);
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 8);
}

// Saves a new event "added" on 20 March 2025 into `calendar`.
bool saveAdded(EventStore &store, const StoreCalendar &calendar)
{
    EventPtr added = store.newEvent();
    added->setTitle(QStringLiteral("added"));
    added->setCalendar(calendar);
    added->setStartDate(berlin(2025, 3, 20, 9));
    added->setEndDate(berlin(2025, 3, 20, 10));
    return bool(store.saveEvent(added, Span::ThisEvent));
}

void removeIndex(const QString &root)
{
    const QString path = IndexDatabase::pathFor(root);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// How many files a new store over the tree parses to open and list March 2025.
qsizetype parsedByANewStore(StoreFixture &tree, QStringList *listed = nullptr)
{
    ParseCache::shared().clear();
    auto store = tree.open();
    const QList<EventPtr> march = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    if (listed)
        *listed = titles(march);
    return ParseCache::shared().size();
}

// Replaces a file by renaming a new one over it, as sync programs write.
void renameOver(const QString &path, const QByteArray &bytes, const struct stat *keepTimes = nullptr)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (keepTimes) {
        const struct timespec times[2] = {keepTimes->st_atim, keepTimes->st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), times, 0), 0);
    }
    QCOMPARE(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

// The persistent index of the tree: what a new store reads, and when it may not trust it.
class IndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ParseCache::shared().setCapacity(ParseCache::defaultCapacity); }
    void newStoreReadsOnlyTheFilesOfItsRange();
    void rangeLookUpReadsOnlyTheIndexNearTheRange();
    void indexIsOpenedAtTheFirstLook();
    void untrustworthyIndexIsRebuilt_data();
    void untrustworthyIndexIsRebuilt();
    void writesAreSyncedWhenTheStoreCloses();
    void listingThatFindsNothingNewWritesNothing();
    void changedFilesAreSeen_data();
    void changedFilesAreSeen();
    void seriesThatGrowsPastItsIndexedSpanIsFound();
    void vanishedAndNewFilesFollowTheTree();
    void watcherKeepsTheIndexCurrent();
    void newStoreAnswersFromTheIndexAndChecksAfter_data();
    void newStoreAnswersFromTheIndexAndChecksAfter();
    void oneShotReaderChecksBeforeItAnswers_data();
    void oneShotReaderChecksBeforeItAnswers();
    void heldBackCheckWaitsForItsRelease();
    void lookUpsListAChangedFolderFirst_data();
    void lookUpsListAChangedFolderFirst();
    void readAheadIsTakenOnceAndNeverStale_data();
    void readAheadIsTakenOnceAndNeverStale();
    void firstReadAheadParsesTheRangeFirst();
    void fullReadOfAFolderLargerThanTheCacheKeepsTheRangeRead();
    void calendarsOfAFirstStartWaitForTheFullRead();
    void firstReadAheadMissesNoEvent_data();
    void firstReadAheadMissesNoEvent();
    void firstReadAheadOfALargeFolderMissesNoFile();
    void firstReadAheadOfALargeFolderShowsAPartThenTheRest_data();
    void firstReadAheadOfALargeFolderShowsAPartThenTheRest();
    void restOfAFirstScanIsTakenInOnceWhileItIsTheFolders();
    void firstReadOfARangeReadsEachFileOnce();
    void firstReadAheadOfAFolderListedEmptyMissesNoEvent();
    void scanTellsTheTypesEvenOfTextItCannotPlace_data();
    void scanTellsTheTypesEvenOfTextItCannotPlace();
    void statsOfALargeFolderMissNoFile();
    void twoStoresOpeningAtOnceAgree();
    void listingOvertakenByAnotherStoreIsNotTrusted();
    void checkTellsOnlyOfWritesToItsCollections_data();
    void checkTellsOnlyOfWritesToItsCollections();
    void indexWithoutACacheFolderLivesInMemory();
    void parseCacheKeepsOnlyTheRecentlyUsed();
    void remindersComeFromTheIndex();
    void heldIdentifiersAreThoseTheItemLookUpFinds_data();
    void heldIdentifiersAreThoseTheItemLookUpFinds();
    void indexHarmedWhileOpenIsMadeAnew_data();
    void indexHarmedWhileOpenIsMadeAnew();
    void indexRemovedWhileOpenIsOpenedAgain_data();
    void indexRemovedWhileOpenIsOpenedAgain();
    void failingIndexNeverHidesEvents_data();
    void failingIndexNeverHidesEvents();
    void unreadableItemFileIsReadAgain();
    void floatingTimesFollowTheZoneOfEachStart_data();
    void floatingTimesFollowTheZoneOfEachStart();
};

void IndexTest::newStoreReadsOnlyTheFilesOfItsRange()
{
    StoreFixture tree;
    putSmallTree(tree);
    const QList<EventPtr> first = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QVERIFY(QFile::exists(IndexDatabase::pathFor(tree.root())));

    // The files of January are neither parsed at open nor for March.
    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 4);
    QCOMPARE(listed, titles(first));
    QCOMPARE(listed.count(QStringLiteral("weekly")), 5);
    ParseCache::shared().clear();
    auto store = tree.open();
    QCOMPARE(store->calendars(EntityType::Event).size(), 1);
    QCOMPARE(ParseCache::shared().size(), 0);
    QCOMPARE(store->calendarItems(QStringLiteral("jan-2")).size(), 1);
    QCOMPARE(ParseCache::shared().size(), 1);
}

void IndexTest::rangeLookUpReadsOnlyTheIndexNearTheRange()
{
    // Ten thousand files, 25 a day, whose names sort in another order than their starts (as
    // generated names do): the rows of a week lie all over the table.
    const QTemporaryDir root;
    const QString collection = QStringLiteral("local/calendar");
    constexpr int files = 10000;
    constexpr double day = 86400;
    const auto startOf = [](int file) { return double(qint64(file) * 7919 % files) * day / 25; };
    {
        IndexDatabase index(root.path());
        std::vector<std::pair<QString, std::optional<FileSummary>>> changes;
        for (int file = 0; file < files; ++file) {
            FileSummary summary;
            summary.stamp = FileStamp{1000 + file, qint64(file) * 1000, qint64(file) * 1000, quint64(file + 1)};
            summary.items.push_back(
                ItemSummary{EntityType::Event, QStringLiteral("event-%1@example.com").arg(file), startOf(file), startOf(file) + 1800, {}});
            changes.emplace_back(QStringLiteral("event-%1.ics").arg(file), std::move(summary));
        }
        QVERIFY(index.write(collection, changes));
    }

    // A later start looks up one week of it, the index's cache empty.
    FaultingVfs vfs;
    vfs.watch(IndexDatabase::pathFor(root.path()));
    IndexDatabase index(root.path());
    QVERIFY(index.overlapping(collection, -10 * day, -9 * day));
    const int before = vfs.reads();
    const double from = 100 * day;
    const double to = 107 * day;
    const auto week = index.overlapping(collection, from, to);
    const int pages = vfs.reads() - before;
    QVERIFY(week);
    QCOMPARE(qsizetype(week->size()), qsizetype(7 * 25));
    for (const IndexedFile &file : *week) {
        const int number = file.name.sliced(6).chopped(4).toInt();
        QVERIFY(startOf(number) >= from && startOf(number) < to);
        QCOMPARE(file.stamp.inode, quint64(number + 1));
        QCOMPARE(file.stamp.size, qint64(1000 + number));
    }
    // The week's part of the index is a few pages, where its rows in the table lie on a
    // hundred and more.
    QVERIFY2(pages < 32, qPrintable(QStringLiteral("%1 pages read").arg(pages)));
}

void IndexTest::indexIsOpenedAtTheFirstLook()
{
    StoreFixture tree;
    // Made and not yet asked anything: the index is not opened, and nothing is wrong with it.
    QVERIFY(!QFile::exists(IndexDatabase::pathFor(tree.root())));
    QVERIFY(tree.store().issues().isEmpty());
    putSmallTree(tree);
    QVERIFY(QFile::exists(IndexDatabase::pathFor(tree.root())));

    // A store made on this thread and first read on another opens its index there.
    std::unique_ptr<EventStore> store = tree.open();
    QThread *reader = QThread::create([&store] { store->readAhead(berlin(2025, 3, 1), berlin(2025, 4, 1)); });
    reader->start();
    QVERIFY(reader->wait(10'000));
    delete reader;
    const QStringList expected = titles(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)));
    QCOMPARE(expected.size(), 8);
    QCOMPARE(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))), expected);
    QVERIFY(store->issues().isEmpty());
}

void IndexTest::untrustworthyIndexIsRebuilt_data()
{
    QTest::addColumn<QString>("harm");
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("damaged") << "damaged";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("written by a newer version") << "newer";
    QTest::newRow("another program's database") << "foreign";
    QTest::newRow("of another tree") << "other tree";
    QTest::newRow("written and not synced before the system stopped") << "unsynced";
}

void IndexTest::untrustworthyIndexIsRebuilt()
{
    QFETCH(QString, harm);
    StoreFixture tree;
    putSmallTree(tree);
    const QStringList expected = titles(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)));
    const QString path = IndexDatabase::pathFor(tree.root());
    if (harm == QLatin1String("deleted")) {
        removeIndex(tree.root());
    } else if (harm == QLatin1String("damaged") || harm == QLatin1String("truncated")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (harm == QLatin1String("damaged"))
            file.write(QByteArray(4096, '\x5a'));
        else
            QVERIFY(file.resize(100));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    } else {
        if (harm == QLatin1String("foreign"))
            removeIndex(tree.root());
        auto database = SqliteDatabase::open(path);
        QVERIFY(database);
        if (harm == QLatin1String("newer"))
            QVERIFY(database->setUserVersion(IndexDatabase::schemaVersion + 1));
        else if (harm == QLatin1String("foreign"))
            QVERIFY(database->exec(QStringLiteral("CREATE TABLE notes(text TEXT)")));
        else if (harm == QLatin1String("unsynced"))
            QVERIFY(database->exec(QStringLiteral("INSERT INTO unsynced(boot, connection) VALUES ('an earlier boot', 1)")));
        else
            QVERIFY(database->exec(QStringLiteral("UPDATE tree SET root = '/elsewhere'")));
    }

    // Not trusted: every file is read again, and the index made anew is trusted after.
    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 7);
    QCOMPARE(listed, expected);
    QCOMPARE(parsedByANewStore(tree, &listed), 4);
    QCOMPARE(listed, expected);
    auto database = SqliteDatabase::open(path);
    QVERIFY(database);
    QCOMPARE(*database->userVersion(), IndexDatabase::schemaVersion);
}

// The marks of connections whose writes may not be on the disk yet.
qint64 unsyncedMarks(const QString &root)
{
    auto database = SqliteDatabase::open(IndexDatabase::pathFor(root));
    if (!database)
        return -1;
    auto select = database->prepare(QStringLiteral("SELECT COUNT(*) FROM unsynced"));
    return select && select->step() ? select->int64(0) : -1;
}

void IndexTest::writesAreSyncedWhenTheStoreCloses()
{
    StoreFixture tree;
    putIndexedTree(tree);
    QCOMPARE(unsyncedMarks(tree.root()), 1);
    {
        auto store = tree.open();
        QVERIFY(saveAdded(*store, tree.calendar()));
        QCOMPARE(unsyncedMarks(tree.root()), 2);
    }
    QCOMPARE(unsyncedMarks(tree.root()), 1);
    // The mark of a store of this boot that has not closed (or whose program ended without
    // closing it) leaves the index trusted: what it wrote is in the system's hands.
    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 5);
    QVERIFY(listed.contains(QStringLiteral("added")));
    QCOMPARE(unsyncedMarks(tree.root()), 1);
}

void IndexTest::listingThatFindsNothingNewWritesNothing()
{
    StoreFixture tree;
    putIndexedTree(tree);
    auto watching = SqliteDatabase::open(IndexDatabase::pathFor(tree.root()));
    QVERIFY(watching);
    const auto version = [&watching] {
        auto select = watching->prepare(QStringLiteral("PRAGMA data_version"));
        return select && select->step() ? select->int64(0) : -1;
    };
    // A folder listed again (as after the watcher told of a change) that holds what the index
    // has leaves the index as it is; one that changed is written.
    TreeIndex index{StoreLayout(tree.root())};
    index.refresh(true, true);
    const qint64 before = version();
    QVERIFY(!index.refresh(false, true));
    QVERIFY(!index.refresh(false, true));
    QCOMPARE(version(), before);
    tree.put(tree.calendar(), QStringLiteral("mar-9.ics"), eventText("mar-9", "20250319T100000"));
    QVERIFY(index.refresh(false, true));
    QVERIFY(version() != before);
}

void IndexTest::changedFilesAreSeen_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed over, same size and time, another inode") << "same times";
    QTest::newRow("renamed over") << "rename";
    QTest::newRow("rewritten in place, same size") << "in place";
}

void IndexTest::changedFilesAreSeen()
{
    QFETCH(QString, change);
    StoreFixture tree;
    putSmallTree(tree);
    QVERIFY(titles(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1))).contains(QStringLiteral("mar-2")));
    const QString path = tree.folderOf(tree.calendar()) + QStringLiteral("/mar-2.ics");
    const QByteArray changed = eventText("mar-2", "20250312T100000", {}, "MAR-2");
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    if (change == QLatin1String("in place")) {
        tree.put(tree.calendar(), QStringLiteral("mar-2.ics"), changed);
    } else {
        renameOver(path, changed, change == QLatin1String("same times") ? &before : nullptr);
        if (QTest::currentTestFailed())
            return;
    }

    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 4);
    QVERIFY(listed.contains(QStringLiteral("MAR-2")));
    QVERIFY(!listed.contains(QStringLiteral("mar-2")));
    // The store that was open all along sees it too.
    QVERIFY(titles(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1))).contains(QStringLiteral("MAR-2")));
    QCOMPARE(tree.store().calendarItems(QStringLiteral("mar-2")).front()->title(), QStringLiteral("MAR-2"));
}

void IndexTest::seriesThatGrowsPastItsIndexedSpanIsFound()
{
    StoreFixture tree;
    tree.put(tree.calendar(), QStringLiteral("series.ics"), eventText("series", "20250303T100000", "RRULE:FREQ=WEEKLY;COUNT=3\r\n"));
    QVERIFY(tree.store().events(berlin(2025, 4, 1), berlin(2025, 5, 1)).isEmpty());
    // Another program lets the series run on, in a file of the same size.
    tree.put(tree.calendar(), QStringLiteral("series.ics"), eventText("series", "20250303T100000", "RRULE:FREQ=WEEKLY;COUNT=9\r\n"));

    auto store = tree.open();
    QCOMPARE(store->events(berlin(2025, 4, 1), berlin(2025, 5, 1)).size(), 4);
    tree.store().reset();
    QCOMPARE(tree.store().events(berlin(2025, 4, 1), berlin(2025, 5, 1)).size(), 4);
    // The index now holds the longer span: a store opened after it finds April unparsed.
    ParseCache::shared().clear();
    auto later = tree.open();
    QCOMPARE(later->events(berlin(2025, 4, 28), berlin(2025, 4, 29)).size(), 1);
    QCOMPARE(later->events(berlin(2025, 5, 1), berlin(2025, 6, 1)).size(), 0);
}

void IndexTest::vanishedAndNewFilesFollowTheTree()
{
    StoreFixture tree;
    putSmallTree(tree);
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 8);
    QVERIFY(QFile::remove(tree.folderOf(tree.calendar()) + QStringLiteral("/mar-1.ics")));
    tree.put(tree.calendar(), QStringLiteral("mar-9.ics"), eventText("mar-9", "20250319T100000"));

    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 4);
    QVERIFY(!listed.contains(QStringLiteral("mar-1")));
    QVERIFY(listed.contains(QStringLiteral("mar-9")));
    QVERIFY(tree.open()->calendarItems(QStringLiteral("mar-1")).isEmpty());
    // Files the store writes and removes itself go into the index as well.
    const EventPtr event = std::static_pointer_cast<Event>(tree.store().calendarItems(QStringLiteral("jan-1")).front());
    QVERIFY(tree.store().removeEvent(event, Span::ThisEvent));
    QVERIFY(saveAdded(tree.store(), tree.calendar()));
    ParseCache::shared().clear();
    auto store = tree.open();
    QVERIFY(store->calendarItems(QStringLiteral("jan-1")).isEmpty());
    QVERIFY(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))).contains(QStringLiteral("added")));
    QCOMPARE(ParseCache::shared().size(), 5);
}

void IndexTest::watcherKeepsTheIndexCurrent()
{
    StoreFixture tree;
    putSmallTree(tree);
    auto store = tree.open();
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 8);
    QSignalSpy changed(store.get(), &EventStore::changed);
    tree.put(tree.calendar(), QStringLiteral("jan-9.ics"), eventText("jan-9", "20250119T100000"));
    QVERIFY(changed.wait(10000));

    // The store that saw the change indexed it: a new store parses only March.
    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 4);
    QCOMPARE(tree.open()->calendarItems(QStringLiteral("jan-9")).size(), 1);
}

void IndexTest::newStoreAnswersFromTheIndexAndChecksAfter_data()
{
    // What another program does while no store is open; whether a new store's first March,
    // read ahead as at a start, shows it, or only once the rest of the files were checked
    // after it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<bool>("atOnce");
    // The files of March the first answer reads.
    QTest::addColumn<int>("parsed");
    // A file the index gives for March is read as it is now; one it does not give shows after
    // the check, which lists a folder whose entries changed.
    QTest::newRow("January rewritten in place into March") << "into march" << "jan-1 moved" << "" << false << 4;
    QTest::newRow("January rewritten in place into March, same size") << "same size" << "jan-1" << "" << false << 4;
    QTest::newRow("March rewritten in place, same size and times") << "same times" << "MAR-2" << "mar-2" << true << 4;
    QTest::newRow("March rewritten in place, same size") << "in place" << "MAR-2" << "mar-2" << true << 4;
    QTest::newRow("a March file removed") << "removed" << "mar-2" << "mar-1" << true << 3;
    QTest::newRow("a March file added") << "added" << "mar-9" << "" << false << 4;
    QTest::newRow("a March file renamed") << "renamed" << "mar-1" << "" << false << 3;
    QTest::newRow("a March file renamed over another") << "renamed over" << "mar-1" << "mar-3" << true << 3;
}

void IndexTest::newStoreAnswersFromTheIndexAndChecksAfter()
{
    QFETCH(QString, change);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    QFETCH(bool, atOnce);
    QFETCH(int, parsed);
    StoreFixture tree;
    putIndexedTree(tree);
    const QString folder = tree.folderOf(tree.calendar());
    if (change == QLatin1String("into march")) {
        tree.put(tree.calendar(), QStringLiteral("jan-1.ics"), eventText("jan-1", "20250320T100000", {}, "jan-1 moved"));
    } else if (change == QLatin1String("same size")) {
        tree.put(tree.calendar(), QStringLiteral("jan-1.ics"), eventText("jan-1", "20250320T100000"));
    } else if (change == QLatin1String("in place")) {
        tree.put(tree.calendar(), QStringLiteral("mar-2.ics"), eventText("mar-2", "20250312T100000", {}, "MAR-2"));
    } else if (change == QLatin1String("renamed")) {
        QVERIFY(QFile::rename(folder + QStringLiteral("/mar-1.ics"), folder + QStringLiteral("/mar-1 renamed.ics")));
    } else if (change == QLatin1String("renamed over")) {
        QVERIFY(QFile::remove(folder + QStringLiteral("/mar-3.ics")));
        QVERIFY(QFile::rename(folder + QStringLiteral("/mar-1.ics"), folder + QStringLiteral("/mar-3.ics")));
    } else if (change == QLatin1String("same times")) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/mar-2.ics"));
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        tree.put(tree.calendar(), QStringLiteral("mar-2.ics"), eventText("mar-2", "20250312T100000", {}, "MAR-2"));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(folder + QStringLiteral("/mar-1.ics")));
    } else {
        tree.put(tree.calendar(), QStringLiteral("mar-9.ics"), eventText("mar-9", "20250319T100000"));
    }
    const auto isCurrent = [&](const QStringList &listed) {
        return listed.count(present) == 1 && (absent.isEmpty() || !listed.contains(absent)) && listed.size() >= 7;
    };

    // A store that is gone before its event loop ran read only the files the index gives for
    // March.
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    ParseCache::shared().clear();
    {
        auto first = tree.open();
        first->readAhead(from, to);
        QCOMPARE(isCurrent(titles(first->events(from, to))), atOnce);
        QCOMPARE(ParseCache::shared().size(), parsed);
    }
    // Once its event loop runs, a store checks the other files and tells of what changed.
    auto store = tree.open();
    QSignalSpy changed(store.get(), &EventStore::changed);
    store->readAhead(from, to);
    QCOMPARE(isCurrent(titles(store->events(from, to))), atOnce);
    if (!atOnce)
        QVERIFY(changed.wait(10000));
    QVERIFY(isCurrent(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)))));
    QVERIFY(!store->checkFiles());
    // What the check found is indexed.
    auto later = tree.open();
    QVERIFY(isCurrent(titles(later->events(berlin(2025, 3, 1), berlin(2025, 4, 1)))));
    QVERIFY(!later->checkFiles());
}

void IndexTest::oneShotReaderChecksBeforeItAnswers_data()
{
    // Rewritten in place by another program while no store was open: the folder's stamp and
    // the file's inode stay, so only a stat of the file tells.
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    QTest::newRow("January moved into March") << QByteArray("20250320T100000") << QByteArray("jan-1 moved") << "jan-1 moved" << "";
    QTest::newRow("January moved into March, same size") << QByteArray("20250320T100000") << QByteArray("jan-1") << "jan-1" << "";
    QTest::newRow("March moved out into January") << QByteArray("20250115T100000") << QByteArray("mar-2") << "" << "mar-2";
}

void IndexTest::oneShotReaderChecksBeforeItAnswers()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, title);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    StoreFixture tree;
    putIndexedTree(tree);
    const QString folder = tree.folderOf(tree.calendar());
    const QString name = title.startsWith("jan") ? QStringLiteral("jan-1.ics") : QStringLiteral("mar-2.ics");
    const QString path = folder + QLatin1Char('/') + name;
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    const QByteArray uid = title.left(5);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(file.write(eventText(uid, start, {}, title)) > 0);
    }
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);

    // Each reader is gone before its event loop runs, as a listing process is.
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    for (const bool readAhead : {false, true}) {
        ParseCache::shared().clear();
        auto reader = tree.open(20, true);
        if (readAhead)
            reader->readAhead(from, to);
        const QStringList listed = titles(reader->events(from, to));
        if (!present.isEmpty())
            QCOMPARE(listed.count(present), 1);
        if (!absent.isEmpty())
            QVERIFY(!listed.contains(absent));
        QVERIFY(!reader->checkFiles());
    }
}

void IndexTest::heldBackCheckWaitsForItsRelease()
{
    StoreFixture tree;
    putIndexedTree(tree);
    tree.put(tree.calendar(), QStringLiteral("mar-9.ics"), eventText("mar-9", "20250319T100000"));
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    auto store = tree.open();
    QSignalSpy changed(store.get(), &EventStore::changed);
    store->holdBackCheck();
    store->readAhead(from, to);
    QVERIFY(!titles(store->events(from, to)).contains(QStringLiteral("mar-9")));
    // The event loop runs and the store does not check, whatever it is asked.
    QVERIFY(!changed.wait(300));
    (void)store->events(berlin(2025, 3, 2), to);
    QVERIFY(!changed.wait(100));

    store->releaseCheck();
    QVERIFY(changed.wait(10000));
    QVERIFY(titles(store->events(from, to)).contains(QStringLiteral("mar-9")));
    QVERIFY(!store->checkFiles());
}

void IndexTest::lookUpsListAChangedFolderFirst_data()
{
    QTest::addColumn<QString>("lookUp");
    QTest::newRow("a range read of a new store") << "range";
    QTest::newRow("by UID") << "uid";
    QTest::newRow("held UIDs") << "held";
    QTest::newRow("by local identifier") << "identifier";
    QTest::newRow("the issues") << "issues";
}

void IndexTest::lookUpsListAChangedFolderFirst()
{
    QFETCH(QString, lookUp);
    StoreFixture tree;
    putIndexedTree(tree);
    // Asked once: the fixture's own store would list the folder.
    const StoreCalendar calendar = tree.calendar();
    tree.put(calendar, QStringLiteral("mar-9.ics"), eventText("mar-9", "20250319T100000"));
    tree.put(calendar, QStringLiteral("broken.ics"), "BEGIN:VCALENDAR\r\n");

    // A file another program added while no store was open is missing from what a read ahead
    // answers, until the check after it; but a look-up by identifier or type lists the folder
    // first, as does a new store's range read, and the range reads after them show it.
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    auto store = tree.open();
    if (lookUp != QLatin1String("range")) {
        store->readAhead(from, to);
        QVERIFY(!titles(store->events(from, to)).contains(QStringLiteral("mar-9")));
        QVERIFY(!titles(store->events(berlin(2025, 3, 15), to)).contains(QStringLiteral("mar-9")));
    }
    if (lookUp == QLatin1String("range")) {
        QVERIFY(titles(store->events(berlin(2025, 3, 15), to)).contains(QStringLiteral("mar-9")));
    } else if (lookUp == QLatin1String("uid")) {
        QCOMPARE(store->calendarItems(QStringLiteral("mar-9")).size(), 1);
    } else if (lookUp == QLatin1String("held")) {
        QCOMPARE(store->heldExternalIdentifiers({QStringLiteral("mar-9"), QStringLiteral("mar-8")}), QSet<QString>{QStringLiteral("mar-9")});
    } else if (lookUp == QLatin1String("identifier")) {
        QVERIFY(store->calendarItem(calendar.identifier + QStringLiteral("/mar-9.ics")));
    } else {
        const QList<StoreIssue> issues = store->issues();
        QVERIFY(std::any_of(issues.begin(), issues.end(), [](const StoreIssue &issue) { return issue.path.endsWith(QLatin1String("/broken.ics")); }));
    }
    QVERIFY(titles(store->events(from, to)).contains(QStringLiteral("mar-9")));
}

void IndexTest::firstReadAheadParsesTheRangeFirst()
{
    StoreFixture tree;
    putSmallTree(tree);
    // Settled, so that the full read's listing is trusted by the next store.
    QThread::msleep(150);
    removeIndex(tree.root());
    ParseCache::shared().clear();

    // Without an index, a read ahead of March parses the March files and the series, not
    // January's.
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    auto store = tree.open();
    QSignalSpy changed(store.get(), &EventStore::changed);
    store->readAhead(from, to);
    QCOMPARE(titles(store->events(from, to)).size(), 8);
    QCOMPARE(ParseCache::shared().size(), 4);

    // The full read comes after, tells of it, and leaves every file indexed.
    QVERIFY(changed.wait(10000));
    QCOMPARE(ParseCache::shared().size(), 7);
    QCOMPARE(titles(store->events(berlin(2025, 1, 1), berlin(2025, 2, 1))).size(), 3 + 4);
    // The rest of the check may still be writing the index after it told of the full read:
    // the store waits for it when it goes.
    store.reset();
    QCOMPARE(parsedByANewStore(tree), 4);
}

void IndexTest::fullReadOfAFolderLargerThanTheCacheKeepsTheRangeRead()
{
    StoreFixture tree;
    putSmallTree(tree);
    const StoreCalendar calendar = tree.calendar();
    tree.put(calendar, QStringLiteral("broken.ics"), "BEGIN:VCALENDAR\r\n");
    const QString folder = tree.folderOf(calendar);
    removeIndex(tree.root());
    ParseCache::shared().clear();
    ParseCache::shared().setCapacity(4);

    // The full read after a read ahead of January goes past the cache: the records of
    // January stay, though March's files are read after them.
    auto store = tree.open();
    store->readAhead(berlin(2025, 1, 1), berlin(2025, 2, 1));
    QCOMPARE(titles(store->events(berlin(2025, 1, 1), berlin(2025, 2, 1))).size(), 3 + 4);
    QVERIFY(store->checkFiles());
    for (const QString &name : {QStringLiteral("jan-1.ics"), QStringLiteral("jan-2.ics"), QStringLiteral("jan-3.ics"), QStringLiteral("weekly.ics")})
        QVERIFY2(ParseCache::shared().find(folder + QLatin1Char('/') + name, FileStamp::of(folder + QLatin1Char('/') + name)), qPrintable(name));
    QCOMPARE(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))).size(), 8);
    const QList<StoreIssue> issues = store->issues();
    QVERIFY(std::any_of(issues.begin(), issues.end(), [](const StoreIssue &issue) { return issue.path.endsWith(QLatin1String("/broken.ics")); }));

    // What it read went into the index: a new store parses only March's files for March.
    ParseCache::shared().setCapacity(ParseCache::defaultCapacity);
    QStringList march;
    QCOMPARE(parsedByANewStore(tree, &march), 4);
    march.sort();
    QCOMPARE(march.mid(0, 3), (QStringList{QStringLiteral("mar-1"), QStringLiteral("mar-2"), QStringLiteral("mar-3")}));
    QCOMPARE(march.count(QStringLiteral("weekly")), 5);
}

void IndexTest::calendarsOfAFirstStartWaitForTheFullRead()
{
    // A calendar of events that holds a task is a list of reminders too.
    StoreFixture tree;
    putSmallTree(tree);
    const StoreCalendar calendar = tree.calendar();
    tree.put(calendar, QStringLiteral("task.ics"), StoreFixture::fixture(QStringLiteral("todo-date-due.ics")));
    removeIndex(tree.root());
    ParseCache::shared().clear();
    const auto identifiers = [](const QList<StoreCalendar> &calendars) {
        QStringList result;
        for (const StoreCalendar &each : calendars)
            result.append(each.identifier);
        return result;
    };

    // Without an index, the calendars and their types come from the scan: no file is parsed
    // for them, and the full read after it finds the same.
    auto store = tree.open();
    QVERIFY(identifiers(store->calendars(EntityType::Event)).contains(calendar.identifier));
    QVERIFY(identifiers(store->calendars(EntityType::Reminder)).contains(calendar.identifier));
    QVERIFY(store->calendar(calendar.identifier));
    QCOMPARE(ParseCache::shared().size(), 0);
    QVERIFY(store->checkFiles());
    QVERIFY(identifiers(store->calendars(EntityType::Event)).contains(calendar.identifier));
    QVERIFY(identifiers(store->calendars(EntityType::Reminder)).contains(calendar.identifier));
}

void IndexTest::firstReadAheadMissesNoEvent_data()
{
    // An item file, and whether it has an occurrence in the week of 10 March 2025 (Berlin).
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("shown");
    const QByteArray begin = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:item\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:item\r\n";
    const QByteArray end = "END:VEVENT\r\nEND:VCALENDAR\r\n";
    QTest::newRow("zoned, in the week") << eventText("item", "20250312T100000") << true;
    QTest::newRow("zoned, long before") << eventText("item", "20190312T100000") << false;
    QTest::newRow("floating, ending just after the week begins")
        << begin + "DTSTART:20250309T233000\r\nDURATION:PT1H\r\n" + end << true;
    QTest::newRow("UTC, the last second of the week") << begin + "DTSTART:20250316T225959Z\r\n" + end << true;
    QTest::newRow("all-day, the last day") << begin + "DTSTART;VALUE=DATE:20250316\r\n" + end << true;
    QTest::newRow("all-day, from the month before into the week")
        << begin + "DTSTART;VALUE=DATE:20250201\r\nDTEND;VALUE=DATE:20250312\r\n" + end << true;
    QTest::newRow("a duration of weeks from before") << begin + "DTSTART:20250224T100000Z\r\nDURATION:P2W1D\r\n" + end << true;
    QTest::newRow("folded start and end")
        << begin + "DTSTA\r\n RT;TZID=Europe/Berlin:2025\r\n\t0312T100000\r\nDTEND;TZID=Europe/Be\r\n rlin:20250312T110000\r\n" + end << true;
    QTest::newRow("an alarm's duration is not the event's")
        << begin + "DTSTART:20250301T100000Z\r\nDTEND:20250312T100000Z\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                   "TRIGGER:-PT5M\r\nDURATION:PT1M\r\nREPEAT:1\r\nEND:VALARM\r\n" + end << true;
    QTest::newRow("a series since years") << eventText("item", "20200106T090000", "RRULE:FREQ=WEEKLY\r\n") << true;
    QTest::newRow("a series whose moved occurrence falls in the week")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:item\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:item\r\n"
           "DTSTART;TZID=Europe/Berlin:20250203T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:item\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20250210T100000\r\n"
           "DTSTART;TZID=Europe/Berlin:20250312T100000\r\nDURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << true;
    QTest::newRow("a series begun after the week") << eventText("item", "20250317T090000", "RRULE:FREQ=DAILY\r\n") << false;
    QTest::newRow("a series begun the evening before, in lower case")
        << begin + "DTSTART:20250309T230000\r\nDURATION:PT1H\r\nrrule:freq=weekly;count=2\r\n" + end << true;
    QTest::newRow("a series whose first occurrence lasts into the week")
        << begin + "DTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250312\r\nRRULE:FREQ=YEARLY\r\n" + end << true;
    QTest::newRow("a series with a date added before its start")
        << eventText("item", "20260105T090000", "RRULE:FREQ=WEEKLY\r\nRDATE;TZID=Europe/Berlin:20250312T090000\r\n") << true;
    QTest::newRow("a series begun after the week, one occurrence moved into it")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:item\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:item\r\n"
           "DTSTART;TZID=Europe/Berlin:20250317T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:item\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20250324T100000\r\n"
           "DTSTART;TZID=Europe/Berlin:20250312T100000\r\nDURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << true;
    QTest::newRow("a series on LF lines, its rule folded")
        << QByteArray(begin + "DTSTART;TZID=Europe/Berlin:20250303T090000\r\nDURATION:PT1H\r\nRR\r\n ULE:FREQ=WEEKLY\r\n" + end)
               .replace("\r\n", "\n")
        << true;
    QTest::newRow("a series whose start does not fit its rule")
        << eventText("item", "20250312T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n") << true;
    QTest::newRow("a series whose only occurrence in the week is excluded")
        << eventText("item", "20250303T090000", "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;TZID=Europe/Berlin:20250310T090000\r\n")
        << false;
    QTest::newRow("a series in UTC ending in the week")
        << begin + "DTSTART:20250301T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;UNTIL=20250311T000000Z\r\n" + end << true;
    QTest::newRow("a series of whole days") << begin + "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=WEEKLY\r\n" + end << true;
    QTest::newRow("a series of a quoted zone")
        << begin + "DTSTART;TZID=\"Europe/Berlin\":20250309T233000\r\nDURATION:PT1H\r\nRRULE:FREQ=YEARLY\r\n" + end << true;
    QTest::newRow("an event in the week beside a series begun after it")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:later\r\nDTSTAMP:20250101T000000Z\r\n"
                      "SUMMARY:later\r\nDTSTART:20250401T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
                      "BEGIN:VEVENT\r\nUID:item\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:item\r\nDTSTART:20250312T090000Z\r\n"
                      "DURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << true;
    QTest::newRow("a zone of its own") << StoreFixture::fixture(QStringLiteral("custom-zone.ics")) << true;
    QTest::newRow("a time the scan cannot read") << begin + "DTSTART:2025-03-12T10:00:00\r\n" + end << true;
    QTest::newRow("a broken file") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250312T100000Z\r\n") << false;
}

void IndexTest::firstReadAheadMissesNoEvent()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, shown);
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    tree.put(calendar, QStringLiteral("item.ics"), text);
    tree.put(calendar, QStringLiteral("far.ics"), eventText("far", "20190101T100000"));
    const Date from = berlin(2025, 3, 10);
    const Date to = berlin(2025, 3, 17);
    const auto firstStore = [&tree] {
        removeIndex(tree.root());
        ParseCache::shared().clear();
        return tree.open();
    };
    // What a store shows after reading every file.
    const QStringList full = titles(firstStore()->events(from, to));
    QCOMPARE(!full.isEmpty(), shown);

    // A read ahead before the full read shows the same, and so does a read after it.
    auto store = firstStore();
    store->readAhead(from, to);
    QCOMPARE(titles(store->events(from, to)), full);
    QVERIFY(store->checkFiles());
    QCOMPARE(titles(store->events(from, to)), full);
    QCOMPARE(titles(tree.open()->events(from, to)), full);
}

void IndexTest::firstReadAheadOfAFolderListedEmptyMissesNoEvent()
{
    // The index took in a trusted listing of the folder while it was empty, as a store does
    // once a new folder settled; another program put files into it after.
    StoreFixture tree;
    const QString folder = tree.folderOf(tree.calendar());
    const QString key = QDir(tree.root()).relativeFilePath(folder);
    {
        IndexDatabase other(tree.root());
        const auto version = other.othersVersion();
        QVERIFY(version);
        other.write(key, {}, IndexDatabase::Listing{*version, FileStamp::of(folder, true)});
        const auto listed = other.listedFolder(key);
        QVERIFY(listed && *listed == FileStamp::of(folder, true));
    }
    putSmallTree(tree);

    // The index holds none of them: a first read ahead of a new store shows them all the same.
    auto store = tree.open();
    store->readAhead(berlin(2025, 3, 1), berlin(2025, 4, 1));
    const QStringList shown = titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)));
    QCOMPARE(shown.size(), 8);
    QCOMPARE(shown, titles(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1))));
}

void IndexTest::firstReadAheadOfALargeFolderMissesNoFile()
{
    // Enough files for the scan to be shared out among threads, one in seven in the week (the
    // first and last by name among them), and entries that are item files by name only: a
    // folder, a pipe, a file whose name is not UTF-8 text.
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    const QString folder = tree.folderOf(calendar);
    constexpr int count = 2 * 1024 + 9;
    for (int i = 0; i < count; ++i) {
        const QByteArray day = i % 7 == 0 || i == count - 1 ? "12" : "2" + QByteArray::number(i % 7);
        tree.put(calendar, QStringLiteral("f-%1.ics").arg(100000 + i), eventText("f-" + QByteArray::number(i), "202503" + day + "T100000"));
    }
    QVERIFY(QDir(folder).mkdir(QStringLiteral("nested.ics")));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.ics")).constData(), 0600), 0);
    const int unnamed = ::open((QFile::encodeName(folder) + "/\xff-week.ics").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(unnamed >= 0);
    const QByteArray unnamedText = eventText("unnamed", "20250312T100000");
    QCOMPARE(::write(unnamed, unnamedText.constData(), size_t(unnamedText.size())), ssize_t(unnamedText.size()));
    ::close(unnamed);
    const Date from = berlin(2025, 3, 10);
    const Date to = berlin(2025, 3, 17);
    removeIndex(tree.root());
    ParseCache::shared().clear();
    QStringList full = titles(tree.open()->events(from, to));
    QCOMPARE(full.size(), (count - 1) / 7 + 2);
    QVERIFY(!full.contains(QStringLiteral("unnamed")));

    removeIndex(tree.root());
    ParseCache::shared().clear();
    auto store = tree.open();
    store->readAhead(from, to);
    QStringList ahead = titles(store->events(from, to));
    full.sort();
    ahead.sort();
    QCOMPARE(ahead, full);
}

void IndexTest::firstReadAheadOfALargeFolderShowsAPartThenTheRest_data()
{
    // What comes after the read ahead of a first start that answered from a part of the folder.
    QTest::addColumn<QString>("then");
    QTest::newRow("the check after the first paint") << "check";
    QTest::newRow("a check asked for now") << "check now";
    QTest::newRow("a one-shot reader, which checks before it answers") << "one-shot";
    QTest::newRow("a save") << "save";
    QTest::newRow("a look-up by local identifier") << "look-up";
    QTest::newRow("the store goes while it reads the rest") << "close";
}

void IndexTest::firstReadAheadOfALargeFolderShowsAPartThenTheRest()
{
    QFETCH(QString, then);
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    constexpr int count = 40;
    constexpr int firstRead = 8;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        tree.put(calendar, QStringLiteral("w-%1.ics").arg(i), eventText("w-" + QByteArray::number(i), "202503" + QByteArray::number(10 + i % 7) + "T100000"));
        expected.append(QStringLiteral("w-%1").arg(i));
    }
    tree.put(calendar, QStringLiteral("far.ics"), eventText("far", "20190101T100000"));
    removeIndex(tree.root());
    ParseCache::shared().clear();
    const Date from = berlin(2025, 3, 10);
    const Date to = berlin(2025, 3, 24);
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };

    // Held back as at a start, whose first paint comes before the check.
    auto store = tree.open(20, then == QLatin1String("one-shot"), firstRead);
    QSignalSpy changed(store.get(), &EventStore::changed);
    QSignalSpy completed(store.get(), &EventStore::firstReadCompleted);
    store->holdBackCheck();
    store->readAhead(from, to);
    const QStringList part = titles(store->events(from, to));
    if (then == QLatin1String("one-shot")) {
        QCOMPARE(sorted(part), sorted(expected));
    } else {
        // A part, and nothing that is not there.
        QVERIFY2(!part.isEmpty() && part.size() <= firstRead, qPrintable(part.join(u' ')));
        for (const QString &title : part)
            QVERIFY2(expected.contains(title), qPrintable(title));
    }

    if (then == QLatin1String("check")) {
        // The rest is told of once it is in, before the check reads every file, and
        // `changed` comes with it.
        const qsizetype changesBefore = changed.size();
        store->releaseCheck();
        QVERIFY(completed.wait(10000));
        QVERIFY(changed.size() > changesBefore);
        QCOMPARE(sorted(titles(store->events(from, to))), sorted(expected));
        QCOMPARE(completed.size(), 1);
    } else if (then == QLatin1String("check now")) {
        QVERIFY(store->checkFiles());
    } else if (then == QLatin1String("save")) {
        QVERIFY(saveAdded(*store, calendar));
        expected.append(QStringLiteral("added"));
    } else if (then == QLatin1String("look-up")) {
        QVERIFY(store->calendarItem(calendar.identifier + QStringLiteral("/w-%1.ics").arg(count - 1)));
    } else if (then == QLatin1String("close")) {
        store->releaseCheck();
        QCoreApplication::processEvents();
        store.reset();
    }
    if (store)
        QCOMPARE(sorted(titles(store->events(from, to))), sorted(expected));
    QCOMPARE(sorted(titles(tree.open()->events(from, to))), sorted(expected));
}

void IndexTest::restOfAFirstScanIsTakenInOnceWhileItIsTheFolders()
{
    StoreFixture tree;
    putSmallTree(tree);
    const QString calendar = tree.calendar().identifier;
    removeIndex(tree.root());
    ParseCache::shared().clear();
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    const QStringList march{QStringLiteral("mar-1.ics"), QStringLiteral("mar-2.ics"), QStringLiteral("mar-3.ics"), QStringLiteral("weekly.ics")};
    const auto overlapping = [from, to](CollectionIndex &index) {
        QStringList names;
        for (const IndexedFile &file : index.filesOverlapping(from, to))
            names.append(file.name);
        names.sort();
        return names;
    };
    // A folder's scan that read two of its seven files, and the read of its rest.
    const auto scannedInPart = [&](TreeIndex &indexes) -> CollectionIndex & {
        indexes.refresh(true, false);
        CollectionIndex &index = *indexes.collection(calendar)->index;
        index.refresh(false);
        index.readsFirst(from, to);
        CollectionIndex::scanTogether({&index}, 2);
        return index;
    };
    const auto readRest = [](CollectionIndex &index) {
        std::optional<CollectionIndex::ScanRest> rest = index.scanRest();
        const std::atomic<bool> stop{false};
        if (rest)
            CollectionIndex::readScanRest(index.path(), *rest, FileCalls::system(), stop);
        return rest;
    };

    TreeIndex first{StoreLayout(tree.root())};
    CollectionIndex &index = scannedInPart(first);
    QVERIFY(index.answersFromScan());
    QVERIFY(overlapping(index).size() <= 2);
    std::optional<CollectionIndex::ScanRest> rest = readRest(index);
    QVERIFY(rest);
    QCOMPARE(rest->names.size(), size_t(5));
    // Taken in, the range look-ups give every file of the range, still from the scan, and
    // the records of those the rest held are parsed.
    const quint64 before = index.version();
    QVERIFY(index.takeScanRest(*rest));
    QVERIFY(index.version() != before);
    QVERIFY(index.answersFromScan());
    QCOMPARE(overlapping(index), march);
    for (const QString &name : march)
        QVERIFY2(ParseCache::shared().find(index.filePath(name), FileStamp::of(index.filePath(name))), qPrintable(name));
    // Once only.
    QVERIFY(!index.scanRest());
    QVERIFY(!index.takeScanRest(*rest));

    // A listing that came between the rest's read and its taking in holds every file already.
    removeIndex(tree.root());
    ParseCache::shared().clear();
    TreeIndex second{StoreLayout(tree.root())};
    CollectionIndex &overtaken = scannedInPart(second);
    rest = readRest(overtaken);
    QVERIFY(rest);
    QVERIFY(overtaken.refresh(true));
    QVERIFY(!overtaken.answersFromScan());
    QVERIFY(!overtaken.takeScanRest(*rest));
    QCOMPARE(overlapping(overtaken), march);
}

void IndexTest::firstReadOfARangeReadsEachFileOnce()
{
    StoreFixture tree;
    putSmallTree(tree);
    const QString calendar = tree.calendar().identifier;
    removeIndex(tree.root());
    ParseCache::shared().clear();
    QHash<QString, int> reads;
    FileCalls calls = FileCalls::system();
    const FileCalls system = FileCalls::system();
    calls.snapshot = [&](const QString &path, qint64 limit) {
        ++reads[QFileInfo(path).fileName()];
        return system.snapshot(path, limit);
    };
    TreeIndex first{StoreLayout(tree.root(), calls)};
    first.refresh(true, false);
    CollectionIndex &index = *first.collection(calendar)->index;
    QVERIFY(!index.refresh(false));
    QVERIFY(index.answersFromScan());

    // The scan parses March's files as it reads them; the read of March takes those records.
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    index.readsFirst(from, to);
    QStringList shown;
    for (const IndexedFile &file : index.filesOverlapping(from, to)) {
        const FileRecordPtr record = index.record(file);
        QVERIFY2(record, qPrintable(file.name));
        shown.append(record->fileName);
    }
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("mar-1.ics"), QStringLiteral("mar-2.ics"), QStringLiteral("mar-3.ics"), QStringLiteral("weekly.ics")}));
    QCOMPARE(reads.size(), 7);
    for (auto read = reads.cbegin(); read != reads.cend(); ++read)
        QVERIFY2(read.value() == 1, qPrintable(QStringLiteral("%1 read %2 times").arg(read.key()).arg(read.value())));
}

void IndexTest::scanTellsTheTypesEvenOfTextItCannotPlace_data()
{
    // A folder's types decide whether reminder look-ups wait for its full read: a series of
    // events must not make a calendar a list of reminders, nor a folded line hide a task.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("types");
    QTest::newRow("a series") << eventText("item", "20200106T090000", "RRULE:FREQ=WEEKLY\r\n") << int(EntityTypeBit::Event);
    QTest::newRow("a task") << StoreFixture::fixture(QStringLiteral("todo-date-due.ics")) << int(EntityTypeBit::Reminder);
    QTest::newRow("a task begun on a folded line, in lower case")
        << QByteArray("BEGIN:VCALENDAR\r\nbegin:vto\r\n do\r\nUID:t\r\nEND:VTODO\r\nBEGIN:VEVENT\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << int(EntityTypeBit::Event | EntityTypeBit::Reminder);
    QTest::newRow("neither") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VJOURNAL\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n") << 0;
}

void IndexTest::scanTellsTheTypesEvenOfTextItCannotPlace()
{
    QFETCH(QByteArray, text);
    QFETCH(int, types);
    QCOMPARE(int(ScanSpan::ofText(text).types), types);
}

void IndexTest::readAheadIsTakenOnceAndNeverStale_data()
{
    // What happens between a read ahead of March and the first read of it.
    QTest::addColumn<QString>("between");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("the store saved an event") << "saved";
    QTest::newRow("another program rewrote a file in place, same size") << "in place";
    QTest::newRow("another program removed a file") << "removed";
    QTest::newRow("another range was read") << "other range";
    QTest::newRow("the read is of one calendar") << "one calendar";
    QTest::newRow("the store was reset") << "reset";
}

void IndexTest::readAheadIsTakenOnceAndNeverStale()
{
    QFETCH(QString, between);
    StoreFixture tree;
    putIndexedTree(tree);
    const StoreCalendar calendar = tree.calendar();
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    auto store = tree.open();
    store->readAhead(from, to);
    if (between == QLatin1String("saved")) {
        QVERIFY(saveAdded(*store, calendar));
    } else if (between == QLatin1String("in place")) {
        tree.put(calendar, QStringLiteral("mar-2.ics"), eventText("mar-2", "20250312T100000", {}, "MAR-2"));
    } else if (between == QLatin1String("removed")) {
        QVERIFY(QFile::remove(tree.folderOf(calendar) + QStringLiteral("/mar-1.ics")));
    } else if (between == QLatin1String("other range")) {
        QCOMPARE(store->events(berlin(2025, 1, 1), berlin(2025, 2, 1)).size(), 3 + 4);
    } else if (between == QLatin1String("reset")) {
        store->reset();
    }

    const QStringList current = titles(tree.open()->events(from, to));
    const QList<EventPtr> first = between == QLatin1String("one calendar") ? store->events(from, to, {calendar.identifier})
                                                                            : store->events(from, to);
    QCOMPARE(titles(first), current);
    // Taken once: the next read hands out objects of its own.
    const QList<EventPtr> second = store->events(from, to);
    QCOMPARE(titles(second), current);
    for (qsizetype i = 0; i < first.size(); ++i)
        QVERIFY(first.at(i) != second.at(i));
}

void IndexTest::statsOfALargeFolderMissNoFile()
{
    // Enough files for the stats to be shared out among threads, with changes at the edges of
    // their shares.
    QTemporaryDir folder;
    constexpr int count = 3 * 4096 + 7;
    std::vector<std::pair<QByteArray, FileStamp>> indexed;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "f-" + QByteArray::number(100000 + i) + ".ics";
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        indexed.emplace_back(name, FileStamp::of(file.fileName()));
    }
    const CollectionIndex::FolderListing listing = CollectionIndex::listFolder(folder.path());
    QCOMPARE(listing.files, indexed);

    std::vector<QString> expected;
    for (const int i : {0, 3071, 3072, 4095, 4096, 6143, 6144, 8191, 8192, 9215, 9216, count - 1}) {
        indexed[size_t(i)].second.size += 1;
        expected.push_back(QString::fromLatin1(indexed[size_t(i)].first));
    }
    indexed.emplace_back("gone.ics", indexed.front().second);
    expected.push_back(QStringLiteral("gone.ics"));
    CollectionIndex::Stamps stamps;
    for (const auto &[name, stamp] : indexed)
        stamps.append(name, stamp);
    QCOMPARE(CollectionIndex::changedFiles(folder.path(), stamps), expected);
}

void IndexTest::twoStoresOpeningAtOnceAgree()
{
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    for (int i = 0; i < 60; ++i)
        tree.put(calendar, QStringLiteral("e-%1.ics").arg(i), eventText("e-" + QByteArray::number(i), "202503" + QByteArray::number(10 + i % 18) + "T100000"));
    removeIndex(tree.root());
    ParseCache::shared().clear();

    qsizetype found[2] = {0, 0};
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i].reset(QThread::create([&tree, &found, i] {
            auto store = tree.open();
            found[i] = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size();
        }));
        threads[i]->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(30000));
    QCOMPARE(found[0], 60);
    QCOMPARE(found[1], 60);
    // What they wrote together is whole: a third store parses only what it lists.
    ParseCache::shared().clear();
    auto third = tree.open();
    QCOMPARE(third->events(berlin(2025, 3, 10), berlin(2025, 3, 11)).size(), 4);
    QCOMPARE(ParseCache::shared().size(), 4);
}

void IndexTest::listingOvertakenByAnotherStoreIsNotTrusted()
{
    StoreFixture tree;
    putIndexedTree(tree);
    const QString folder = tree.folderOf(tree.calendar());
    const QString rewritten = folder + QStringLiteral("/jan-1.ics");
    tree.put(tree.calendar(), QStringLiteral("jan-1.ics"), eventText("jan-1", "20250111T100000", {}, "jan-1 again"));
    QVERIFY(QFile::remove(folder + QStringLiteral("/mar-1.ics")));
    // A write under way: the first store does not keep the folder's stamp.
    const QString temporary = folder + QStringLiteral("/.mar-1.ics.tmp");
    QVERIFY(QFile(temporary).open(QIODevice::WriteOnly));

    // While one store reads the files its listing found changed, the write ends, mar-1 comes
    // back and another store lists the folder, indexes mar-1 and keeps the folder's stamp; the
    // first then removes mar-1 from the index, as its listing had it gone.
    bool overtaken = false;
    FileCalls calls = FileCalls::system();
    const FileCalls system = FileCalls::system();
    calls.snapshot = [&](const QString &path, qint64 limit) -> std::optional<FileSnapshot> {
        if (path == rewritten && !std::exchange(overtaken, true)) {
            QFile::remove(temporary);
            tree.put(tree.calendar(), QStringLiteral("mar-1.ics"), eventText("mar-1", "20250311T100000"));
            QThread::msleep(150);
            TreeIndex other{StoreLayout(tree.root())};
            other.refresh(true, true);
        }
        return system.snapshot(path, limit);
    };
    {
        TreeIndex first{StoreLayout(tree.root(), calls)};
        first.refresh(true, true);
    }
    QVERIFY(overtaken);

    // The next store does not trust the folder's stamp: it lists the folder and finds mar-1.
    ParseCache::shared().clear();
    auto store = tree.open();
    QVERIFY(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))).contains(QStringLiteral("mar-1")));
    store->checkFiles();
    QVERIFY(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))).contains(QStringLiteral("mar-1")));
}

void IndexTest::checkTellsOnlyOfWritesToItsCollections_data()
{
    // What another connection writes into the index after a new store's first look; whether
    // the check after it tells of a change.
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("news");
    QTest::newRow("a folder's stamp") << "stamp" << false;
    QTest::newRow("the files of a collection the store does not show") << "elsewhere" << false;
    QTest::newRow("an event another store saved") << "event" << true;
}

void IndexTest::checkTellsOnlyOfWritesToItsCollections()
{
    QFETCH(QString, write);
    QFETCH(bool, news);
    StoreFixture tree;
    putIndexedTree(tree);
    auto store = tree.open();
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 8);

    const QString folder = tree.folderOf(tree.calendar());
    if (write == QLatin1String("event")) {
        QVERIFY(saveAdded(*tree.open(), tree.calendar()));
    } else {
        IndexDatabase other(tree.root());
        QVERIFY(other.isPersistent());
        const auto version = other.othersVersion();
        QVERIFY(version);
        if (write == QLatin1String("stamp"))
            other.write(QDir(tree.root()).relativeFilePath(folder), {}, IndexDatabase::Listing{*version, FileStamp::of(folder, true)});
        else
            other.write(QStringLiteral("local/elsewhere"), {{QStringLiteral("x.ics"), FileSummary{FileStamp{1, 2, 3, 4}, {}, {}, false}}});
    }
    QCOMPARE(store->checkFiles(), news);
}

void IndexTest::indexWithoutACacheFolderLivesInMemory()
{
    StoreFixture tree;
    putSmallTree(tree);
    const QString folder = QFileInfo(IndexDatabase::pathFor(tree.root())).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QVERIFY(!IndexDatabase(tree.root()).isPersistent());
    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 7);
    QCOMPARE(listed.size(), 8);
    QVERIFY(QFile::remove(folder));
    QVERIFY(IndexDatabase(tree.root()).isPersistent());
}

void IndexTest::parseCacheKeepsOnlyTheRecentlyUsed()
{
    StoreFixture tree;
    putSmallTree(tree);
    ParseCache::shared().clear();
    ParseCache::shared().setCapacity(2);
    auto store = tree.open();
    const QStringList march = titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)));
    QVERIFY(ParseCache::shared().size() <= 2);
    // What fell out of the cache is read again when asked for.
    QCOMPARE(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))), march);
    QCOMPARE(titles(store->events(berlin(2025, 1, 1), berlin(2025, 2, 1))).count(QStringLiteral("jan-3")), 1);
    QVERIFY(ParseCache::shared().size() <= 2);
}

void IndexTest::remindersComeFromTheIndex()
{
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    for (int i = 0; i < 5; ++i) {
        tree.put(list, QStringLiteral("task-%1.ics").arg(i),
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VTODO\r\nUID:task-" + QByteArray::number(i)
                     + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Task " + QByteArray::number(i) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    }
    putSmallTree(tree);
    QCOMPARE(waitForTask(tree.store().reminders()).size(), 5);
    ParseCache::shared().clear();
    auto store = tree.open();
    const QList<ReminderPtr> reminders = waitForTask(store->reminders());
    QCOMPARE(reminders.size(), 5);
    QCOMPARE(reminders.front()->title(), QStringLiteral("Task 0"));
    // Only the task files are read.
    QCOMPARE(ParseCache::shared().size(), 5);
    // A task rewritten in place by another program is seen by the next call.
    tree.put(list, QStringLiteral("task-4.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VTODO\r\nUID:task-4\r\nDTSTAMP:20250101T000000Z\r\n"
             "SUMMARY:Task X\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    QCOMPARE(waitForTask(store->reminders()).back()->title(), QStringLiteral("Task X"));
}

void IndexTest::heldIdentifiersAreThoseTheItemLookUpFinds_data()
{
    // UIDs named besides those of the tree, none of them held: past a few, the collection's
    // whole list is read instead of one search per UID.
    QTest::addColumn<int>("absent");
    QTest::newRow("a few") << 0;
    QTest::newRow("many") << 40;
}

void IndexTest::heldIdentifiersAreThoseTheItemLookUpFinds()
{
    QFETCH(int, absent);
    StoreFixture tree;
    putSmallTree(tree);
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    tree.put(list, QStringLiteral("task.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VTODO\r\nUID:task\r\nDTSTAMP:20250101T000000Z\r\n"
             "SUMMARY:Task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    QCOMPARE(waitForTask(tree.store().reminders()).size(), 1);
    QVERIFY(!tree.store().events(berlin(2024, 1, 1), berlin(2026, 1, 1)).isEmpty());

    // Behind the index's back: one file now holds another UID, one is gone.
    tree.put(tree.calendar(), QStringLiteral("jan-1.ics"), eventText("jan-1b", "20250111T100000"));
    QVERIFY(QFile::remove(tree.folderOf(tree.calendar()) + QStringLiteral("/mar-3.ics")));

    QSet<QString> asked{QStringLiteral("jan-1"), QStringLiteral("jan-1b"), QStringLiteral("jan-2"), QStringLiteral("mar-3"),
                        QStringLiteral("weekly"), QStringLiteral("task"), QStringLiteral("nowhere"), QString()};
    for (int i = 0; i < absent; ++i)
        asked.insert(QStringLiteral("absent-%1").arg(i));
    const QSet<QString> held = tree.store().heldExternalIdentifiers(asked);
    QCOMPARE(held, (QSet<QString>{QStringLiteral("jan-1b"), QStringLiteral("jan-2"), QStringLiteral("weekly"),
                                  QStringLiteral("task")}));
    for (const QString &uid : std::as_const(asked))
        QCOMPARE(tree.store().calendarItems(uid).isEmpty(), !held.contains(uid));

    // Reminders the store may not read are not held.
    QVERIFY(tree.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied));
    auto denied = tree.open();
    QCOMPARE(denied->heldExternalIdentifiers(asked).contains(QStringLiteral("task")), false);
    QVERIFY(denied->heldExternalIdentifiers(asked).contains(QStringLiteral("jan-2")));
}

void IndexTest::indexHarmedWhileOpenIsMadeAnew_data()
{
    QTest::addColumn<QString>("harm");
    QTest::newRow("overwritten") << "overwritten";
    QTest::newRow("truncated to nothing") << "truncated";
    QTest::newRow("its shared-memory file emptied") << "shm";
}

void IndexTest::indexHarmedWhileOpenIsMadeAnew()
{
    QFETCH(QString, harm);
    StoreFixture tree;
    putSmallTree(tree);
    auto store = tree.open();
    const QStringList march = titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)));
    QCOMPARE(march.size(), 8);
    const QString path = IndexDatabase::pathFor(tree.root());

    // Another program harms the index while the store has it open.
    if (harm == QLatin1String("shm")) {
        // Only a shared-memory index has the file; emptying it under a mapping kills the process.
        if (QFile::exists(path + QStringLiteral("-shm")))
            QVERIFY(QFile::resize(path + QStringLiteral("-shm"), 0));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (harm == QLatin1String("overwritten"))
            file.write(QByteArray(8192, '\x5a'));
        else
            QVERIFY(file.resize(0));
    }

    // The store lists what a full parse does, and the index is sound again after.
    QCOMPARE(titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1))), march);
    QCOMPARE(titles(store->events(berlin(2025, 1, 1), berlin(2025, 2, 1))).count(QStringLiteral("jan-2")), 1);
    QCOMPARE(store->calendarItems(QStringLiteral("mar-1")).size(), 1);
    if (harm != QLatin1String("shm")) {
        const QList<StoreIssue> issues = store->issues();
        QVERIFY(std::any_of(issues.begin(), issues.end(), [&path](const StoreIssue &issue) { return issue.path == path; }));
    }
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QStringList listed;
    QCOMPARE(parsedByANewStore(tree, &listed), 4);
    QCOMPARE(listed, march);
}

void IndexTest::indexRemovedWhileOpenIsOpenedAgain_data()
{
    QTest::addColumn<bool>("madeByAnother");
    QTest::newRow("the cache cleared") << false;
    QTest::newRow("made anew by another store") << true;
}

void IndexTest::indexRemovedWhileOpenIsOpenedAgain()
{
    QFETCH(bool, madeByAnother);
    StoreFixture tree;
    const QString collection = QStringLiteral("local/calendar");
    const auto summary = [](qint64 size) { return FileSummary{FileStamp{size, 2, 3, 4}, {}, {}, false}; };
    const auto holds = [&collection](IndexDatabase &index, const QString &name) {
        const auto stamp = index.stamp(collection, name);
        return stamp && stamp->has_value();
    };
    IndexDatabase first(tree.root());
    QVERIFY(first.write(collection, {{QStringLiteral("old.ics"), summary(1)}}).has_value());
    const quint64 generation = first.generation();

    // The file goes while the first connection has it open, and another store may make a new
    // one at the path: the old file's journal would be named as the new one's.
    removeIndex(tree.root());
    std::optional<IndexDatabase> other;
    if (madeByAnother) {
        other.emplace(tree.root());
        QVERIFY(other->write(collection, {{QStringLiteral("theirs.ics"), summary(2)}}).has_value());
    }

    // The first reads and writes the index at the path, opened again, and tells that what it
    // held is gone.
    QCOMPARE(holds(first, QStringLiteral("theirs.ics")), madeByAnother);
    QVERIFY(!holds(first, QStringLiteral("old.ics")));
    QVERIFY(first.generation() != generation);
    QVERIFY(first.write(collection, {{QStringLiteral("mine.ics"), summary(3)}}).has_value());
    QVERIFY(first.isPersistent());
    IndexDatabase next(tree.root());
    QVERIFY(holds(next, QStringLiteral("mine.ics")));
    QCOMPARE(holds(next, QStringLiteral("theirs.ics")), madeByAnother);
}

void IndexTest::failingIndexNeverHidesEvents_data()
{
    QTest::addColumn<FaultingVfs::Call>("call");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("lasting");
    using Call = FaultingVfs::Call;
    QTest::newRow("one read error") << Call::Read << SQLITE_IOERR_READ << false;
    QTest::newRow("read errors from now on") << Call::Read << SQLITE_IOERR_READ << true;
    QTest::newRow("short read") << Call::Read << SQLITE_IOERR_SHORT_READ << false;
    QTest::newRow("write errors from now on") << Call::Write << SQLITE_IOERR_WRITE << true;
    QTest::newRow("full disk") << Call::Write << SQLITE_FULL << true;
    QTest::newRow("opened read-only") << Call::Write << SQLITE_READONLY << false;
}

void IndexTest::failingIndexNeverHidesEvents()
{
    QFETCH(FaultingVfs::Call, call);
    QFETCH(int, code);
    QFETCH(bool, lasting);
    StoreFixture tree;
    putSmallTree(tree);
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 8);
    const QString path = IndexDatabase::pathFor(tree.root());

    // The index fails a running store (or opens read-only for a new one).
    FaultingVfs vfs;
    if (code == SQLITE_READONLY)
        vfs.openReadOnly(path);
    else
        vfs.watch(path);
    auto store = tree.open();
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 8);
    if (lasting)
        vfs.failFrom(path, call, 1, code);
    else if (code != SQLITE_READONLY)
        vfs.failOnce(path, call, 1, code);

    // Another program moves an event from March to April.
    const QString moved = tree.folderOf(tree.calendar()) + QStringLiteral("/mar-2.ics");
    renameOver(moved, eventText("mar-2", "20250412T100000"));
    const QStringList april = titles(store->events(berlin(2025, 4, 1), berlin(2025, 5, 1)));
    QCOMPARE(april.count(QStringLiteral("mar-2")), 1);
    QCOMPARE(april.count(QStringLiteral("weekly")), 4);
    const QStringList march = titles(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)));
    QCOMPARE(march.size(), 7);
    QVERIFY(!march.contains(QStringLiteral("mar-2")));
    QCOMPARE(store->calendarItems(QStringLiteral("mar-2")).size(), 1);
    QCOMPARE(titles(store->events(berlin(2025, 1, 1), berlin(2025, 2, 1))).size(), 3 + 4);
    QVERIFY(vfs.hits() > 0 || code == SQLITE_READONLY);
}

void IndexTest::unreadableItemFileIsReadAgain()
{
    StoreFixture tree;
    putSmallTree(tree);
    const QString folder = tree.folderOf(tree.calendar());
    const QString failing = folder + QStringLiteral("/mar-1.ics");
    removeIndex(tree.root());
    ParseCache::shared().clear();

    // The drive answers EIO for one file while `broken` is set.
    bool broken = true;
    FileCalls calls = FileCalls::system();
    const FileCalls system = FileCalls::system();
    calls.snapshot = [&](const QString &path, qint64 limit) -> std::optional<FileSnapshot> {
        if (broken && path == failing)
            return FileSnapshot{FileStamp::of(path), {}, QStringLiteral("Input/output error"), true};
        return system.snapshot(path, limit);
    };
    const auto shown = [](TreeIndex &index, const QString &identifier) {
        CollectionIndex &files = *index.collection(identifier)->index;
        QStringList names;
        for (const IndexedFile &file : files.filesOverlapping(berlin(2025, 3, 1), berlin(2025, 4, 1))) {
            if (const FileRecordPtr record = files.record(file); record && !record->isSkipped())
                names.append(file.name);
        }
        names.sort();
        return names;
    };
    const QStringList all{QStringLiteral("mar-1.ics"), QStringLiteral("mar-2.ics"), QStringLiteral("mar-3.ics"),
                          QStringLiteral("weekly.ics")};

    TreeIndex running{StoreLayout(tree.root(), calls)};
    running.refresh(true, false);
    const QString identifier = tree.calendar().identifier;
    QCOMPARE(shown(running, identifier).size(), 3);
    const std::vector<StoreIssue> issues = running.issues();
    QVERIFY(std::any_of(issues.begin(), issues.end(), [&](const StoreIssue &issue) { return issue.path == failing; }));

    // A later start reads it, as does the running store once the drive reads again.
    {
        TreeIndex starting{StoreLayout(tree.root())};
        starting.refresh(true, false);
        QCOMPARE(shown(starting, identifier), all);
    }
    broken = false;
    running.refresh(false, false);
    QCOMPARE(shown(running, identifier), all);
    QVERIFY(running.issues().empty());
}

void IndexTest::floatingTimesFollowTheZoneOfEachStart_data()
{
    QTest::addColumn<QString>("zone");
    QTest::newRow("New York") << "America/New_York";
    QTest::newRow("Tokyo") << "Asia/Tokyo";
    QTest::newRow("Kiritimati") << "Pacific/Kiritimati";
}

void IndexTest::floatingTimesFollowTheZoneOfEachStart()
{
    QFETCH(QString, zone);
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    const auto floating = [](const QByteArray &uid, const QByteArray &start, const QByteArray &length) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n"
            "DTSTART" + start + "\r\nDURATION:" + length + "\r\nSUMMARY:" + uid + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    tree.put(calendar, QStringLiteral("early.ics"), floating("early", ":20250110T040000", "PT30M"));
    tree.put(calendar, QStringLiteral("evening.ics"), floating("evening", ":20250110T190000", "PT30M"));
    tree.put(calendar, QStringLiteral("day.ics"), floating("day", ";VALUE=DATE:20250110", "P1D"));
    tree.put(calendar, QStringLiteral("next-day.ics"), floating("next-day", ":20250111T003000", "PT30M"));
    // The index is built here, in Berlin.
    QCOMPARE(titles(tree.store().events(berlin(2025, 1, 10), berlin(2025, 1, 11))),
             (QStringList{QStringLiteral("day"), QStringLiteral("early"), QStringLiteral("evening")}));

    // The next start is in another zone: the same wall-clock day holds the same events.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), zone);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(EVENTSTORE_ZONE_PROBE), {tree.root(), tree.root() + QStringLiteral("-access.json"),
                                                        QStringLiteral("2025-01-10")});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("day"), QStringLiteral("early"), QStringLiteral("evening")}));
}

TALVOR_TEST_MAIN(IndexTest)
#include "tst_index.moc"
