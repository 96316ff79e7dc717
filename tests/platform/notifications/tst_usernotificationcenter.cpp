/*
 * Drives UserNotificationCenter against a recording notification server on a private session bus,
 * with a clock that the tests move by hand. A test builds a centre through Fixture, adds requests,
 * advances the clock, calls checkDueRequests() and then looks at what the server recorded. Since
 * the calls cross the bus, waitForNotifications() waits for arrivals that are expected, while
 * settle() has to come before a check that nothing more arrived. The state file belongs to the
 * fixture and not to a centre, so destroying one centre and building another plays a restart of
 * the program.
 */
#include "core/async/BlockingWait.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;
using talvor::Date;
using talvor::waitForTask;
using talvor::NotificationAuthorizationOption;
using talvor::NotificationAuthorizationOptions;
using talvor::NotificationAuthorizationStatus;
using talvor::NotificationError;
using talvor::NotificationRequest;
using talvor::NotificationTrigger;
using talvor::UserNotificationCenter;
using talvor::UserNotificationCenterOptions;
using talvor::test::FakeClock;
using talvor::test::PrivateSessionBus;
using talvor::test::RecordingNotificationServer;

namespace {

// The moment at which the fixture's clock begins. Due dates in the tests are offsets from it, so
// the results don't depend on the real time.
const Date start(760'000'000);

// Without a trigger the request is shown as soon as it is added. The user info repeats the
// identifier, which lets a test tell whose data came back with an activation. The body has no
// character that needs escaping, so it arrives unchanged even at a server that takes markup.
NotificationRequest request(const QString &identifier, std::optional<NotificationTrigger> trigger)
{
    NotificationRequest result;
    result.identifier = identifier;
    result.title = u"Standup"_s;
    result.body = u"Event · Mon 9:30"_s;
    result.sound = true;
    result.userInfo = QJsonObject{{u"item"_s, identifier}};
    result.trigger = trigger;
    return result;
}

// Keeps the order in which the centre reports the requests, which is by due moment and not by the
// order of adding.
QStringList pendingIdentifiers(const UserNotificationCenter &center)
{
    QStringList result;
    for (const NotificationRequest &pending : center.pendingRequests())
        result.append(pending.identifier);
    return result;
}

// A centre over the private bus with a fake clock and its own state file.
struct Fixture {
    // Declared first and so destroyed last: the server and the program's connection both live on
    // this bus.
    PrivateSessionBus bus;
    QTemporaryDir folder;
    // Centres get a pointer to this clock, so a centre must be gone before its fixture is.
    FakeClock clock{start};
    std::unique_ptr<RecordingNotificationServer> server;

    // The capabilities are what the server claims to support, and the centre adapts body and
    // actions to them. The server is made in the constructor body, when the bus is already up.
    explicit Fixture(QStringList capabilities = {u"body"_s, u"body-markup"_s, u"actions"_s})
    {
        server = std::make_unique<RecordingNotificationServer>(bus.connect(u"server"_s), std::move(capabilities));
    }

    QString statePath() const { return folder.filePath(u"state.json"_s); }

    // Building a second centre on one fixture acts as a restart: it reads the same state file and
    // clock but talks over a connection with a new name. Destroy the earlier centre first, since
    // program then refers to the newest connection only and settle() no longer covers the older
    // one.
    std::unique_ptr<UserNotificationCenter> center(talvor::NotificationAuthorizer authorizer = {})
    {
        UserNotificationCenterOptions options;
        options.checkInterval = checkInterval;
        options.stateFilePath = statePath();
        options.authorizer = std::move(authorizer);
        options.clock = &clock;
        program = bus.connect(u"program%1"_s.arg(++connections));
        return std::make_unique<UserNotificationCenter>(options, program);
    }

    // No authorizer is given, so asking is answered with yes. Waiting for the task means that
    // add() is already permitted when the centre is returned.
    std::unique_ptr<UserNotificationCenter> authorizedCenter()
    {
        auto result = center();
        waitForTask(result->requestAuthorization(NotificationAuthorizationOption::Alert));
        return result;
    }

