/*
 * Runs saves, moves, splits and removals against an event store over a tree of iCalendar files,
 * then compares the file bytes and what a newly opened store reads with what was asked for.
 * Reading through a second store matters, because the first one could answer from the state it
 * holds in memory. Tests that need a failing disk build `TreeIndex`, `ItemFactory` and
 * `ItemWriter` by hand over replaced `FileCalls`. `LandingWriter` adds `FileLandings` between the
 * writer and the disk, where changes are staged, written, landed and then taken in by the index.
 * Tests with a `_data` partner run once for each of its rows, on a tree of their own.
 */
#include "core/UuidText.h"
#include "core/async/BlockingWait.h"
#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/internal/FileLandings.h"
#include "platform/eventstore/internal/ItemState.h"
#include "platform/eventstore/internal/ItemWriter.h"
#include "platform/eventstore/internal/ParseCache.h"
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <future>

#include <qcoro/qcorotask.h>

using namespace talvor;
using namespace talvor::test;

namespace {

// Keeps the order and any repeats of `events`, so comparing the result with a list of dates checks
// order and number too. The start is dereferenced without a check, so each event passed in must
// have one.
QList<Date> starts(const QList<EventPtr> &events)
{
    QList<Date> result;
    for (const EventPtr &event : events)
        result.append(*event->startDate());
    return result;
}

// A file that cannot be opened gives the same empty array as an empty file. Comparisons against
// text that is not empty therefore also prove that the file exists.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives null when the range holds nothing. Tests that expect an event either check for that or
// dereference at once, relying on a fixture known to lie in the range.
EventPtr firstEvent(EventStore &store, Date from, Date to)
{
    const QList<EventPtr> events = store.events(from, to);
    return events.isEmpty() ? nullptr : events.first();
}

// A second reminder list, "Errands", in the tree's account.
StoreCalendar addErrands(StoreFixture &tree)
{
    // `QVERIFY` cannot be used here, since on failure it returns without a value and this function
    // gives back a calendar. A failed save ends the whole program through `qFatal` instead. The
    // calendar is returned after the save, because callers go on to use its identifier and its
    // folder.
    StoreCalendar errands = StoreCalendar::create(EntityType::Reminder, tree.store().sources().first());
    errands.title = QStringLiteral("Errands");
    if (!tree.store().saveCalendar(errands))
        qFatal("the list could not be created");
    return errands;
}

// One named change to an item. `name` is the text a failing check prints, and it is a bare
// pointer, so it must outlive the list; the callers pass string literals. `apply` works on the
// object it is given and may read that object's present fields to form the new value.
template <typename Item>
struct Edit {
    const char *name;
    std::function<void(Item &)> apply;
};

// Each edit, made on a copy of `fetched`, changes that copy alone: `fetched` keeps its fields
// and has no changes, and the copy still knows the fields as read.
template <typename Item>
void checkEditsStayWithTheirObject(const Item &fetched, const QList<Edit<Item>> &edits)
{
    // Taken by value before the first edit. A setter that wrote through data shared between the
    // copies would then show up as a difference between this and `fetched.fields()`.
    const ItemFields read = fetched.fields();
    for (const Edit<Item> &edit : edits) {
        Item edited = fetched;
        edit.apply(edited);
        // Guards the checks after it: an edit that set the value already there would leave them
        // nothing to prove. Each edit in the list must therefore produce something the fixture
        // does not have. A failing check leaves this helper alone, while the calling test carries
        // on with its next statement.
        QVERIFY2(edited.fields() != read, edit.name);
        QVERIFY2(edited.hasChanges(), edit.name);
        QVERIFY2(ItemState::base(edited) == read, edit.name);
        QVERIFY2(fetched.fields() == read, edit.name);
        QVERIFY2(!fetched.hasChanges(), edit.name);
    }
}

} // namespace

// Saves and removals through the real store: what reaches the files and what is refused.
class WritesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs private slots in the order they are declared. A slot whose name ends in `_data`
    // is not a test itself: it is called before the slot of the same name to fill the table of
    // rows which that one then fetches by column name.
    void newItemsAreWrittenAndReadBack();
    void everyZoneAFileNamesItDefines_data();
    void everyZoneAFileNamesItDefines();
    void everyEditStaysWithItsObject();
    void blankTextsReadBack_data();
    void blankTextsReadBack();
    void emptyValuesOfOtherProgramsReadAsEmpty();
    void retitlingKeepsEveryLineItDoesNotChange();
    void timesInTheRepeatedHourReadBackUnchanged_data();
    void timesInTheRepeatedHourReadBackUnchanged();
    void saveAppliesOnlyChangedPropertiesOntoTheFileAsItIsNow();
    void saveRefusesWhenTheSamePropertyChangedOnDisk();
    void unmodelledPropertiesSurviveASave();
    void unknownParametersSurviveASave();
    void keptItemTextBringsARemovedItemBackWhole();
    void keptItemTextOfAnotherShapeIsRefused_data();
    void keptItemTextOfAnotherShapeIsRefused();
    void thisEventRemovalExcludesTheOccurrence();
    void thisEventSaveDetachesTheOccurrence();
    void futureEventsSplitKeepsBothHalves_data();
    void futureEventsSplitKeepsBothHalves();
    // A rule of another calendar scale keeps its scale and its SKIP in both halves, and when
    // the rule itself is changed.
    void futureEventsSplitKeepsTheRulesScale();
    void editedOccurrenceKeepsWhatItsSeriesGaveIt_data();
    void editedOccurrenceKeepsWhatItsSeriesGaveIt();
    void futureEventsSplitMovesEveryLaterPart_data();
    void futureEventsSplitMovesEveryLaterPart();
    void futureEventsFromTheFirstOccurrenceMovesTheSeries();
    void futureEventsRemovalEndsTheSeries();
    void reminderMovedToAnotherListKeepsItsUid();
    void itemMovedOutOfASharedFileLeavesTheOthers();
    void failedMoveLeavesTheItemWhereItWas_data();
    void failedMoveLeavesTheItemWhereItWas();
    void removalSyncsTheFolder();
    void removalWhoseFolderDoesNotSyncIsDone_data();
    void removalWhoseFolderDoesNotSyncIsDone();
    void awaitedSavesAreReadAtOnceAndLandInOrder();
    void ownSaveCountsOnceAfterTheFirstLook_data();
    void ownSaveCountsOnceAfterTheFirstLook();
    void ownSavesWhileTheWatcherListsCountOnceEach();
    void anotherProgramsWriteBesideAnOwnSaveIsCounted_data();
    void anotherProgramsWriteBesideAnOwnSaveIsCounted();
    void awaitedSaveNeverReplacesAnotherProgramsVersion();
    void awaitedSaveIsOnTheDiskWhenTheStoreGoes_data();
    void awaitedSaveIsOnTheDiskWhenTheStoreGoes();
    void failedLandingIsReportedAndTheIndexFollowsTheDisk_data();
    void failedLandingIsReportedAndTheIndexFollowsTheDisk();
    void textOnItsWayToTheDiskIsNeverIndexedAsTheFiles();
    void awaitedChangesReadAtOnceAsTheyLand_data();
    void awaitedChangesReadAtOnceAsTheyLand();
    void awaitedChangeOverAnotherProgramsVersionLeavesTheDisk_data();
    void awaitedChangeOverAnotherProgramsVersionLeavesTheDisk();
    void failedRemovalOfAMovedItemTakesTheCopyBack();
    void landingDoneInPartKeepsWhatLanded_data();
    void landingDoneInPartKeepsWhatLanded();
    void aMoveToAnotherListIsOnTheDiskBeforeItsOriginalGoes_data();
    void aMoveToAnotherListIsOnTheDiskBeforeItsOriginalGoes();
    void awaitedCreateRewriteAndRemovalLandInTheirOrder();
    void anotherStoreNeverReadsTextOnItsWayToTheDisk();
    void refusedWrites_data();
    void refusedWrites();
    void fileNamesNeverLeaveTheCollection();
    void damagedFileIsNeverRewritten();
    void heldBackChangesWaitForCommitAndResetDropsThem();
    void storesOverOneTreeSeeEachOther();
    void calendarsAreCreatedAndRemovedWithoutLoss();
    void removedCalendarsMoveAcrossFileSystemsAndArePruned();
    void defaultCalendarIsKept();
};

void WritesTest::everyZoneAFileNamesItDefines_data()
{
    QTest::addColumn<QString>("zone");
    // The whole `DTSTART` line expected in the file. Berlin is one hour ahead of UTC on 20 March,
    // as summer time starts on the 30th, so 15:00 there is 14:00 in UTC, and the UTC rows expect
    // `140000Z` for the same moment.
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("a named zone") << u"Europe/Berlin"_s << QByteArray("DTSTART;TZID=Europe/Berlin:20250320T150000");
    // A system set to UTC names it in one of these; no other program can look them up by a
    // TZID the file does not define, so the times are written in UTC itself.
    QTest::newRow("UTC") << u"UTC"_s << QByteArray("DTSTART:20250320T140000Z");
    QTest::newRow("Etc/UTC") << u"Etc/UTC"_s << QByteArray("DTSTART:20250320T140000Z");
    QTest::newRow("Etc/Universal") << u"Etc/Universal"_s << QByteArray("DTSTART:20250320T140000Z");
    QTest::newRow("Etc/GMT") << u"Etc/GMT"_s << QByteArray("DTSTART:20250320T140000Z");
}

void WritesTest::everyZoneAFileNamesItDefines()
{
    QFETCH(QString, zone);
    QFETCH(QByteArray, start);
    StoreFixture tree;
    EventStore &store = tree.store();
    EventPtr event = store.newEvent();
    event->setCalendar(tree.calendar());
    event->setTitle(u"Dentist"_s);
    // The moments are the same in every row; `setTimeZone` below changes how they are written.
    // That is why the checks on the dates read back at the end need no column of their own.
    event->setStartDate(berlin(2025, 3, 20, 15));
    event->setEndDate(berlin(2025, 3, 20, 16));
    event->setTimeZone(zone);
    QVERIFY(store.saveEvent(event, Span::ThisEvent));
    const QByteArray text = tree.read(tree.calendar(), event->externalIdentifier() + u".ics"_s);
    // The line break is part of the search, so the expected line must end there and cannot be the
    // beginning of a longer one.
    QVERIFY2(text.contains(start + "\r\n"), text.constData());
    // Captures the value of each `TZID` parameter up to the next colon or semicolon. The loop asks
    // for a `TZID:` line of that name, which is how a time zone component names itself; the line
    // break in front keeps a parameter from matching. A file whose times are all in UTC has no
    // such parameter, and the loop then has nothing to check.
    static const QRegularExpression reference(u";TZID=([^:;]+)"_s);
    for (const QRegularExpressionMatch &named : reference.globalMatch(QString::fromUtf8(text)))
        QVERIFY2(text.contains("\r\nTZID:" + named.captured(1).toUtf8() + "\r\n"), text.constData());

    // A second store over the same tree has to take the event from the file, whereas the first
    // still has what it saved.
    auto reader = tree.open();
    const EventPtr read = firstEvent(*reader, berlin(2025, 3, 20), berlin(2025, 3, 21));
    QVERIFY(read);
    QCOMPARE(read->startDate(), berlin(2025, 3, 20, 15));
    QCOMPARE(read->endDate(), berlin(2025, 3, 20, 16));
}

void WritesTest::newItemsAreWrittenAndReadBack()
{
    StoreFixture tree;
    EventStore &store = tree.store();
    EventPtr event = store.newEvent();
    event->setCalendar(tree.calendar());
    event->setTitle(QStringLiteral("Dentist"));
    event->setStartDate(berlin(2025, 3, 20, 15));
    event->setEndDate(berlin(2025, 3, 20, 16));
    event->setTimeZone(QStringLiteral("Europe/Berlin"));
    event->setAlarms({Alarm::relative(-1800)});
    QVERIFY(store.saveEvent(event, Span::ThisEvent));
    QVERIFY(!event->isNew());
    // An item's identifier is its calendar's identifier, a slash and the file name, and a new
    // item's file is named after its UID. Other tests here build file names by the same rule.
    QCOMPARE(event->calendarItemIdentifier(), tree.calendar().identifier + QLatin1Char('/') + event->externalIdentifier() + QStringLiteral(".ics"));
    // The stamps come from the fixture's clock, which moves when the test advances it, so exact
    // equality can be asked for.
    QCOMPARE(event->creationDate(), tree.clock().now());
    QCOMPARE(event->lastModifiedDate(), tree.clock().now());
    QVERIFY(tree.read(tree.calendar(), event->externalIdentifier() + QStringLiteral(".ics")).contains("DTSTART;TZID=Europe/Berlin:20250320T150000"));

    auto reader = tree.open();
    const EventPtr read = firstEvent(*reader, berlin(2025, 3, 20), berlin(2025, 3, 21));
    QVERIFY(read);
    QCOMPARE(read->title(), QStringLiteral("Dentist"));
    QCOMPARE(read->startDate(), berlin(2025, 3, 20, 15));
    QCOMPARE(read->timeZone(), QStringLiteral("Europe/Berlin"));
    QCOMPARE(read->alarms().size(), 1);
    QVERIFY(read->alarms().first().isPlain());

    // A later save bumps the modification date.
    tree.clock().advance(60);
    read->setLocation(QStringLiteral("Main street 1"));
    QVERIFY(reader->saveEvent(read, Span::ThisEvent));
    QCOMPARE(read->lastModifiedDate(), tree.clock().now());
    // The second save went through another store and another object, so the creation date must
    // have come from the file and been kept there.
    QCOMPARE(read->creationDate(), event->creationDate());

    // The same object is saved twice. The first save creates the file and the second must rewrite
    // it, which the count of one below confirms.
    ReminderPtr reminder = store.newReminder();
    reminder->setCalendar(tree.calendar(EntityType::Reminder));
    reminder->setTitle(QStringLiteral("Buy milk"));
    reminder->setDueDateComponents(DateComponents::floatingMinute(berlin(2025, 3, 21, 10, 30)));
    QVERIFY(store.saveReminder(reminder));
    reminder->setCompleted(true);
    QVERIFY(store.saveReminder(reminder));
    const QList<ReminderPtr> reminders = waitForTask(tree.open()->reminders());
    QCOMPARE(reminders.size(), 1);
    QCOMPARE(reminders.first()->dueDateComponents()->hour, 10);
    QCOMPARE(reminders.first()->dueDateComponents()->minute, 30);
    // A due time of 10:30 has no seconds and no zone. Both must read back as absent: a second of
    // zero or a zone filled in by the reader would turn a floating minute into something else.
    QVERIFY(!reminders.first()->dueDateComponents()->second);
    QVERIFY(!reminders.first()->dueDateComponents()->timeZoneIdentifier);
    QVERIFY(reminders.first()->isCompleted());
    QCOMPARE(reminders.first()->completionDate(), tree.clock().now());
}

void WritesTest::timesInTheRepeatedHourReadBackUnchanged_data()
{
    // Berlin goes from two hours ahead of UTC to one at 01:00 UTC on 31 October 2027. So 00:30 UTC
    // and 01:30 UTC both show 02:30 on the wall, and the local time alone cannot tell them apart.
    // In the second row the event runs from the second 02:30 to 03:30.
    QTest::addColumn<Date>("start");
    QTest::addColumn<Date>("end");
    // 02:30 summer time and 02:30 winter time on the night the clocks go back in Berlin.
    QTest::newRow("from the first pass into the second") << utc(2027, 10, 31, 0, 30) << utc(2027, 10, 31, 1, 30);
    QTest::newRow("from the second pass") << utc(2027, 10, 31, 1, 30) << utc(2027, 10, 31, 2, 30);
}

void WritesTest::timesInTheRepeatedHourReadBackUnchanged()
{
    QFETCH(Date, start);
    QFETCH(Date, end);
    StoreFixture tree;
    // In Berlin and floating.
    for (const QString &zone : {QStringLiteral("Europe/Berlin"), QString()}) {
        EventPtr event = tree.store().newEvent();
        event->setCalendar(tree.calendar());
        // The zone doubles as the title. The null string of the second pass means no zone, which
        // makes the event floating.
        event->setTitle(zone);
        event->setStartDate(start);
        event->setEndDate(end);
        event->setTimeZone(zone);
        QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));
        // Checked on the saved object as well as on the file, since a save brings the object up to
        // date with what was written and could shift it by an hour there.
        QCOMPARE(event->startDate(), start);
        QCOMPARE(event->endDate(), end);
    }
    // The range spans the whole night with a day to spare, so an event shifted by an hour would
    // still be found and would fail on its dates, not on the count.
    const QList<EventPtr> read = tree.open()->events(utc(2027, 10, 30), utc(2027, 11, 1));
    QCOMPARE(read.size(), 2);
    for (const EventPtr &event : read) {
        QCOMPARE(event->startDate(), start);
        QCOMPARE(event->endDate(), end);
    }
}

