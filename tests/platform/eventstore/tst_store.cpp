/*
 * Runs the calendar store over real folders in a temporary home, changes files there behind its
 * back, and compares its queries, identifiers, issues and signals with what the files hold. A
 * StoreFixture owns the tree, the access rights and one store; tree.open() makes a further store
 * over the same tree, which stands for a restart or for a reader that has kept nothing. Several
 * tests depend on the order of calls: a first query has the folders indexed and watched, then a
 * file is changed, then the next query or signal has to show it. Slots ending in _data give the
 * rows that the test of the same name fetches. Disk faults are simulated by passing StoreLayout a
 * FileCalls whose read or write is replaced.
 */
#include "core/async/BlockingWait.h"
#include "core/UuidText.h"
#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/StoreLayout.h"
#include "platform/eventstore/internal/TreeIndex.h"
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/DescriptorsUsedUp.h"
#include "tests/support/LeftoverFile.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <qcoro/qcorotask.h>

using namespace talvor;
using namespace talvor::test;

// Test columns travel through Qt's meta-type system, and the colour test has a column of this
// type. The macro has to stand at global scope, outside any namespace, with the type's name
// written in full.
Q_DECLARE_METATYPE(talvor::CalendarColor)

namespace {

// A file that does not exist, cannot be opened or holds no JSON object gives an empty object. The
// identifier test relies on this: it reads the calendar.json of a folder just made, gets an empty
// object and fills it in.
QJsonObject readJsonFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// More changes in `folder` than the system queues, so that it drops some.
void floodWithChanges(const QString &folder)
{
    // The two files have to exist before the loop below, because utimensat sets the times of an
    // existing file and makes none. A failed QVERIFY in a helper like this marks the test as
    // failed but returns from the helper only, so the caller runs on.
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
        QVERIFY(writeFileDurably(folder + QLatin1Char('/') + name, {}));
    // Alternating names, so that the system cannot fold the changes into one.
    for (int i = 0; i < 20000; ++i)
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(folder + (i % 2 ? QStringLiteral("/a.txt") : QStringLiteral("/b.txt"))).constData(), nullptr, 0) == 0);
}

// Puts a copy of the folder in its place, as a sync tool may; a watch goes with the old one.
void replaceByACopy(const QString &folder)
{
    // The counter outlives the call, so each replacement in this process gets names of its own.
    // Renaming onto a folder left there by an earlier row would fail.
    static int count = 0;
    const QString copy = temporaryHome() + QStringLiteral("/replacement-%1").arg(++count);
    QVERIFY(QDir().mkpath(copy));
    // Hidden files are copied too, so that the copy differs from the folder in nothing but being
    // another directory. Subfolders are not copied.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(folder + QLatin1Char('/') + name, copy + QLatin1Char('/') + name));
    // The old folder has to leave its name first, since the copy is renamed to just that path. It
    // is moved aside rather than deleted, so a watch on it would go on following a living folder
    // that is no longer part of the tree.
    QVERIFY(QDir().rename(folder, temporaryHome() + QStringLiteral("/replaced-%1").arg(count)));
    QVERIFY(QDir().rename(copy, folder));
}

// A second event calendar in the local account, holding a copy of `fixture` under other UIDs.
StoreCalendar otherCalendar(StoreFixture &tree, const QString &fixture)
{
    StoreCalendar other;
    other.title = QStringLiteral("Other");
    other.allowedEntityTypes = EntityTypeBit::Event;
    other.source = tree.calendar().source;
    // qFatal stands in for QVERIFY, which holds a plain return and so cannot be used in a function
    // that returns a value.
    if (!tree.store().saveCalendar(other))
        qFatal("cannot make a second calendar");
    // The replacement reaches each UID line of the file, so a series and its moved occurrence
    // still share one UID, while neither shares it with the same fixture in the first calendar.
    tree.put(other, QStringLiteral("other.ics"), StoreFixture::fixture(fixture).replace("UID:", "UID:other-"));
    return other;
}

// A reminder file of the fixture's shape under another UID and title.
QByteArray reminderText(const char *uid, const char *title)
{
    // QByteArray::replace leaves the text as it is when it finds nothing, so the fixture has to
    // hold exactly this UID and this title. Otherwise the reminders made here would share one UID
    // and the look-up tests could not tell them apart.
    return StoreFixture::fixture(QStringLiteral("todo-date-due.ics"))
        .replace("20070313T123432Z-456553@example.com", uid)
        .replace("Submit Quebec Income Tax Return for 2024", title);
}

// The start and end of the events but the all-day ones, in order: what busy times give.
QList<std::pair<Date, Date>> timedSpans(const QList<EventPtr> &events, const QSet<QString> &leftOut = {})
{
    QList<std::pair<Date, Date>> result;
    for (const EventPtr &event : events) {
        // Calendars are left out here, after the query, so the expected list does not depend on
        // the filter of busyTimes that it is compared with. Equal spans of two events both stay in
        // the list: nothing is merged.
        if (!event->isAllDay() && !leftOut.contains(event->calendar()->identifier))
            result.append({*event->startDate(), *event->endDate()});
    }
    // Pairs sort by start and then by end, which makes two lists comparable whatever order the
    // store gave them in.
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

// Reads of the store over real trees: layout, range queries, identities, change reports.
class StoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order of their declaration. A slot ending in _data is
    // not a test by itself: it runs before the slot it is named after, which then runs once for
    // each row.
    void firstStartCreatesLocalAccountCalendarAndList();
    void interruptedFirstStartLeavesNoHalfTree();
    void openingRemovesLeftoverTemporaryFiles();
    void unreadableMetadataKeepsWhatTheFolderWas_data();
    void unreadableMetadataKeepsWhatTheFolderWas();
    void rangeQueryReadsFixtureTimes_data();
    void rangeQueryReadsFixtureTimes();
    void rangeQueryOrdersByStartUidAndOccurrence();
    void seriesExpandWithExceptionsAndOverrides();
    void busyTimesAreTheTimedEventsOfTheRange();
    void identitiesOfSeriesOccurrencesAndCopies();
    void remindersCarryDateOnlyDue();
    void unparsableFileIsSkippedAndReported();
    void fileWhoseNameIsNotUtf8IsReported();
    void occurrencesOfAFileAndOfAQueryAreCapped();
    void queryCapNeverPicksTheSeriesOfAView();
    void invalidDatesAndTimesAreRefused_data();
    void invalidDatesAndTimesAreRefused();
    void externalEditIsSeenAndSignalled();
    void inPlaceRewriteInRangeIsSeen();
    void aQuietFolderStillShowsWhatChangedBeforeAQuery_data();
    void aQuietFolderStillShowsWhatChangedBeforeAQuery();
    void keptBusyTimesFollowWhatChanged_data();
    void keptBusyTimesFollowWhatChanged();
    void aQuietListStillShowsWhatChangedBeforeALookUp_data();
    void aQuietListStillShowsWhatChangedBeforeALookUp();
    void inPlaceMoveIntoTheRangeIsReported();
    void burstIsOneReportAndWatchFollowsRenames();
    void metadataFilesGiveTitleColourAndOrder();
    void colourFilesAreReadAsVdirWritesThem_data();
    void colourFilesAreReadAsVdirWritesThem();
    void collectionWithoutMetadataGetsStableIdentifier();
    void guessOfACollectionReadsNoFileBeyondTheCap();
    void identifiersAreUuidTextOnly_data();
    void identifiersAreUuidTextOnly();
    void copiedCollectionGetsAnIdentifierOfItsOwn();
    void everyCollectionGivesWhatItHolds_data();
    void everyCollectionGivesWhatItHolds();
};

// Opening a store on a new tree makes one local account with one calendar for events and one list
// for reminders, each the default of its type. A second store over the same root has to find these
// and not make another set, so it still counts one account and gives the same identifier.
void StoreTest::firstStartCreatesLocalAccountCalendarAndList()
{
    StoreFixture tree;
    const QList<StoreSource> sources = tree.store().sources();
    QCOMPARE(sources.size(), 1);
    QCOMPARE(sources.first().type, SourceType::Local);

    const QList<StoreCalendar> calendars = tree.store().calendars(EntityType::Event);
    const QList<StoreCalendar> lists = tree.store().calendars(EntityType::Reminder);
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(lists.size(), 1);
    QVERIFY(calendars.first().allowsContentModifications);
    QCOMPARE(tree.store().defaultCalendar(EntityType::Event)->identifier, calendars.first().identifier);
    QCOMPARE(tree.store().defaultCalendar(EntityType::Reminder)->identifier, lists.first().identifier);
    QVERIFY(QFile::exists(tree.root() + QStringLiteral("/store.json")));

    // The identifiers survive a restart.
    auto again = tree.open();
    QCOMPARE(again->calendars(EntityType::Event).first().identifier, calendars.first().identifier);
    QCOMPARE(again->sources().size(), 1);
}

