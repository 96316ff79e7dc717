/*
 * Checks how NotificationService turns the alarms in calendar files into pending requests of a
 * notification centre, and what permission, failed additions, overlapping runs and clicks do to
 * them. A test typically writes iCalendar text with Mirror::put, runs sync() and compares
 * pending(), a map from identifier to seconds, with the map it expects. One fake clock, standing
 * at 13:00 in Berlin on 1 March 2025 until a test advances it, makes those seconds exact numbers.
 * The last tests follow a notification over the private bus to the recording server. The language
 * is state shared by the whole process, so it is set again before each test.
 */
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/NotificationService.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

using Delays = QMap<QString, double>;
// Alarm position -> seconds until it fires.
using Positions = QMap<int, double>;

// The gateway over a fresh tree, and the notification centre over a private bus with a
// server of the test's own; one fake clock for all of them.
struct Mirror {
    // What the user answers when the centre asks.
    bool answer;
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway storeGateway{diagnostics, tree.options()};
    PrivateSessionBus bus;
    RecordingNotificationServer server{bus.connect(u"server"_s), {u"body"_s}};
    QTemporaryDir folder;
    // centerOptions() runs while Mirror is still being built and reads folder and tree, so both
    // have to be declared above this member. Members are destroyed in reverse order, which lets
    // the service and the centre go before the bus, the clock and the folder they were built on.
    UserNotificationCenter center{centerOptions(), bus.connect(u"program"_s)};
    NotificationService notifications{center, tree.clock()};

    // The order matters. The gateway gives out no events until its access has been read, and
    // refreshAuthorization() can only take over an answer that the centre already has from
    // requestAuthorization(). With false the service starts unauthorized.
    explicit Mirror(bool allowNotifications = true) : answer(allowNotifications)
    {
        storeGateway.refreshAccess();
        waitForTask(center.requestAuthorization(NotificationAuthorizationOption::Alert));
        notifications.refreshAuthorization();
    }

    UserNotificationCenterOptions centerOptions()
    {
        UserNotificationCenterOptions options;
        // The state file lies in this Mirror's own temporary folder, so no test starts with the
        // pending requests of another.
        options.stateFilePath = folder.filePath(u"notifications.json"_s);
        options.clock = &tree.clock();
        // Long enough that the centre never shows a request on its own during a test.
        options.checkInterval = std::chrono::hours(1);
        // The answer is read when the centre asks, not when the options are built. The lambda
        // holds this, so a Mirror has to stay at the address where it was built.
        options.authorizer = [this](NotificationAuthorizationOptions) -> QCoro::Task<bool> { co_return answer; };
        return options;
    }

    Date now() { return tree.clock().now(); }

    // Blocks until the run is over, so pending() can be compared right after it. Tests that need a
    // run still in flight call syncAlarms themselves.
    void sync() { waitForTask(notifications.syncAlarms(storeGateway)); }

    // Each pending request's identifier with the seconds until it fires.
    Delays pending() const
    {
        // The interval is the one stored when the request was added; it does not count down as the
        // clock moves. Being a QMap, the result is sorted by identifier, so lists compared with
        // its keys() have to be in that order too.
        Delays delays;
        for (const NotificationRequest &request : center.pendingRequests())
            delays.insert(request.identifier, request.trigger->interval);
        return delays;
    }

    // An identifier that is not pending gives a default-constructed request. Callers compare
    // pending() or the title first, so a missing request ends the test before its trigger is
    // dereferenced.
    NotificationRequest pendingRequest(const QString &identifier) const
    {
        for (const NotificationRequest &request : center.pendingRequests()) {
            if (request.identifier == identifier)
                return request;
        }
        return {};
    }

    // Puts a request straight into the centre, as if left by an earlier run or another part of the
    // program. A failing QVERIFY returns from this helper alone: the test is marked as failed but
    // runs on.
    void addPending(const QString &identifier, double delay = 3600)
    {
        NotificationRequest request;
        request.identifier = identifier;
        request.title = u"Earlier"_s;
        request.trigger = NotificationTrigger::timeInterval(delay);
        QVERIFY(center.add(request));
    }

    // Spells the identifier out instead of calling NotificationService::eventAlarmIdentifier, so a
    // change of the format shows as a failure. The key is calendar identifier and file name,
    // followed by the start of the occurrence in whole seconds and the position of the alarm,
    // counted from 0.
    QString eventIdentifier(const QString &fileName, Date occurrence, int position)
    {
        return u"talvor.alarm.evt.%1/%2.%3.%4"_s.arg(tree.calendar().identifier, fileName)
            .arg(qint64(occurrence.secondsSinceReference()))
            .arg(position);
    }