void WritesTest::saveAppliesOnlyChangedPropertiesOntoTheFileAsItIsNow()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("floating.ics"));
    // Read before the file changes, so the object still has the old notes as its starting point.
    // The save has to tell from this that the title and times are its own changes and the notes
    // are not.
    const EventPtr event = firstEvent(tree.store(), berlin(2025, 3, 10), berlin(2025, 3, 11));
    // Another program changes the notes after we read the event.
    QByteArray changed = tree.read(tree.calendar(), name);
    changed.replace("Held at nine wherever you are.", "Bring croissants.");
    tree.put(tree.calendar(), name, changed);

    event->setTitle(QStringLiteral("Breakfast"));
    event->setStartDate(berlin(2025, 3, 10, 8));
    event->setEndDate(berlin(2025, 3, 10, 9));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));
    // The saved object takes over the merged version, including the property the other program
    // changed.
    QCOMPARE(event->notes(), QStringLiteral("Bring croissants."));
    const EventPtr read = firstEvent(*tree.open(), berlin(2025, 3, 10), berlin(2025, 3, 11));
    QCOMPARE(read->title(), QStringLiteral("Breakfast"));
    QCOMPARE(read->notes(), QStringLiteral("Bring croissants."));
    QCOMPARE(read->startDate(), berlin(2025, 3, 10, 8));
    QCOMPARE(read->timeZone(), QString());
    // The colon right after `DTSTART` shows that no `TZID` parameter was added: a floating event
    // stays floating although its start was set from a Berlin date.
    QVERIFY(tree.read(tree.calendar(), name).contains("DTSTART:20250310T080000"));
}

void WritesTest::saveRefusesWhenTheSamePropertyChangedOnDisk()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("floating.ics"));
    const EventPtr event = firstEvent(tree.store(), berlin(2025, 3, 10), berlin(2025, 3, 11));
    // The same property is changed on both sides from the same starting value, so the two titles
    // cannot be merged as the notes are in the test before this one.
    QByteArray theirs = tree.read(tree.calendar(), name);
    theirs.replace("Floating breakfast", "Their title");
    tree.put(tree.calendar(), name, theirs);

    event->setTitle(QStringLiteral("Our title"));
    const auto saved = tree.store().saveEvent(event, Span::ThisEvent);
    QVERIFY(!saved);
    QCOMPARE(saved.error().code, StoreError::Code::ChangedOnDisk);
    QVERIFY(saved.error().description().contains(name));
    // A refused save must leave the other program's file as it is, byte for byte.
    QCOMPARE(tree.read(tree.calendar(), name), theirs);

    // Setting the value the file already has is no conflict.
    event->setTitle(QStringLiteral("Their title"));
    // The same object is used after its refused save, so a refusal must leave it able to be edited
    // and saved again.
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));
}

void WritesTest::unmodelledPropertiesSurviveASave()
{
    StoreFixture tree;
    // `absolutePath` of a path gives the folder that contains it, so this is the `source.json` one
    // level above the calendar's folder.
    const QString source = QFileInfo(tree.folderOf(tree.calendar())).absolutePath() + QStringLiteral("/source.json");
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // The address is what makes the second attendee the current user in the checks below. It goes
    // into the object already in the file, so that the source's other settings stay.
    json.insert(QStringLiteral("addresses"), QJsonArray{QStringLiteral("me@example.com")});
    QVERIFY(writeFileDurably(source, QJsonDocument(json).toJson()));
    // The store may have read its sources before this edit, so it is told to read them again
    // before the event is looked at.
    tree.store().refreshSources();

    const QString name = tree.putFixture(QStringLiteral("foreign.ics"));
    const EventPtr event = firstEvent(tree.store(), utc(2025, 3, 12), utc(2025, 3, 13));
    QCOMPARE(event->attendees().size(), 3);
    QCOMPARE(event->attendees().at(0).status, ParticipantStatus::Delegated);
    QCOMPARE(event->attendees().at(0).role, ParticipantRole::Optional);
    QCOMPARE(event->attendees().at(1).status, ParticipantStatus::Accepted);
    QVERIFY(event->attendees().at(1).isCurrentUser);
    QCOMPARE(event->attendees().at(2).type, ParticipantType::Room);
    QCOMPARE(event->attendees().at(2).status, ParticipantStatus::Tentative);
    QCOMPARE(event->organizer()->name, QStringLiteral("Boss"));
    QCOMPARE(event->structuredLocation()->title, QStringLiteral("Office"));
    QCOMPARE(event->structuredLocation()->radius, 70.0);
    QCOMPARE(event->structuredLocation()->geo->latitude, 37.386013);
    QCOMPARE(event->alarms().size(), 2);
    QCOMPARE(event->alarms().at(0).type, AlarmType::Audio);
    QCOMPARE(event->alarms().at(0).absoluteDate, utc(2025, 3, 12, 12, 45));
    QCOMPARE(event->alarms().at(0).soundName, QStringLiteral("ftp://example.com/pub/sounds/bell-01.aud"));
    QCOMPARE(event->alarms().at(1).type, AlarmType::Email);
    QVERIFY(event->alarms().at(1).relativeToEnd);
    QVERIFY(!event->alarms().at(1).isPlain());

    // Move the event and the audio alarm with it; everything else stays.
    event->setStartDate(utc(2025, 3, 12, 14));
    event->setEndDate(utc(2025, 3, 12, 15));
    // The alarms are changed in a copy of the list and set again; editing the copy alone would not
    // reach the event. The audio alarm goes from 12:45 to 13:45, and the e-mail alarm is left
    // untouched so that it can be compared whole after the save.
    QList<Alarm> alarms = event->alarms();
    alarms[0].absoluteDate = utc(2025, 3, 12, 13, 45);
    event->setAlarms(alarms);
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));

    const QByteArray written = tree.read(tree.calendar(), name);
    // These come from the calendar, the event and its alarms, and include parameters as well as
    // properties. None of them was set by this test, so a writer that built the components anew
    // from the fields it knows would lose some of them.
    for (const char *kept : {"X-WR-CALNAME:Work", "CLASS:PRIVATE", "CATEGORIES:WORK", "CATEGORIES:REVIEW", "X-OTHER-COLOR:teal",
                             "ATTACH;FMTTYPE=application/pdf:https://example.com/agenda.pdf", "X-OTHER-FLAG=1",
                             "X-OTHER-ALARM-ID:7", "ATTACH;FMTTYPE=audio/basic:ftp://example.com/pub/sounds/bell-01.aud",
                             "X-APPLE-STRUCTURED-LOCATION", "GEO:", "PARTSTAT=DELEGATED", "DESCRIPTION:Write the minutes.",
                             "X-MICROSOFT-CDO-BUSYSTATUS:OOF"})
        QVERIFY2(written.contains(kept), kept);
    QVERIFY(written.contains("SEQUENCE:3"));
    const EventPtr read = firstEvent(*tree.open(), utc(2025, 3, 12), utc(2025, 3, 13));
    QCOMPARE(read->startDate(), utc(2025, 3, 12, 14));
    QCOMPARE(read->alarms().at(0).absoluteDate, utc(2025, 3, 12, 13, 45));
    // This alarm goes by the event's end and not by a fixed time, so it needs no change when the
    // event moves. After the save it must be equal in all its fields.
    QCOMPARE(read->alarms().at(1), event->alarms().at(1));
    QCOMPARE(read->attendees(), event->attendees());
    QCOMPARE(read->availability(), Availability::Unavailable);
}

void WritesTest::unknownParametersSurviveASave()
{
    StoreFixture tree;
    // Parameters of names the reader does not know, one on a line long enough to be folded.
    const QByteArray longValue = QByteArray("a long value that runs past the fold ").repeated(3).trimmed();
    // The quoted value `"a;b:c"` holds the two characters that otherwise end a parameter and begin
    // the value, so a reader that splits at the first colon would cut it apart. The long line is
    // put into the file unfolded, and its value alone is 110 characters.
    tree.put(tree.calendar(), QStringLiteral("params.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nBEGIN:VEVENT\r\nUID:params\r\nDTSTAMP:20250101T000000Z\r\n"
             "DTSTART:20250320T150000\r\nDTEND:20250320T160000\r\nSUMMARY;Y=2:Review\r\nX-CUSTOM;Y=1;X-Z=\"a;b:c\":v\r\n"
             "X-LONG;SOME-PARAMETER-NAME=some-value;ANOTHER=\"quoted, with a comma\":" + longValue + "\r\n"
             "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const EventPtr event = firstEvent(tree.store(), berlin(2025, 3, 20), berlin(2025, 3, 21));
    QVERIFY(event);
    QCOMPARE(event->title(), QStringLiteral("Review"));
    event->setNotes(QStringLiteral("Agenda"));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));

    QByteArray written = tree.read(tree.calendar(), QStringLiteral("params.ics"));
    // Undoes the folding: a line break followed by a space continues the line before it. Without
    // this the long line could not be found by a plain search.
    written.replace("\r\n ", "");
    QVERIFY(written.contains("\r\nSUMMARY;Y=2:Review\r\n"));
    QVERIFY(written.contains("\r\nX-CUSTOM;Y=1;X-Z=\"a;b:c\":v\r\n"));
    QVERIFY(written.contains("\r\nX-LONG;SOME-PARAMETER-NAME=some-value;ANOTHER=\"quoted, with a comma\":" + longValue + "\r\n"));
    // Nothing the store may need for its own bookkeeping is to show up in a file that belongs to
    // other programs as well.
    QVERIFY(!written.contains("X-TALVOR"));
    // Splitting at `\n` leaves the `\r` on each line, so 76 here stands for the 75 bytes iCalendar
    // allows before the break.
    for (const QByteArray &line : tree.read(tree.calendar(), QStringLiteral("params.ics")).split('\n'))
        QVERIFY(line.size() <= 76);
    QCOMPARE(firstEvent(*tree.open(), berlin(2025, 3, 20), berlin(2025, 3, 21))->notes(), std::optional<QString>(QStringLiteral("Agenda")));
}

void WritesTest::keptItemTextBringsARemovedItemBackWhole()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("foreign.ics"));
    const EventPtr event = firstEvent(tree.store(), utc(2025, 3, 12), utc(2025, 3, 13));
    QVERIFY(event);
    const QString uid = event->externalIdentifier();
    // Must be taken while the item still exists; the removal below deletes what the text is made
    // from.
    const auto text = tree.store().itemText(*event);
    QVERIFY(text);
    QVERIFY(tree.store().removeEvent(event, Span::ThisEvent));
    QVERIFY(!firstEvent(tree.store(), utc(2025, 3, 12), utc(2025, 3, 13)));

    const EventPtr restored = tree.store().newEvent();
    restored->setCalendar(tree.calendar());
    // The new event gives the calendar, and the text gives everything else, down to the UID. The
    // calendar has to be set before this call, as the text does not say where the item belongs.
    QVERIFY(tree.store().restoreItemText(restored, *text));
    QCOMPARE(restored->externalIdentifier(), uid);
    QVERIFY(!restored->isNew());
    QCOMPARE(restored->attendees().size(), 3);
    const QStringList names = tree.files(tree.calendar());
    QCOMPARE(names.size(), 1);
    // The file is looked up by listing the folder, so the test does not depend on the restored
    // file having its old name.
    const QByteArray written = tree.read(tree.calendar(), names.first());
    for (const char *kept : {"CLASS:PRIVATE", "CATEGORIES:WORK", "X-OTHER-COLOR:teal",
                             "ATTACH;FMTTYPE=application/pdf:https://example.com/agenda.pdf", "X-OTHER-ALARM-ID:7",
                             "GEO:", "PARTSTAT=DELEGATED"})
        QVERIFY2(written.contains(kept), kept);

    // The same UID twice in one calendar is refused; the first copy stays.
    const EventPtr again = tree.store().newEvent();
    // A second object with the same calendar and text. Its refusal is checked through the code and
    // through the number of files, so that a copy written before the refusal would be noticed.
    again->setCalendar(tree.calendar());
    const auto duplicate = tree.store().restoreItemText(again, *text);
    QVERIFY(!duplicate);
    QCOMPARE(duplicate.error().code, StoreError::Code::DuplicateItem);
    QCOMPARE(tree.files(tree.calendar()).size(), 1);
}

void WritesTest::keptItemTextOfAnotherShapeIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray event = "BEGIN:VEVENT\r\nUID:A\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:20250312T100000Z\r\n"
                             "DTEND:20250312T110000Z\r\nSUMMARY:One\r\nEND:VEVENT\r\n";
    // `replace` works in place, so it is applied to a copy and `event` stays as it is. The other
    // UID makes the row about two items in one text and not about one item given twice.
    const QByteArray other = QByteArray(event).replace("UID:A", "UID:B");
    const QByteArray todo = "BEGIN:VTODO\r\nUID:T\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Task\r\nEND:VTODO\r\n";
    // Wraps a body in a complete calendar. With an empty body it gives a well-formed calendar that
    // holds no item, which is a case apart from text that is not a calendar at all.
    const auto calendar = [](const QByteArray &body) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
    };
    QTest::newRow("two items") << calendar(event + other);
    QTest::newRow("a task for an event") << calendar(todo);
    QTest::newRow("no item") << calendar({});
    QTest::newRow("not iCalendar") << QByteArray("SUMMARY:loose\r\n");
}

void WritesTest::keptItemTextOfAnotherShapeIsRefused()
{
    QFETCH(QByteArray, text);
    StoreFixture tree;
    const EventPtr event = tree.store().newEvent();
    event->setCalendar(tree.calendar());
    QVERIFY(!tree.store().restoreItemText(event, text));
    // The object must come out of a refusal as new as it went in; otherwise a later save could
    // look for a file that was never written.
    QVERIFY(event->isNew());
    QVERIFY(tree.files(tree.calendar()).isEmpty());
}

void WritesTest::thisEventRemovalExcludesTheOccurrence()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    // The fixture shows four events in March: the 3rd at 10:00, the 10th at 10:00, one moved to
    // the 25th at 14:00, and the 31st at 10:00. The indexes used below count from this list, which
    // was read once before the first removal.
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QVERIFY(tree.store().removeEvent(events.at(1), Span::ThisEvent));
    // A removed occurrence turns into a new object, one no longer tied to anything in the file.
    QVERIFY(events.at(1)->isNew());
    // The detached occurrence goes the same way.
    QVERIFY(tree.store().removeEvent(events.at(2), Span::ThisEvent));
    const QList<Date> expected{berlin(2025, 3, 3, 10), berlin(2025, 3, 31, 10)};
    // Asked of the same store and then of a fresh one, so both the index in memory and the file
    // must have taken the removals in.
    QCOMPARE(starts(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1))), expected);
    QCOMPARE(starts(tree.open()->events(berlin(2025, 3, 1), berlin(2025, 4, 1))), expected);
    const QByteArray written = tree.read(tree.calendar(), name);
    QVERIFY(written.contains("EXDATE;TZID=Europe/Berlin:20250310T100000"));
    // Removing the moved occurrence drops its override from the file. The date it stood in for
    // must be excluded too, or the rule would bring that occurrence back at its usual hour; the
    // expected dates above would then show a third entry.
    QVERIFY(!written.contains("RECURRENCE-ID"));
}

void WritesTest::thisEventSaveDetachesTheOccurrence()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    const EventPtr second = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).at(1);
    // From 10:00 to 12:00 on the same day, so the occurrence has a start that differs from the
    // date the rule gives it.
    second->setStartDate(berlin(2025, 3, 10, 12));
    second->setEndDate(berlin(2025, 3, 10, 13));
    second->setTitle(QStringLiteral("Planning at noon"));
    QVERIFY(tree.store().saveEvent(second, Span::ThisEvent));
    QVERIFY(second->isDetached());
    // The occurrence date stays at the rule's 10:00 and does not follow the new start. It is the
    // key that ties the override to its place in the series, written as `RECURRENCE-ID` in the
    // file.
    QCOMPARE(second->occurrenceDate(), berlin(2025, 3, 10, 10));

    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QCOMPARE(starts(events), (QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 12), berlin(2025, 3, 25, 14), berlin(2025, 3, 31, 10)}));
    QCOMPARE(events.at(1)->title(), QStringLiteral("Planning at noon"));
    // The alarm belongs to the series and was not set here; the detached occurrence must still
    // have it.
    QCOMPARE(events.at(1)->alarms().size(), 1);
    QCOMPARE(events.at(0)->title(), QStringLiteral("Weekly planning"));
    QVERIFY(tree.read(tree.calendar(), name).contains("RECURRENCE-ID;TZID=Europe/Berlin:20250310T100000"));

    // A change of the rules is not a change of one occurrence.
    events.at(3)->setRecurrenceRules({});
    QCOMPARE(tree.store().saveEvent(events.at(3), Span::ThisEvent).error().code, StoreError::Code::InvalidSpan);
}