void StoreTest::interruptedFirstStartLeavesNoHalfTree()
{
    // This root lies outside any StoreFixture, whose tree would already be complete. Here the
    // creation itself is under test, with its writes replaced.
    const QString root = QDir(temporaryHome()).filePath(QStringLiteral("first-start"));
    // The disk fills up once the calendar is written, before the reminder list.
    FileCalls calls = FileCalls::system();
    int collections = 0;
    // Counts the calendar.json files alone: the first is written, the second fails with ENOSPC,
    // and other files, such as the account's, go through to the disk. The failure so falls between
    // the two collections.
    calls.write = [&collections](const QString &path, const QByteArray &bytes) -> Result<void, FileError> {
        if (path.endsWith(QStringLiteral("/calendar.json")) && ++collections == 2)
            return Failure{FileError{ENOSPC, QStringLiteral("No space left on device")}};
        return writeFileDurably(path, bytes);
    };
    QVERIFY(!StoreLayout(root, calls).ensureCreated());
    // Hidden folders are listed as well, so a half-built account left under a dot name would be
    // found too.
    QVERIFY(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // The next start builds the whole tree.
    const StoreLayout layout(root);
    QVERIFY(layout.ensureCreated());
    const TreeScan scan = layout.scan({});
    QCOMPARE(scan.sources.size(), size_t(1));
    QCOMPARE(scan.collections.size(), size_t(2));
    QVERIFY(scan.issues.empty());
    // The second start leaves exactly one folder in the root, hidden ones included, so nothing of
    // the failed start lies beside the account.
    QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("local")});
}

void StoreTest::openingRemovesLeftoverTemporaryFiles()
{
    StoreFixture tree;
    const QString calendar = tree.folderOf(tree.calendar());
    const QString name = tree.putFixture(QStringLiteral("floating.ics"));
    // The access file lies beside the root, not in it, so its leftover is in a folder that is no
    // part of the tree. The StoreAccess opened on that file below is there for this one.
    const QString access = tree.root() + QStringLiteral("-access.json");
    // A temporary file's name is a dot, the name of the file it is to replace, and this suffix:
    // for floating.ics it is ".floating.ics.0123456789abcdef.tmp", in the same folder.
    const QString suffix = QStringLiteral(".0123456789abcdef.tmp");
    const QStringList leftovers{
        calendar + QStringLiteral("/.floating.ics") + suffix,
        QFileInfo(calendar).absolutePath() + QStringLiteral("/.source.json") + suffix,
        tree.root() + QStringLiteral("/.store.json") + suffix,
        QFileInfo(access).absolutePath() + QStringLiteral("/.") + QFileInfo(access).fileName() + suffix,
    };
    for (const QString &leftover : leftovers)
        leaveTemporaryFile(leftover, 300);
    // One that may belong to a write under way stays.
    const QString young = calendar + QStringLiteral("/.other.ics") + suffix;
    leaveTemporaryFile(young, 1);

    // The leftovers were made after the fixture had opened its own store, so the clean-up needs a
    // new StoreAccess and a new store. Both have to be opened before the files are checked.
    const StoreAccess reopened(access, std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess));
    auto store = tree.open();
    // The real event file next to the leftovers is still read, and the young temporary file, which
    // stays in the same folder, does not count as an event.
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
    for (const QString &leftover : leftovers)
        QVERIFY2(!QFile::exists(leftover), qPrintable(leftover));
    QVERIFY(QFile::exists(young));
    // The young file is still on disk, yet it is not among the calendar's files, so a write under
    // way is not taken for an item.
    QCOMPARE(tree.files(tree.calendar()), QStringList{name});
}

void StoreTest::unreadableMetadataKeepsWhatTheFolderWas_data()
{
    // The first column names the file that goes bad and the second how it reads: "failing" gives
    // an I/O error, "empty" gives no bytes and "part" the first half of them. The last two are
    // successful reads whose content is no use.
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<QString>("read");
    QTest::newRow("the reminder list's calendar.json") << "calendar.json" << "failing";
    QTest::newRow("the account's source.json") << "source.json" << "failing";
    QTest::newRow("the reminder list's calendar.json, emptied to be written anew") << "calendar.json" << "empty";
    QTest::newRow("the account's source.json, emptied to be written anew") << "source.json" << "empty";
    QTest::newRow("the reminder list's calendar.json, written in part") << "calendar.json" << "part";
    QTest::newRow("the account's source.json, written in part") << "source.json" << "part";
}

void StoreTest::unreadableMetadataKeepsWhatTheFolderWas()
{
    QFETCH(QString, metadata);
    QFETCH(QString, read);
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const QString listFolder = tree.folderOf(list);
    // An account is the parent folder of its collections, so source.json lies one level above the
    // list. When that file goes bad it concerns the calendar and the list alike.
    const QString failing = metadata == QLatin1String("source.json") ? QFileInfo(listFolder).absolutePath() + QStringLiteral("/source.json")
                                                                     : listFolder + QStringLiteral("/calendar.json");
    QFile file(failing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // While `broken` is set the drive answers EIO for that file, or it reads as another
    // program's write in place leaves it for a moment: emptied, or its first half written.
    bool broken = false;
    // The replaced read captures `broken` by reference, so setting the flag later changes what
    // both indexes below see on their next read, without touching the disk.
    FileCalls calls = FileCalls::system();
    calls.read = [&](const QString &path) -> Result<QByteArray, FileError> {
        if (!broken || path != failing)
            return readWholeFile(path);
        if (read == QLatin1String("failing"))
            return Failure{FileError{EIO, QStringLiteral("Input/output error")}};
        // Half of a JSON object lacks its closing brace and so does not parse. This differs from
        // the failing case: the read reports success, and the content alone shows that the file is
        // not whole.
        return read == QLatin1String("empty") ? QByteArray() : before.left(before.size() / 2);
    };
    // Copies the calendar out of the index, so that the test holds no pointer into it across a
    // refresh.
    const auto listIn = [&list](const TreeIndex &index) -> std::optional<StoreCalendar> {
        const Collection *found = index.collection(list.identifier);
        return found ? std::optional<StoreCalendar>(found->calendar()) : std::nullopt;
    };

    // A store that knew the folder keeps it as it was, and tells of the failed read.
    TreeIndex open{StoreLayout(tree.root(), calls)};
    open.refresh(true, false);
    QVERIFY(listIn(open));
    broken = true;
    open.refresh(true, false);
    // Both collections have to stay, also when the account's own file is the bad one.
    QCOMPARE(open.collections().size(), size_t(2));
    QVERIFY(listIn(open));
    // The type shows whether the old knowledge was kept. An empty folder without metadata is
    // listed as an event calendar, so an index that fell back to guessing would turn this empty
    // reminder list into a calendar.
    QCOMPARE(listIn(open)->allowedEntityTypes, EntityTypes(EntityTypeBit::Reminder));
    QCOMPARE(listIn(open)->source.identifier, list.source.identifier);
    const std::vector<StoreIssue> issues = open.issues();
    QVERIFY(std::any_of(issues.begin(), issues.end(), [&](const StoreIssue &issue) { return issue.path == failing; }));

    // One that starts now leaves the folder out until the file reads again; nothing is written.
    TreeIndex starting{StoreLayout(tree.root(), calls)};
    starting.refresh(true, false);
    QVERIFY(!listIn(starting));
    // The bytes are compared on the real disk, not through the replaced read. An index that took
    // the bad read for a folder without metadata and wrote new metadata there would destroy the
    // list's identifier, and that would show here.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    broken = false;
    // The file on disk did not change at any time, only the simulated read did. The index
    // therefore has to try the file again by itself, as a comparison of file times would find
    // nothing new. The same holds for the older index below, which has to drop its issue.
    starting.refresh(false, false);
    QVERIFY(listIn(starting));
    QCOMPARE(listIn(starting)->allowedEntityTypes, EntityTypes(EntityTypeBit::Reminder));
    QVERIFY(starting.issues().empty());
    open.refresh(false, false);
    QVERIFY(open.issues().empty());
}

void StoreTest::rangeQueryReadsFixtureTimes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Date>("start");
    QTest::addColumn<Date>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("timeZone");
    // The availability travels as an int, so the column needs no meta-type for the enumeration,
    // and a failure prints a number.
    QTest::addColumn<int>("availability");

    QTest::newRow("floating reads in the user's zone")
        << "floating.ics" << berlin(2025, 3, 10, 9) << berlin(2025, 3, 10, 10) << false << QString() << int(Availability::Busy);
    // New York has been on summer time since 9 March 2025, four hours behind UTC, so 13:00 UTC is
    // 09:00 there and 14:30 is 10:30. Reading the zone with its winter offset would give 14:00 UTC
    // and fail.
    QTest::newRow("zone with VTIMEZONE") << "zoned.ics" << utc(2025, 3, 10, 13) << utc(2025, 3, 10, 14, 30) << false
                                         << QStringLiteral("America/New_York") << int(Availability::Busy);
    QTest::newRow("zone only the file defines") << "custom-zone.ics" << utc(2025, 3, 10, 3, 30) << utc(2025, 3, 10, 4) << false
                                                << QStringLiteral("Example Office Time") << int(Availability::Busy);
    // The end is midnight at the start of 13 March, so the event covers the 10th, 11th and 12th.
    QTest::newRow("all-day, DTEND exclusive") << "all-day.ics" << berlin(2025, 3, 10) << berlin(2025, 3, 13) << true << QString()
                                              << int(Availability::Free);
    QTest::newRow("out of office") << "foreign.ics" << utc(2025, 3, 12, 13) << utc(2025, 3, 12, 14) << false << QStringLiteral("UTC")
                                   << int(Availability::Unavailable);
}