    // Writing the same file name again stands for an edit of the item. The store is reset
    // directly, not through StoreGateway::resetStore(), which ignores calls that follow each other
    // too closely on a clock that stands still here.
    void put(EntityType type, const QString &fileName, const QString &component)
    {
        tree.put(tree.calendar(type), fileName, GatewayFixture::calendarFile({component}));
        storeGateway.store().reset();
    }
};

// A stand-up every day at 10:00 in Berlin with an alarm 15 minutes before, from 20 February
// 2025, until the given day when there is one.
QString dailyStandup(const QString &until = {})
{
    // Without an end, %1 becomes empty and the rule has no UNTIL. The end is given in UTC:
    // 20250308T090000Z is 10:00 in Berlin in winter, the very start of that day's stand-up, and as
    // UNTIL includes its own moment, 8 March still has one.
    return uR"(BEGIN:VEVENT
UID:standup@example.com
DTSTAMP:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250220T100000
DTEND;TZID=Europe/Berlin:20250220T103000
RRULE:FREQ=DAILY%1
SUMMARY:Stand-up
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Stand-up
TRIGGER:-PT15M
END:VALARM
END:VEVENT)"_s.arg(until.isEmpty() ? QString() : u";UNTIL="_s + until);
}

// Takes the whole TRIGGER line and not just its value, because parameters such as RELATED=END or
// VALUE=DATE-TIME stand before the colon.
QString alarm(const QString &trigger)
{
    return u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Alarm\n%1\nEND:VALARM"_s.arg(trigger);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a _data
// companion once per row. Each run builds its own Mirror, so tests can be added or moved without
// regard to the others.
class NotificationServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Called by Qt Test before every test function and every data row. The expected titles and
    // bodies are English, and focusTimerEndIsShownAtOnce leaves the shared Localization in the
    // language of its last row.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void everyOccurrenceOfASeriesHasItsOwnRequest();
    void eventAlarms_data();
    void eventAlarms();
    void reminderAlarms_data();
    void reminderAlarms();
    void completedReminderLosesItsRequests();
    void aRunReplacesOnlyTheRequestsThatChanged_data();
    void aRunReplacesOnlyTheRequestsThatChanged();
    void aRunTakesTheRemindersItIsGiven();
    void mirroringWrittenRemindersLeavesTheOthers();
    void withoutAuthorizationNothingChanges();
    void failedAdditionKeepsEveryStaleRequest();
    void overlappingRunsEndWithTheLatestState();
    void longKeysStayWithinTheIdentifierLimit();
    void authorizationFollowsTheCentre();
    void aClickedAlarmNamesItsItem_data();
    void aClickedAlarmNamesItsItem();
    void focusTimerEndIsShownAtOnce_data();
    void focusTimerEndIsShownAtOnce();
};

void NotificationServiceTest::everyOccurrenceOfASeriesHasItsOwnRequest()
{
    Mirror mirror;
    // Requests of other kinds are never touched by a run.
    mirror.addPending(u"talvor.timer.6F1C1F4E-3B8A-4E44-9A57-0C2B6E0F6A11"_s);
    // Both requests have to come through the two runs below with their 3600 seconds intact, which
    // is why they are part of the expected map.
    mirror.addPending(u"other.request"_s);
    mirror.put(EntityType::Event, u"standup.ics"_s, dailyStandup());
    mirror.sync();

    // 13:00 in Berlin on 1 March: today's alarm has passed; those of the next 14 days follow,
    // up to 15 March, the last day before the horizon.
    Delays expected{{u"talvor.timer.6F1C1F4E-3B8A-4E44-9A57-0C2B6E0F6A11"_s, 3600}, {u"other.request"_s, 3600}};
    // Tomorrow's alarm at 9:45 is 20 hours 45 minutes away, 74700 seconds, and each later one
    // 86400 more, which makes 14 requests. The identifier carries the 10:00 start of the
    // occurrence, while the interval leads to the alarm.
    for (int day = 2; day <= 15; ++day)
        expected.insert(mirror.eventIdentifier(u"standup.ics"_s, berlin(2025, 3, day, 10), 0),
                        berlin(2025, 3, day, 9, 45).secondsSince(mirror.now()));
    QCOMPARE(mirror.pending(), expected);

    const NotificationRequest first = mirror.pendingRequest(mirror.eventIdentifier(u"standup.ics"_s, berlin(2025, 3, 2, 10), 0));
    QCOMPARE(first.title, u"Stand-up"_s);
    // The system locale of the test run is C, which writes times as American English does.
    QCOMPARE(first.body, u"Event · Sun 10:00\u202FAM"_s);
    QVERIFY(first.sound);
    QCOMPARE(first.trigger->repeats, false);

    // The series now ends on 8 March: the requests of the later days go.
    mirror.put(EntityType::Event, u"standup.ics"_s, dailyStandup(u"20250308T090000Z"_s));
    mirror.sync();
    // The occurrences of 2 to 8 March keep their requests with unchanged intervals, as the clock
    // has not moved between the two runs.
    for (int day = 9; day <= 15; ++day)
        expected.remove(mirror.eventIdentifier(u"standup.ics"_s, berlin(2025, 3, day, 10), 0));
    QCOMPARE(mirror.pending(), expected);
}