void WritesTest::futureEventsSplitKeepsBothHalves_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Date>("to");
    // The index of the occurrence the change starts from, counted from zero, so it equals the
    // number of occurrences before it. In the first row index 4 is the fifth of ten: four stay and
    // six go to the later half.
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    QTest::newRow("daily for ten occurrences") << "daily-count.ics" << berlin(2025, 10, 1) << 4 << 4 << 6;
    QTest::newRow("daily until a date") << "daily-until.ics" << berlin(2025, 10, 1) << 2 << 2 << 3;
    QTest::newRow("weekly with exception and override") << "weekly-exdate.ics" << berlin(2025, 4, 1) << 1 << 1 << 3;
}

void WritesTest::futureEventsSplitKeepsBothHalves()
{
    QFETCH(QString, fixture);
    QFETCH(Date, to);
    QFETCH(int, split);
    QFETCH(int, before);
    QFETCH(int, after);

    StoreFixture tree;
    tree.putFixture(fixture);
    const Date from = berlin(2025, 3, 1);
    const QList<EventPtr> original = tree.store().events(from, to);
    // Makes sure the fixture has the expected number of occurrences before the split, so that a
    // later mismatch is down to the save.
    QCOMPARE(original.size(), before + after);
    const QString oldUid = original.first()->externalIdentifier();
    const EventPtr pivot = original.at(split);
    pivot->setTitle(QStringLiteral("Renamed from here"));
    QVERIFY(tree.store().saveEvent(pivot, Span::FutureEvents));
    // The later half becomes a series of its own with a new UID, and the object that was saved now
    // belongs to it. The earlier half keeps the UID others know the series by.
    QVERIFY(pivot->externalIdentifier() != oldUid);

    const QList<EventPtr> events = tree.open()->events(from, to);
    QCOMPARE(starts(events), starts(original));
    for (qsizetype i = 0; i < events.size(); ++i) {
        const bool later = i >= split;
        QCOMPARE(events.at(i)->externalIdentifier() == oldUid, !later);
        // A detached occurrence has its own title in its override, which a new title for the
        // series does not replace, so it is left out of this check.
        if (!events.at(i)->isDetached())
            QCOMPARE(events.at(i)->title() == QStringLiteral("Renamed from here"), later);
    }
    // One file for each half.
    QCOMPARE(tree.files(tree.calendar()).size(), 2);
}

void WritesTest::futureEventsSplitKeepsTheRulesScale()
{
    StoreFixture tree;
    // On the last day of each month, or the day before where a month is shorter.
    tree.put(tree.calendar(), QStringLiteral("series.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:s@example.com\r\n"
             "DTSTART;TZID=Europe/Berlin:20250131T100000\r\nDURATION:PT1H\r\n"
             "RRULE:RSCALE=GREGORIAN;SKIP=BACKWARD;FREQ=MONTHLY;COUNT=6\r\nSUMMARY:rent\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // The six dates are 31 January, 28 February, 31 March, 30 April, 31 May and 30 June. Without
    // `SKIP=BACKWARD` the months that have no 31st would be passed over, so losing it in a save
    // shows up as different dates.
    const Date from = berlin(2025, 1, 1);
    const Date to = berlin(2025, 8, 1);
    const QList<EventPtr> original = tree.store().events(from, to);
    QCOMPARE(original.size(), 6);
    QCOMPARE(original.at(1)->startDate(), berlin(2025, 2, 28, 10));
    // From the 31 March on: the later half starts on a 31st, as the series does.
    const EventPtr pivot = original.at(2);
    pivot->setTitle(QStringLiteral("rent, raised"));
    QVERIFY(tree.store().saveEvent(pivot, Span::FutureEvents));

    QCOMPARE(starts(tree.open()->events(from, to)), starts(original));
    // A change of the earlier half's rule writes the rule again.
    const EventPtr first = tree.store().events(from, to).first();
    QList<RecurrenceRule> rules = first->recurrenceRules();
    // Two is what this half already holds, January and February, so the dates do not change while
    // the rule's end is set anew.
    rules.first().end = RecurrenceEnd::byCount(2);
    first->setRecurrenceRules(rules);
    QVERIFY(tree.store().saveEvent(first, Span::FutureEvents));
    // The range stops in mid-March to leave out the later half, which begins on the 31st.
    QCOMPARE(starts(tree.open()->events(from, berlin(2025, 3, 15))), (QList<Date>{berlin(2025, 1, 31, 10), berlin(2025, 2, 28, 10)}));
    const QStringList files = tree.files(tree.calendar());
    QCOMPARE(files.size(), 2);
    for (const QString &file : files) {
        const QByteArray text = tree.read(tree.calendar(), file);
        // The search starts at the event, because a time zone component earlier in the file may
        // have `RRULE` lines of its own for the changes to and from summer time.
        const qsizetype rule = text.indexOf("RRULE:", text.indexOf("BEGIN:VEVENT"));
        QVERIFY2(rule >= 0, text.constData());
        const QByteArray line = text.mid(rule, text.indexOf("\r\n", rule) - rule);
        QVERIFY2(line.contains("RSCALE=GREGORIAN") && line.contains("SKIP=BACKWARD"), line.constData());
    }
}

void WritesTest::editedOccurrenceKeepsWhatItsSeriesGaveIt_data()
{
    QTest::addColumn<QByteArray>("extra");
    // The start by which the test finds the occurrence to edit. After the override that is 12:00
    // and no longer the series' 10:00.
    QTest::addColumn<Date>("pivot");
    QTest::addColumn<int>("span");

    // An override with `RANGE=THISANDFUTURE` holds for its own date and the ones after it. The
    // weekly series gives 3, 10, 17, 24 and 31 March at 10:00; from the 17th on they are at 12:00,
    // last two hours and are called "later". The occurrence edited is the 24th, which has no
    // override of its own.
    const QByteArray range("BEGIN:VEVENT\r\nUID:s@example.com\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20250317T100000\r\n"
                           "DTSTART;TZID=Europe/Berlin:20250317T120000\r\nDURATION:PT2H\r\nSUMMARY:later\r\nEND:VEVENT\r\n");
    QTest::newRow("after a this-and-future override, this one") << range << berlin(2025, 3, 24, 12) << int(Span::ThisEvent);
    QTest::newRow("after a this-and-future override, from here") << range << berlin(2025, 3, 24, 12) << int(Span::FutureEvents);
    // An extra date given as a period brings its own length: 14:00 to 18:00 is four hours, where
    // the series has one. An edit that rebuilt the occurrence from the series would shorten it.
    const QByteArray period("RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20250320T140000/20250320T180000\r\n");
    QTest::newRow("a period of its own") << period << berlin(2025, 3, 20, 14) << int(Span::ThisEvent);
}

void WritesTest::editedOccurrenceKeepsWhatItsSeriesGaveIt()
{
    QFETCH(QByteArray, extra);
    QFETCH(Date, pivot);
    QFETCH(int, span);
    StoreFixture tree;
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:s@example.com\r\n"
                      "DTSTART;TZID=Europe/Berlin:20250303T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
                      "SUMMARY:early\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // A whole component has to go after the event, just before the calendar's end, while a single
    // property has to go inside the event, here before its `SUMMARY`.
    const qsizetype at = extra.startsWith("BEGIN") ? text.indexOf("END:VCALENDAR") : text.indexOf("SUMMARY");
    text.insert(at, extra);
    tree.put(tree.calendar(), QStringLiteral("series.ics"), text);
    // Start, end and title in one line per event. The end is included because the length is one of
    // the things an edited occurrence could lose.
    const auto shown = [](const QList<EventPtr> &events) {
        QStringList result;
        for (const EventPtr &event : events)
            result.append(QStringLiteral("%1 %2 %3").arg(event->startDate()->toDateTime().toString(Qt::ISODate),
                                                         event->endDate()->toDateTime().toString(Qt::ISODate), event->title()));
        return result;
    };
    const QList<EventPtr> before = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 30));
    // Turned into text before the edit, since the objects in `before` are live and one of them is
    // changed below.
    const QStringList shownBefore = shown(before);
    const auto chosen = std::find_if(before.begin(), before.end(), [&](const EventPtr &event) { return event->startDate() == pivot; });
    QVERIFY(chosen != before.end());
    (*chosen)->setNotes(QStringLiteral("Bring the slides."));
    QVERIFY(tree.store().saveEvent(*chosen, Span(span)));

    const QList<EventPtr> after = tree.open()->events(berlin(2025, 3, 1), berlin(2025, 4, 30));
    QCOMPARE(shown(after), shownBefore);
    for (const EventPtr &event : after) {
        // The edited occurrence itself, and with `FutureEvents` those that start after it. Notes
        // on any other event, or missing on one of these, fail the comparison.
        const bool edited = event->startDate() == pivot || (Span(span) == Span::FutureEvents && *event->startDate() > pivot);
        QCOMPARE(event->notes().value_or(QString()) == QStringLiteral("Bring the slides."), edited);
    }
}

void WritesTest::blankTextsReadBack_data()
{
    QTest::addColumn<QString>("text");
    // Three spaces, then a tab with a line break. Neither leaves any text after trimming, but both
    // are strings that are not empty, so the writer cannot pass over them by asking for emptiness
    // alone.
    QTest::newRow("spaces") << QStringLiteral("   ");
    QTest::newRow("tab and line break") << QStringLiteral("\t\n");
    QTest::newRow("text") << QStringLiteral("Bring the slides.");
}

void WritesTest::blankTextsReadBack()
{
    QFETCH(QString, text);
    StoreFixture tree;
    EventPtr event = tree.store().newEvent();
    event->setCalendar(tree.calendar());
    event->setTitle(text);
    event->setNotes(text);
    event->setLocation(text);
    event->setStartDate(berlin(2025, 3, 20, 15));
    event->setEndDate(berlin(2025, 3, 20, 16));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));

    // What is written reads back whole: the file is not damaged, and a later save of it works.
    auto reader = tree.open();
    // A file the reader finds fault with shows up here, and such a file is refused by later saves.
    QVERIFY(reader->issues().isEmpty());
    const EventPtr read = firstEvent(*reader, berlin(2025, 3, 20), berlin(2025, 3, 21));
    QVERIFY(read);
    // Text of white space alone is expected back as nothing. `value_or` in the checks below lets
    // an absent property and an empty one count as the same.
    const QString expected = text.trimmed().isEmpty() ? QString() : text;
    QCOMPARE(read->notes().value_or(QString()), expected);
    QCOMPARE(read->location().value_or(QString()), expected);
    // One more space makes the notes differ from what was saved, while in the blank rows they are
    // still blank. The save must succeed in either case.
    read->setNotes(text + QStringLiteral(" "));
    QVERIFY(reader->saveEvent(read, Span::ThisEvent));
}

void WritesTest::emptyValuesOfOtherProgramsReadAsEmpty()
{
    StoreFixture tree;
    tree.put(tree.calendar(), QStringLiteral("empty.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nBEGIN:VEVENT\r\nUID:empty\r\nDTSTAMP:20250101T000000Z\r\n"
             "DTSTART:20250320T150000\r\nDTEND:20250320T160000\r\nSUMMARY:Review\r\nDESCRIPTION:\r\nLOCATION:\r\n"
             "X-FOO:\r\nX-BAR;Y=1:\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Properties without a value are valid, so none of these lines may be reported as a problem.
    QVERIFY(tree.store().issues().isEmpty());
    const EventPtr read = firstEvent(tree.store(), berlin(2025, 3, 20), berlin(2025, 3, 21));
    QVERIFY(read);
    QCOMPARE(read->title(), QStringLiteral("Review"));
    // The test does not settle whether an empty `DESCRIPTION` is given as absent or as an empty
    // text; both are accepted.
    QCOMPARE(read->notes().value_or(QString()), QString());
    QCOMPARE(read->location().value_or(QString()), QString());

    // The file is not damaged: it can be edited, and reads back whole.
    read->setNotes(QStringLiteral("Agenda"));
    QVERIFY(tree.store().saveEvent(read, Span::ThisEvent));
    auto reader = tree.open();
    QVERIFY(reader->issues().isEmpty());
    QCOMPARE(firstEvent(*reader, berlin(2025, 3, 20), berlin(2025, 3, 21))->notes(), std::optional<QString>(QStringLiteral("Agenda")));
}

void WritesTest::retitlingKeepsEveryLineItDoesNotChange()
{
    StoreFixture tree;
    // The empty lines are of different kinds: properties the store knows, unknown ones, one that
    // appears twice, some with parameters, and some in the calendar and in the alarm. Each must
    // come back as it was written here.
    const QByteArray original =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nX-WR-CALNAME:\r\nBEGIN:VEVENT\r\nUID:empty\r\n"
        "DTSTAMP:20250101T000000Z\r\nDTSTART:20250320T150000\r\nDTEND:20250320T160000\r\nSUMMARY:Review\r\n"
        "DESCRIPTION:\r\nLOCATION;LANGUAGE=en:\r\nX-FOO:\r\nX-FOO:second\r\nX-BAR;Y=1;X-Z=\"a:b\":\r\nCOMMENT;Y=2:\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:\r\nTRIGGER:-PT15M\r\nX-ALARM-NOTE:\r\nEND:VALARM\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    tree.put(tree.calendar(), QStringLiteral("empty.ics"), original);
    const EventPtr event = firstEvent(tree.store(), berlin(2025, 3, 20), berlin(2025, 3, 21));
    QVERIFY(event);
    event->setTitle(QStringLiteral("Budget review"));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));

    // Every line but the title is there still; the store adds only its stamps.
    const auto lines = [](const QByteArray &text) {
        // A set of trimmed lines ignores order and repeats, so the comparison does not depend on
        // where the store puts a line. What it cannot see, a line that should appear twice, is
        // counted separately below.
        QSet<QByteArray> result;
        for (const QByteArray &line : text.split('\n'))
            result.insert(line.trimmed());
        return result;
    };
    // The store may change these three stamps at each save, so they are left out on both sides of
    // the comparison.
    const auto bumped = [](const QByteArray &line) {
        return line.startsWith("DTSTAMP:") || line.startsWith("LAST-MODIFIED:") || line.startsWith("SEQUENCE:");
    };
    const QByteArray written = tree.read(tree.calendar(), QStringLiteral("empty.ics"));
    // Compared in both directions: first what the save lost, then what it added. The old title
    // must be the one line gone and the new title the one line added.
    QSet<QByteArray> missing = lines(original) - lines(written);
    missing.removeIf([&](const QByteArray &line) { return bumped(line); });
    QCOMPARE(missing, QSet<QByteArray>{"SUMMARY:Review"});
    QSet<QByteArray> added = lines(written) - lines(original);
    added.removeIf([&](const QByteArray &line) { return bumped(line); });
    QCOMPARE(added, QSet<QByteArray>{"SUMMARY:Budget review"});
    QVERIFY(!written.contains("X-TALVOR"));
    // One of these belongs to the event and one to its alarm. The set above would not notice if
    // one of the two had gone.
    QCOMPARE(written.count("\r\nDESCRIPTION:\r\n"), 2);

    // A line the store then gives a value replaces the empty one; the others stay.
    const auto reader = tree.open();
    const EventPtr read = firstEvent(*reader, berlin(2025, 3, 20), berlin(2025, 3, 21));
    QCOMPARE(read->title(), QStringLiteral("Budget review"));
    read->setNotes(QStringLiteral("Agenda"));
    QVERIFY(reader->saveEvent(read, Span::ThisEvent));
    const QByteArray noted = tree.read(tree.calendar(), QStringLiteral("empty.ics"));
    QVERIFY(noted.contains("\r\nDESCRIPTION:Agenda\r\n"));
    // The event's empty line was replaced by the one with the notes, and the alarm's is left. Zero
    // would mean that the alarm's text had been changed too, two that the event now had both
    // lines.
    QCOMPARE(noted.count("\r\nDESCRIPTION:\r\n"), 1);
    for (const char *kept : {"\r\nLOCATION;LANGUAGE=en:\r\n", "\r\nX-FOO:\r\n", "\r\nX-FOO:second\r\n", "\r\nX-WR-CALNAME:\r\n",
                             "\r\nX-BAR;Y=1;X-Z=\"a:b\":\r\n", "\r\nX-ALARM-NOTE:\r\n"})
        QVERIFY2(noted.contains(kept), kept);
    QCOMPARE(firstEvent(*tree.open(), berlin(2025, 3, 20), berlin(2025, 3, 21))->notes(), std::optional<QString>(QStringLiteral("Agenda")));
}