// Each row puts one file into a new tree and queries the whole of March, so a count other than one
// already shows a misread date or recurrence.
void StoreTest::rangeQueryReadsFixtureTimes()
{
    QFETCH(QString, fixture);
    QFETCH(Date, start);
    QFETCH(Date, end);
    QFETCH(bool, allDay);
    QFETCH(QString, timeZone);
    QFETCH(int, availability);

    StoreFixture tree;
    tree.putFixture(fixture);
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QCOMPARE(events.size(), 1);
    const EventPtr &event = events.first();
    QCOMPARE(event->startDate(), start);
    QCOMPARE(event->endDate(), end);
    QCOMPARE(event->isAllDay(), allDay);
    QCOMPARE(event->timeZone(), timeZone);
    QCOMPARE(int(event->availability()), availability);
    // For an event that has not been moved, the occurrence date is its own start. The two differ
    // for a detached occurrence, as the test of the weekly series shows.
    QCOMPARE(event->occurrenceDate(), start);
    QVERIFY(!event->isDetached());

    // A range that ends where the event starts does not hold it.
    QVERIFY(tree.store().events(start.addingSeconds(-3600), start).isEmpty());
}

// The three files make the orders distinguishable: the order of writing is c, b, a and the order
// of file names a, b, c. Sorting by start puts b (09:00) first, and the UID then decides between a
// and c, which both start at 10:00.
void StoreTest::rangeQueryOrdersByStartUidAndOccurrence()
{
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    const auto event = [](const char *uid, const char *start) {
        return QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:") + uid
            + QByteArrayLiteral("\r\nDTSTART:") + start + QByteArrayLiteral("\r\nDURATION:PT1H\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    };
    tree.put(calendar, QStringLiteral("c.ics"), event("c", "20250310T100000Z"));
    tree.put(calendar, QStringLiteral("b.ics"), event("b", "20250310T090000Z"));
    tree.put(calendar, QStringLiteral("a.ics"), event("a", "20250310T100000Z"));
    QStringList order;
    for (const EventPtr &found : tree.store().events(utc(2025, 3, 10), utc(2025, 3, 11)))
        order.append(found->externalIdentifier());
    QCOMPARE(order, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
}

void StoreTest::busyTimesAreTheTimedEventsOfTheRange()
{
    StoreFixture tree;
    // The files cover what the two ways of reading could treat differently: a series with an
    // excluded and a moved occurrence, a counted series, an all-day event, floating times, a known
    // zone and one that its file alone defines.
    for (const char *name : {"weekly-exdate.ics", "all-day.ics", "zoned.ics", "floating.ics", "daily-count.ics", "custom-zone.ics"})
        tree.putFixture(QString::fromLatin1(name));
    const StoreCalendar other = otherCalendar(tree, QStringLiteral("floating.ics"));
    // The order of busyTimes is not part of what is tested, so its result is sorted as timedSpans
    // sorts the events.
    const auto sorted = [](QList<std::pair<Date, Date>> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 4, 1);
    const QList<EventPtr> events = tree.store().events(from, to);
    // Without an all-day event in the range, the comparison below would not show that busy times
    // leave such events out.
    QVERIFY(std::any_of(events.begin(), events.end(), [](const EventPtr &event) { return event->isAllDay(); }));
    const QList<std::pair<Date, Date>> all = timedSpans(events);
    // Moved and excluded occurrences, zones, and neither all-day events nor the calendars left out.
    QVERIFY(all.size() >= 6);
    // The second calendar holds a copy of the floating event, so its span from 09:00 to 10:00 on
    // 10 March stands twice in both lists. Busy times are given one for each event and not joined.
    QCOMPARE(sorted(tree.store().busyTimes(from, to)), all);
    // The third arguments mean opposite things: busyTimes takes the calendars to leave out, events
    // the calendars to read. With two event calendars, leaving out the second is the same as
    // reading the first alone.
    QCOMPARE(sorted(tree.store().busyTimes(from, to, {other.identifier})), timedSpans(tree.store().events(from, to, {tree.calendar().identifier})));
    QVERIFY(tree.store().busyTimes(to, from).isEmpty());
    // A range whose end lies before its start gave no busy time above, and neither does a store
    // opened once access to events is denied. The range is a good one again here, so the empty
    // answer comes from the missing right.
    QVERIFY(tree.access().setStatus(EntityType::Event, AuthorizationStatus::Denied));
    QVERIFY(tree.open()->busyTimes(from, to).isEmpty());
}

// The series falls on Mondays at 10:00: 3, 10, 17, 24 and 31 March. One is excluded and one moved,
// which leaves four. The last lies after the change to summer time on 30 March and still starts at
// 10:00 local time, so adding a week of seconds to the one before would miss it.
void StoreTest::seriesExpandWithExceptionsAndOverrides()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QList<Date> starts;
    for (const EventPtr &event : events)
        starts.append(*event->startDate());
    // 17 March is excluded; 24 March moved to Tuesday afternoon.
    QCOMPARE(starts, (QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 10), berlin(2025, 3, 25, 14), berlin(2025, 3, 31, 10)}));
    const EventPtr &moved = events.at(2);
    QVERIFY(moved->isDetached());
    QCOMPARE(moved->title(), QStringLiteral("Weekly planning (moved)"));
    // A moved occurrence keeps the slot it came from as its occurrence date: 24 March at 10:00,
    // although it now starts on the 25th at 14:00. That date ties it to its place in the series.
    QCOMPARE(moved->occurrenceDate(), berlin(2025, 3, 24, 10));
    QVERIFY(!events.at(1)->isDetached());
    QCOMPARE(events.at(1)->alarms().size(), 1);
    QCOMPARE(events.at(1)->alarms().first().relativeOffset, -900.0);
    QVERIFY(events.at(1)->hasRecurrenceRules());
}

// Three identities differ in reach. The external identifier is the UID, shared by the series, its
// moved occurrence and copies in other calendars. The event identifier is shared by the
// occurrences of one series. The calendar item identifier is the calendar's identifier, a slash
// and the file name for the series, and another text for a moved occurrence.
void StoreTest::identitiesOfSeriesOccurrencesAndCopies()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    const EventPtr &first = events.at(0);
    const EventPtr &moved = events.at(2);
    QCOMPARE(first->externalIdentifier(), QStringLiteral("weekly-planning@example.com"));
    QCOMPARE(moved->externalIdentifier(), first->externalIdentifier());
    QCOMPARE(moved->eventIdentifier(), first->eventIdentifier());
    QCOMPARE(first->calendarItemIdentifier(), tree.calendar().identifier + QStringLiteral("/weekly-exdate.ics"));
    QVERIFY(moved->calendarItemIdentifier() != first->calendarItemIdentifier());

    // Look-ups by each identity.
    const EventPtr series = tree.store().event(first->eventIdentifier());
    // The event identifier does not tell which occurrence is meant; the look-up answers with the
    // first of the series, on 3 March.
    QVERIFY(series);
    QCOMPARE(series->startDate(), berlin(2025, 3, 3, 10));
    // The item identifier of the moved occurrence has to lead to that occurrence and not to the
    // series in the same file, which is why the titles are compared.
    const CalendarItemPtr detached = tree.store().calendarItem(moved->calendarItemIdentifier());
    QVERIFY(detached);
    QCOMPARE(detached->title(), moved->title());

    // A copy in a second calendar shares the UID; both are found, in calendar order.
    StoreCalendar second = StoreCalendar::create(EntityType::Event, tree.store().sources().first());
    second.title = QStringLiteral("Second");
    // The order places this calendar after the first one, which decides the sequence of the two
    // copies found below.
    second.order = 5;
    QVERIFY(tree.store().saveCalendar(second));
    tree.put(second, QStringLiteral("copy.ics"), StoreFixture::fixture(QStringLiteral("weekly-exdate.ics")));
    const QList<CalendarItemPtr> copies = tree.store().calendarItems(first->externalIdentifier());
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.at(0)->calendar()->identifier, tree.calendar().identifier);
    QCOMPARE(copies.at(1)->calendar()->identifier, second.identifier);
    QVERIFY(tree.store().calendarItems(QStringLiteral("nobody")).isEmpty());
}

void StoreTest::remindersCarryDateOnlyDue()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    // reminders() gives a coroutine task, and waitForTask blocks the test until its result is
    // there.
    const QList<ReminderPtr> reminders = waitForTask(tree.store().reminders());
    QCOMPARE(reminders.size(), 1);
    const ReminderPtr &reminder = reminders.first();
    QCOMPARE(reminder->title(), QStringLiteral("Submit Quebec Income Tax Return for 2024"));
    // The due date has to stay a date without a time. Read as midnight, it would be a moment that
    // depends on the zone.
    QCOMPARE(reminder->dueDateComponents(), DateComponents::dateOnly(2025, 4, 15));
    QVERIFY(!reminder->isCompleted());
    QCOMPARE(reminder->priority(), 1);
    QCOMPARE(reminder->creationDate(), utc(2025, 3, 13, 12, 34).addingSeconds(32));
    // Reminders are not events.
    QVERIFY(tree.store().events(berlin(2025, 1, 1), berlin(2026, 1, 1)).isEmpty());
}