void NotificationServiceTest::eventAlarms_data()
{
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QStringList>("alarms");
    QTest::addColumn<Date>("start");
    // Position of each mirrored alarm -> seconds from now (13:00 in Berlin, 1 March).
    QTest::addColumn<Positions>("mirrored");

    const QString today = u"DTSTART;TZID=Europe/Berlin:20250301T180000\nDTEND;TZID=Europe/Berlin:20250301T190000"_s;
    const Date evening = berlin(2025, 3, 1, 18);

    // 18:00 less six hours is 12:00, an hour ago. The request left over under this same identifier
    // has to go as well, so the expected map is empty.
    QTest::newRow("only alarm has fired")
        << today << QStringList{alarm(u"TRIGGER:-PT6H"_s)} << evening << Positions{};
    // The alarms fall at 12:00, 17:00 and 18:00. The two still ahead keep positions 1 and 2: a
    // passed alarm is skipped but still counted, so the identifiers of the others do not shift as
    // time goes by.
    QTest::newRow("first of three has fired")
        << today << QStringList{alarm(u"TRIGGER:-PT6H"_s), alarm(u"TRIGGER:-PT1H"_s), alarm(u"TRIGGER:PT0S"_s)}
        << evening << Positions{{1, 4 * 3600.0}, {2, 5 * 3600.0}};
    // 15:00 UTC is 16:00 in Berlin, three hours from now. The event began before now and is still
    // running, and its start of yesterday is what the identifier carries.
    QTest::newRow("started yesterday, absolute alarm later today")
        << u"DTSTART;TZID=Europe/Berlin:20250228T090000\nDTEND;TZID=Europe/Berlin:20250302T090000"_s
        << QStringList{alarm(u"TRIGGER;VALUE=DATE-TIME:20250301T150000Z"_s)} << berlin(2025, 2, 28, 9)
        << Positions{{0, 3 * 3600.0}};
    // The end at 19:00 less ten minutes is 18:50, 5 hours 50 minutes from now. Counted from the
    // start it would be 17:50.
    QTest::newRow("relative to the end")
        << today << QStringList{alarm(u"TRIGGER;RELATED=END:-PT10M"_s)} << evening
        << Positions{{0, 5 * 3600.0 + 50 * 60.0}};
    // The alarm itself, on 10 March at 18:00, lies within the next 14 days, but the event on 20
    // March does not. The window is applied to the occurrence, not to the moment of the alarm.
    QTest::newRow("beyond the window")
        << u"DTSTART;TZID=Europe/Berlin:20250320T180000\nDTEND;TZID=Europe/Berlin:20250320T190000"_s
        << QStringList{alarm(u"TRIGGER:-P10D"_s)} << berlin(2025, 3, 20, 18) << Positions{};
}

void NotificationServiceTest::eventAlarms()
{
    QFETCH(QString, timing);
    QFETCH(QStringList, alarms);
    QFETCH(Date, start);
    QFETCH(Positions, mirrored);

    Mirror mirror;
    // What an earlier run left: a request of this event's first alarm, and one of an event
    // that no longer exists.
    mirror.addPending(mirror.eventIdentifier(u"event.ics"_s, start, 0));
    mirror.addPending(u"talvor.alarm.evt.gone.0.0"_s);
    mirror.put(EntityType::Event, u"event.ics"_s,
               u"BEGIN:VEVENT\nUID:event@example.com\nDTSTAMP:20250301T120000Z\n%1\nSUMMARY:Review\n%2\nEND:VEVENT"_s
                   .arg(timing, alarms.join(u'\n')));
    mirror.sync();

    Delays expected;
    // Turns the row's positions into full identifiers. The whole map is compared, so a request too
    // many fails the test just as a missing one does.
    for (auto position = mirrored.cbegin(); position != mirrored.cend(); ++position)
        expected.insert(mirror.eventIdentifier(u"event.ics"_s, start, position.key()), position.value());
    QCOMPARE(mirror.pending(), expected);
}