void WritesTest::futureEventsSplitMovesEveryLaterPart_data()
{
    // Goes between the opening lines of an event and its last lines, which the test adds. A row
    // may therefore close that event and open a second one, as the row with the override does.
    QTest::addColumn<QByteArray>("series");
    QTest::addColumn<Date>("pivot");
    // The starts both before and after the split, since renaming the later part must move nothing.
    // In the row with the counted rule, COUNT=4 gives 3, 10, 17 and 24 March. The extra date of
    // the 5th is not one of the four, so two are left for the half that begins on the 17th.
    QTest::addColumn<QList<Date>>("expected");

    const QByteArray start = "DTSTART;TZID=Europe/Berlin:20250303T100000\r\nDTEND;TZID=Europe/Berlin:20250303T110000\r\n";
    // Mondays; the override of 24 March moved to the Tuesday before the pivot's week ends.
    QTest::newRow("override after the pivot, moved before it")
        << start + "RRULE:FREQ=WEEKLY;COUNT=5\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:split@example.com\r\n"
                   "DTSTAMP:20250301T120000Z\r\nRECURRENCE-ID;TZID=Europe/Berlin:20250324T100000\r\n"
                   "DTSTART;TZID=Europe/Berlin:20250311T140000\r\nDTEND;TZID=Europe/Berlin:20250311T150000\r\nSUMMARY:Moved\r\n"
        << berlin(2025, 3, 17, 10)
        << QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 10), berlin(2025, 3, 11, 14), berlin(2025, 3, 17, 10),
                       berlin(2025, 3, 31, 10)};
    // Mondays and one Wednesday: from the Wednesday on, the Mondays stay Mondays.
    QTest::newRow("from an extra date off the rule")
        << start + "RRULE:FREQ=WEEKLY;COUNT=4\r\nRDATE;TZID=Europe/Berlin:20250312T160000\r\n"
        << berlin(2025, 3, 12, 16)
        << QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 10), berlin(2025, 3, 12, 16), berlin(2025, 3, 17, 10),
                       berlin(2025, 3, 24, 10)};
    // An extra date before the pivot uses up none of the rule's count.
    QTest::newRow("counted rule after an extra date")
        << start + "RRULE:FREQ=WEEKLY;COUNT=4\r\nRDATE;TZID=Europe/Berlin:20250305T160000\r\n"
        << berlin(2025, 3, 17, 10)
        << QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 5, 16), berlin(2025, 3, 10, 10), berlin(2025, 3, 17, 10),
                       berlin(2025, 3, 24, 10)};
    // Its count used up before the pivot, the rule ends where it ended.
    QTest::newRow("from an extra date after the rule ended")
        << start + "RRULE:FREQ=WEEKLY;COUNT=2\r\nRDATE;TZID=Europe/Berlin:20250326T160000\r\n"
        << berlin(2025, 3, 26, 16) << QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 10), berlin(2025, 3, 26, 16)};
}

void WritesTest::futureEventsSplitMovesEveryLaterPart()
{
    QFETCH(QByteArray, series);
    QFETCH(Date, pivot);
    QFETCH(QList<Date>, expected);
    StoreFixture tree;
    tree.put(tree.calendar(), QStringLiteral("split.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:split@example.com\r\nDTSTAMP:20250301T120000Z\r\n"
                 + series + "SUMMARY:Series\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const Date from = berlin(2025, 3, 1);
    const Date to = berlin(2025, 5, 1);
    // The series must read as expected before it is split, so that a wrong row is told apart from
    // a wrong save.
    QCOMPARE(starts(tree.store().events(from, to)), expected);
    EventPtr chosen;
    for (const EventPtr &event : tree.store().events(from, to)) {
        // Chosen by the date the series gives it and not by its start, because an override may
        // have moved the start elsewhere.
        if (event->occurrenceDate() == pivot)
            chosen = event;
    }
    QVERIFY(chosen);
    chosen->setTitle(QStringLiteral("From here"));
    QVERIFY(tree.store().saveEvent(chosen, Span::FutureEvents));

    const QList<EventPtr> events = tree.open()->events(from, to);
    QCOMPARE(starts(events), expected);
    for (const EventPtr &event : events) {
        // Again by occurrence date. The override for 24 March starts on the 11th, before the pivot
        // of the 17th, yet it belongs to the later half and must have that half's UID.
        const bool later = *event->occurrenceDate() >= pivot;
        QCOMPARE(event->externalIdentifier() == QStringLiteral("split@example.com"), !later);
    }
}

void WritesTest::futureEventsFromTheFirstOccurrenceMovesTheSeries()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    const EventPtr first = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).first();
    // The first occurrence is moved from 10:00 to 11:00. As nothing comes before it, "from here
    // on" means the entire series.
    first->setStartDate(berlin(2025, 3, 3, 11));
    first->setEndDate(berlin(2025, 3, 3, 12));
    QVERIFY(tree.store().saveEvent(first, Span::FutureEvents));
    // With no earlier half to keep, the series is changed in place and keeps its UID.
    QCOMPARE(first->externalIdentifier(), QStringLiteral("weekly-planning@example.com"));
    // The exception and the override follow the series' new hour.
    QCOMPARE(starts(tree.open()->events(berlin(2025, 3, 1), berlin(2025, 4, 1))),
             (QList<Date>{berlin(2025, 3, 3, 11), berlin(2025, 3, 10, 11), berlin(2025, 3, 25, 14), berlin(2025, 3, 31, 11)}));
}

void WritesTest::futureEventsRemovalEndsTheSeries()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    QVERIFY(tree.store().removeEvent(events.at(1), Span::FutureEvents));
    // The range covers the year before and after, so an occurrence left over beyond March would be
    // found as well.
    QCOMPARE(starts(tree.open()->events(berlin(2025, 1, 1), berlin(2026, 1, 1))), QList<Date>{berlin(2025, 3, 3, 10)});
    // The last moment of the shortened rule is one second before the removed occurrence: 10 March
    // 10:00 in Berlin is 09:00 UTC, and `UNTIL` includes the moment it names, so it has to be
    // 08:59:59.
    QVERIFY(tree.read(tree.calendar(), name).contains("UNTIL=20250310T085959Z"));

    // An object read before the series changed is refused; read again, it goes with the whole series.
    QCOMPARE(tree.store().removeEvent(events.at(0), Span::FutureEvents).error().code, StoreError::Code::ChangedOnDisk);
    QVERIFY(tree.store().removeEvent(tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).first(), Span::FutureEvents));
    // When the first occurrence goes with all that follow it, nothing is left of the series, and
    // its file goes instead of staying behind empty.
    QVERIFY(tree.files(tree.calendar()).isEmpty());
}

void WritesTest::reminderMovedToAnotherListKeepsItsUid()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar errands = addErrands(tree);

    const ReminderPtr reminder = waitForTask(tree.store().reminders()).first();
    const QString uid = reminder->externalIdentifier();
    reminder->setCalendar(errands);
    // Changed together with the list, so the one save has to move the item and apply an edit to
    // it.
    reminder->setCompleted(true);
    QVERIFY(tree.store().saveReminder(reminder));
    QCOMPARE(reminder->externalIdentifier(), uid);
    QCOMPARE(reminder->calendar()->identifier, errands.identifier);
    QVERIFY(tree.files(tree.calendar(EntityType::Reminder)).isEmpty());
    // The file keeps its name in the new folder, and the folder it came from is empty, so the item
    // is never left in both lists.
    QCOMPARE(tree.files(errands), QStringList{name});
    QVERIFY(tree.read(errands, name).contains("CATEGORIES:FINANCE"));

    const QList<ReminderPtr> moved = waitForTask(tree.open()->reminders({errands.identifier}));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first()->externalIdentifier(), uid);
    QVERIFY(moved.first()->isCompleted());
}

void WritesTest::itemMovedOutOfASharedFileLeavesTheOthers()
{
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    // A task whose UID is also its title, which lets the checks below go by title.
    const auto todo = [](const char *uid) {
        return QByteArrayLiteral("BEGIN:VTODO\r\nUID:") + uid + QByteArrayLiteral("\r\nSUMMARY:") + uid + QByteArrayLiteral("\r\nEND:VTODO\r\n");
    };
    tree.put(list, QStringLiteral("export.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + todo("first") + todo("second") + "END:VCALENDAR\r\n");
    const StoreCalendar errands = addErrands(tree);

    const QList<ReminderPtr> reminders = waitForTask(tree.store().reminders({list.identifier}));
    QCOMPARE(reminders.size(), 2);
    // The order in which the store gives the two reminders is not relied on; the right one is
    // found by its title.
    const ReminderPtr second = reminders.at(reminders.at(0)->title() == QStringLiteral("second") ? 0 : 1);
    second->setCalendar(errands);
    QVERIFY(tree.store().saveReminder(second));
    // Opens a new store for each look, so the answer comes from the files as they are after the
    // move.
    const auto titles = [&](const StoreCalendar &calendar) {
        QStringList result;
        for (const ReminderPtr &reminder : waitForTask(tree.open()->reminders({calendar.identifier})))
            result.append(reminder->title());
        return result;
    };
    QCOMPARE(titles(list), QStringList{QStringLiteral("first")});
    QCOMPARE(titles(errands), QStringList{QStringLiteral("second")});
    // The shared file stays under its name with the other task in it. Removing it as for a file of
    // one item would have taken "first" along.
    QCOMPARE(tree.files(list), QStringList{QStringLiteral("export.ics")});
}

void WritesTest::failedMoveLeavesTheItemWhereItWas_data()
{
    QTest::addColumn<QString>("failing");
    // These words are compared inside the replaced file calls to decide which of them fails.
    QTest::newRow("the copy cannot be written") << "write";
    QTest::newRow("the original cannot be removed") << "unlink";
}

void WritesTest::failedMoveLeavesTheItemWhereItWas()
{
    QFETCH(QString, failing);
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const StoreCalendar errands = addErrands(tree);
    const QByteArray original = tree.read(list, name);

    // A writer over the same tree whose file calls fail while `broken` is set.
    bool broken = true;
    // Two copies are needed: `calls` is changed, and `system` is what the replacements pass on to.
    // A replacement that went through `calls` would call itself.
    FileCalls calls = FileCalls::system();
    const FileCalls system = FileCalls::system();
    const QString errandsFolder = tree.folderOf(errands);
    const QString listFolder = tree.folderOf(list);
    calls.write = [&](const QString &path, const QByteArray &bytes) -> Result<void, FileError> {
        // Fails for the new list's folder alone, which is where the copy goes.
        if (broken && failing == QLatin1String("write") && path.startsWith(errandsFolder))
            return Failure{FileError{ENOSPC, QStringLiteral("No space left on device")}};
        return system.write(path, bytes);
    };
    calls.unlink = [&](const QString &path) -> Result<void, FileError> {
        // Only the original's exact path is refused. Taking the copy back also needs `unlink`, in
        // the other folder, and that has to work for the item to end up in one place.
        if (broken && failing == QLatin1String("unlink") && path == listFolder + QLatin1Char('/') + name)
            return Failure{FileError{EACCES, QStringLiteral("Permission denied")}};
        return system.unlink(path);
    };
    TreeIndex index{StoreLayout(tree.root())};
    // The index knows no collections until it is refreshed, and the lookup below dereferences what
    // it finds.
    index.refresh(true, false);
    ItemFactory factory(0);
    ItemWriter writer(index, factory, tree.clock(), calls);
    const Collection *home = index.collection(list.identifier);
    const FileRecordPtr record = home->index->record(name);
    // The cast is unchecked; it holds because the fixture's file has a task as its first item.
    const auto reminder = std::static_pointer_cast<Reminder>(factory.item(*home, *record, record->items.front()));

    reminder->setCalendar(errands);
    const auto moved = writer.saveReminder(*reminder);
    QVERIFY(!moved);
    QCOMPARE(moved.error().code, StoreError::Code::FileNotWritable);
    QCOMPARE(tree.read(list, name), original);
    QVERIFY(tree.files(errands).isEmpty());
    // The object already names the new list as its calendar, but its address must still point to
    // the old one. The second attempt below needs it to find the original.
    QCOMPARE(ItemState::address(*reminder).calendarIdentifier, list.identifier);
    QCOMPARE(waitForTask(tree.open()->reminders({list.identifier})).size(), 1);

    // Tried again once the disk is well, the move goes through.
    broken = false;
    QVERIFY(writer.saveReminder(*reminder));
    QVERIFY(tree.files(list).isEmpty());
    QCOMPARE(tree.files(errands), QStringList{name});
}

void WritesTest::removalSyncsTheFolder()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("floating.ics"));
    QStringList synced;
    FileCalls calls = FileCalls::system();
    // Notes the folder and passes the call on, so the removal takes its usual course and can be
    // observed.
    calls.syncFolder = [&synced](const QString &folder) {
        synced.append(folder);
        return FileCalls::system().syncFolder(folder);
    };
    TreeIndex index{StoreLayout(tree.root())};
    index.refresh(true, false);
    ItemFactory factory(0);
    ItemWriter writer(index, factory, tree.clock(), calls);
    const Collection *home = index.collection(tree.calendar().identifier);
    const FileRecordPtr record = home->index->record(name);
    const auto event = std::static_pointer_cast<Event>(factory.item(*home, *record, record->items.front()));
    QVERIFY(writer.removeEvent(*event, Span::ThisEvent));
    QVERIFY(tree.files(tree.calendar()).isEmpty());
    // Removing a file changes its folder, and that change is sure to outlast a power cut once the
    // folder has been synced. Comparing the whole list asks for exactly one sync, and of the right
    // folder.
    QCOMPARE(synced, QStringList{tree.folderOf(tree.calendar())});
}

void WritesTest::removalWhoseFolderDoesNotSyncIsDone_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("removal") << false;
    QTest::newRow("move to another list") << true;
}

void WritesTest::removalWhoseFolderDoesNotSyncIsDone()
{
    QFETCH(bool, move);
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const StoreCalendar errands = addErrands(tree);
    const QString listFolder = tree.folderOf(list);

    // The file goes, but its folder cannot be synced after it.
    FileCalls calls = FileCalls::system();
    // Fails for the old list's folder alone. In the move the new list's folder must still sync,
    // since the copy has to be secured before the original may go.
    calls.syncFolder = [&listFolder](const QString &folder) -> Result<void, FileError> {
        if (folder == listFolder)
            return Failure{FileError{EIO, QStringLiteral("Input/output error")}};
        return FileCalls::system().syncFolder(folder);
    };
    TreeIndex index{StoreLayout(tree.root())};
    index.refresh(true, false);
    ItemFactory factory(0);
    ItemWriter writer(index, factory, tree.clock(), calls);
    const Collection *home = index.collection(list.identifier);
    const FileRecordPtr record = home->index->record(name);
    const auto reminder = std::static_pointer_cast<Reminder>(factory.item(*home, *record, record->items.front()));

    if (move) {
        reminder->setCalendar(errands);
        // Expected to succeed: by the time the sync fails the file is already gone, and reporting
        // a failure would tell the caller that the item was still there.
        QVERIFY(writer.saveReminder(*reminder));
        QCOMPARE(tree.files(errands), QStringList{name});
    } else {
        QVERIFY(writer.removeReminder(*reminder));
    }
    // What the caller is told is what the tree holds.
    QVERIFY(tree.files(list).isEmpty());
    // The index must agree with the folder as well; an entry left in it would show an item that
    // has no file.
    QVERIFY(!index.collection(list.identifier)->index->holds(name));
    QCOMPARE(waitForTask(tree.open()->reminders()).size(), move ? 1 : 0);
}