void StoreTest::unparsableFileIsSkippedAndReported()
{
    StoreFixture tree;
    // The expected warning has to be announced before the store first reads the file. Qt Test also
    // fails the test if the announced message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("broken.ics: not an iCalendar object")));
    tree.putFixture(QStringLiteral("broken.ics"));
    tree.putFixture(QStringLiteral("floating.ics"));
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
    const QList<StoreIssue> issues = tree.store().issues();
    QCOMPARE(issues.size(), 1);
    QVERIFY(issues.first().path.endsWith(QStringLiteral("/broken.ics")));
    // "skipped" tells that the file gives no items. Files that are cut by a cap are reported with
    // the flag unset, since part of them is shown.
    QVERIFY(issues.first().skipped);
    // Reporting a damaged file does not change it: its bytes are still those of the fixture.
    QCOMPARE(tree.read(tree.calendar(), QStringLiteral("broken.ics")), StoreFixture::fixture(QStringLiteral("broken.ics")));
}

void StoreTest::fileWhoseNameIsNotUtf8IsReported()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("floating.ics"));
    // The path is put together from bytes and opened with the system call because the single byte
    // E9 is not valid UTF-8 and would not survive a QString. The hyphen after it also ends the
    // hexadecimal escape.
    const QByteArray name = QFile::encodeName(tree.folderOf(tree.calendar())) + "/caf\xe9-latin1.ics";
    QFile file;
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(descriptor >= 0);
    // The handle passes to the QFile, which closes the descriptor in close().
    QVERIFY(file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    // The UID differs from that of floating.ics, so if the file were read it would count as a
    // second event and not as a copy of the first.
    file.write(StoreFixture::fixture(QStringLiteral("floating.ics")).replace("UID:", "UID:latin1-"));
    file.close();

    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
    const QList<StoreIssue> issues = tree.store().issues();
    QCOMPARE(issues.size(), 1);
    // Only the readable end of the name is compared, because the odd byte has no exact form in the
    // issue's text.
    QVERIFY(issues.first().path.endsWith(QStringLiteral("-latin1.ics")));
    QVERIFY(issues.first().skipped);
}

// Two caps work together: one on the occurrences a single file gives and one on those of a whole
// query. The numbers are set low here so that both are reached.
void StoreTest::occurrencesOfAFileAndOfAQueryAreCapped()
{
    StoreFixture tree;
    // Five series a second apart, each endless.
    QByteArray flood = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n";
    // The series start at 00:00:00 to 00:00:04 UTC on 1 March and recur each second without end,
    // so by the queried week the file has far more occurrences than any cap lets through.
    for (int i = 0; i < 5; ++i)
        flood += "BEGIN:VEVENT\r\nUID:flood-" + QByteArray::number(i) + "\r\nDTSTART:20250301T00000" + QByteArray::number(i)
            + "Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    flood += "END:VCALENDAR\r\n";
    tree.put(tree.calendar(), QStringLiteral("flood-1.ics"), flood);
    tree.putFixture(QStringLiteral("floating.ics"));

    EventStore::Options options;
    options.root = tree.root();
    // The shared pointer gets a deleter that does nothing, because the fixture owns the access
    // object. The fixture is declared first and so outlives the store that uses it.
    options.access = std::shared_ptr<StoreAccess>(&tree.access(), [](StoreAccess *) {});
    options.maximumOccurrencesPerFile = 100;
    options.maximumOccurrencesPerQuery = 150;
    EventStore store(options);
    const QList<EventPtr> week = store.events(berlin(2025, 3, 8), berlin(2025, 3, 15));
    // The flood file gives 100 and the floating event 1. The cap counts for the file as a whole:
    // applied to each of its five series it would let 500 through.
    QCOMPARE(week.size(), 101);
    QCOMPARE(std::count_if(week.begin(), week.end(), [](const EventPtr &event) { return event->title() == QStringLiteral("Floating breakfast"); }), 1);
    QList<StoreIssue> issues = store.issues();
    QCOMPARE(issues.size(), 1);
    QVERIFY(issues.first().path.endsWith(QStringLiteral("/flood-1.ics")));
    // The issue names the cap that was reached, and the file is not marked as skipped, because 100
    // of its occurrences are shown.
    QVERIFY(issues.first().problem.contains(QStringLiteral("100")));
    QVERIFY(!issues.first().skipped);

    // A second such file: a view's week is answered whole, a longer read fills the query.
    tree.put(tree.calendar(), QStringLiteral("flood-2.ics"), flood);
    // Two flood files give 100 each and the floating event 1, so 201 in all, although the query
    // cap is 150: a single week is not cut by it. The three months below are, and give exactly
    // 150.
    QCOMPARE(store.events(berlin(2025, 3, 8), berlin(2025, 3, 15)).size(), 201);
    QCOMPARE(store.events(berlin(2025, 3, 1), berlin(2025, 6, 1)).size(), 150);
    issues = store.issues();
    QCOMPARE(issues.size(), 2);
    // Once the file is mended, it is no issue any more.
    QVERIFY(QFile::remove(tree.folderOf(tree.calendar()) + QStringLiteral("/flood-2.ics")));
    // The other flood file now holds one plain event. With the floating one, the week has two, and
    // both issues have to go, the one of the mended file and the one of the removed file.
    tree.put(tree.calendar(), QStringLiteral("flood-1.ics"), StoreFixture::fixture(QStringLiteral("zoned.ics")));
    QCOMPARE(store.events(berlin(2025, 3, 8), berlin(2025, 3, 15)).size(), 2);
    QVERIFY(store.issues().isEmpty());
}

void StoreTest::queryCapNeverPicksTheSeriesOfAView()
{
    StoreFixture tree;
    // Thirty daily series since 2022.
    for (int i = 0; i < 30; ++i) {
        // Two digits in each UID, "daily-00" to "daily-29", keep the file names and the titles in
        // numeric order.
        const QByteArray uid = "daily-" + QByteArray::number(i).rightJustified(2, '0');
        tree.put(tree.calendar(), QString::fromLatin1(uid) + QStringLiteral(".ics"),
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20220101T000000Z\r\n"
                     "DTSTART;TZID=Europe/Berlin:20220101T080000\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY\r\nSUMMARY:" + uid
                     + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    EventStore::Options options;
    options.root = tree.root();
    options.access = std::shared_ptr<StoreAccess>(&tree.access(), [](StoreAccess *) {});
    // The cap is well below what the month grid needs and far below what four years need, so the
    // two queries show where it applies and where it does not.
    options.maximumOccurrencesPerQuery = 500;
    EventStore store(options);

    // A month grid (six weeks) shows every series on every day.
    const QList<EventPtr> grid = store.events(berlin(2025, 2, 24), berlin(2025, 4, 7));
    // From 24 February up to 7 April are 5 + 31 + 6 = 42 days, which makes 1260 occurrences, over
    // twice the cap of 500. A cap applied here would drop whole series or days from a view without
    // the user noticing.
    QCOMPARE(grid.size(), 30 * 42);
    QSet<QString> titles;
    for (const EventPtr &event : grid)
        titles.insert(event->title());
    QCOMPARE(titles.size(), 30);
    QVERIFY(store.issues().isEmpty());

    // Four years are capped, and every file the cap cut is named.
    QCOMPARE(store.events(berlin(2022, 1, 1), berlin(2026, 1, 1)).size(), 500);
    // The four years have 1461 days, so the thirty series would give 43830 occurrences and are cut
    // to 500. Every one of the thirty files loses some and has to be reported, not just the ones
    // that got no place at all.
    const QList<StoreIssue> issues = store.issues();
    QCOMPARE(issues.size(), 30);
    QVERIFY(std::all_of(issues.begin(), issues.end(), [](const StoreIssue &issue) { return !issue.skipped; }));
}

void StoreTest::invalidDatesAndTimesAreRefused_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("property");

    // A bare literal enters a row as a QString, which suits the last column. The QByteArray
    // columns need the type spelled out, or the row would not match its columns.
    QTest::newRow("date without month and day") << QByteArray("VEVENT") << QByteArray("DTSTART;VALUE=DATE:50990000\r\n") << "DTSTART";
    QTest::newRow("end at hour 25") << QByteArray("VEVENT")
                                    << QByteArray("DTSTART:20250310T090000Z\r\nDTEND:20250310T250000Z\r\n") << "DTEND";
    QTest::newRow("exception on 31 February")
        << QByteArray("VEVENT") << QByteArray("DTSTART:20250310T090000Z\r\nRRULE:FREQ=DAILY\r\nEXDATE:20250231T090000Z\r\n") << "EXDATE";
    QTest::newRow("rule until month 13")
        << QByteArray("VEVENT") << QByteArray("DTSTART:20250310T090000Z\r\nRRULE:FREQ=DAILY;UNTIL=20251301T000000Z\r\n") << "RRULE";
    // The time reads as hour 09, minute 61, second 00. In each row the digits are well formed and
    // the value alone is out of range, so checking the digits is not enough.
    QTest::newRow("due at minute 61") << QByteArray("VTODO") << QByteArray("DUE:20250310T096100\r\n") << "DUE";
}

void StoreTest::invalidDatesAndTimesAreRefused()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, properties);
    QFETCH(QString, property);
    StoreFixture tree;
    const EntityType type = kind == "VTODO" ? EntityType::Reminder : EntityType::Event;
    const StoreCalendar calendar = tree.calendar(type);
    const QByteArray bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:" + kind + "\r\nUID:bad@example.com\r\n" + properties
        + "SUMMARY:Bad\r\nEND:" + kind + "\r\nEND:VCALENDAR\r\n";
    tree.put(calendar, QStringLiteral("bad.ics"), bytes);
    // The warning is announced after the file is written and before issues(), the first call here
    // that needs the file read. The pattern includes the property, so a complaint about another
    // line of the file would not match.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bad.ics: invalid date or time in ") + property));

    const QList<StoreIssue> issues = tree.store().issues();
    QCOMPARE(issues.size(), 1);
    QVERIFY(issues.first().path.endsWith(QStringLiteral("/bad.ics")));
    QVERIFY(issues.first().problem.contains(property));
    // Nothing reads as 1970, and what is shown cannot be saved.
    QVERIFY(tree.store().events(utc(1969, 12, 1), utc(1970, 2, 1)).isEmpty());
    // Collects whatever the store still shows of the damaged item, as an event or as a reminder.
    // Each such item is then edited and saved, and the save has to be refused, because writing it
    // back would replace the unreadable value with something the file never said.
    QList<CalendarItemPtr> shown;
    for (const EventPtr &event : tree.store().events(utc(2025, 3, 1), utc(2025, 4, 1)))
        shown.append(event);
    for (const ReminderPtr &reminder : waitForTask(tree.store().reminders()))
        shown.append(reminder);
    for (const CalendarItemPtr &item : shown) {
        item->setTitle(QStringLiteral("Edited"));
        const auto saved = item->entityType() == EntityType::Event ? tree.store().saveEvent(std::static_pointer_cast<Event>(item), Span::ThisEvent)
                                                                   : tree.store().saveReminder(std::static_pointer_cast<Reminder>(item));
        QCOMPARE(saved.error().code, StoreError::Code::FileDamaged);
    }
    // After the refused save the file still has the very bytes that were written.
    QCOMPARE(tree.read(calendar, QStringLiteral("bad.ics")), bytes);
}