void NotificationServiceTest::reminderAlarms_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("mirrored");

    // A reminder is identified by its UID and the position of the alarm, with no calendar, file
    // name or start time as in an event's identifier. The alarm here falls on 3 March at 13:00.
    QTest::newRow("due in three days, alarm a day before")
        << u"DUE;TZID=Europe/Berlin:20250304T130000\n%1"_s.arg(alarm(u"TRIGGER:-P1D"_s))
        << QStringList{u"talvor.alarm.rem.task@example.com.0"_s};
    // The alarm would fire on 6 March, but the due date of 16 March is past the 14 days. As with
    // events, the date of the item decides.
    QTest::newRow("due in 15 days, alarm within the window")
        << u"DUE;TZID=Europe/Berlin:20250316T130000\n%1"_s.arg(alarm(u"TRIGGER:-P10D"_s)) << QStringList{};
    // Unlike an event that has begun and is still running, a reminder whose due date has passed
    // gets no request, even with an alarm three hours ahead.
    QTest::newRow("due yesterday, alarm later today")
        << u"DUE;TZID=Europe/Berlin:20250228T130000\n%1"_s.arg(alarm(u"TRIGGER;VALUE=DATE-TIME:20250301T150000Z"_s))
        << QStringList{};
    // The alarm has a moment of its own and is still ahead, yet without a due date nothing is
    // mirrored.
    QTest::newRow("no due date")
        << alarm(u"TRIGGER;VALUE=DATE-TIME:20250301T150000Z"_s) << QStringList{};
    // Due on 2 March at 13:00, the alarms fall on 28 February and on 2 March at 12:00. The second
    // one keeps position 1 although it is the only one mirrored.
    QTest::newRow("alarm already fired, second one ahead")
        << u"DUE;TZID=Europe/Berlin:20250302T130000\n%1\n%2"_s.arg(alarm(u"TRIGGER:-P2D"_s), alarm(u"TRIGGER:-PT1H"_s))
        << QStringList{u"talvor.alarm.rem.task@example.com.1"_s};
}

void NotificationServiceTest::reminderAlarms()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, mirrored);

    Mirror mirror;
    mirror.put(EntityType::Reminder, u"task.ics"_s,
               u"BEGIN:VTODO\nUID:task@example.com\nDTSTAMP:20250301T120000Z\n%1\nEND:VTODO"_s.arg(fields));
    mirror.sync();

    QCOMPARE(mirror.pending().keys(), mirrored);
    for (const QString &identifier : mirrored) {
        const NotificationRequest request = mirror.pendingRequest(identifier);
        // An untitled reminder is named by its kind.
        QCOMPARE(request.title, u"Reminder"_s);
        // The rest of the body names the due time, which differs from row to row, so only its
        // beginning is compared here.
        QVERIFY2(request.body.startsWith(u"Reminder · "_s), qPrintable(request.body));
    }
}

void NotificationServiceTest::completedReminderLosesItsRequests()
{
    Mirror mirror;
    // %2 stands directly before END:VTODO, so its text has to bring its own line break. An empty
    // string then adds no blank line to the component.
    const QString task = u"BEGIN:VTODO\nUID:task@example.com\nDTSTAMP:20250301T120000Z\nSUMMARY:Call back\n"
                         "DUE;TZID=Europe/Berlin:20250303T090000\n%1\n%2END:VTODO"_s;
    mirror.put(EntityType::Reminder, u"task.ics"_s, task.arg(alarm(u"TRIGGER:-PT1H"_s), QString()));
    mirror.sync();
    const QString identifier = u"talvor.alarm.rem.task@example.com.0"_s;
    // Due at 9:00 with an alarm an hour before, the request fires on 3 March at 8:00, 43 hours or
    // 154800 seconds from now. Its body names the due time, 9:00, and not the moment it is shown.
    QCOMPARE(mirror.pending(), (Delays{{identifier, berlin(2025, 3, 3, 8).secondsSince(mirror.now())}}));
    QCOMPARE(mirror.pendingRequest(identifier).body, u"Reminder · Mon 9:00\u202FAM"_s);
    QCOMPARE(mirror.pendingRequest(identifier).title, u"Call back"_s);

    // Due date and alarm stay as they were and are still ahead, so the completion alone has to
    // take the request away.
    mirror.put(EntityType::Reminder, u"task.ics"_s,
               task.arg(alarm(u"TRIGGER:-PT1H"_s), u"STATUS:COMPLETED\nCOMPLETED:20250301T120000Z\n"_s));
    mirror.sync();
    QVERIFY(mirror.pending().isEmpty());
}