// A writer over the tree whose changes land through `calls`, as a store's do. With `held`, the
// temporary files' writes wait until `letGo`, which its end calls before the landings wait
// for their thread.
struct LandingWriter {
    // `gone` is taken from `go` first, because the calls given to `landings` keep a copy of it.
    // The writer gets other calls than the ones passed in: its writes go to `landings`, and
    // `landings` uses `calls` for the real work on the disk.
    LandingWriter(StoreFixture &tree, const FileCalls &calls = FileCalls::system(), bool held = false)
        : gone(go.get_future().share()), index(StoreLayout(tree.root())), landings(heldCalls(calls, held)),
          writer(index, factory, tree.clock(), writerCalls())
    {
        // Done once all members exist, so that the collections can be looked up as soon as the
        // constructor is over.
        index.refresh(true, false);
    }
    // A destructor's body runs before the members are destroyed. Were the writes still held when
    // `landings` goes, it would wait for a thread that waits for this signal.
    ~LandingWriter() { letGo(); }

    void letGo()
    {
        // A promise can be fulfilled once and throws the second time. The flag lets a test call
        // this itself and the destructor call it again.
        if (!std::exchange(released, true))
            go.set_value();
    }

    // Saves `reminder` as an awaited save does; none when the save fails or wrote nothing.
    FileLandings::LandingPtr save(Reminder &reminder)
    {
        // Opens the stage that the writer's file calls then fill; `land` sends off what has
        // gathered there. When the save fails partway, `drop` throws the gathered steps away, so
        // that none of them reaches the disk with a later landing.
        landings.stage(index);
        if (!writer.saveReminder(reminder)) {
            landings.drop();
            return nullptr;
        }
        return landings.land();
    }

    // The object of the first item of the file `name` of `calendar`.
    template <typename Item>
    std::shared_ptr<Item> item(const StoreCalendar &calendar, const QString &name)
    {
        // The file must be known to the index and must hold an item of type `Item`; neither is
        // checked.
        const FileRecordPtr record = index.collection(calendar.identifier)->index->record(name);
        return std::static_pointer_cast<Item>(factory.item(*index.collection(calendar.identifier), *record, record->items.front()));
    }

    // Members are made in this order and destroyed in reverse. The writer refers to the index, the
    // factory and the landings, so it has to come after them and go before them.
    std::promise<void> go;
    std::shared_future<void> gone;
    bool released = false;
    TreeIndex index;
    ItemFactory factory{0};
    FileLandings landings;
    ItemWriter writer;

private:
    FileCalls heldCalls(FileCalls calls, bool held) const
    {
        if (held) {
            // Both values are copied into the function. `write` in particular keeps the call as it
            // was before this assignment, so the replacement passes on to it and not to itself.
            calls.writeTemporary = [gone = gone, write = calls.writeTemporary](const QString &path, const QByteArray &bytes) {
                // Blocks the thread that does the landing and not the test's own. A shared future
                // lets any number of writes wait for the same signal, and once it is given later
                // writes pass without delay.
                gone.wait();
                return write(path, bytes);
            };
        }
        return calls;
    }

    FileCalls writerCalls()
    {
        FileCalls calls = FileCalls::system();
        // These functions hold a pointer to this object, so it must stay at its address. The
        // promise rules out copying, and with a destructor declared no move is generated.
        calls.write = [this](const QString &path, const QByteArray &bytes) { return landings.write(path, bytes); };
        calls.unlink = [this](const QString &path) { return landings.unlink(path); };
        calls.syncFolder = [this](const QString &folder) { return landings.syncFolder(folder); };
        return calls;
    }
};

// The temporary files a write leaves in `folder`.
QStringList temporaryFiles(const QString &folder)
{
    // The names start with a dot, and `QDir` leaves such files out unless `Hidden` is asked for.
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

// A reminder's file in the default list, and the object `store` reads of it.
struct ReminderOnDisk {
    ReminderOnDisk(StoreFixture &tree, EventStore &store)
        : name(tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder)),
          list(tree.calendar(EntityType::Reminder)), reminder(waitForTask(store.reminders()).value(0))
    {
    }

    // The order of the members matters twice. They are initialised in it, so the file is in place
    // before the store reads its reminders, and the tests take the struct apart by position into
    // name, list and reminder. `reminder` is null when the store found none, which the tests check
    // first.
    QString name;
    StoreCalendar list;
    ReminderPtr reminder;
};

void WritesTest::awaitedSavesAreReadAtOnceAndLandInOrder()
{
    StoreFixture tree;
    EventStore &store = tree.store();
    const auto [name, list, reminder] = ReminderOnDisk(tree, store);
    QVERIFY(reminder);
    // What the first look left (the check of the files) is over.
    QTest::qWait(300);
    const quint64 before = store.revision();

    // The title is changed twice and the object saved twice without waiting in between, so the
    // second save starts while the first may still be landing.
    reminder->setTitle(QStringLiteral("Call Anna"));
    // The task is kept and not yet waited for. The call has run up to its first suspension when it
    // returns, and by then the index must have the new text, as the next check asks for it without
    // giving the event loop a turn.
    QCoro::Task<Result<void, StoreError>> first = store.saveReminderAsync(reminder);
    // The store gives the new text while the file is still on its way to the disk.
    QCOMPARE(store.calendarItem(reminder->calendarItemIdentifier())->title(), QStringLiteral("Call Anna"));
    // A second save of the item right after it is written after it.
    reminder->setTitle(QStringLiteral("Call Anna back"));
    QCoro::Task<Result<void, StoreError>> second = store.saveReminderAsync(reminder);
    QVERIFY(waitForTask(first));
    QVERIFY(waitForTask(second));

    QVERIFY(tree.read(list, name).contains("SUMMARY:Call Anna back"));
    // A property the store does not edit; it must have come through both rewrites.
    QVERIFY(tree.read(list, name).contains("CLASS:CONFIDENTIAL"));
    QVERIFY(temporaryFiles(tree.folderOf(list)).isEmpty());
    QCOMPARE(waitForTask(tree.open()->reminders()).value(0)->title(), QStringLiteral("Call Anna back"));
    // Our own two writes, each counted once: the folder changing under them is not taken for
    // another program's change.
    QTest::qWait(300);
    QCOMPARE(store.revision(), before + 2);
    QCOMPARE(store.calendarItem(reminder->calendarItemIdentifier())->title(), QStringLiteral("Call Anna back"));
}

void WritesTest::ownSaveCountsOnceAfterTheFirstLook_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("awaited");
    QTest::newRow("a few files, awaited") << 3 << true;
    QTest::newRow("a few files, at once") << 3 << false;
    // More than the index takes in one batch: the listing of the first look writes it in parts.
    QTest::newRow("many files, awaited") << 600 << true;
    QTest::newRow("many files, at once") << 600 << false;
}

// Reminders another program wrote before the store first looked (no store indexed them): the
// first saves after that look are each counted once, never also as another program's change.
void WritesTest::ownSaveCountsOnceAfterTheFirstLook()
{
    QFETCH(int, files);
    QFETCH(bool, awaited);
    StoreFixture tree;
    QString folder;
    {
        // This store is there to make the list and tell its folder. It is gone at the end of the
        // block, before the first file is written.
        const std::unique_ptr<EventStore> creating = tree.open();
        folder = tree.folderOf(*creating->defaultCalendar(EntityType::Reminder));
    }
    QVERIFY(!folder.isEmpty());
    const QByteArray text = StoreFixture::fixture(QStringLiteral("todo-date-due.ics"));
    for (int i = 0; i < files; ++i) {
        QFile file(folder + QStringLiteral("/task-%1.ics").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file gets its own UID, for example `0@` or `1@` in place of `456553@`, so the store
        // sees that many different reminders. The file is closed, and its bytes written out, at
        // the end of each round.
        file.write(QByteArray(text).replace("456553@", QByteArray::number(i) + "@"));
    }
    const std::unique_ptr<EventStore> store = tree.open();
    QList<ReminderPtr> reminders = waitForTask(store->reminders());
    QCOMPARE(reminders.size(), files);
    // The first look's check is over, and what it found told.
    store->checkFiles();
    QTest::qWait(300);

    for (int save = 1; save <= 3; ++save) {
        // Taken anew before each save, so that one counted twice is found in the round in which it
        // happens.
        const quint64 before = store->revision();
        // With three files this picks the reminders at 1, 2 and 0, with six hundred those at 1, 2
        // and 3. Each save is the first one made to its reminder.
        const ReminderPtr reminder = reminders.value(save % files);
        reminder->setTitle(QStringLiteral("Saved %1").arg(save));
        if (awaited)
            QVERIFY(waitForTask(store->saveReminderAsync(reminder)));
        else
            QVERIFY(store->saveReminder(reminder));
        // The watcher tells of the folder our write changed; that is not news.
        QTest::qWait(300);
        QCOMPARE(store->revision(), before + 1);
    }
}

// Saves one after another while the folder's listings for the ones before are under way: a
// listing made before a write and taken in after it does not take that write for another
// program's.
void WritesTest::ownSavesWhileTheWatcherListsCountOnceEach()
{
    StoreFixture tree;
    EventStore *store = &tree.store();
    const ReminderOnDisk onDisk(tree, *store);
    QVERIFY(onDisk.reminder);
    QTest::qWait(300);
    const quint64 before = store->revision();
    constexpr int saves = 60;
    for (int save = 1; save <= saves; ++save) {
        onDisk.reminder->setTitle(QStringLiteral("Saved %1").arg(save));
        // Even rounds go through the landing, odd ones write at once, so each kind follows the
        // other while the folder is still being listed.
        if (save % 2 == 0)
            QVERIFY(waitForTask(store->saveReminderAsync(onDisk.reminder)));
        else
            QVERIFY(store->saveReminder(onDisk.reminder));
        // Waits of zero to four milliseconds in turn let the watcher's listings fall at different
        // points between the saves. Waiting longer would let each listing finish, and the overlap
        // meant to be tested would not come about.
        QTest::qWait(save % 5);
    }
    QTest::qWait(300);
    // Compared after the last listing is over: one too many means an own write was taken for
    // someone else's, one too few that a save was not counted.
    QCOMPARE(store->revision(), before + saves);
}

void WritesTest::anotherProgramsWriteBesideAnOwnSaveIsCounted_data()
{
    QTest::addColumn<bool>("awaited");
    QTest::newRow("awaited") << true;
    QTest::newRow("at once") << false;
}

// Another program adds a reminder to the folder while our save of another one lands: the listing
// after our write still finds it, and counts it.
void WritesTest::anotherProgramsWriteBesideAnOwnSaveIsCounted()
{
    QFETCH(bool, awaited);
    StoreFixture tree;
    EventStore &store = tree.store();
    const ReminderOnDisk onDisk(tree, store);
    QVERIFY(onDisk.reminder);
    QTest::qWait(300);
    const quint64 before = store.revision();
    onDisk.reminder->setTitle(QStringLiteral("Saved"));
    QByteArray other = StoreFixture::fixture(QStringLiteral("todo-date-due.ics"));
    // A UID of its own makes the second file another reminder and not a second copy of the one
    // being saved.
    other.replace("456553@", "other@");
    if (awaited) {
        QCoro::Task<Result<void, StoreError>> saving = store.saveReminderAsync(onDisk.reminder);
        // Written after the save has begun and before it is waited for; in the other branch it
        // comes right after a finished save. The listing that follows has to tell the two files
        // apart in both cases.
        QVERIFY(writeFileDurably(tree.folderOf(onDisk.list) + QStringLiteral("/other.ics"), other));
        QVERIFY(waitForTask(saving));
    } else {
        QVERIFY(store.saveReminder(onDisk.reminder));
        QVERIFY(writeFileDurably(tree.folderOf(onDisk.list) + QStringLiteral("/other.ics"), other));
    }
    QTest::qWait(300);
    // One for the save and one for the other program's file. Taking the whole change of the folder
    // for our own would leave it at one.
    QCOMPARE(store.revision(), before + 2);
    QCOMPARE(waitForTask(store.reminders()).size(), 2);
}

void WritesTest::awaitedSaveNeverReplacesAnotherProgramsVersion()
{
    StoreFixture tree;
    EventStore &store = tree.store();
    const auto [name, list, reminder] = ReminderOnDisk(tree, store);
    QVERIFY(reminder);

    reminder->setTitle(QStringLiteral("Call Anna"));
    // The save is under way but its result has not been taken, which gives the other program its
    // chance.
    QCoro::Task<Result<void, StoreError>> saving = store.saveReminderAsync(reminder);
    // Another program rewrites the file while the save's text is on its way to the disk.
    const QByteArray theirs = StoreFixture::fixture(QStringLiteral("todo-date-due.ics")).replace("SUMMARY:Submit", "SUMMARY:Filed");
    tree.put(list, name, theirs);
    const Result<void, StoreError> saved = waitForTask(saving);
    QVERIFY(!saved);
    QCOMPARE(saved.error().code, StoreError::Code::ChangedOnDisk);

    // Their bytes must be untouched, and the temporary file with our text must be gone.
    QCOMPARE(tree.read(list, name), theirs);
    QVERIFY(temporaryFiles(tree.folderOf(list)).isEmpty());
    // The index gave our title as soon as the save had begun. After the refusal it has to go back
    // to the disk, and there to their version, not to the one first read.
    QVERIFY(store.calendarItem(reminder->calendarItemIdentifier())->title().startsWith(QStringLiteral("Filed")));
    // The object keeps the edit, to be saved again.
    QCOMPARE(reminder->title(), QStringLiteral("Call Anna"));
    QVERIFY(reminder->hasChanges());
}

void WritesTest::awaitedSaveIsOnTheDiskWhenTheStoreGoes_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a rewrite") << "rewrite";
    QTest::newRow("a new reminder") << "new";
    QTest::newRow("a removal") << "removal";
}

void WritesTest::awaitedSaveIsOnTheDiskWhenTheStoreGoes()
{
    QFETCH(QString, change);
    StoreFixture tree;
    std::unique_ptr<EventStore> store = tree.open();
    const auto [name, list, reminder] = ReminderOnDisk(tree, *store);
    QVERIFY(reminder);

    // The function is called where it is written and gives back the running task, so that all
    // three changes are started the same way.
    QCoro::Task<Result<void, StoreError>> saving = [&] {
        if (change == QLatin1String("removal"))
            return store->removeReminderAsync(reminder);
        if (change == QLatin1String("new")) {
            const ReminderPtr added = store->newReminder();
            added->setCalendar(list);
            added->setTitle(QStringLiteral("Call Anna"));
            return store->saveReminderAsync(added);
        }
        reminder->setTitle(QStringLiteral("Call Anna"));
        return store->saveReminderAsync(reminder);
    }();
    // A quit destroys the store before the event loop took the save in.
    store.reset();
    // Looked at right after the store is destroyed, with no turn of the event loop in between. The
    // destructor itself must therefore have waited for the landing.
    QStringList files = tree.files(list);
    if (change == QLatin1String("removal")) {
        QCOMPARE(files, QStringList());
    } else {
        // Without the known file the new reminder's is the one left, and its name need not be
        // known beforehand.
        files.removeOne(name);
        QVERIFY((change == QLatin1String("new") ? tree.read(list, files.value(0)) : tree.read(list, name)).contains("SUMMARY:Call Anna"));
    }
    QVERIFY(temporaryFiles(tree.folderOf(list)).isEmpty());
    // The task can still be waited for and reports success although the store is gone, so a caller
    // waiting at that moment gets an answer.
    QVERIFY(waitForTask(saving));
}

void WritesTest::failedLandingIsReportedAndTheIndexFollowsTheDisk_data()
{
    QTest::addColumn<QString>("failing");
    // Whether the file holds the new text after the failure.
    QTest::addColumn<bool>("landed");
    QTest::newRow("the temporary file cannot be written") << "writeTemporary" << false;
    QTest::newRow("it cannot be renamed over the file") << "rename" << false;
    QTest::newRow("the folder cannot be synced after the rename") << "syncFolder" << true;
}