void StoreTest::externalEditIsSeenAndSignalled()
{
    StoreFixture tree;
    // This first query finds nothing, but it has the store index the folder before the spy is set
    // up, so the signal counted below belongs to the new file.
    QVERIFY(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).isEmpty());
    QSignalSpy changed(&tree.store(), &EventStore::changed);
    // Another program writes atomically, as vdir tools do.
    QVERIFY(writeFileDurably(tree.folderOf(tree.calendar()) + QStringLiteral("/floating.ics"),
                             StoreFixture::fixture(QStringLiteral("floating.ics"))));
    // The wait runs the event loop, which the report needs in order to arrive. Exactly one signal
    // may come of one write, even though an atomic write touches the folder more than once.
    QVERIFY(changed.wait(10000));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
}

void StoreTest::inPlaceRewriteInRangeIsSeen()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("floating.ics"));
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).first()->title(), QStringLiteral("Floating breakfast"));
    QByteArray bytes = StoreFixture::fixture(QStringLiteral("floating.ics"));
    bytes.replace("Floating breakfast", "Floating brunch");
    tree.put(tree.calendar(), QStringLiteral("floating.ics"), bytes);
    // The query follows the rewrite at once, with no wait for a signal, so it has to notice the
    // change itself. The new title is also shorter than the old one, so the file's size differs as
    // well as its times.
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).first()->title(), QStringLiteral("Floating brunch"));
}

void StoreTest::aQuietFolderStillShowsWhatChangedBeforeAQuery_data()
{
    // The column tells what happens after the file has been indexed and before it is rewritten in
    // place: nothing, a flood of changes in another folder, or the replacement of its own folder.
    QTest::addColumn<QString>("before");
    QTest::newRow("written just before") << QString();
    // More changes elsewhere than the system queues: the rewrite's own is dropped.
    QTest::newRow("after the system dropped changes") << QStringLiteral("flood");
    // The folder is replaced by a copy: its watch went with the old one.
    QTest::newRow("in a folder whose watch was lost") << QStringLiteral("replace");
}

void StoreTest::aQuietFolderStillShowsWhatChangedBeforeAQuery()
{
    QFETCH(QString, before);
    StoreFixture tree;
    tree.putFixture(QStringLiteral("floating.ics"));
    const QString folder = tree.folderOf(tree.calendar());
    // The flood goes to the reminder list's folder, so none of its changes points at the calendar
    // whose file is rewritten afterwards.
    const QString list = tree.folderOf(tree.store().calendars(EntityType::Reminder).first());
    // The store runs no event loop meanwhile: only the query itself reads the watcher.
    auto store = tree.open();
    const auto title = [&store] {
        const QList<EventPtr> events = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
        return events.isEmpty() ? QString() : events.first()->title();
    };
    // The second query takes the file, stat-ed once watched, as indexed.
    QCOMPARE(title(), QStringLiteral("Floating breakfast"));
    QCOMPARE(title(), QStringLiteral("Floating breakfast"));

    QByteArray bytes = StoreFixture::fixture(QStringLiteral("floating.ics"));
    if (before == QStringLiteral("flood")) {
        floodWithChanges(list);
    } else if (before == QStringLiteral("replace")) {
        replaceByACopy(folder);
        // The copy holds the same bytes, so the title stays. Asking twice brings the store back to
        // where it takes the file as indexed, now in the new folder; the rewrite that follows is
        // then tested against that state.
        QCOMPARE(title(), QStringLiteral("Floating breakfast"));
        QCOMPARE(title(), QStringLiteral("Floating breakfast"));
    }
    bytes.replace("Floating breakfast", "Floating brunch");
    tree.put(tree.calendar(), QStringLiteral("floating.ics"), bytes);
    QCOMPARE(title(), QStringLiteral("Floating brunch"));
}

void StoreTest::keptBusyTimesFollowWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<Date>("from");
    QTest::addColumn<Date>("to");
    // These are the bounds that the test itself searches first, so the rows that use them ask
    // again for just the range that was kept.
    const Date from = berlin(2025, 3, 1, 12);
    const Date to = berlin(2025, 3, 22, 12);
    QTest::newRow("rewritten in place") << QStringLiteral("rewrite") << from << to;
    QTest::newRow("a new file") << QStringLiteral("add") << from << to;
    QTest::newRow("a removed file") << QStringLiteral("remove") << from << to;
    QTest::newRow("a calendar left out after") << QStringLiteral("leave out") << from << to;
    // Nothing changed: what was kept answers a part of its range, and a range past it is read.
    QTest::newRow("a moment later") << QString() << from.addingSeconds(1) << to.addingSeconds(1);
    // The floating event runs from 09:00 to 10:00 and so began before this range; it has to be
    // found, with its whole span and not cut to 09:30. The weekly event starts at 10:00, where the
    // range ends, and has to stay out.
    QTest::newRow("a part of the range") << QString() << berlin(2025, 3, 10, 9, 30) << berlin(2025, 3, 10, 10);
    QTest::newRow("a later range") << QString() << berlin(2025, 3, 20) << berlin(2025, 4, 10);
    QTest::newRow("a longer range") << QString() << berlin(2025, 2, 1) << berlin(2025, 5, 1);
    // More changes elsewhere than the system queues: the rewrite's own is dropped.
    QTest::newRow("after the system dropped changes") << QStringLiteral("flood") << from << to;
    // The folder is replaced by a copy: its watch went with the old one.
    QTest::newRow("in a folder whose watch was lost") << QStringLiteral("replace") << from << to;
}