void NotificationServiceTest::aRunReplacesOnlyTheRequestsThatChanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("dueMinute");
    QTest::addColumn<QString>("alarmTrigger");
    QTest::addColumn<bool>("replaced");

    // A minute after the first run this alarm is 154740 seconds away, while the pending request
    // still says 154800. The run has to see that both mean the same moment; comparing bare
    // intervals would replace the request every time.
    QTest::newRow("as before") << u"Call back"_s << 0 << u"TRIGGER:-PT1H"_s << false;
    QTest::newRow("another title") << u"Call her back"_s << 0 << u"TRIGGER:-PT1H"_s << true;
    QTest::newRow("due a minute later") << u"Call back"_s << 1 << u"TRIGGER:-PT1H"_s << true;
    // The same moment, reached from another due time: the text names the new due time.
    QTest::newRow("same moment, later due") << u"Call back"_s << 30 << u"TRIGGER:-PT90M"_s << true;
}

// A run leaves a pending request alone when it would add it again as it is, and replaces it
// when anything it shows or its moment changed: a replaced interval counts from the run.
void NotificationServiceTest::aRunReplacesOnlyTheRequestsThatChanged()
{
    QFETCH(QString, title);
    QFETCH(int, dueMinute);
    QFETCH(QString, alarmTrigger);
    QFETCH(bool, replaced);

    Mirror mirror;
    // The hour is fixed and %2 supplies minutes and seconds together: "0000" gives 09:00:00, and a
    // dueMinute of 1 becomes "0100", which gives 09:01:00.
    const QString task = u"BEGIN:VTODO\nUID:task@example.com\nDTSTAMP:20250301T120000Z\nSUMMARY:%1\n"
                         "DUE;TZID=Europe/Berlin:20250303T09%2\n%3\nEND:VTODO"_s;
    mirror.put(EntityType::Reminder, u"task.ics"_s, task.arg(u"Call back"_s, u"0000"_s, alarm(u"TRIGGER:-PT1H"_s)));
    mirror.sync();
    const QString identifier = u"talvor.alarm.rem.task@example.com.0"_s;
    const double first = berlin(2025, 3, 3, 8).secondsSince(mirror.now());
    QCOMPARE(mirror.pending(), (Delays{{identifier, first}}));

    // Makes a kept request tell itself apart from one added anew for the same moment. For an alarm
    // that stays at 8:00 the kept one still has 154800 seconds, the new one 154740.
    mirror.tree.clock().advance(60);
    mirror.put(EntityType::Reminder, u"task.ics"_s,
               task.arg(title, u"%1"_s.arg(dueMinute, 2, 10, QChar(u'0')) + u"00"_s, alarm(alarmTrigger)));
    mirror.sync();
    const NotificationRequest request = mirror.pendingRequest(identifier);
    QCOMPARE(request.title, title);
    // Works out the alarm's moment from the row. For "same moment, later due" it is 9:30 less 90
    // minutes, again 8:00.
    const Date fires = berlin(2025, 3, 3, 9, dueMinute).addingSeconds(alarmTrigger.contains(u"90M"_s) ? -5400 : -3600);
    QCOMPARE(request.trigger->interval, replaced ? fires.secondsSince(mirror.now()) : first);
    QCOMPARE(mirror.pending().size(), 1);
}

// The reminders a caller has just read are mirrored without a read of the run's own: a
// reminder on disk that the caller's list does not hold gets no request, and one that went
// from the list loses its request.
void NotificationServiceTest::aRunTakesTheRemindersItIsGiven()
{
    Mirror mirror;
    const QString task = u"BEGIN:VTODO\nUID:%1@example.com\nDTSTAMP:20250301T120000Z\n"
                         "DUE;TZID=Europe/Berlin:20250303T090000\n%2\nEND:VTODO"_s;
    mirror.put(EntityType::Reminder, u"read.ics"_s, task.arg(u"read"_s, alarm(u"TRIGGER:-PT1H"_s)));
    // Read before later.ics is written, so from here on the list in hand and the files on disk
    // differ.
    const QList<ReminderPtr> read = waitForTask(mirror.storeGateway.allReminders());
    QCOMPARE(read.size(), 1);
    mirror.put(EntityType::Reminder, u"later.ics"_s, task.arg(u"later"_s, alarm(u"TRIGGER:-PT1H"_s)));

    waitForTask(mirror.notifications.syncAlarms(mirror.storeGateway, read));
    QCOMPARE(mirror.pending().keys(), QStringList{u"talvor.alarm.rem.read@example.com.0"_s});
    // An empty list is taken at its word, as "there are no reminders", and not as a sign that the
    // run should read them itself.
    waitForTask(mirror.notifications.syncAlarms(mirror.storeGateway, QList<ReminderPtr>()));
    QVERIFY(mirror.pending().isEmpty());
    // Without a list the run reads the disk again and finds both reminders. The expected
    // identifiers are in the sorted order of the map's keys, "later" before "read".
    mirror.sync();
    QCOMPARE(mirror.pending().keys(), (QStringList{u"talvor.alarm.rem.later@example.com.0"_s,
                                                   u"talvor.alarm.rem.read@example.com.0"_s}));
}