void WritesTest::failedLandingIsReportedAndTheIndexFollowsTheDisk()
{
    QFETCH(QString, failing);
    QFETCH(bool, landed);
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const QByteArray original = tree.read(list, name);

    // The untouched calls; each replacement below fails in its own row and passes on to these in
    // the others.
    const FileCalls system = FileCalls::system();
    FileCalls calls = system;
    calls.writeTemporary = [&](const QString &path, const QByteArray &bytes) -> Result<QString, FileError> {
        if (failing == QLatin1String("writeTemporary"))
            return Failure{FileError{ENOSPC, QStringLiteral("No space left on device")}};
        return system.writeTemporary(path, bytes);
    };
    calls.rename = [&](const QString &from, const QString &to) -> Result<void, FileError> {
        if (failing == QLatin1String("rename"))
            return Failure{FileError{EIO, QStringLiteral("Input/output error")}};
        return system.rename(from, to);
    };
    calls.syncFolder = [&](const QString &folder) -> Result<void, FileError> {
        if (failing == QLatin1String("syncFolder"))
            return Failure{FileError{EIO, QStringLiteral("Input/output error")}};
        return system.syncFolder(folder);
    };
    LandingWriter landing(tree, calls);
    // `std::tie` makes the two names references to the members of `landing`, not copies, so what
    // is done through them is done to the index and the landings that the writer uses.
    auto [index, landings] = std::tie(landing.index, landing.landings);
    CollectionIndex &home = *index.collection(list.identifier)->index;
    const auto reminder = landing.item<Reminder>(list, name);

    reminder->setTitle(QStringLiteral("Call Anna"));
    const FileLandings::LandingPtr started = landing.save(*reminder);
    QVERIFY(started);
    // Until it lands the index gives the new text; the disk has the old.
    QCOMPARE(home.record(name)->items.front().master->fields.title, QStringLiteral("Call Anna"));
    // The call to save has returned and the file is still the old one: the rename that puts the
    // new text in place is not taken in before `takeEnded` below.
    QCOMPARE(tree.read(list, name), original);

    // Waits for what is under way and lets the index take in how it ended. After it nothing may be
    // pending, which the next line checks.
    landings.takeEnded(index, true);
    QVERIFY(!landings.busy());
    // A failure can be reported in two places. What goes wrong up to the rename is in `error`;
    // when the folder's sync runs by itself, its outcome comes later through `synced` and has to
    // be waited for.
    std::optional<StoreError> error = started->error;
    if (started->synced) {
        started->synced->waitForFinished();
        error = started->synced->result();
    }
    QVERIFY(error);
    QCOMPARE(error->code, StoreError::Code::FileNotWritable);
    QVERIFY(temporaryFiles(tree.folderOf(list)).isEmpty());
    // With the failed sync the rename has been done, so the file holds the new text even though
    // the save reports an error. In the other two rows it must be the original.
    QCOMPARE(tree.read(list, name) == original, !landed);
    QCOMPARE(home.record(name)->items.front().master->fields.title,
             landed ? QStringLiteral("Call Anna") : QStringLiteral("Submit Quebec Income Tax Return for 2024"));
}

// A process killed while a save's text is on its way to the disk leaves an index that the next
// one may trust: what it keeps of the file describes the version on the disk, not the text
// that never reached it (here the last day of a repeating task, which a read takes from it).
void WritesTest::textOnItsWayToTheDiskIsNeverIndexedAsTheFiles()
{
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const QString name = QStringLiteral("weekly.ics");
    // Weekly, three times from April 1st.
    tree.put(list, name,
             StoreFixture::fixture(QStringLiteral("todo-date-due.ics"))
                 .replace("DUE;VALUE=DATE:20250415", "DTSTART;VALUE=DATE:20250401\r\nDUE;VALUE=DATE:20250402\r\nRRULE:FREQ=WEEKLY;COUNT=3"));
    // The last day of a counted rule as the index keeps it, or an invalid date when there is none,
    // which fails the comparison without reading past the end of the list.
    const auto lastDay = [](const FileRecordPtr &record) {
        const auto &ends = record->items.front().master->countedEnds;
        return ends.empty() || !ends.front() ? QDate() : QDate(ends.front()->year, ends.front()->month, ends.front()->day);
    };

    // The temporary file's write waits until the test lets it go.
    LandingWriter landing(tree, FileCalls::system(), true);
    auto [index, landings] = std::tie(landing.index, landing.landings);
    CollectionIndex &home = *index.collection(list.identifier)->index;
    // Listed as a store lists a folder that waits for it.
    home.refresh(true);
    const FileRecordPtr record = home.record(name);
    QVERIFY(record);
    // Weekly, three times from 1 April gives the 1st, the 8th and the 15th.
    QCOMPARE(lastDay(record), QDate(2025, 4, 15));
    const auto reminder = landing.item<Reminder>(list, name);

    reminder->setTitle(QStringLiteral("Call Anna"));
    // Starting a week later gives 8, 15 and 22 April. The last day therefore tells the two
    // versions apart, as the title does.
    reminder->setStartDateComponents(DateComponents::dateOnly(2025, 4, 8));
    QVERIFY(landing.save(*reminder));
    // This process reads the new text at once.
    QCOMPARE(home.record(name)->items.front().master->fields.title, QStringLiteral("Call Anna"));
    QCOMPARE(lastDay(home.record(name)), QDate(2025, 4, 22));

    // What the next process reads of the file, with the index as it is left now.
    const auto readByTheNextStart = [&tree, &list, &name] {
        // The parse cache is shared by the whole process. Left filled, it could answer with
        // something that a process just started would not have.
        ParseCache::shared().clear();
        TreeIndex next{StoreLayout(tree.root())};
        next.refresh(true, false);
        CollectionIndex &again = *next.collection(list.identifier)->index;
        again.refresh(true);
        return again.record(name);
    };
    // Killed now: the next start finds the file's stamp as indexed, and the old text.
    const FileRecordPtr disk = readByTheNextStart();
    // The file's stamp has not changed, so the next process trusts what was indexed for it. Had
    // the save stored the new text's last day under that stamp, the 22nd would be shown for a file
    // that ends on the 15th.
    QCOMPARE(disk->items.front().master->fields.title, QStringLiteral("Submit Quebec Income Tax Return for 2024"));
    QCOMPARE(lastDay(disk), QDate(2025, 4, 15));

    // Must come before `takeEnded`, which waits for the landing to end; with the write still held
    // it would wait for ever.
    landing.letGo();
    landings.takeEnded(index, true);
    QVERIFY(tree.read(list, name).contains("SUMMARY:Call Anna"));
    const FileRecordPtr landed = readByTheNextStart();
    QCOMPARE(landed->items.front().master->fields.title, QStringLiteral("Call Anna"));
    QCOMPARE(lastDay(landed), QDate(2025, 4, 22));
}

