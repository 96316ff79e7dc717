/*
 * Drives the focus timer on a fake clock and checks the time it reports, the sound callback it
 * runs and the notification that reaches a recording server. Each test body builds its own Focus,
 * so no state passes from one test to the next. Time moves only when a test advances the clock;
 * pass() then calls tick() by hand so that the timer looks at it. The sound count can be read at
 * once, but the notification crosses a bus, so tests read it through shown(), which waits.
 */
#include "platform/notifications/UserNotificationCenter.h"
#include "shell/focus/PomodoroTimer.h"
#include "store/gateway/NotificationService.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The timer over the real notification service, whose centre talks to a server of the test's
// own on a private bus; one fake clock for all of them.
struct Focus {
    explicit Focus(bool allowNotifications = true) : answer(allowNotifications) {}

    // Members are built in this order and later ones use earlier ones: the centre needs the clock,
    // folder and bus, the service needs the centre, and the timer needs the service. Moving one up
    // would hand out something not yet built.
    bool answer;
    FakeClock clock{Date(760'000'000)};
    PrivateSessionBus bus;
    RecordingNotificationServer server{bus.connect(u"server"_s), {u"body"_s}};
    QTemporaryDir folder;
    UserNotificationCenter center{centerOptions(), bus.connect(u"program"_s)};
    NotificationService notifications{center, clock};
    int sounds = 0;
    PomodoroTimer timer{notifications, [this] { ++sounds; }, clock};

    UserNotificationCenterOptions centerOptions()
    {
        UserNotificationCenterOptions options;
        options.stateFilePath = folder.filePath(u"notifications.json"_s);
        options.clock = &clock;
        options.checkInterval = std::chrono::hours(1);
        // Reads the flag when the centre asks, so Focus(false) acts as a user who refuses
        // notifications.
        options.authorizer = [this](NotificationAuthorizationOptions) -> QCoro::Task<bool> { co_return answer; };
        return options;
    }

    // Moves the clock and lets the ticker look at it.
    void pass(double seconds)
    {
        clock.advance(seconds);
        // Called even when the timer is paused or stopped, so tests also show that a tick on a
        // halted timer changes nothing.
        timer.tick();
    }

    // The bodies of the notifications the server was asked to show, after waiting for `count`.
    QStringList shown(qsizetype count)
    {
        QSignalSpy notified(&server, &RecordingNotificationServer::notified);
        // The size is checked before waiting, so notifications that already arrived cost no time.
        // Five seconds without a signal end the loop, and the list may then be shorter than
        // `count`; extra notifications make it longer. Either way the caller's comparison fails.
        while (server.notifications().size() < count && notified.wait(5000)) {
        }
        QStringList bodies;
        for (const auto &notification : server.notifications())
            bodies << notification.body;
        return bodies;
    }
};

} // namespace

class PomodoroTimerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsIdle()
    {
        Focus focus;
        QCOMPARE(focus.timer.total(), 0.0);
        QCOMPARE(focus.timer.remainingText(), u"00:00"_s);
        QCOMPARE(focus.timer.progress(), 0.0);
        QVERIFY(!focus.timer.isTicking());
        // With no time left there is nothing to resume, so the timer must stay idle.
        focus.timer.resume();
        QVERIFY(!focus.timer.running());
    }

    void startLength_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("total");

        QTest::newRow("25 minutes") << 25 << 1500.0;
        // Lengths below one minute are raised to one: 0 and -5 both give 60 seconds.
        QTest::newRow("zero runs a minute") << 0 << 60.0;
        QTest::newRow("negative runs a minute") << -5 << 60.0;
    }

    void startLength()
    {
        QFETCH(int, minutes);
        QFETCH(double, total);

        Focus focus;
        focus.timer.start(minutes);
        QCOMPARE(focus.timer.total(), total);
        QCOMPARE(focus.timer.remaining(), total);
        QVERIFY(focus.timer.running());
        QVERIFY(focus.timer.isTicking());
    }

    void countsDownFromTheEndInstant()
    {
        Focus focus;
        focus.timer.start(25);
        QCOMPARE(focus.timer.remainingText(), u"25:00"_s);
        QCOMPARE(focus.timer.progress(), 0.0);

        focus.pass(90);
        QCOMPARE(focus.timer.remainingText(), u"23:30"_s);
        // Progress is the share already elapsed: 90 of 1500 seconds is 0.06.
        QCOMPARE(focus.timer.progress(), 0.06);

        // A late tick catches up at once: nothing drifts.
        focus.clock.advance(600);
        focus.pass(0.25);
        // 90 + 600 + 0.25 seconds have passed, so 809.75 are left although only two ticks ran.
        QCOMPARE(focus.timer.remaining(), 1500 - 690.25);
    }

    void remainingText_data()
    {
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("text");

        // Seconds are rounded to the nearest whole one: 59.5 becomes a full minute and 0.4 becomes
        // zero. Minutes do not roll over into hours, so two hours read 120:00.
        QTest::newRow("59.5 s") << 59.5 << u"01:00"_s;
        QTest::newRow("0.4 s") << 0.4 << u"00:00"_s;
        QTest::newRow("one hour") << 3600.0 << u"60:00"_s;
        QTest::newRow("two hours") << 7200.0 << u"120:00"_s;
        // Neither NaN nor 1e300 can be turned into a count of seconds, so the text falls back to
        // zero.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"00:00"_s;
        QTest::newRow("huge") << 1e300 << u"00:00"_s;
    }

    void remainingText()
    {
        QFETCH(double, remaining);
        QFETCH(QString, text);

        Focus focus;
        focus.timer.setRemaining(remaining);
        QCOMPARE(focus.timer.remainingText(), text);
    }

    void pauseKeepsTheTimeLeft()
    {
        Focus focus;
        focus.timer.start(25);
        focus.pass(900);

        focus.timer.pause();
        QVERIFY(!focus.timer.running());
        QVERIFY(!focus.timer.isTicking());
        QCOMPARE(focus.timer.remainingText(), u"10:00"_s);

        // 900 of 1500 seconds ran, which leaves 600. The hour spent paused must not count, so 599
        // seconds after the resume one second is still left.
        focus.pass(3600);
        QCOMPARE(focus.timer.remainingText(), u"10:00"_s);
        focus.timer.resume();
        focus.pass(599);
        QCOMPARE(focus.timer.remainingText(), u"00:01"_s);
        QCOMPARE(focus.sounds, 0);
        focus.pass(1);
        QVERIFY(!focus.timer.running());
        QCOMPARE(focus.sounds, 1);
        // The notification names the length that was started, pauses or not.
        QCOMPARE(focus.shown(1), QStringList{u"25 min focus finished."_s});
    }

    void endSignalsOnceAndResets()
    {
        Focus focus;
        QSignalSpy running(&focus.timer, &PomodoroTimer::runningChanged);
        focus.timer.start(1);
        focus.pass(60);

        QVERIFY(!focus.timer.running());
        QVERIFY(!focus.timer.isTicking());
        QCOMPARE(focus.timer.total(), 0.0);
        QCOMPARE(focus.timer.remaining(), 0.0);
        QCOMPARE(focus.timer.progress(), 0.0);
        // One change for the start and one for the end.
        QCOMPARE(running.size(), 2);
        // Ticking on past the end must not play the sound a second time.
        focus.pass(60);
        QCOMPARE(focus.sounds, 1);
        QCOMPARE(focus.shown(1), QStringList{u"1 min focus finished."_s});
    }

    void pauseAfterTheEndFinishes()
    {
        Focus focus;
        focus.timer.start(1);
        focus.pass(30);
        // The end passes before the next tick.
        focus.clock.advance(31);

        // Pausing has to look at the clock itself: 30 + 31 seconds is past the 60 of the session,
        // so it ends as finished instead of being kept as a pause with nothing left.
        focus.timer.pause();

        QVERIFY(!focus.timer.running());
        QCOMPARE(focus.timer.total(), 0.0);
        QCOMPARE(focus.sounds, 1);
        QCOMPARE(focus.shown(1), QStringList{u"1 min focus finished."_s});
        focus.timer.resume();
        QVERIFY(!focus.timer.running());
    }

    void stopEndsSilently()
    {
        Focus focus;
        focus.timer.start(25);
        focus.pass(10);
        focus.timer.stop();

        QVERIFY(!focus.timer.running());
        QVERIFY(!focus.timer.isTicking());
        QCOMPARE(focus.timer.total(), 0.0);
        QCOMPARE(focus.timer.remaining(), 0.0);
        // Goes past the instant at which the stopped session would have ended.
        focus.pass(1500);
        QCOMPARE(focus.sounds, 0);
    }

    void newSessionReplacesTheRunningOne()
    {
        Focus focus;
        focus.timer.start(1);
        focus.pass(50);
        focus.timer.start(2);
        focus.pass(30);
        // 80 seconds after the first start, its 60-second end has passed without a sound, because
        // the second start replaced it. The new session has 120 - 30 = 90 seconds left.
        QCOMPARE(focus.sounds, 0);
        QCOMPARE(focus.timer.remainingText(), u"01:30"_s);
        focus.pass(90);
        QCOMPARE(focus.sounds, 1);
        QCOMPARE(focus.shown(1), QStringList{u"2 min focus finished."_s});
    }

    void withoutPermissionOnlyTheSoundPlays()
    {
        Focus focus(false);
        focus.timer.start(1);
        focus.pass(60);
        // The sound does not depend on the permission; only the notification does.
        QCOMPARE(focus.sounds, 1);
        QVERIFY(!focus.notifications.authorized());
    }

    void propertiesNotifyOnlyOnChange()
    {
        Focus focus;
        QSignalSpy remaining(&focus.timer, &PomodoroTimer::remainingChanged);
        focus.timer.start(1);
        QCOMPARE(remaining.size(), 1);
        focus.timer.pause();
        focus.timer.pause();
        // The start changed the value from 0 to 60. The clock has not moved since, so neither
        // pause changes it again.
        QCOMPARE(remaining.size(), 1);
    }
};

TALVOR_TEST_MAIN(PomodoroTimerTest)
#include "tst_pomodorotimer.moc"