// Mirroring reminders the program has just written touches their requests alone: an alarm
// that went loses its request, a changed one is replaced, another reminder's stays as it was
// added even when the disk holds a newer version of it.
void NotificationServiceTest::mirroringWrittenRemindersLeavesTheOthers()
{
    Mirror mirror;
    const QString task = u"BEGIN:VTODO\nUID:%1@example.com\nDTSTAMP:20250301T120000Z\nSUMMARY:%2\n"
                         "DUE;TZID=Europe/Berlin:20250303T090000\n%3\nEND:VTODO"_s;
    mirror.put(EntityType::Reminder, u"a.ics"_s,
               task.arg(u"a"_s, u"Call back"_s, alarm(u"TRIGGER:-PT1H"_s) + u"\n"_s + alarm(u"TRIGGER:-PT30M"_s)));
    mirror.put(EntityType::Reminder, u"b.ics"_s, task.arg(u"b"_s, u"Pay rent"_s, alarm(u"TRIGGER:-PT1H"_s)));
    mirror.sync();
    // 154800 seconds, to 8:00 on 3 March. The second alarm of a.ics, half an hour before the due
    // time, comes 1800 seconds later.
    const double hourBefore = berlin(2025, 3, 3, 8).secondsSince(mirror.now());
    QCOMPARE(mirror.pending(), (Delays{{u"talvor.alarm.rem.a@example.com.0"_s, hourBefore},
                                       {u"talvor.alarm.rem.a@example.com.1"_s, hourBefore + 1800},
                                       {u"talvor.alarm.rem.b@example.com.0"_s, hourBefore}}));

    mirror.tree.clock().advance(60);
    mirror.put(EntityType::Reminder, u"a.ics"_s, task.arg(u"a"_s, u"Call her back"_s, alarm(u"TRIGGER:-PT1H"_s)));
    // The other reminder gets a new title and an alarm at 7:00 on disk. A full run would now
    // replace its request with one due in 151140 seconds, so the unchanged values below show that
    // it was left out.
    mirror.put(EntityType::Reminder, u"b.ics"_s, task.arg(u"b"_s, u"Pay the rent"_s, alarm(u"TRIGGER:-PT2H"_s)));
    // The read returns both reminders. Filtering by the new title leaves the one that stands for
    // what the program has just written.
    QList<ReminderPtr> written = waitForTask(mirror.storeGateway.allReminders());
    written.removeIf([](const ReminderPtr &reminder) { return reminder->title() != u"Call her back"_s; });
    QCOMPARE(written.size(), 1);
    // Returns with the work done: there is no task to wait for, and the centre is compared right
    // away.
    mirror.notifications.mirrorReminderAlarms(written);

    // The first alarm was added again a minute later, hence 60 seconds less. The second no longer
    // exists in the reminder passed in, so its request is gone.
    QCOMPARE(mirror.pending(), (Delays{{u"talvor.alarm.rem.a@example.com.0"_s, hourBefore - 60},
                                       {u"talvor.alarm.rem.b@example.com.0"_s, hourBefore}}));
    QCOMPARE(mirror.pendingRequest(u"talvor.alarm.rem.a@example.com.0"_s).title, u"Call her back"_s);
    QCOMPARE(mirror.pendingRequest(u"talvor.alarm.rem.b@example.com.0"_s).title, u"Pay rent"_s);
}