namespace {

// Wraps a result already at hand in a task, so that a change made at once and one that lands later
// have the same type and can be handled alike. The result is taken by value, which gives the
// coroutine its own copy.
QCoro::Task<Result<void, StoreError>> doneNow(Result<void, StoreError> result)
{
    co_return result;
}

// The range the awaited changes below are seen in.
Date shownFrom()
{
    return berlin(2025, 3, 1);
}

Date shownTo()
{
    // Reaches to October so that the daily series in September is seen along with the events from
    // March to June.
    return berlin(2025, 10, 1);
}

// What `store` shows of the events of the range and the reminders of `uid`, each as its
// calendar's title, its title and its start, sorted: the same in two trees for the same items.
QStringList shown(EventStore &store, const QString &uid)
{
    QStringList result;
    for (const EventPtr &event : store.events(shownFrom(), shownTo()))
        result.append(QStringLiteral("%1: %2 at %3").arg(event->calendar()->title, event->title()).arg(event->startDate()->secondsSinceReference()));
    // An item of this UID may also be an event, and events are listed above already, so only
    // reminders are added here. UIDs are left out of the lines, because a new item has a different
    // one in each tree.
    for (const CalendarItemPtr &item : store.calendarItems(uid)) {
        if (item->entityType() == EntityType::Reminder)
            result.append(QStringLiteral("%1: %2").arg(item->calendar()->title, item->title()));
    }
    result.sort();
    return result;
}

// The temporary files of every folder of the tree.
QStringList temporariesIn(const QString &root)
{
    QStringList found;
    // The iterator goes through the folders below `root` too, so a leftover is found whichever
    // calendar it belongs to.
    QDirIterator files(root, {QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

// The items the awaited changes below start from.
void putChanged(StoreFixture &tree, const QString &change)
{
    // The words in `change` decide what is put into the tree: "occurrence" or "series" adds a
    // repeating event, "split" picks the daily one, and "list" adds the second reminder list. A
    // row given another name may therefore start from other items.
    tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    if (change.contains(QLatin1String("series")) || change.contains(QLatin1String("occurrence")))
        tree.putFixture(QString::fromLatin1(change.contains(QLatin1String("split")) ? "daily-count.ics" : "weekly-exdate.ics"));
    if (change.contains(QLatin1String("list"))) {
        addErrands(tree);
    }
    // Added for each change, needed or not, so that the trees also hold an event the change should
    // leave alone.
    const EventPtr dentist = tree.store().newEvent();
    dentist->setCalendar(tree.calendar());
    dentist->setTitle(QStringLiteral("Dentist"));
    dentist->setStartDate(berlin(2025, 3, 20, 15));
    dentist->setEndDate(berlin(2025, 3, 20, 16));
    QVERIFY(tree.store().saveEvent(dentist, Span::ThisEvent));
}

// Makes `change` of the items `putChanged` gave, awaited or at once; `uid` names the reminder
// it shows.
QCoro::Task<Result<void, StoreError>> makeChange(StoreFixture &tree, const QString &change, bool awaited, QString &uid)
{
    // This is not a coroutine itself: it runs to its end and hands on the task it started. The
    // references it takes, and those its helper functions capture, are therefore not used after it
    // returns.
    EventStore &store = tree.store();
    const ReminderPtr reminder = waitForTask(store.reminders()).value(0);
    uid = reminder->externalIdentifier();
    const QList<EventPtr> events = store.events(shownFrom(), shownTo());
    // Finds an event by the beginning of its title and gives null when there is none.
    const auto eventNamed = [&events](const QString &title) {
        const auto found = std::find_if(events.cbegin(), events.cend(), [&title](const EventPtr &event) { return event->title().startsWith(title); });
        return found == events.cend() ? nullptr : *found;
    };
    // With `awaited` unset the save is finished before the task is even made, and both branches
    // yield the same type of task.
    const auto save = [&](const ReminderPtr &item) { return awaited ? store.saveReminderAsync(item) : doneNow(store.saveReminder(item)); };
    const auto saveEvent = [&](const EventPtr &item, Span span) {
        return awaited ? store.saveEventAsync(item, span) : doneNow(store.saveEvent(item, span));
    };
    const auto removeEvent = [&](const EventPtr &item, Span span) {
        return awaited ? store.removeEventAsync(item, span) : doneNow(store.removeEvent(item, span));
    };
    if (change == QLatin1String("a new reminder")) {
        const ReminderPtr added = store.newReminder();
        added->setCalendar(tree.calendar(EntityType::Reminder));
        added->setTitle(QStringLiteral("Buy milk"));
        QCoro::Task<Result<void, StoreError>> saving = save(added);
        // Read once the save has started, and passed out in place of the fixture reminder's UID,
        // so that the caller looks for the new reminder.
        uid = added->externalIdentifier();
        return saving;
    }
    if (change == QLatin1String("a reminder to another list")) {
        // `putChanged` does not pass the second list on, so it is found again by its title.
        for (const StoreCalendar &list : store.calendars(EntityType::Reminder)) {
            if (list.title == QLatin1String("Errands"))
                reminder->setCalendar(list);
        }
        reminder->setTitle(QStringLiteral("Moved"));
        return save(reminder);
    }
    if (change == QLatin1String("a reminder removed"))
        return awaited ? store.removeReminderAsync(reminder) : doneNow(store.removeReminder(reminder));
    if (change == QLatin1String("a new event")) {
        const EventPtr added = store.newEvent();
        added->setCalendar(tree.calendar());
        added->setTitle(QStringLiteral("Lunch"));
        added->setStartDate(berlin(2025, 4, 2, 12));
        added->setEndDate(berlin(2025, 4, 2, 13));
        return saveEvent(added, Span::ThisEvent);
    }
    if (change == QLatin1String("an event to another day")) {
        const EventPtr dentist = eventNamed(QStringLiteral("Dentist"));
        dentist->setStartDate(berlin(2025, 6, 20, 15));
        dentist->setEndDate(berlin(2025, 6, 20, 16));
        return saveEvent(dentist, Span::ThisEvent);
    }
    if (change == QLatin1String("an event removed"))
        return removeEvent(eventNamed(QStringLiteral("Dentist")), Span::ThisEvent);
    if (change == QLatin1String("an occurrence moved")) {
        // Fetched through a range of one day, so the index of the occurrence within its series
        // does not matter.
        const EventPtr second = store.events(berlin(2025, 3, 10), berlin(2025, 3, 11)).value(0);
        second->setStartDate(berlin(2025, 3, 10, 12));
        second->setEndDate(berlin(2025, 3, 10, 13));
        return saveEvent(second, Span::ThisEvent);
    }
    if (change == QLatin1String("an occurrence removed"))
        return removeEvent(store.events(berlin(2025, 3, 10), berlin(2025, 3, 11)).value(0), Span::ThisEvent);
    if (change == QLatin1String("a series split")) {
        // 6 September is the fifth of the ten daily occurrences, so both halves of the split have
        // some.
        const EventPtr fifth = store.events(berlin(2025, 9, 6), berlin(2025, 9, 7)).value(0);
        fifth->setTitle(QStringLiteral("Renamed from here"));
        return saveEvent(fifth, Span::FutureEvents);
    }
    // A name no branch knows fails, so a misspelt row cannot pass for a change that worked.
    return doneNow(Failure{StoreError{StoreError::Code::InternalFailure, change, {}}});
}

} // namespace

void WritesTest::awaitedChangesReadAtOnceAsTheyLand_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"a new reminder", "a reminder to another list", "a reminder removed", "a new event", "an event to another day",
                               "an event removed", "an occurrence moved", "an occurrence removed", "a series split"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Every kind of change, awaited, reads at once as the same change made at once reads.
void WritesTest::awaitedChangesReadAtOnceAsTheyLand()
{
    QFETCH(QString, change);
    // The same change is first made at once in a tree of its own, and what that tree shows is the
    // measure for the awaited one. No row needs its expected lines written out.
    StoreFixture atOnce;
    putChanged(atOnce, change);
    QString uid;
    QVERIFY(waitForTask(makeChange(atOnce, change, false, uid)));
    const QStringList expected = shown(atOnce.store(), uid);

    StoreFixture tree;
    putChanged(tree, change);
    EventStore &store = tree.store();
    // What the first look left (the check of the files) is over.
    QTest::qWait(300);
    const quint64 before = store.revision();
    QString changed;
    // Makes sure the change can be seen at all. If the tree looked as expected before it, the
    // comparisons below would pass without the change having been made.
    const QStringList old = shown(*tree.open(), uid);
    QVERIFY(old != expected || change == QLatin1String("a new reminder"));

    QCoro::Task<Result<void, StoreError>> landing = makeChange(tree, change, true, changed);
    // Nothing has been waited for yet, so this is what the store shows while the files are still
    // on their way. The same lines must stand after the landing and in a store that reads the
    // files alone.
    QCOMPARE(shown(store, changed), expected);
    QVERIFY(waitForTask(landing));

    QCOMPARE(shown(store, changed), expected);
    QCOMPARE(shown(*tree.open(), changed), expected);
    QCOMPARE(temporariesIn(tree.root()), QStringList());
    QTest::qWait(300);
    // One change counts once, even where it touches two files, as a move or a split does.
    QCOMPARE(store.revision(), before + 1);
}

void WritesTest::awaitedChangeOverAnotherProgramsVersionLeavesTheDisk_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"a reminder to another list", "a reminder removed", "an event to another day", "an event removed",
                               "an occurrence moved", "a series split"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Another program changes the file while the change is on its way: the change fails, no file
// of the tree is touched, and the object is as it was before the call.
void WritesTest::awaitedChangeOverAnotherProgramsVersionLeavesTheDisk()
{
    QFETCH(QString, change);
    StoreFixture tree;
    putChanged(tree, change);
    EventStore &store = tree.store();
    // Maps each path to its bytes. Comparing two such maps also finds files that were added or
    // have gone, such as the copy of a moved item.
    const auto everyFile = [&tree] {
        QMap<QString, QByteArray> files;
        QDirIterator found(tree.root(), {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString path = found.next();
            files.insert(path, fileBytes(path));
        }
        return files;
    };
    QString uid;
    QCoro::Task<Result<void, StoreError>> landing = makeChange(tree, change, true, uid);
    // Every file the change touches is rewritten by another program meanwhile.
    QMap<QString, QByteArray> theirs = everyFile();
    for (auto file = theirs.begin(); file != theirs.end(); ++file) {
        file->replace("SUMMARY:", "SUMMARY:Theirs ");
        QFile written(file.key());
        QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes reach the file when `written` is closed at the end of the round, which is
        // before the change is waited for.
        written.write(*file);
    }
    const Result<void, StoreError> landed = waitForTask(landing);
    QVERIFY(!landed);
    QCOMPARE(landed.error().code, StoreError::Code::ChangedOnDisk);
    QCOMPARE(everyFile(), theirs);
    QCOMPARE(temporariesIn(tree.root()), QStringList());
    // The store reads their versions.
    for (const QString &line : shown(store, uid))
        QVERIFY2(line.contains(QLatin1String("Theirs")), qPrintable(line));
}

// A move writes the copy first and removes the original after it: when the removal fails at
// the landing, the copy goes again and the item stays where it was.
void WritesTest::failedRemovalOfAMovedItemTakesTheCopyBack()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const StoreCalendar errands = addErrands(tree);
    const QByteArray original = tree.read(list, name);

    const FileCalls system = FileCalls::system();
    FileCalls calls = system;
    calls.unlink = [&](const QString &path) -> Result<void, FileError> {
        // Refuses the removal of calendar files in the old list. The copy lies in the other folder
        // and can still be taken back, which is the step under test.
        if (path.endsWith(QLatin1String(".ics")) && path.startsWith(tree.folderOf(list)))
            return Failure{FileError{EACCES, QStringLiteral("Permission denied")}};
        return system.unlink(path);
    };
    LandingWriter landing(tree, calls);
    auto [index, landings] = std::tie(landing.index, landing.landings);
    const auto reminder = landing.item<Reminder>(list, name);

    reminder->setCalendar(errands);
    const FileLandings::LandingPtr landed = landing.save(*reminder);
    QVERIFY(landed);
    // The copy's write and the original's removal. They are in one landing, so that the failure of
    // the second can undo the first.
    QCOMPARE(landed->steps.size(), size_t(2));
    // Until it lands the index gives the item in its new list only.
    QVERIFY(index.collection(errands.identifier)->index->holds(name));
    QVERIFY(!index.collection(list.identifier)->index->holds(name));

    landings.takeEnded(index, true);
    QVERIFY(landed->error);
    QCOMPARE(landed->error->code, StoreError::Code::FileNotWritable);
    // Both the folders and the index must be back where they were: the original untouched, no copy
    // and no temporary file in the new list, and each index holding what its folder holds.
    QCOMPARE(tree.read(list, name), original);
    QCOMPARE(tree.files(errands), QStringList());
    QVERIFY(temporaryFiles(tree.folderOf(errands)).isEmpty());
    QVERIFY(index.collection(list.identifier)->index->holds(name));
    QVERIFY(!index.collection(errands.identifier)->index->holds(name));
}

void WritesTest::landingDoneInPartKeepsWhatLanded_data()
{
    // The file whose rename fails, and whether the created file cannot be taken back.
    QTest::addColumn<QString>("failing");
    // The table follows how far the landing gets. Its steps are the new file, then the first
    // rewrite, then the second. If the first rewrite fails, the new file can be taken back and
    // nothing has happened. Once a rewrite has replaced a file its old text is gone, so the
    // landing can no longer be undone as a whole.
    QTest::addColumn<bool>("undoFails");
    // Whether some of the landing stays on the disk, and whether the first rewrite is of it.
    QTest::addColumn<bool>("partly");
    QTest::addColumn<bool>("firstLanded");
    QTest::newRow("before any rewrite: the created file goes again") << "first.ics" << false << false << false;
    QTest::newRow("before any rewrite, the created file stays") << "first.ics" << true << true << false;
    QTest::newRow("after a rewrite: the created file stays with it") << "second.ics" << false << true << true;
}

// A landing of a new file and two rewrites whose renames stop partway: what could not be taken
// back stays, the landing says it landed in part, and the index gives what the disk holds.
void WritesTest::landingDoneInPartKeepsWhatLanded()
{
    QFETCH(QString, failing);
    QFETCH(bool, undoFails);
    QFETCH(bool, partly);
    QFETCH(bool, firstLanded);
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const QString folder = tree.folderOf(list);
    // The fixture's task with another UID and title. The titles tell old and new text apart in the
    // checks at the end.
    const auto text = [](const char *uid, const char *title) {
        return StoreFixture::fixture(QStringLiteral("todo-date-due.ics"))
            .replace("456553", uid)
            .replace("Submit Quebec Income Tax Return for 2024", title);
    };
    tree.put(list, QStringLiteral("first.ics"), text("first", "Old first"));
    tree.put(list, QStringLiteral("second.ics"), text("second", "Old second"));

    const FileCalls system = FileCalls::system();
    FileCalls calls = system;
    calls.rename = [&](const QString &from, const QString &to) -> Result<void, FileError> {
        // Fails for one target path, so the renames before it go through and the landing stops
        // exactly there.
        if (to == folder + QLatin1Char('/') + failing)
            return Failure{FileError{EIO, QStringLiteral("Input/output error")}};
        return system.rename(from, to);
    };
    calls.unlink = [&](const QString &path) -> Result<void, FileError> {
        if (undoFails && path.endsWith(QLatin1String("/created.ics")))
            return Failure{FileError{EACCES, QStringLiteral("Permission denied")}};
        return system.unlink(path);
    };
    LandingWriter landing(tree, calls);
    auto [index, landings] = std::tie(landing.index, landing.landings);
    CollectionIndex &home = *index.collection(list.identifier)->index;

    // The steps are staged by hand without an `ItemWriter`, which fixes their number and order:
    // created, first, second.
    landings.stage(index);
    QVERIFY(landings.write(folder + QStringLiteral("/created.ics"), text("created", "Created")));
    QVERIFY(landings.write(folder + QStringLiteral("/first.ics"), text("first", "New first")));
    QVERIFY(landings.write(folder + QStringLiteral("/second.ics"), text("second", "New second")));
    const FileLandings::LandingPtr landed = landings.land();
    QVERIFY(landed);
    landings.takeEnded(index, true);

    QVERIFY(landed->error);
    QCOMPARE(landed->error->code, StoreError::Code::FileNotWritable);
    // The error names the file whose rename failed, not the one that could not be taken back.
    QCOMPARE(landed->error->path, folder + QLatin1Char('/') + failing);
    QCOMPARE(landed->partlyLanded, partly);
    // In these rows the created file stays exactly when the landing is done in part, so one column
    // serves both checks.
    QCOMPARE(tree.files(list).contains(QStringLiteral("created.ics")), partly);
    QVERIFY(tree.read(list, QStringLiteral("first.ics")).contains(firstLanded ? "SUMMARY:New first" : "SUMMARY:Old first"));
    QVERIFY(tree.read(list, QStringLiteral("second.ics")).contains("SUMMARY:Old second"));
    QVERIFY(temporaryFiles(folder).isEmpty());
    QCOMPARE(home.holds(QStringLiteral("created.ics")), partly);
    // The index must follow the disk file by file, giving the new text of the rewrite that landed
    // and the old text of the one that did not.
    QCOMPARE(home.record(QStringLiteral("first.ics"))->items.front().master->fields.title,
             firstLanded ? QStringLiteral("New first") : QStringLiteral("Old first"));
    QCOMPARE(home.record(QStringLiteral("second.ics"))->items.front().master->fields.title, QStringLiteral("Old second"));
}

void WritesTest::aMoveToAnotherListIsOnTheDiskBeforeItsOriginalGoes_data()
{
    QTest::addColumn<bool>("syncFails");
    QTest::newRow("the new list's folder is synced first") << false;
    QTest::newRow("its sync fails: the original stays") << true;
}

// An item moved to another list is created there and its original removed: the new folder's
// entry is on the disk before the removal, so that a power cut between them loses nothing.
void WritesTest::aMoveToAnotherListIsOnTheDiskBeforeItsOriginalGoes()
{
    QFETCH(bool, syncFails);
    StoreFixture tree;
    const StoreCalendar home = tree.calendar(EntityType::Reminder);
    const StoreCalendar errands = addErrands(tree);
    const QByteArray text = StoreFixture::fixture(QStringLiteral("todo-date-due.ics"));
    tree.put(home, QStringLiteral("moved.ics"), text);
    const QString from = tree.folderOf(home) + QStringLiteral("/moved.ics");
    const QString to = tree.folderOf(errands) + QStringLiteral("/moved.ics");

    const FileCalls system = FileCalls::system();
    FileCalls calls = system;
    QStringList done;
    calls.syncFolder = [&](const QString &folder) -> Result<void, FileError> {
        // Noted before the call can fail, so the list shows the order in which the steps were
        // tried, whether or not they worked.
        done.append(u"sync "_s + folder);
        if (syncFails && folder == tree.folderOf(errands))
            return Failure{FileError{EIO, QStringLiteral("Input/output error")}};
        return system.syncFolder(folder);
    };
    calls.unlink = [&](const QString &path) -> Result<void, FileError> {
        done.append(u"unlink "_s + path);
        return system.unlink(path);
    };
    LandingWriter landing(tree, calls);
    auto [index, landings] = std::tie(landing.index, landing.landings);
    landings.stage(index);
    // The same two steps a move makes, staged directly: the copy first, the original's removal
    // after it.
    QVERIFY(landings.write(to, text));
    QVERIFY(landings.unlink(from));
    const FileLandings::LandingPtr landed = landings.land();
    QVERIFY(landed);
    landings.takeEnded(index, true);

    // The first call noted must be the sync of the new folder. An unlink in this place would mean
    // that for a moment neither folder was sure to hold the item.
    QCOMPARE(done.value(0), u"sync "_s + tree.folderOf(errands));
    if (syncFails) {
        QVERIFY(landed->error);
        // The copy was taken back and the original never touched, so nothing of the landing is
        // left and it does not count as done in part.
        QVERIFY(!landed->partlyLanded);
        QVERIFY(tree.files(home).contains(QStringLiteral("moved.ics")));
        QVERIFY(!tree.files(errands).contains(QStringLiteral("moved.ics")));
    } else {
        QVERIFY(!landed->error);
        QCOMPARE(done.value(1), u"unlink "_s + from);
        QVERIFY(!tree.files(home).contains(QStringLiteral("moved.ics")));
        QVERIFY(tree.files(errands).contains(QStringLiteral("moved.ics")));
    }
}

// Made one after another without waiting, a reminder's creation, a rewrite and its removal
// land in that order: each onto the file the one before it left.
void WritesTest::awaitedCreateRewriteAndRemovalLandInTheirOrder()
{
    StoreFixture tree;
    EventStore &store = tree.store();
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const ReminderPtr reminder = store.newReminder();
    reminder->setCalendar(list);
    reminder->setTitle(QStringLiteral("Buy milk"));
    QCoro::Task<Result<void, StoreError>> created = store.saveReminderAsync(reminder);
    // The identifier is there as soon as the save has been started, and the store can be asked for
    // the item by it.
    const QString identifier = reminder->calendarItemIdentifier();
    QCOMPARE(store.calendarItem(identifier)->title(), QStringLiteral("Buy milk"));
    reminder->setTitle(QStringLiteral("Buy oat milk"));
    QCoro::Task<Result<void, StoreError>> rewritten = store.saveReminderAsync(reminder);
    QCoro::Task<Result<void, StoreError>> removed = store.removeReminderAsync(reminder);
    // The rewrite waits for the creation to land before it reads the file.
    QCOMPARE(store.calendarItem(identifier)->title(), QStringLiteral("Buy milk"));

    QVERIFY(waitForTask(removed));
    // Only the last of the three was waited for. The two before it must be done by then, as each
    // one needs the file its predecessor left.
    QVERIFY(created.isReady() && rewritten.isReady());
    QVERIFY(waitForTask(created));
    QVERIFY(waitForTask(rewritten));
    // The object counts as new again after its removal, and the store no longer knows its
    // identifier.
    QVERIFY(reminder->isNew());
    QVERIFY(!store.calendarItem(identifier));
    QCOMPARE(tree.files(list), QStringList());
    QVERIFY(temporaryFiles(tree.folderOf(list)).isEmpty());

    // Without the removal the rewrite is what is left.
    const ReminderPtr again = store.newReminder();
    again->setCalendar(list);
    again->setTitle(QStringLiteral("Water the plants"));
    QCoro::Task<Result<void, StoreError>> first = store.saveReminderAsync(again);
    again->setTitle(QStringLiteral("Water the plants twice"));
    QCoro::Task<Result<void, StoreError>> second = store.saveReminderAsync(again);
    // Waited for in reverse, which must make no difference: the saves land in the order they were
    // made, and the later title is the one left in the file.
    QVERIFY(waitForTask(second));
    QVERIFY(waitForTask(first));
    QCOMPARE(tree.files(list).size(), 1);
    QVERIFY(tree.read(list, tree.files(list).first()).contains("SUMMARY:Water the plants twice"));
}

// The text of a save on its way to the disk is this store's alone: another store of the same
// process reads the file as the disk has it until it lands.
void WritesTest::anotherStoreNeverReadsTextOnItsWayToTheDisk()
{
    StoreFixture tree;
    const QString name = tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    // The writes are held, so the time between the save and the landing lasts until the test ends
    // it and does not depend on the speed of the disk.
    LandingWriter landing(tree, FileCalls::system(), true);
    auto [index, landings] = std::tie(landing.index, landing.landings);
    CollectionIndex &home = *index.collection(list.identifier)->index;
    const auto reminder = landing.item<Reminder>(list, name);

    reminder->setTitle(QStringLiteral("Call Anna"));
    QVERIFY(landing.save(*reminder));
    QCOMPARE(home.record(name)->items.front().master->fields.title, QStringLiteral("Call Anna"));

    // Another store over the tree, sharing the process's parse cache.
    std::unique_ptr<EventStore> other = tree.open();
    // Text from the cache that has not landed would appear here as "Call Anna", although the file
    // still has the old title.
    QCOMPARE(waitForTask(other->reminders()).value(0)->title(), QStringLiteral("Submit Quebec Income Tax Return for 2024"));

    landing.letGo();
    landings.takeEnded(index, true);
    QCOMPARE(home.record(name)->items.front().master->fields.title, QStringLiteral("Call Anna"));
    // The other store was not opened again; it has to notice by itself that the file has changed.
    QCOMPARE(waitForTask(other->reminders()).value(0)->title(), QStringLiteral("Call Anna"));
}

void WritesTest::refusedWrites_data()
{
    // Picks what is wrong in the test's body. The row's name is there for the reader and decides
    // nothing.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");

    QTest::newRow("no calendar") << "no calendar" << int(StoreError::Code::NoCalendar);
    QTest::newRow("read-only calendar") << "read-only" << int(StoreError::Code::CalendarReadOnly);
    QTest::newRow("no start date") << "no start" << int(StoreError::Code::NoStartDate);
    QTest::newRow("no end date") << "no end" << int(StoreError::Code::NoEndDate);
    QTest::newRow("end before start") << "inverted" << int(StoreError::Code::DatesInverted);
    QTest::newRow("object of another store") << "other store" << int(StoreError::Code::ObjectOfAnotherStore);
    QTest::newRow("reminder in an event calendar") << "wrong kind" << int(StoreError::Code::CalendarDoesNotAllowReminders);
    QTest::newRow("unknown time zone") << "zone" << int(StoreError::Code::UnknownTimeZone);
    QTest::newRow("a date the reader refuses") << "year" << int(StoreError::Code::InternalFailure);
}

void WritesTest::refusedWrites()
{
    QFETCH(QString, kind);
    QFETCH(int, code);

    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    auto other = tree.open();
    // For "other store" the event is made by a different store over the same tree and later saved
    // through the first, which must refuse it.
    EventPtr event = (kind == QLatin1String("other store") ? *other : tree.store()).newEvent();
    event->setTitle(QStringLiteral("x"));
    // Everything is filled in properly first, and then one thing is spoiled according to `kind`,
    // so that the refusal can be put down to that one thing.
    event->setCalendar(calendar);
    event->setStartDate(berlin(2025, 3, 10, 9));
    event->setEndDate(berlin(2025, 3, 10, 10));
    // A fresh event without a calendar. None of its other fields has been set here either, so the
    // missing calendar has to be reported ahead of anything else it lacks.
    if (kind == QLatin1String("no calendar"))
        event = tree.store().newEvent();
    if (kind == QLatin1String("no start"))
        event->setStartDate(std::nullopt);
    if (kind == QLatin1String("no end"))
        event->setEndDate(std::nullopt);
    if (kind == QLatin1String("inverted"))
        event->setEndDate(berlin(2025, 3, 10, 8));
    if (kind == QLatin1String("zone"))
        event->setTimeZone(QStringLiteral("Mars/Olympus_Mons"));
    if (kind == QLatin1String("year")) {
        // iCalendar writes a year with four digits, so 12025 gives a date that cannot be read
        // back. It has to be stopped before a file is written.
        event->setStartDate(utc(12025, 3, 10, 9));
        event->setEndDate(utc(12025, 3, 10, 10));
    }
    if (kind == QLatin1String("read-only")) {
        // The flag is added to the settings already in the file, and the store is told to read
        // them again. The check after that makes sure the calendar really is read-only before the
        // save is tried.
        const QString file = tree.folderOf(calendar) + QStringLiteral("/calendar.json");
        QFile json(file);
        QVERIFY(json.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(json.readAll()).object();
        object.insert(QStringLiteral("readOnly"), true);
        QVERIFY(writeFileDurably(file, QJsonDocument(object).toJson()));
        tree.store().refreshSources();
        QVERIFY(!tree.store().calendar(calendar.identifier)->allowsContentModifications);
    }
    Result<void, StoreError> result;
    if (kind == QLatin1String("wrong kind")) {
        ReminderPtr reminder = tree.store().newReminder();
        reminder->setCalendar(calendar);
        result = tree.store().saveReminder(reminder);
    } else {
        result = tree.store().saveEvent(event, Span::ThisEvent);
    }
    QVERIFY(!result);
    QCOMPARE(int(result.error().code), code);
    QCOMPARE(result.error().domain(), QStringLiteral("TalvorEventStore"));
    QVERIFY(!result.error().description().isEmpty());
    // A refusal must come before anything is written, whichever of the reasons it has.
    QVERIFY(tree.files(calendar).isEmpty());
}

void WritesTest::fileNamesNeverLeaveTheCollection()
{
    StoreFixture tree;
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    // A path that climbs out of the folder, an absolute path, a name that would make a hidden
    // file, and an ordinary UID. Another program may put any of these into a file.
    const QStringList uids{QStringLiteral("../../escape"), QStringLiteral("/etc/passwd"), QStringLiteral(".hidden"),
                           QStringLiteral("ok-uid@example.com")};
    for (qsizetype i = 0; i < uids.size(); ++i) {
        QByteArray bytes = StoreFixture::fixture(QStringLiteral("todo-date-due.ics"));
        bytes.replace("UID:20070313T123432Z-456553@example.com", "UID:" + uids.at(i).toUtf8());
        tree.put(list, QStringLiteral("foreign-%1.ics").arg(i), bytes);
    }
    // Removed and saved again, each item gets a file named after its UID.
    for (const ReminderPtr &reminder : waitForTask(tree.store().reminders())) {
        // The files were put in under names of the test's choosing. Removing an item makes its
        // object new again, so the save has to form a file name from the UID.
        QVERIFY(tree.store().removeReminder(reminder));
        QVERIFY(tree.store().saveReminder(reminder));
    }
    const QStringList files = tree.files(list);
    QCOMPARE(files.size(), 4);
    QVERIFY(files.contains(QStringLiteral("ok-uid@example.com.ics")));
    // A UID fit for a file name is used as it is; the other three get a name of 64 hexadecimal
    // digits, which can hold neither a slash nor a leading dot.
    for (const QString &file : files)
        QVERIFY(file == QStringLiteral("ok-uid@example.com.ics") || QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.ics$")).match(file).hasMatch());
    QStringList found;
    for (const ReminderPtr &reminder : waitForTask(tree.open()->reminders()))
        found.append(reminder->externalIdentifier());
    found.sort();
    QStringList expected = uids;
    expected.sort();
    // The UIDs themselves are unchanged in the files; only the file names differ from them. Both
    // lists are sorted, as the order of reading is not promised.
    QCOMPARE(found, expected);
    QVERIFY(QDir(tree.root()).entryList({QStringLiteral("*.ics")}, QDir::Files).isEmpty());
}

void WritesTest::damagedFileIsNeverRewritten()
{
    StoreFixture tree;
    QByteArray bytes = StoreFixture::fixture(QStringLiteral("floating.ics"));
    // A content line needs a colon between its name and its value, so this line cannot be read,
    // while the rest of the event can.
    bytes.replace("SUMMARY:", "THIS LINE HAS NO COLON\r\nSUMMARY:");
    tree.put(tree.calendar(), QStringLiteral("damaged.ics"), bytes);
    // Has to be announced before the store first reads the file. The test then also fails if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged.ics: parts of the file could not be read")));
    const EventPtr event = firstEvent(tree.store(), berlin(2025, 3, 10), berlin(2025, 3, 11));
    QVERIFY(event);
    QCOMPARE(tree.store().issues().size(), 1);
    // The file is reported but not skipped: its event is shown, though it cannot be changed.
    QVERIFY(!tree.store().issues().first().skipped);
    event->setTitle(QStringLiteral("changed"));
    QCOMPARE(tree.store().saveEvent(event, Span::ThisEvent).error().code, StoreError::Code::FileDamaged);
    QCOMPARE(tree.store().removeEvent(event, Span::ThisEvent).error().code, StoreError::Code::FileDamaged);
    // Rewriting the file would lose the line that could not be read, so both the save and the
    // removal must leave its bytes alone.
    QCOMPARE(tree.read(tree.calendar(), QStringLiteral("damaged.ics")), bytes);
}

void WritesTest::heldBackChangesWaitForCommitAndResetDropsThem()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("floating.ics"));
    const EventPtr event = firstEvent(tree.store(), berlin(2025, 3, 10), berlin(2025, 3, 11));
    event->setTitle(QStringLiteral("Held back"));
    // The last argument holds the change back: the save succeeds, but a store that reads the files
    // still sees the old title until `commit`.
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent, false));
    QCOMPARE(firstEvent(*tree.open(), berlin(2025, 3, 10), berlin(2025, 3, 11))->title(), QStringLiteral("Floating breakfast"));
    QVERIFY(tree.store().commit());
    QCOMPARE(firstEvent(*tree.open(), berlin(2025, 3, 10), berlin(2025, 3, 11))->title(), QStringLiteral("Held back"));

    event->setTitle(QStringLiteral("Dropped"));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent, false));
    tree.store().reset();
    // After the reset there is nothing left to write, so this commit succeeds and changes no file.
    QVERIFY(tree.store().commit());
    QCOMPARE(firstEvent(tree.store(), berlin(2025, 3, 10), berlin(2025, 3, 11))->title(), QStringLiteral("Held back"));
    // The object handed out before the reset is still readable and can be saved.
    QCOMPARE(event->title(), QStringLiteral("Dropped"));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));
    QCOMPARE(firstEvent(*tree.open(), berlin(2025, 3, 10), berlin(2025, 3, 11))->title(), QStringLiteral("Dropped"));
}