// Busy times are searched until the store answers from what it kept, then one thing changes, and
// the next answer has to equal that of a store opened anew. The expected values come from events()
// of such a store, so a mistake in the kept spans cannot hide in both sides.
void StoreTest::keptBusyTimesFollowWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(Date, from);
    QFETCH(Date, to);
    StoreFixture tree;
    for (const char *name : {"floating.ics", "weekly-exdate.ics", "all-day.ics", "zoned.ics"})
        tree.putFixture(QString::fromLatin1(name));
    const StoreCalendar other = otherCalendar(tree, QStringLiteral("weekly-exdate.ics"));
    const QString folder = tree.folderOf(tree.calendar());
    const QString list = tree.folderOf(tree.store().calendars(EntityType::Reminder).first());
    const Date searchFrom = berlin(2025, 3, 1, 12);
    const Date searchTo = berlin(2025, 3, 22, 12);
    // The busy time a store that kept nothing finds.
    const auto fresh = [&tree](Date start, Date end, const QSet<QString> &leftOut) { return timedSpans(tree.open()->events(start, end), leftOut); };
    // The store runs no event loop meanwhile: only the query itself reads the watcher.
    auto store = tree.open();
    const auto busy = [&store](Date start, Date end, const QSet<QString> &leftOut = {}) {
        QList<std::pair<Date, Date>> result = store->busyTimes(start, end, leftOut);
        std::sort(result.begin(), result.end());
        return result;
    };
    // The second search reads its folders once watched, the third answers from what it kept.
    const QList<std::pair<Date, Date>> before = fresh(searchFrom, searchTo, {});
    // The range has one floating event, one zoned event and the weekly one on 3 and 10 March in
    // each of two calendars, which makes six. The 17th is excluded, the 25th lies past the end,
    // and the all-day event does not count.
    QVERIFY(before.size() >= 6);
    for (int search = 0; search < 3; ++search)
        QCOMPARE(busy(searchFrom, searchTo), before);

    QSet<QString> leftOut;
    QByteArray moved = StoreFixture::fixture(QStringLiteral("floating.ics"));
    // Moves the event from 09:00-10:00 to 15:00-16:00. Both replacements keep the length of the
    // text, so the rewritten file has the size of the old one and its size cannot give the change
    // away.
    moved.replace("T090000", "T150000").replace("T100000", "T160000");
    if (change == QStringLiteral("rewrite")) {
        tree.put(tree.calendar(), QStringLiteral("floating.ics"), moved);
    } else if (change == QStringLiteral("add")) {
        tree.put(tree.calendar(), QStringLiteral("new.ics"), moved.replace("UID:", "UID:new-"));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(folder + QStringLiteral("/zoned.ics")));
    } else if (change == QStringLiteral("leave out")) {
        // Nothing on disk changes in this case. What was kept has to remember which calendar each
        // span came from, as two of the six spans go when the second calendar is left out.
        leftOut.insert(other.identifier);
    } else if (change == QStringLiteral("flood")) {
        floodWithChanges(list);
        tree.put(tree.calendar(), QStringLiteral("floating.ics"), moved);
    } else if (change == QStringLiteral("replace")) {
        replaceByACopy(folder);
        // After the replacement the three searches run again, so that the store has watched the
        // new folder and answers from what it kept before the file is rewritten.
        for (int search = 0; search < 3; ++search)
            QCOMPARE(busy(searchFrom, searchTo), before);
        tree.put(tree.calendar(), QStringLiteral("floating.ics"), moved);
    }
    const QList<std::pair<Date, Date>> after = fresh(from, to, leftOut);
    // The rows without a change ask for another range, and that can hold the same spans: moving
    // both ends by one second does. For the other rows the list has to differ, or the test would
    // pass on an old answer.
    if (!change.isEmpty())
        QVERIFY(after != before);
    // Asked twice on purpose: the first answer may come from reading the folders, the second from
    // what that reading kept, and both have to be right.
    QCOMPARE(busy(from, to, leftOut), after);
    QCOMPARE(busy(from, to, leftOut), after);
}

void StoreTest::aQuietListStillShowsWhatChangedBeforeALookUp_data()
{
    QTest::addColumn<QString>("lookUp");
    QTest::addColumn<QString>("change");
    // Each of the two ways to look up is paired with each of the eight changes, which gives
    // sixteen rows with names such as "reminders, rewrite".
    for (const char *lookUp : {"reminders", "held UIDs"}) {
        for (const char *change : {"rewrite", "add", "remove", "rewrite in another list", "add to another list", "flood", "replace", "refused"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(lookUp), QLatin1String(change)))) << QString::fromLatin1(lookUp) << QString::fromLatin1(change);
    }
}

// A look-up of reminders or UIDs after one that found a watched folder as indexed takes what it
// found again, unless the watcher told of a change there since: a file rewritten in place, added
// or removed in that list or another is seen, as when the system dropped changes, the folder's
// watch was lost or the system refused the store a watcher.
void StoreTest::aQuietListStillShowsWhatChangedBeforeALookUp()
{
    QFETCH(QString, lookUp);
    QFETCH(QString, change);
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    StoreCalendar other;
    other.title = QStringLiteral("Errands");
    other.allowedEntityTypes = EntityTypeBit::Reminder;
    other.source = list.source;
    QVERIFY(tree.store().saveCalendar(other));
    tree.put(list, QStringLiteral("a.ics"), reminderText("a", "Pay the rent"));
    tree.put(list, QStringLiteral("b.ics"), reminderText("b", "Call the bank"));
    tree.put(other, QStringLiteral("c.ics"), reminderText("c", "Buy stamps"));
    // At first the files hold a, b and c. The changes bring in d or e or take b away, so the set
    // of held UIDs differs afterwards in every row; a new title alone would not show in a look-up
    // that returns UIDs.
    const QSet<QString> asked{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    const auto found = [&](EventStore &store) {
        QStringList result;
        if (lookUp == QStringLiteral("reminders")) {
            for (const ReminderPtr &reminder : waitForTask(store.reminders()))
                result.append(reminder->externalIdentifier() + QStringLiteral(": ") + reminder->title());
        } else {
            // Gives back those of the asked UIDs that some list holds. They come as a set without
            // an order of its own, hence the sort below.
            result = store.heldExternalIdentifiers(asked).values();
        }
        result.sort();
        return result;
    };

    // No report of the watcher reaches the store in the test's time: only the look-ups
    // themselves read it.
    std::unique_ptr<EventStore> store;
    if (change == QStringLiteral("refused")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not watched")));
        // Descriptors are used up for the length of this block only, so the store is opened
        // without a watcher but can read files again once the block ends. It then has no reports
        // to rely on and must not take a folder as unchanged.
        DescriptorsUsedUp refused;
        store = tree.open(3600000);
    } else {
        store = tree.open(3600000);
    }
    // Watches the folders.
    QCOMPARE(store->calendars(EntityType::Reminder).size(), 2);
    const QStringList before = found(*store);
    QCOMPARE(before.size(), 3);
    // The second look-up is the one that can take what the first found again, which is the state
    // every change below has to break.
    QCOMPARE(found(*store), before);

    const QString folder = tree.folderOf(list);
    if (change == QStringLiteral("add")) {
        tree.put(list, QStringLiteral("e.ics"), reminderText("e", "Water the plants"));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(folder + QStringLiteral("/b.ics")));
    } else if (change == QStringLiteral("rewrite in another list")) {
        // This file is in the other list, so a change there has to be noticed even though the
        // list's own folder is quiet. Its UID goes from c to d.
        tree.put(other, QStringLiteral("c.ics"), reminderText("d", "Buy more stamps"));
    } else if (change == QStringLiteral("add to another list")) {
        tree.put(other, QStringLiteral("e.ics"), reminderText("e", "Water the plants"));
    } else {
        if (change == QStringLiteral("flood")) {
            floodWithChanges(tree.folderOf(tree.calendar()));
        } else if (change == QStringLiteral("replace")) {
            replaceByACopy(folder);
            // The folder's content is the same after the replacement, so the result is too. Two
            // look-ups again make sure that the rewrite below meets a store that could take its
            // earlier result.
            QCOMPARE(found(*store), before);
            QCOMPARE(found(*store), before);
        }
        // The rows "rewrite", "flood", "replace" and "refused" all end in this rewrite and differ
        // in what became of the watch before it. The reminder b turns into d, with a new title.
        tree.put(list, QStringLiteral("b.ics"), reminderText("d", "Call the bank again"));
    }
    // Before another store looks: it would write what it found into the index they share.
    const QStringList seen = found(*store);
    // Differing from the earlier result shows that the change was seen at all; equality with a
    // store opened anew shows that it was seen in full.
    QVERIFY(seen != before);
    QCOMPARE(seen, found(*tree.open()));
}