void NotificationServiceTest::withoutAuthorizationNothingChanges()
{
    Mirror mirror;
    mirror.put(EntityType::Event, u"standup.ics"_s, dailyStandup());
    mirror.sync();
    const Delays before = mirror.pending();
    // Makes sure there is something to lose. With an empty map the comparison at the end would
    // hold whatever the run did.
    QCOMPARE(before.size(), 14);

    // Permission withdrawn: the series is gone, yet the pending requests stay as they were.
    mirror.notifications.setAuthorized(false);
    mirror.tree.remove(mirror.tree.calendar(), u"standup.ics"_s);
    mirror.storeGateway.store().reset();
    mirror.sync();
    QCOMPARE(mirror.pending(), before);
}

void NotificationServiceTest::failedAdditionKeepsEveryStaleRequest()
{
    Mirror mirror;
    // Stale requests of an earlier run fill the centre.
    for (qsizetype index = 0; index < UserNotificationCenter::maximumPendingRequests; ++index)
        mirror.addPending(u"talvor.alarm.evt.gone.%1.0"_s.arg(index));
    mirror.put(EntityType::Event, u"standup.ics"_s, dailyStandup());
    const Delays before = mirror.pending();

    // Removing the stale requests first would make room for the 14 new ones. The run may only drop
    // them once its additions have succeeded, so a failure leaves the centre exactly as it was.
    mirror.sync();
    QCOMPARE(mirror.pending(), before);
}

void NotificationServiceTest::overlappingRunsEndWithTheLatestState()
{
    Mirror mirror;
    mirror.put(EntityType::Event, u"standup.ics"_s, dailyStandup());
    // A QCoro task starts running when it is called, not when it is awaited, so this run is
    // already under way when the file changes below.
    QCoro::Task<> first = mirror.notifications.syncAlarms(mirror.storeGateway);
    // The first run has read the events and waits for the reminders; the series ends now.
    mirror.put(EntityType::Event, u"standup.ics"_s, dailyStandup(u"20250303T090000Z"_s));
    QCoro::Task<> second = mirror.notifications.syncAlarms(mirror.storeGateway);
    // The newer run is waited for first and the older one last. Whichever finishes later, the
    // older reading with its 14 occurrences must not bring back days after 3 March.
    waitForTask(std::move(second));
    waitForTask(std::move(first));

    QCOMPARE(mirror.pending().keys(),
             (QStringList{mirror.eventIdentifier(u"standup.ics"_s, berlin(2025, 3, 2, 10), 0),
                          mirror.eventIdentifier(u"standup.ics"_s, berlin(2025, 3, 3, 10), 0)}));
}

void NotificationServiceTest::longKeysStayWithinTheIdentifierLimit()
{
    // The key alone takes 313 bytes, and the prefix, the start in seconds and the position come on
    // top of it.
    const QString longKey = u"calendar/"_s + QString(300, u'x') + u".ics"_s;
    const QString identifier = NotificationService::eventAlarmIdentifier(longKey, Date(760'000'000), 2);
    QVERIFY(identifier.toUtf8().size() <= NotificationRequest::maximumIdentifierBytes);
    QVERIFY(identifier.startsWith(u"talvor.alarm.evt."_s));
    QVERIFY(identifier.endsWith(u".760000000.2"_s));
    // The same input has to give the same identifier each time, or a later run would not recognise
    // its own requests.
    QCOMPARE(NotificationService::eventAlarmIdentifier(longKey, Date(760'000'000), 2), identifier);
    // The two keys differ in their last character only, so cutting a long key short would make
    // them collide and one item's request would take the place of another's.
    QVERIFY(NotificationService::eventAlarmIdentifier(longKey + u'y', Date(760'000'000), 2) != identifier);

    // A key that fits is used unchanged, so the identifier stays readable.
    QCOMPARE(NotificationService::reminderAlarmIdentifier(u"task@example.com"_s, 0), u"talvor.alarm.rem.task@example.com.0"_s);
    QVERIFY(NotificationService::reminderAlarmIdentifier(longKey, 0).toUtf8().size()
            <= NotificationRequest::maximumIdentifierBytes);
}

void NotificationServiceTest::authorizationFollowsTheCentre()
{
    Mirror allowed;
    QVERIFY(allowed.notifications.authorized());

    Mirror denied(false);
    QVERIFY(!denied.notifications.authorized());
    QSignalSpy changes(&denied.notifications, &NotificationService::authorizedChanged);
    denied.notifications.setAuthorized(true);
    // Setting the value it already has emits nothing: after two calls the spy has counted one
    // change.
    denied.notifications.setAuthorized(true);
    QCOMPARE(changes.size(), 1);
    // Asking again keeps the centre's earlier answer.
    QCOMPARE(waitForTask(denied.notifications.requestAuthorization()), false);
    QVERIFY(!denied.notifications.authorized());
    QCOMPARE(changes.size(), 2);
}