    // The count is the total since the server was made, not the number of new arrivals: after one
    // notification has been seen, the next is awaited with 2. It returns at once if enough are
    // there, and gives up when 5 seconds pass without a further one.
    bool waitForNotifications(qsizetype count)
    {
        while (server->notifications().size() < count) {
            if (!QSignalSpy(server.get(), &RecordingNotificationServer::notified).wait(5000))
                return false;
        }
        return true;
    }

    // Two round trips from the program's connection to the server: whatever the program sent
    // before, including what it sent on the first answer, has reached the server after them.
    bool settle()
    {
        for (int trip = 0; trip < 2; ++trip) {
            const QDBusMessage call = QDBusMessage::createMethodCall(
                u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
                u"org.freedesktop.Notifications"_s, u"GetCapabilities"_s);
            QDBusPendingCallWatcher watcher(program.asyncCall(call));
            // The reply may already be in, and then there is no signal left to wait for, so the
            // state is tested before the spy waits.
            if (!watcher.isFinished() && !QSignalSpy(&watcher, &QDBusPendingCallWatcher::finished).wait(5000))
                return false;
        }
        return true;
    }

    int connections = 0;
    // QDBusConnection has no default constructor, hence the explicit name. center() assigns the
    // real connection, so settle() is of use only after a centre has been built.
    QDBusConnection program{QString()};
    // Longer than the 5 seconds that a single wait lasts, so that deliveries follow from the
    // explicit checkDueRequests() calls and not from the centre's timer. center() copies the
    // value, so a test has to change it before building the centre.
    std::chrono::milliseconds checkInterval{10'000};
};

} // namespace

class TestUserNotificationCenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void authorizationIsAskedOnceAndRemembered_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<NotificationAuthorizationStatus>("status");
        QTest::newRow("allowed") << true << NotificationAuthorizationStatus::Authorized;
        QTest::newRow("denied") << false << NotificationAuthorizationStatus::Denied;
    }

    // Runs once for a yes and once for a no, because a refusal has to be remembered just as firmly
    // as a permission.
    void authorizationIsAskedOnceAndRemembered()
    {
        QFETCH(bool, answer);
        QFETCH(NotificationAuthorizationStatus, status);
        Fixture fixture;
        QVERIFY(fixture.server->isRegistered());
        // The counter and the recorded options live outside the inner block, as the authorizer
        // writes to them by reference for both centres.
        int asked = 0;
        NotificationAuthorizationOptions askedFor;
        const auto authorizer = [&](NotificationAuthorizationOptions options) -> QCoro::Task<bool> {
            ++asked;
            askedFor = options;
            co_return answer;
        };
        {
            auto center = fixture.center(authorizer);
            QCOMPARE(center->authorizationStatus(), NotificationAuthorizationStatus::NotDetermined);
            // Before the question has been answered, add() refuses even a well-formed request.
            QCOMPARE(center->add(request(u"a"_s, NotificationTrigger::timeInterval(60))).error(),
                     NotificationError::NotAuthorized);
            QSignalSpy changed(center.get(), &UserNotificationCenter::authorizationStatusChanged);
            const NotificationAuthorizationOptions options = NotificationAuthorizationOption::Alert
                | NotificationAuthorizationOption::Sound | NotificationAuthorizationOption::Badge;
            QCOMPARE(waitForTask(center->requestAuthorization(options)), answer);
            // The second call returns the stored answer; the count of 1 at the end proves that the
            // authorizer was not run again.
            QCOMPARE(waitForTask(center->requestAuthorization(options)), answer);
            QCOMPARE(center->authorizationStatus(), status);
            // Two requests but one change of status, so the signal is tied to the change and not
            // to the asking.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(askedFor, options);
            // The same request that was refused above is now accepted if the answer was yes and
            // still refused if it was no.
            QCOMPARE(center->add(request(u"a"_s, NotificationTrigger::timeInterval(60))).hasValue(), answer);
        }
        // The first centre is destroyed by now, so this status can come only from the state file.
        auto restarted = fixture.center(authorizer);
        QCOMPARE(restarted->authorizationStatus(), status);
        QCOMPARE(waitForTask(restarted->requestAuthorization(NotificationAuthorizationOption::Alert)), answer);
        QCOMPARE(asked, 1);
    }

    void withoutAuthorizerAskingAllows()
    {
        Fixture fixture;
        auto center = fixture.center();
        QVERIFY(waitForTask(center->requestAuthorization(NotificationAuthorizationOption::Alert)));
        QCOMPARE(center->authorizationStatus(), NotificationAuthorizationStatus::Authorized);
    }

    void refusesRequestsBeyondTheLimits_data()
    {
        QTest::addColumn<NotificationRequest>("candidate");
        // Holds a NotificationError as a number, with 0 for a request that must be accepted. That
        // works as long as none of the errors used in the rows has the value 0.
        QTest::addColumn<int>("error");

        // Starts from a request that is valid in full and changes one thing, so a refusal can be
        // put down to that change alone.
        const auto with = [](auto change) {
            NotificationRequest candidate = request(u"id"_s, NotificationTrigger::timeInterval(60));
            change(candidate);
            return candidate;
        };
        // The letter x takes one byte in UTF-8, so here the number of characters equals the number
        // of bytes and the limit is met exactly.
        const QString longest(NotificationRequest::maximumIdentifierBytes, u'x');
        const QString longestText(NotificationRequest::maximumTextBytes, u'x');
        QTest::newRow("identifier at the limit") << with([&](auto &r) { r.identifier = longest; }) << 0;
        QTest::newRow("empty identifier") << with([](auto &r) { r.identifier.clear(); })
                                          << int(NotificationError::InvalidIdentifier);
        QTest::newRow("identifier a byte too long") << with([&](auto &r) { r.identifier = longest + u'x'; })
                                                    << int(NotificationError::InvalidIdentifier);
        // 128 two-byte characters are 256 bytes; one more is over.
        QTest::newRow("identifier counted in bytes") << with([](auto &r) { r.identifier = QString(129, u'ж'); })
                                                     << int(NotificationError::InvalidIdentifier);
        QTest::newRow("body at the limit") << with([&](auto &r) { r.body = longestText; }) << 0;
        QTest::newRow("body too long") << with([&](auto &r) { r.body = longestText + u'x'; })
                                       << int(NotificationError::ContentTooLarge);
        QTest::newRow("title too long") << with([&](auto &r) { r.title = longestText + u'x'; })
                                        << int(NotificationError::ContentTooLarge);
        // The value alone is as long as the longest text allowed, and the key, quotes and braces
        // of the JSON come on top of it.
        QTest::newRow("user info too large")
            << with([&](auto &r) { r.userInfo = QJsonObject{{u"k"_s, longestText}}; })
            << int(NotificationError::ContentTooLarge);
        QTest::newRow("zero interval") << with([](auto &r) { r.trigger = NotificationTrigger::timeInterval(0); })
                                       << int(NotificationError::InvalidTrigger);
        QTest::newRow("infinite interval")
            << with([](auto &r) { r.trigger = NotificationTrigger::timeInterval(qInf()); })
            << int(NotificationError::InvalidTrigger);
        // Together with the next row this pins the boundary for repeating: 59 seconds is refused
        // and 60 is accepted. A single interval has no such minimum.
        QTest::newRow("repeating under a minute")
            << with([](auto &r) { r.trigger = NotificationTrigger::timeInterval(59, true); })
            << int(NotificationError::InvalidTrigger);
        QTest::newRow("repeating every minute")
            << with([](auto &r) { r.trigger = NotificationTrigger::timeInterval(60, true); }) << 0;
        // The date equals the clock's current time, so a moment that is exactly now already counts
        // as passed.
        QTest::newRow("date already passed")
            << with([](auto &r) { r.trigger = NotificationTrigger::calendarDate(start); })
            << int(NotificationError::InvalidTrigger);
        // The date lies 60 seconds ahead and would be valid by itself; setting repeats afterwards
        // is what makes the trigger invalid.
        QTest::newRow("repeating date") << with([](auto &r) {
            r.trigger = NotificationTrigger::calendarDate(start.addingSeconds(60));
            r.trigger->repeats = true;
        }) << int(NotificationError::InvalidTrigger);
    }

    void refusesRequestsBeyondTheLimits()
    {
        QFETCH(NotificationRequest, candidate);
        QFETCH(int, error);
        Fixture fixture;
        auto center = fixture.authorizedCenter();
        const auto added = center->add(candidate);
        QCOMPARE(added.hasValue(), error == 0);
        if (error != 0) {
            QCOMPARE(int(added.error()), error);
            // A refused request must leave no trace in the pending set.
            QVERIFY(center->pendingRequests().isEmpty());
        }
    }

    // The identifiers run from 0 up to one below the maximum, so the set is exactly full when the
    // extra request arrives. The bound counts distinct identifiers, which is why adding 7 again
    // goes through.
    void thePendingSetIsBounded()
    {
        Fixture fixture;
        auto center = fixture.authorizedCenter();
        for (qsizetype i = 0; i < UserNotificationCenter::maximumPendingRequests; ++i)
            QVERIFY(center->add(request(QString::number(i), NotificationTrigger::timeInterval(60))));
        QCOMPARE(center->add(request(u"one more"_s, NotificationTrigger::timeInterval(60))).error(),
                 NotificationError::TooManyPendingRequests);
        // Replacing a pending one still works.
        QVERIFY(center->add(request(u"7"_s, NotificationTrigger::timeInterval(120))));
    }

    void firesWhenTheClockReachesTheMoment()
    {
        Fixture fixture;
        auto center = fixture.authorizedCenter();
        QVERIFY(center->add(request(u"talvor.alarm.evt.A.0"_s, NotificationTrigger::timeInterval(600))));
        QVERIFY(center->add(request(u"talvor.alarm.evt.B.0"_s, NotificationTrigger::calendarDate(start.addingSeconds(300)))));
        // A was added first but is due at 600 seconds and B at 300, so B leads the list.
        QCOMPARE(pendingIdentifiers(*center), QStringList({u"talvor.alarm.evt.B.0"_s, u"talvor.alarm.evt.A.0"_s}));

        fixture.clock.advance(299);
        center->checkDueRequests();
        // 299 and 1 make exactly 300, the moment of B: a request is due once its moment is
        // reached, not only after it. A still has 300 seconds to go and stays pending.
        fixture.clock.advance(1);
        center->checkDueRequests();
        QVERIFY(fixture.waitForNotifications(1));
        QCOMPARE(pendingIdentifiers(*center), QStringList{u"talvor.alarm.evt.A.0"_s});

        const auto &shown = fixture.server->notifications().first();
        QCOMPARE(shown.applicationName, u"Talvor"_s);
        QCOMPARE(shown.summary, u"Standup"_s);
        QCOMPARE(shown.body, u"Event · Mon 9:30"_s);
        // In the notification protocol 0 means a new notification that replaces none.
        QCOMPARE(shown.replacesId, 0u);
        // The list alternates between action keys and labels. The key default stands for a click
        // on the notification itself, which activationAndClosing() relies on.
        QCOMPARE(shown.actions, QStringList({u"default"_s, QString()}));
        QCOMPARE(shown.hints.value(u"desktop-entry"_s).toString(), u"talvor"_s);
        QCOMPARE(shown.hints.value(u"sound-name"_s).toString(), u"message-new-instant"_s);
        QVERIFY(!shown.hints.contains(u"suppress-sound"_s));

        // The machine slept past the second moment.
        fixture.clock.advance(7200);
        // The clock now stands at 7500 seconds, far beyond the 600 of A. A centre that was running
        // still shows a request it finds overdue, unlike one that was started after the moment had
        // gone by.
        center->checkDueRequests();
        QVERIFY(fixture.waitForNotifications(2));
        QVERIFY(center->pendingRequests().isEmpty());
    }

    // There is no call to checkDueRequests() here, so the notification can come only from the
    // centre's own timer. An hour of fake time passes in one step, which shows that the timer
    // compares with the clock again on each tick and doesn't sleep for the length of the interval.
    void itsTimerReReadsTheClock()
    {
        Fixture fixture;
        fixture.checkInterval = std::chrono::milliseconds(1);
        auto center = fixture.authorizedCenter();
        QVERIFY(center->add(request(u"a"_s, NotificationTrigger::timeInterval(3600))));
        fixture.clock.advance(3600);
        QVERIFY(fixture.waitForNotifications(1));
        QVERIFY(center->pendingRequests().isEmpty());
    }

    // An interval counts time that has passed, not a fixed date. 1000 seconds go by before the
    // clock is set back, so 500 are left: after 499 more the request is still pending, and after
    // one more it fires, though the clock then reads 2100 seconds before the start.
    void clockSetBackDelaysNothingTwice()
    {
        Fixture fixture;
        auto center = fixture.authorizedCenter();
        QVERIFY(center->add(request(u"timer"_s, NotificationTrigger::timeInterval(1500))));
        fixture.clock.advance(1000);
        center->checkDueRequests();
        fixture.clock.advance(-3600);
        // Checking on both sides of the jump lets the centre see the clock at 1000 and then at
        // -2600, so it can tell that time was set back.
        center->checkDueRequests();
        fixture.clock.advance(499);
        center->checkDueRequests();
        QCOMPARE(pendingIdentifiers(*center), QStringList{u"timer"_s});
        fixture.clock.advance(1);
        center->checkDueRequests();
        QVERIFY(fixture.waitForNotifications(1));
        // This brings the clock to 1500 seconds after the start, the moment first planned. A
        // request that has fired must not fire again when the clock gets there a second time.
        fixture.clock.advance(3600);
        center->checkDueRequests();
        QVERIFY(fixture.settle());
        QCOMPARE(fixture.server->notifications().size(), 1);
    }

    void requestWithoutTriggerIsShownAtOnce_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("actions");

        const QString text = u"Focus <25> & done"_s;
        // A server that reads markup gets the special characters escaped, or it would take <25>
        // for a tag.
        QTest::newRow("markup server") << QStringList({u"body-markup"_s, u"actions"_s}) << false
                                       << u"Focus &lt;25&gt; &amp; done"_s << QStringList({u"default"_s, QString()});
        // Without the markup capability the text goes out as it is, since escapes would be shown
        // literally. Without the actions capability no action is offered.
        QTest::newRow("plain server") << QStringList{u"body"_s} << true << text << QStringList();
    }

    void requestWithoutTriggerIsShownAtOnce()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, sound);
        QFETCH(QString, body);
        QFETCH(QStringList, actions);

        Fixture fixture(capabilities);
        auto center = fixture.authorizedCenter();
        NotificationRequest timer = request(u"talvor.timer.1"_s, std::nullopt);
        timer.body = u"Focus <25> & done"_s;
        timer.sound = sound;
        QVERIFY(center->add(timer));
        // Checked before waiting for the server: such a request never enters the pending set, not
        // even until it is delivered.
        QVERIFY(center->pendingRequests().isEmpty());
        QVERIFY(fixture.waitForNotifications(1));
        const auto &shown = fixture.server->notifications().first();
        QCOMPARE(shown.body, body);
        QCOMPARE(shown.actions, actions);
        // A missing hint reads as false, so with sound on this holds without the hint being sent.
        QCOMPARE(shown.hints.value(u"suppress-sound"_s).toBool(), !sound);
        QCOMPARE(shown.hints.contains(u"sound-name"_s), sound);
    }

    void removesPendingRequests()
    {
        Fixture fixture;
        auto center = fixture.authorizedCenter();
        for (const QString &identifier : {u"a"_s, u"b"_s, u"c"_s})
            QVERIFY(center->add(request(identifier, NotificationTrigger::timeInterval(60))));
        // An identifier that isn't pending is passed over and doesn't keep the others from being
        // removed.
        center->removePendingRequests({u"b"_s, u"unknown"_s});
        QCOMPARE(pendingIdentifiers(*center), QStringList({u"a"_s, u"c"_s}));
        center->removeAllPendingRequests();
        QVERIFY(center->pendingRequests().isEmpty());
        // Moves past the 60 seconds of the three requests, so one that had survived the removal
        // would be shown now.
        fixture.clock.advance(120);
        center->checkDueRequests();
        QVERIFY(fixture.settle());
        QVERIFY(fixture.server->notifications().isEmpty());
    }

    void pendingRequestsOutliveTheProgramButNotTheirMoment()
    {
        Fixture fixture;
        {
            auto center = fixture.authorizedCenter();
            QVERIFY(center->add(request(u"soon"_s, NotificationTrigger::timeInterval(60))));
            QVERIFY(center->add(request(u"later"_s, NotificationTrigger::calendarDate(start.addingSeconds(3600)))));
        }
        // Not running while "soon" came due: it is dropped, not shown late.
        fixture.clock.advance(120);
        auto restarted = fixture.center();
        QCOMPARE(restarted->authorizationStatus(), NotificationAuthorizationStatus::Authorized);
        QCOMPARE(pendingIdentifiers(*restarted), QStringList{u"later"_s});
        // Compares the whole request, so title, body, sound, user info and trigger must come
        // through the state file unchanged.
        QCOMPARE(restarted->pendingRequests().first(),
                 request(u"later"_s, NotificationTrigger::calendarDate(start.addingSeconds(3600))));
        restarted->checkDueRequests();
        QVERIFY(fixture.settle());
        QVERIFY(fixture.server->notifications().isEmpty());
        // 120 and 3480 make 3600, exactly the moment of the request that was kept.
        fixture.clock.advance(3480);
        restarted->checkDueRequests();
        QVERIFY(fixture.waitForNotifications(1));
        QCOMPARE(fixture.server->notifications().size(), 1);
    }

    // The destructor must not leave the file with the state of a write that was already under way.
    // The clock stands still throughout, so the last centre drops nothing as overdue, and a
    // missing identifier would mean a lost write.
    void quittingWhileTheStateIsWrittenKeepsTheNewest()
    {
        Fixture fixture;
        QStringList added;
        {
            auto center = fixture.authorizedCenter();
            for (int i = 0; i < 500; ++i) {
                added.append(u"early.%1"_s.arg(i));
                // Each request is due one second after the one before, from 60 to 559 seconds, so
                // the order by due moment is also the order of adding and the lists can be
                // compared directly.
                QVERIFY(center->add(request(added.last(), NotificationTrigger::timeInterval(60 + i))));
            }
            // The write of these is handed to the worker; the next change comes while it runs.
            QCoreApplication::processEvents();
            added.append(u"late"_s);
            QVERIFY(center->add(request(added.last(), NotificationTrigger::timeInterval(3600))));
        }
        QCOMPARE(pendingIdentifiers(*fixture.center()), added);
    }

    // The JSON breaks off in the middle of the object. The centre then starts as if there were no
    // state and moves the file to a Quarantine folder beside it, so its content isn't lost.
    void damagedStateFileIsSetAside()
    {
        Fixture fixture;
        QFile file(fixture.statePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\":1,\"authorization\":");
        file.close();
        auto center = fixture.center();
        QCOMPARE(center->authorizationStatus(), NotificationAuthorizationStatus::NotDetermined);
        const QStringList aside = QDir(fixture.folder.filePath(u"Quarantine"_s)).entryList({u"state.json.*.corrupt"_s});
        QCOMPARE(aside.size(), 1);
        QVERIFY(waitForTask(center->requestAuthorization(NotificationAuthorizationOption::Alert)));
        // Destroying the centre gets the new answer written before the next one reads the file,
        // which proves that storing works again after the damage.
        center.reset();
        QCOMPARE(fixture.center()->authorizationStatus(), NotificationAuthorizationStatus::Authorized);
    }

    // The centre goes on working in memory, with authorization and add() succeeding, but reports a
    // storage error and leaves the file as it was.
    void stateOfAnotherVersionIsNeverOverwritten()
    {
        Fixture fixture;
        const QByteArray newer = R"({"version":2,"authorization":"authorized"})";
        QFile file(fixture.statePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(newer);
        file.close();
        {
            auto center = fixture.center();
            QVERIFY(waitForTask(center->requestAuthorization(NotificationAuthorizationOption::Alert)));
            QVERIFY(center->add(request(u"a"_s, NotificationTrigger::timeInterval(60))));
            // The error shows up some time after add() has returned, so it is polled for.
            QTRY_VERIFY(center->storageError().has_value());
        }
        // Read after the centre is destroyed, so that a write made on shutdown would be noticed as
        // well.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), newer);
    }

    void activationAndClosing()
    {
        Fixture fixture;
        auto center = fixture.authorizedCenter();
        QSignalSpy activated(center.get(), &UserNotificationCenter::notificationActivated);
        QVERIFY(center->add(request(u"first"_s, std::nullopt)));
        QVERIFY(center->add(request(u"second"_s, std::nullopt)));
        QVERIFY(fixture.waitForNotifications(2));
        // The server assigns the id in its reply. The centre must have that reply before it can
        // match an action or a closing to an identifier, and the round trips make sure it has.
        QVERIFY(fixture.settle());
        const uint first = fixture.server->notifications().at(0).id;
        const uint second = fixture.server->notifications().at(1).id;

        fixture.server->invokeAction(second, u"default"_s);
        QVERIFY(activated.wait(5000));
        QCOMPARE(activated.first().at(0).toString(), u"second"_s);
        // The user info given to add() comes back with the activation, so the receiver needn't
        // look the request up.
        QCOMPARE(activated.first().at(1).toJsonObject(), QJsonObject({{u"item"_s, u"second"_s}}));

        // A notification shown again with the same identifier replaces the one on screen.
        QVERIFY(center->add(request(u"first"_s, std::nullopt)));
        QVERIFY(fixture.waitForNotifications(3));
        QVERIFY(fixture.settle());
        QCOMPARE(fixture.server->notifications().at(2).replacesId, first);

        QSignalSpy closeRequests(fixture.server.get(), &RecordingNotificationServer::closeRequested);
        center->removeDeliveredNotifications({u"first"_s});
        QVERIFY(closeRequests.wait(5000));
        // The id closed is the one first assigned, as the replacement took over the place of the
        // earlier notification.
        QCOMPARE(fixture.server->closed(), QList<uint>{first});

        // Closed by the server: nothing left to close, and no activation for it.
        fixture.server->reportClosed(second, 2);
        fixture.server->invokeAction(second, u"default"_s);
        // The server's answers follow the signals it sent before them on the same connection, so
        // the centre has seen the closing and the action by now.
        QVERIFY(fixture.settle());
        center->removeAllDeliveredNotifications();
        QVERIFY(fixture.settle());
        // The first was closed on request and the second by the server, so removing all sends no
        // further close call.
        QCOMPARE(fixture.server->closed(), QList<uint>{first});
        QCOMPARE(activated.count(), 1);
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output has to be included below; without it
// the meta-object code would be missing at link time.
TALVOR_TEST_MAIN(TestUserNotificationCenter)
#include "tst_usernotificationcenter.moc"