void StoreTest::inPlaceMoveIntoTheRangeIsReported()
{
    StoreFixture tree;
    auto store = tree.open();
    QByteArray bytes = StoreFixture::fixture(QStringLiteral("floating.ics"));
    // The event starts out on 10 April, outside the month that the store is asked about first.
    bytes.replace("20250310T", "20250410T");
    tree.put(tree.calendar(), QStringLiteral("floating.ics"), bytes);
    // Written long ago, so that the rewrite's times differ from it.
    QFile written(tree.folderOf(tree.calendar()) + QStringLiteral("/floating.ics"));
    QVERIFY(written.open(QIODevice::ReadWrite));
    // Both writes of the test fall close together, and times of coarse resolution could come out
    // equal. With the first set back to January, the rewrite is certain to carry another
    // modification time.
    QVERIFY(written.setFileTime(QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
    written.close();
    QVERIFY(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).isEmpty());
    QCOMPARE(store->events(berlin(2025, 4, 1), berlin(2025, 5, 1)).size(), 1);

    // Another program moves the event into March by writing the file in place: the folder's
    // entries stay as they were.
    QSignalSpy changed(store.get(), &EventStore::changed);
    // The file had no occurrence in March, so a report limited to files known to fall into the
    // queried range would miss this move. Afterwards the event has to be in March and gone from
    // April.
    tree.put(tree.calendar(), QStringLiteral("floating.ics"), StoreFixture::fixture(QStringLiteral("floating.ics")));
    QVERIFY(changed.wait(10000));
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
    QVERIFY(store->events(berlin(2025, 4, 1), berlin(2025, 5, 1)).isEmpty());
}

void StoreTest::burstIsOneReportAndWatchFollowsRenames()
{
    StoreFixture tree;
    auto store = tree.open(200);
    const StoreCalendar calendar = tree.calendar();
    QVERIFY(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).isEmpty());
    QSignalSpy changed(store.get(), &EventStore::changed);
    const QString folder = tree.folderOf(calendar);
    // Three atomic writes follow each other without the event loop running in between, so the
    // store gets them as one burst.
    for (const QString &name : {QStringLiteral("floating.ics"), QStringLiteral("zoned.ics"), QStringLiteral("all-day.ics")})
        QVERIFY(writeFileDurably(folder + QLatin1Char('/') + name, StoreFixture::fixture(name)));
    QVERIFY(changed.wait(10000));
    // Waits longer than the 200 that was given to open(), so that a second report of the same
    // burst would have arrived before the signals are counted.
    QTest::qWait(300);
    QCOMPARE(changed.size(), 1);

    // Another program renames the collection folder; the store keeps watching it there.
    const QString renamed = QFileInfo(folder).absolutePath() + QStringLiteral("/renamed");
    // The second signal is that of the rename. The calendar keeps its identifier and its title,
    // since both come from the metadata in the folder and not from the folder's name.
    QVERIFY(QDir().rename(folder, renamed));
    QVERIFY(changed.wait(10000));
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 3);
    QCOMPARE(store->calendar(calendar.identifier)->title, calendar.title);
    QVERIFY(writeFileDurably(renamed + QStringLiteral("/custom-zone.ics"), StoreFixture::fixture(QStringLiteral("custom-zone.ics"))));
    // Burst, rename and this new file make three reports. The third can come only if the watch
    // covers the folder under its new path.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, 2000);
    QCOMPARE(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 4);
}

void StoreTest::metadataFilesGiveTitleColourAndOrder()
{
    StoreFixture tree;
    StoreCalendar calendar = tree.calendar();
    const QString folder = tree.folderOf(calendar);
    // Each value stands alone in a small text file, and the line break at its end is not part of
    // it: the title has to be "Family" and the order 7. They take effect with refreshSources()
    // below.
    QVERIFY(writeFileDurably(folder + QStringLiteral("/displayname"), "Family\n"));
    QVERIFY(writeFileDurably(folder + QStringLiteral("/color"), "#12AB34\n"));
    QVERIFY(writeFileDurably(folder + QStringLiteral("/order"), "7\n"));
    tree.store().refreshSources();
    calendar = *tree.store().calendar(calendar.identifier);
    QCOMPARE(calendar.title, QStringLiteral("Family"));
    QCOMPARE(calendar.color, CalendarColor{0x12AB34});
    QCOMPARE(calendar.order, 7);

    calendar.title = QStringLiteral("Home");
    calendar.color = CalendarColor{0xFF0000};
    // Saving has to reach the same files that were read: the colour goes back into the color file
    // in upper case, and a store opened anew reads the new title.
    QVERIFY(tree.store().saveCalendar(calendar));
    QFile color(folder + QStringLiteral("/color"));
    QVERIFY(color.open(QIODevice::ReadOnly));
    QCOMPARE(color.readAll().trimmed(), QByteArray("#FF0000"));
    QCOMPARE(tree.open()->calendar(calendar.identifier)->title, QStringLiteral("Home"));
}

void StoreTest::colourFilesAreReadAsVdirWritesThem_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<CalendarColor>("color");
    // What the colour's text() gives after reading: always six upper-case digits, whichever
    // accepted form the file had.
    QTest::addColumn<QString>("written");
    QTest::newRow("#RRGGBB") << QByteArray("#12AB34") << CalendarColor{0x12AB34} << "#12AB34";
    QTest::newRow("lower case") << QByteArray("#12ab3f") << CalendarColor{0x12AB3F} << "#12AB3F";
    QTest::newRow("#RRGGBBAA, alpha left out") << QByteArray("#0A84FFCC") << CalendarColor{0x0A84FF} << "#0A84FF";
    // Each digit of the short form is doubled: F, 8 and 0 become FF, 88 and 00.
    QTest::newRow("#RGB") << QByteArray("#F80") << CalendarColor{0xFF8800} << "#FF8800";
    // Black is a colour in its own right and has to differ from CalendarColor{}, the value for no
    // colour, so zero cannot serve as the mark for "none".
    QTest::newRow("black") << QByteArray("#000000") << CalendarColor{0} << "#000000";
    QTest::newRow("five digits") << QByteArray("#12AB3") << CalendarColor{} << "";
    QTest::newRow("not hexadecimal") << QByteArray("#12AG34") << CalendarColor{} << "";
    // There are six characters after the #, so a check of the length passes, and a number parser
    // that takes a leading plus sign would accept them. Each character has to be a hexadecimal
    // digit.
    QTest::newRow("a sign among the digits") << QByteArray("#+12AB3") << CalendarColor{} << "";
    QTest::newRow("without #") << QByteArray("12AB34") << CalendarColor{} << "";
    QTest::newRow("empty") << QByteArray() << CalendarColor{} << "";
}

void StoreTest::colourFilesAreReadAsVdirWritesThem()
{
    QFETCH(QByteArray, text);
    QFETCH(CalendarColor, color);
    QFETCH(QString, written);
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    QVERIFY(writeFileDurably(tree.folderOf(calendar) + QStringLiteral("/color"), text + "\n"));
    tree.store().refreshSources();
    const StoreCalendar read = *tree.store().calendar(calendar.identifier);
    QCOMPARE(read.color, color);
    QCOMPARE(read.color.text(), written);
    // Reading back the text that was given has to lead to the same colour, also for the rows where
    // the file holds none.
    QCOMPARE(CalendarColor::fromText(written), color);
}

void StoreTest::collectionWithoutMetadataGetsStableIdentifier()
{
    StoreFixture tree;
    (void)tree.store().sources();
    const QString account = QFileInfo(tree.folderOf(tree.calendar())).absolutePath();
    // A collection made by a sync tool: items only, tasks in it.
    QVERIFY(QDir().mkpath(account + QStringLiteral("/synced")));
    QFile todo(account + QStringLiteral("/synced/task.ics"));
    QVERIFY(todo.open(QIODevice::WriteOnly));
    todo.write(StoreFixture::fixture(QStringLiteral("todo-date-due.ics")));
    todo.close();
    tree.store().refreshSources();
    // The folder is listed as a reminder list because of the task in it, beside the list made at
    // the first start. Its title is the name of the folder, as nothing else names it.
    const QList<StoreCalendar> lists = tree.store().calendars(EntityType::Reminder);
    QCOMPARE(lists.size(), 2);
    const auto synced = std::find_if(lists.begin(), lists.end(), [](const StoreCalendar &list) { return list.title == QStringLiteral("synced"); });
    QVERIFY(synced != lists.end());
    // Another store has to know the folder under the same identifier, so an identifier made up at
    // each start would fail here.
    QCOMPARE(tree.open()->calendar(synced->identifier)->title, QStringLiteral("synced"));
    QCOMPARE(waitForTask(tree.store().reminders({synced->identifier})).size(), 1);
}

