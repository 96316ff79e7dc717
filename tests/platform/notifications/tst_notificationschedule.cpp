/*
 * Drives the notification schedule with made-up clock readings, so no test waits for real time.
 * Requests go in through add() or restore(), takeDue() hands out those whose moment has come, and
 * entries() shows what is still pending. The tests cover the cases where the clock misbehaves:
 * jumps ahead, steps back, and time that passed while the program was not running. One-off
 * moments, intervals and repetitions react differently to these, and the expected numbers spell
 * out how.
 */
#include "platform/notifications/NotificationSchedule.h"
#include "tests/support/TestMain.h"

using namespace Qt::StringLiterals;
using talvor::Date;
using talvor::NotificationRequest;
using talvor::NotificationSchedule;
using talvor::NotificationTrigger;

namespace {

// The title repeats the identifier, as the tests tell requests apart by identifier alone.
NotificationRequest timedRequest(const QString &identifier, NotificationTrigger trigger)
{
    NotificationRequest result;
    result.identifier = identifier;
    result.title = identifier;
    result.trigger = trigger;
    return result;
}

QStringList identifiers(const QList<NotificationRequest> &requests)
{
    QStringList result;
    for (const NotificationRequest &timedRequest : requests)
        result.append(timedRequest.identifier);
    return result;
}

QStringList scheduledIdentifiers(const NotificationSchedule &schedule)
{
    QStringList result;
    for (const NotificationSchedule::Entry &entry : schedule.entries())
        result.append(entry.request.identifier);
    return result;
}

} // namespace

class TestNotificationSchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firesAtTheMomentSoonestFirst()
    {
        NotificationSchedule schedule;
        const Date start(1000);
        // Added out of order on purpose: the moments are 1300, 1120 and 1060, and the entries must
        // come back sorted by them.
        schedule.add(timedRequest(u"late"_s, NotificationTrigger::timeInterval(300)), start);
        schedule.add(timedRequest(u"at"_s, NotificationTrigger::calendarDate(start.addingSeconds(120))), start);
        schedule.add(timedRequest(u"soon"_s, NotificationTrigger::timeInterval(60)), start);
        QCOMPARE(scheduledIdentifiers(schedule), QStringList({u"soon"_s, u"at"_s, u"late"_s}));
        QCOMPARE(schedule.nextFireDate(), std::optional<Date>(start.addingSeconds(60)));

        // The limit is inclusive: nothing is due at 1059.999, and the request is due at exactly
        // 1060.
        QVERIFY(schedule.takeDue(start.addingSeconds(59.999)).isEmpty());
        QCOMPARE(identifiers(schedule.takeDue(start.addingSeconds(60))), QStringList{u"soon"_s});
        // A clock that jumped past two moments (the machine slept) fires both, in order.
        QCOMPARE(identifiers(schedule.takeDue(start.addingSeconds(3600))), QStringList({u"at"_s, u"late"_s}));
        QVERIFY(schedule.isEmpty());
        QCOMPARE(schedule.nextFireDate(), std::nullopt);
    }

    void addingAgainReplaces()
    {
        NotificationSchedule schedule;
        schedule.add(timedRequest(u"a"_s, NotificationTrigger::timeInterval(60)), Date(0));
        // The interval counts from the moment of the second add, so 10 + 600 gives 610 and nothing
        // of the first moment, 60, remains.
        schedule.add(timedRequest(u"a"_s, NotificationTrigger::timeInterval(600)), Date(10));
        QCOMPARE(schedule.size(), 1);
        QCOMPARE(schedule.entries().first().fireDate, Date(610));
        QVERIFY(schedule.remove(u"a"_s));
        QVERIFY(!schedule.remove(u"a"_s));
    }

    void clockSetBackKeepsTheIntervalLeft()
    {
        NotificationSchedule schedule;
        schedule.add(timedRequest(u"interval"_s, NotificationTrigger::timeInterval(600)), Date(10'000));
        schedule.add(timedRequest(u"instant"_s, NotificationTrigger::calendarDate(Date(10'300))), Date(10'000));
        // This call finds nothing due but tells the schedule the time: at 10'100 the interval, due
        // at 10'600, has 500 s left. After the step back to 6'500 it is therefore due at 7'000,
        // not at 7'100 as counting from the add would give.
        QVERIFY(schedule.takeDue(Date(10'100)).isEmpty());

        // An hour back: the interval still has its 500 s to go, the instant stays put.
        QVERIFY(schedule.takeDue(Date(6'500)).isEmpty());
        QCOMPARE(schedule.entries().first().request.identifier, u"interval"_s);
        QCOMPARE(schedule.entries().first().fireDate, Date(7'000));
        QCOMPARE(schedule.entries().last().fireDate, Date(10'300));
        QCOMPARE(identifiers(schedule.takeDue(Date(7'000))), QStringList{u"interval"_s});
        QVERIFY(schedule.takeDue(Date(10'299)).isEmpty());
        QCOMPARE(identifiers(schedule.takeDue(Date(10'300))), QStringList{u"instant"_s});
    }

    void repeatingFiresOnceAndMovesOn()
    {
        NotificationSchedule schedule;
        schedule.add(timedRequest(u"r"_s, NotificationTrigger::timeInterval(60, true)), Date(0));
        QCOMPARE(identifiers(schedule.takeDue(Date(60))), QStringList{u"r"_s});
        QCOMPARE(schedule.entries().first().fireDate, Date(120));
        // Ten repetitions slept through give one showing, and the next moment after now.
        QCOMPARE(identifiers(schedule.takeDue(Date(725))), QStringList{u"r"_s});
        // The next moment stays on the original 60 s grid: after 725 that is 780, not 785.
        QCOMPARE(schedule.entries().first().fireDate, Date(780));
    }

    void restoreDropsWhatPassedWhileNotRunning_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<double>("repeatingFireDate");

        // Kept at 1000: a one-off at 1100, a one-off at 5000, a repetition every 600 s next at 1200.
        QTest::newRow("nothing passed") << 1050.0 << QStringList({u"soon"_s, u"repeat"_s, u"later"_s}) << 1200.0;
        // A one-off whose moment equals the present has not passed yet and is kept, so it can
        // still be shown.
        QTest::newRow("exactly at the moment") << 1100.0 << QStringList({u"soon"_s, u"repeat"_s, u"later"_s})
                                               << 1200.0;
        QTest::newRow("one passed") << 1150.0 << QStringList({u"repeat"_s, u"later"_s}) << 1200.0;
        // The repetition steps on from 1200 by 600 s: 1800 has passed at 2000, so 2400 is next.
        QTest::newRow("repetition moves on") << 2000.0 << QStringList({u"repeat"_s, u"later"_s}) << 2400.0;
        // 9000 is itself on the grid, 1200 + 13 × 600, and the repetition still moves on to 9600:
        // unlike a one-off, it must end up after the present.
        QTest::newRow("all one-offs passed") << 9000.0 << QStringList{u"repeat"_s} << 9600.0;
        // Set back by 100 s while not running: the intervals keep their time left.
        QTest::newRow("clock set back") << 900.0 << QStringList({u"soon"_s, u"repeat"_s, u"later"_s}) << 1100.0;
    }

    void restoreDropsWhatPassedWhileNotRunning()
    {
        QFETCH(double, now);
        QFETCH(QStringList, kept);
        QFETCH(double, repeatingFireDate);

        // Given out of time order, so restoring may not rely on a sorted list.
        const QList<NotificationSchedule::Entry> saved{
            {timedRequest(u"later"_s, NotificationTrigger::calendarDate(Date(5000))), Date(5000)},
            {timedRequest(u"soon"_s, NotificationTrigger::calendarDate(Date(1100))), Date(1100)},
            {timedRequest(u"repeat"_s, NotificationTrigger::timeInterval(600, true)), Date(1200)},
        };
        NotificationSchedule schedule;
        schedule.restore(saved, Date(1000), Date(now));
        // Kept in a variable because both iterators below must come from the same list. Comparing
        // sets leaves the order of the entries unchecked.
        QStringList sortedKept = scheduledIdentifiers(schedule);
        QCOMPARE(QSet<QString>(sortedKept.begin(), sortedKept.end()), QSet<QString>(kept.begin(), kept.end()));
        for (const NotificationSchedule::Entry &entry : schedule.entries()) {
            if (entry.request.identifier == u"repeat")
                QCOMPARE(entry.fireDate, Date(repeatingFireDate));
        }
        // Nothing may be overdue after a restore: whatever lay before the present was dropped or
        // moved on. The check stops just short of the present, since a one-off at exactly that
        // moment is rightly due.
        QVERIFY(schedule.takeDue(Date(now).addingSeconds(-0.001)).isEmpty());
    }
};

TALVOR_TEST_MAIN(TestNotificationSchedule)
#include "tst_notificationschedule.moc"