void WritesTest::storesOverOneTreeSeeEachOther()
{
    StoreFixture tree;
    auto other = tree.open();
    // The other store looks at the tree while it is still empty, so it has something to bring up
    // to date when the event appears.
    QVERIFY(other->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).isEmpty());
    // Both spies are set up before the save, as a signal sent earlier would be missed.
    QSignalSpy otherChanged(other.get(), &EventStore::changed);
    QSignalSpy ownChanged(&tree.store(), &EventStore::changed);

    EventPtr event = tree.store().newEvent();
    event->setCalendar(tree.calendar());
    event->setTitle(QStringLiteral("Shared"));
    event->setStartDate(berlin(2025, 3, 10, 9));
    event->setEndDate(berlin(2025, 3, 10, 10));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));
    // Asked before any signal has been waited for: a read must find the new file by itself and not
    // depend on the notice.
    QCOMPARE(other->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size(), 1);
    QVERIFY(ownChanged.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(otherChanged.size(), 1, 2000);
    // One save gives one signal in each store, including the store that made it.
    QCOMPARE(ownChanged.size(), 1);
}

void WritesTest::calendarsAreCreatedAndRemovedWithoutLoss()
{
    StoreFixture tree;
    StoreCalendar work = StoreCalendar::create(EntityType::Event, tree.store().sources().first());
    work.title = QStringLiteral("Work");
    work.color = CalendarColor{0x336699};
    QVERIFY(tree.store().saveCalendar(work));
    QVERIFY(!work.identifier.isEmpty());
    // The new calendar and the one the fixture's tree already has.
    QCOMPARE(tree.open()->calendars(EntityType::Event).size(), 2);
    tree.put(work, QStringLiteral("broken.ics"), StoreFixture::fixture(QStringLiteral("broken.ics")));

    QVERIFY(tree.store().removeCalendar(work));
    QCOMPARE(tree.store().calendars(EntityType::Event).size(), 1);
    QVERIFY(!tree.store().calendar(work.identifier));
    // Even the file we could not read is kept, outside the tree.
    const QString removed = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/removed-calendars");
    const QStringList kept = QDir(removed).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The folder's name begins with the calendar's identifier and goes on after it, so it is
    // matched by its beginning. Finding the unreadable file inside shows that the folder was kept
    // whole and not rebuilt from the items that could be read.
    QVERIFY(std::any_of(kept.begin(), kept.end(), [&](const QString &folder) {
        return folder.startsWith(work.identifier) && QFile::exists(removed + QLatin1Char('/') + folder + QStringLiteral("/broken.ics"));
    }));
    // A second removal finds nothing and says so; it does not pass as done.
    QCOMPARE(tree.store().removeCalendar(work).error().code, StoreError::Code::NoCalendar);
}

void WritesTest::removedCalendarsMoveAcrossFileSystemsAndArePruned()
{
    StoreFixture tree;
    StoreCalendar work = StoreCalendar::create(EntityType::Event, tree.store().sources().first());
    work.title = QStringLiteral("Work");
    QVERIFY(tree.store().saveCalendar(work));
    tree.put(work, QStringLiteral("broken.ics"), StoreFixture::fixture(QStringLiteral("broken.ics")));
    // A file that an ordinary listing leaves out, to show that the copy takes hidden files along
    // too.
    tree.put(work, QStringLiteral(".hidden-note"), "kept too");
    const QString folder = tree.folderOf(work);

    // Earlier removals: one past the thirty days, one within them, and a folder not of ours.
    const QString removed = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/removed-calendars");
    // Folder names end in the time of removal in milliseconds. The days below are counted in 64
    // bits, because 29 days are already 2,505,600,000 milliseconds, more than a 32-bit `int` can
    // hold.
    const qint64 now = qint64(tree.clock().now().unixSeconds()) * 1000;
    const QString old = QStringLiteral("%1/%2-%3").arg(removed, newUuidText()).arg(now - 31 * 86400000LL);
    const QString recent = QStringLiteral("%1/%2-%3").arg(removed, newUuidText()).arg(now - 29 * 86400000LL);
    // Has no identifier and time in its name, so pruning must leave it alone, whatever its age.
    const QString foreign = removed + QStringLiteral("/notes");
    for (const QString &path : {old, recent, foreign})
        QVERIFY(QDir().mkpath(path));

    // The folder lies on another file system than the program's own.
    FileCalls calls = FileCalls::system();
    // `EXDEV` is what a rename across file systems gives. It is returned for the calendar's own
    // folder alone, so the removal must copy the files instead, while any other rename still
    // works.
    calls.rename = [&](const QString &from, const QString &to) -> Result<void, FileError> {
        if (from == folder)
            return Failure{FileError{EXDEV, QStringLiteral("Invalid cross-device link")}};
        return FileCalls::system().rename(from, to);
    };
    const StoreLayout layout(tree.root(), calls);
    QVERIFY(layout.removeCollection(CollectionFolder{work, folder}, tree.clock().now()));
    QVERIFY(!QFileInfo::exists(folder));
    // The fixture's clock stands still during the removal, so the name of the new folder can be
    // worked out in full.
    const QString target = QStringLiteral("%1/%2-%3").arg(removed, work.identifier).arg(now);
    QCOMPARE(StoreFixture::fixture(QStringLiteral("broken.ics")), fileBytes(target + QStringLiteral("/broken.ics")));
    QCOMPARE(fileBytes(target + QStringLiteral("/.hidden-note")), QByteArray("kept too"));
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/calendar.json")));
    // The 31 days old folder is past the limit and gone, while the one of 29 days is kept. The
    // removal of a calendar is what sets off the pruning.
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(recent));
    QVERIFY(QFileInfo::exists(foreign));
    // Nothing half-copied is left beside it.
    QCOMPARE(QDir(removed).entryList({QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void WritesTest::defaultCalendarIsKept()
{
    StoreFixture tree;
    StoreCalendar second = StoreCalendar::create(EntityType::Event, tree.store().sources().first());
    second.title = QStringLiteral("Second");
    QVERIFY(tree.store().saveCalendar(second));
    QVERIFY(tree.store().setDefaultCalendar(EntityType::Event, second.identifier));
    // The choice is read by a new store, so it must have been saved in the tree.
    QCOMPARE(tree.open()->defaultCalendar(EntityType::Event)->identifier, second.identifier);
    // This calendar holds events, so as the default for reminders it counts as not found.
    QCOMPARE(tree.store().setDefaultCalendar(EntityType::Reminder, second.identifier).error().code, StoreError::Code::NoCalendar);
    // When the chosen one goes, the first writable calendar stands in.
    QVERIFY(tree.store().removeCalendar(second));
    QCOMPARE(tree.store().defaultCalendar(EntityType::Event)->identifier, tree.store().calendars(EntityType::Event).first().identifier);
}

TALVOR_TEST_MAIN(WritesTest)
void WritesTest::everyEditStaysWithItsObject()
{
    StoreFixture tree;
    tree.putFixture(QStringLiteral("foreign.ics"));
    tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const EventPtr event = firstEvent(tree.store(), utc(2025, 3, 12), utc(2025, 3, 13));
    const QList<ReminderPtr> reminders = waitForTask(tree.store().reminders());
    // The edits below rely on the alarms being there: one adds a copy of the first alarm and one
    // removes the alarm at index 0.
    QVERIFY(event && event->alarms().size() == 2);
    QCOMPARE(reminders.size(), 1);

    // Adds to the text already there, so the result differs whatever the fixture's title or
    // location is.
    const auto changed = [](QString text) { return text + QStringLiteral(" (edited)"); };
    // The names label the edits in a failure's message. Each edit starts from a new copy of the
    // event, so they do not build on one another and their order does not matter. `location` is
    // dereferenced inside its edit, so the fixture must have one.
    checkEditsStayWithTheirObject<Event>(*event, {
        {"title", [&](Event &item) { item.setTitle(changed(item.title())); }},
        {"location", [&](Event &item) { item.setLocation(changed(*item.location())); }},
        {"notes", [](Event &item) { item.setNotes(QStringLiteral("Bring the slides")); }},
        {"url", [](Event &item) { item.setUrl(QStringLiteral("https://example.com/review")); }},
        {"alarms", [](Event &item) { item.setAlarms({}); }},
        {"added alarm", [](Event &item) { item.addAlarm(item.alarms().first()); }},
        {"removed alarm", [](Event &item) { item.removeAlarm(0); }},
        {"rules", [](Event &item) { item.setRecurrenceRules({RecurrenceRule()}); }},
        {"attendees", [](Event &item) { item.setAttendees({}); }},
        {"start", [](Event &item) { item.setStartDate(utc(2025, 3, 12, 14)); }},
        {"end", [](Event &item) { item.setEndDate(utc(2025, 3, 12, 16)); }},
        {"all-day", [](Event &item) { item.setAllDay(true); }},
        {"zone", [](Event &item) { item.setTimeZone(QStringLiteral("Europe/Berlin")); }},
        {"availability", [](Event &item) { item.setAvailability(Availability::Free); }},
        {"status", [](Event &item) { item.setStatus(EventStatus::Canceled); }},
        {"organizer", [](Event &item) { item.setOrganizer(std::nullopt); }},
        {"structured location", [](Event &item) { item.setStructuredLocation(std::nullopt); }},
    });
    // The start is set from the due date and the due date is then cleared on another copy, so the
    // fixture's task needs a due date for both edits to change anything.
    checkEditsStayWithTheirObject<Reminder>(*reminders.first(), {
        {"start components", [](Reminder &item) { item.setStartDateComponents(item.dueDateComponents()); }},
        {"due components", [](Reminder &item) { item.setDueDateComponents(std::nullopt); }},
        {"completed", [](Reminder &item) { item.setCompleted(true); }},
        {"completion date", [&tree](Reminder &item) { item.setCompletionDate(tree.clock().now()); }},
        {"priority", [](Reminder &item) { item.setPriority(5); }},
    });
}

#include "tst_writes.moc"