void StoreTest::guessOfACollectionReadsNoFileBeyondTheCap()
{
    StoreFixture tree;
    (void)tree.store().sources();
    const QString account = QFileInfo(tree.folderOf(tree.calendar())).absolutePath();
    // The one task file of a collection without metadata is too large to be read (sparse, so
    // that it takes no room): it tells nothing about the collection.
    QVERIFY(QDir().mkpath(account + QStringLiteral("/synced")));
    QFile huge(account + QStringLiteral("/synced/huge.ics"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write(StoreFixture::fixture(QStringLiteral("todo-date-due.ics")));
    // One byte over the cap. The file still begins with a whole task, so a store that read even
    // its head would take the folder for a reminder list.
    QVERIFY(huge.resize(ParseCache::maximumFileSize + 1));
    huge.close();
    tree.store().refreshSources();
    const auto titled = [](const QList<StoreCalendar> &calendars) {
        QStringList titles;
        for (const StoreCalendar &calendar : calendars)
            titles.append(calendar.title);
        return titles;
    };
    QVERIFY(!titled(tree.store().calendars(EntityType::Reminder)).contains(QStringLiteral("synced")));
    // A folder that tells nothing counts as an event calendar, the same as an empty one.
    QVERIFY(titled(tree.store().calendars(EntityType::Event)).contains(QStringLiteral("synced")));
}

void StoreTest::identifiersAreUuidTextOnly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("accepted");

    // The two metadata files go through the same five texts, since an identifier can come from
    // either of them.
    for (const QString &file : {QStringLiteral("calendar.json"), QStringLiteral("source.json")}) {
        QTest::addRow("%s, parent folders", qPrintable(file)) << file << "../../../outside" << false;
        QTest::addRow("%s, a slash", qPrintable(file)) << file << "work/home" << false;
        QTest::addRow("%s, braces", qPrintable(file)) << file << "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}" << false;
        // The null string marks the row for which the test writes the number 7 in place of a text.
        QTest::addRow("%s, not a text", qPrintable(file)) << file << QString() << false;
        QTest::addRow("%s, lower-case UUID", qPrintable(file)) << file << "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" << true;
    }
}

void StoreTest::identifiersAreUuidTextOnly()
{
    QFETCH(QString, file);
    QFETCH(QString, identifier);
    QFETCH(bool, accepted);
    StoreFixture tree;
    const QString account = QFileInfo(tree.folderOf(tree.calendar())).absolutePath();
    // The account already has a source.json, whose other keys are kept when the identifier is
    // changed. The folder "synced" has no calendar.json yet, so for that file the object starts
    // empty.
    const QString folder = file == QLatin1String("source.json") ? account : account + QStringLiteral("/synced");
    QVERIFY(QDir().mkpath(account + QStringLiteral("/synced")));
    const QString path = folder + QLatin1Char('/') + file;
    QJsonObject json = readJsonFile(path);
    json.insert(QStringLiteral("identifier"), identifier.isNull() ? QJsonValue(7) : QJsonValue(identifier));
    json.insert(QStringLiteral("entityTypes"), QJsonArray{QStringLiteral("event")});
    if (file == QLatin1String("source.json"))
        json.remove(QStringLiteral("entityTypes"));
    QVERIFY(writeFileDurably(path, QJsonDocument(json).toJson()));
    tree.store().refreshSources();

    QStringList identifiers;
    for (const StoreSource &source : tree.store().sources())
        identifiers.append(source.identifier);
    for (const StoreCalendar &calendar : tree.store().calendars(EntityType::Event))
        identifiers.append(calendar.identifier);
    // Whatever the file says, an identifier that the store gives out is UUID text in upper case.
    // The accepted row is written in lower case and so is raised in memory.
    for (const QString &found : identifiers)
        QVERIFY2(isUuidText(found) && found == found.toUpper(), qPrintable(found));
    QCOMPARE(identifiers.contains(identifier.toUpper()), accepted);
    const QString stored = readJsonFile(path).value(QStringLiteral("identifier")).toString();
    // A good identifier stays in the file just as it was written, a refused one is replaced there.
    // For the number 7, toString() would give a null string, equal to the one fetched, so a number
    // left in place would fail here too.
    QCOMPARE(stored == identifier, accepted);
    QVERIFY(identifiers.contains(stored.toUpper()));
    // A replaced one is told of, and kept across starts.
    const QList<StoreIssue> issues = tree.store().issues();
    QCOMPARE(issues.size(), accepted ? 0 : 1);
    if (!accepted)
        QCOMPARE(issues.first().path, path);
    QStringList again;
    auto reopened = tree.open();
    for (const StoreSource &source : reopened->sources())
        again.append(source.identifier);
    for (const StoreCalendar &calendar : reopened->calendars(EntityType::Event))
        again.append(calendar.identifier);
    // Order and values are the same in a new store. A replacement that was not written to the file
    // would be drawn again at this start and differ.
    QCOMPARE(again, identifiers);
}

void StoreTest::copiedCollectionGetsAnIdentifierOfItsOwn()
{
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    tree.putFixture(QStringLiteral("floating.ics"));
    QCOMPARE(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
    // A copy of the folder inside the tree, named to sort before the original.
    const QString original = tree.folderOf(calendar);
    const QString copy = QFileInfo(original).absolutePath() + QStringLiteral("/0-copy");
    QVERIFY(QDir().mkpath(copy));
    // The metadata is copied along with the event, so both folders claim the same identifier until
    // the refresh.
    for (const QString &name : QDir(original).entryList(QDir::Files))
        QVERIFY(QFile::copy(original + QLatin1Char('/') + name, copy + QLatin1Char('/') + name));
    tree.store().refreshSources();

    const QList<StoreCalendar> calendars = tree.store().calendars(EntityType::Event);
    QCOMPARE(calendars.size(), 2);
    QVERIFY(calendars.at(0).identifier != calendars.at(1).identifier);
    // The original keeps its identifier although the copy comes first by name. Going by name alone
    // would hand the identifier to the copy, and everything that refers to the calendar would then
    // point at the wrong folder.
    QCOMPARE(tree.folderOf(calendar), original);
    const QList<StoreIssue> issues = tree.store().issues();
    QCOMPARE(issues.size(), 1);
    // The issue names the metadata of the copy, which is the file whose identifier could not
    // stand.
    QCOMPARE(issues.first().path, copy + QStringLiteral("/calendar.json"));

    // Removing the event of the copy leaves the original's file alone.
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QCOMPARE(events.size(), 2);
    // Both events have the same UID, so the calendar is all that tells them apart. The removal
    // below has to go by the calendar as well, or it could take the file of the original.
    const auto inCopy = std::find_if(events.begin(), events.end(), [&](const EventPtr &event) { return event->calendar()->identifier != calendar.identifier; });
    QVERIFY(inCopy != events.end());
    QVERIFY(tree.store().removeEvent(*inCopy, Span::ThisEvent));
    QVERIFY(QFile::exists(original + QStringLiteral("/floating.ics")));
    QVERIFY(!QFile::exists(copy + QStringLiteral("/floating.ics")));
    // Another store, started fresh, sees the same two identifiers.
    QCOMPARE(tree.open()->calendars(EntityType::Event), tree.store().calendars(EntityType::Event));
}

void StoreTest::everyCollectionGivesWhatItHolds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("synced collection with events and tasks") << "mixed";
    QTest::newRow("task arriving in a folder first seen empty") << "later";
    QTest::newRow("event in a reminder list") << "event in list";
}

void StoreTest::everyCollectionGivesWhatItHolds()
{
    QFETCH(QString, kind);
    StoreFixture tree;
    const QString account = QFileInfo(tree.folderOf(tree.calendar())).absolutePath();
    QString folder = account + QStringLiteral("/server");
    QVERIFY(QDir().mkpath(folder));
    // Captures the folder by reference, because the last case below points it at the existing
    // reminder list before it writes. The QVERIFY inside returns from the lambda only.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    if (kind == QLatin1String("mixed")) {
        // Sorted first, the event decides the guess.
        write(QStringLiteral("a-event.ics"), StoreFixture::fixture(QStringLiteral("floating.ics")));
        write(QStringLiteral("b-task.ics"), StoreFixture::fixture(QStringLiteral("todo-date-due.ics")));
    } else if (kind == QLatin1String("later")) {
        // This query is needed before the files are written: it has the store list the still empty
        // folder as an event calendar, next to the first one. The task that arrives afterwards has
        // to be found in spite of that.
        QCOMPARE(tree.store().calendars(EntityType::Event).size(), 2);
        write(QStringLiteral("b-task.ics"), StoreFixture::fixture(QStringLiteral("todo-date-due.ics")));
        write(QStringLiteral("a-event.ics"), StoreFixture::fixture(QStringLiteral("floating.ics")));
    } else {
        folder = tree.folderOf(tree.calendar(EntityType::Reminder));
        write(QStringLiteral("a-event.ics"), StoreFixture::fixture(QStringLiteral("floating.ics")));
        write(QStringLiteral("b-task.ics"), StoreFixture::fixture(QStringLiteral("todo-date-due.ics")));
    }
    tree.store().refreshSources();

    const QList<ReminderPtr> reminders = waitForTask(tree.store().reminders());
    // One reminder and one event, both from the same collection, whatever type the folder was
    // first taken for. An item that did not fit the type would be missing from one of the two
    // counts.
    QCOMPARE(reminders.size(), 1);
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QCOMPARE(events.size(), 1);
    QCOMPARE(reminders.first()->calendar()->identifier, events.first()->calendar()->identifier);
    const QString identifier = events.first()->calendar()->identifier;
    // Tells whether the collection is among the calendars of a type. It has to be listed under
    // both, since an item whose calendar is in no list could not be shown or chosen.
    const auto listed = [&](EntityType type) {
        const QList<StoreCalendar> calendars = tree.store().calendars(type);
        return std::any_of(calendars.begin(), calendars.end(), [&](const StoreCalendar &calendar) { return calendar.identifier == identifier; });
    };
    QVERIFY(listed(EntityType::Event));
    QVERIFY(listed(EntityType::Reminder));
    QVERIFY(tree.store().calendarItem(reminders.first()->calendarItemIdentifier()));
    QVERIFY(tree.store().issues().isEmpty());

    // Both can be edited where they are.
    reminders.first()->setCompleted(true);
    QVERIFY(tree.store().saveReminder(reminders.first()));
    events.first()->setTitle(QStringLiteral("Edited"));
    QVERIFY(tree.store().saveEvent(events.first(), Span::ThisEvent));
    // Read through a store opened anew, so the completed state has to come from the file. It also
    // has to have survived the saving of the event in the same folder after it.
    QVERIFY(waitForTask(tree.open()->reminders({identifier})).first()->isCompleted());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code that moc
// makes for it has to be included here, after the class.
TALVOR_TEST_MAIN(StoreTest)
#include "tst_store.moc"