void NotificationServiceTest::aClickedAlarmNamesItsItem_data()
{
    QTest::addColumn<bool>("isReminder");
    QTest::newRow("event") << false;
    QTest::newRow("reminder") << true;
}

// Shown when due and clicked on the desktop: the program learns the item to open.
void NotificationServiceTest::aClickedAlarmNamesItsItem()
{
    QFETCH(bool, isReminder);
    Mirror mirror;
    if (isReminder) {
        mirror.put(EntityType::Reminder, u"task.ics"_s,
                   u"BEGIN:VTODO\nUID:task@example.com\nDTSTAMP:20250301T120000Z\n"
                   u"DUE;TZID=Europe/Berlin:20250304T130000\n%1\nEND:VTODO"_s.arg(alarm(u"TRIGGER:-P1D"_s)));
    } else {
        mirror.put(EntityType::Event, u"event.ics"_s, dailyStandup());
    }
    mirror.sync();
    const Delays pending = mirror.pending();
    QVERIFY(!pending.isEmpty());
    QSignalSpy activated(&mirror.notifications, &NotificationService::notificationActivated);
    QSignalSpy notified(&mirror.server, &RecordingNotificationServer::notified);
    // The map is ordered by identifier, so the earliest request has to be looked for among the
    // values. One second more puts the clock past its moment; for the daily series just the
    // stand-up of 2 March is then due.
    mirror.tree.clock().advance(*std::min_element(pending.cbegin(), pending.cend()) + 1);
    // The centre checks by itself only once an hour here, so the test has to trigger the check
    // after moving the clock.
    mirror.center.checkDueRequests();
    QVERIFY(notified.wait(5000));
    // "default" is the action key that the desktop notification protocol uses for a click on the
    // notification itself. The answer comes back over the bus, so the signal is polled for and not
    // expected at once.
    mirror.server.invokeAction(mirror.server.notifications().first().id, u"default"_s);
    QTRY_COMPARE(activated.size(), 1);

    const QString identifier = activated.first().at(0).toString();
    QCOMPARE(activated.first().at(1).toBool(), isReminder);
    const QString external = isReminder ? u"task@example.com"_s : u"standup@example.com"_s;
    // The signal carries the store's own identifier, not the UID from the file. It has to lead
    // back to the item through the lookup for its kind, and the external identifier then proves
    // that it is the right one.
    if (isReminder) {
        const CalendarItemPtr item = mirror.storeGateway.store().calendarItem(identifier);
        QVERIFY(item);
        QCOMPARE(item->externalIdentifier(), external);
    } else {
        const EventPtr event = mirror.storeGateway.store().event(identifier);
        QVERIFY(event);
        QCOMPARE(event->externalIdentifier(), external);
    }
}

void NotificationServiceTest::focusTimerEndIsShownAtOnce_data()
{
    QTest::addColumn<Localization::Language>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");

    QTest::newRow("English") << Localization::Language::English << u"Timer finished"_s << u"25 min focus finished."_s;
    QTest::newRow("Russian") << Localization::Language::Russian << u"Таймер завершён"_s << u"Фокус 25 мин завершён."_s;
}

void NotificationServiceTest::focusTimerEndIsShownAtOnce()
{
    QFETCH(Localization::Language, language);
    QFETCH(QString, title);
    QFETCH(QString, body);

    Localization::shared().setLanguage(language);
    Mirror mirror;
    // Without permission nothing is shown: what the server gets first is the later run's end.
    mirror.notifications.setAuthorized(false);
    // The two lengths differ, so if this call did reach the server, both the count of one and the
    // "25 min" in the body would give it away.
    mirror.notifications.scheduleFocusTimerNotification(5);
    mirror.notifications.setAuthorized(true);
    mirror.notifications.scheduleFocusTimerNotification(25);
    // Not kept among the pending requests, so that no alarm run can take it away.
    QVERIFY(mirror.pending().isEmpty());
    QVERIFY(QSignalSpy(&mirror.server, &RecordingNotificationServer::notified).wait(5000));
    QCOMPARE(mirror.server.notifications().size(), 1);
    QCOMPARE(mirror.server.notifications().first().summary, title);
    QCOMPARE(mirror.server.notifications().first().body, body);
}

// The class with Q_OBJECT is declared in a source file, so the code moc generates for it has to be
// included here, after the class.
TALVOR_TEST_MAIN(NotificationServiceTest)
#include "tst_notificationservice.moc"
