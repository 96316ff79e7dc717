/*
 * Runs the action behind the welcome's start choice, with or without the tour, and checks its
 * outcome and what it leaves in the host, the tour and the settings. With the tour it requests
 * access, and while that is denied an alert decides whether to ask again or give up; the tour
 * itself begins on a later turn of the event loop, after the run has finished. Without the tour it
 * opens the notes and starts plainly. The tour's bootstrap flag marks a running start: it refuses
 * a second one and must be down again when the run ends.
 */
#include "core/async/BlockingWait.h"
#include "shell/model/WelcomeStart.h"
#include "tests/shell/model/StateFixture.h"
#include "tests/support/TestMain.h"

#include <QCoroTimer>

#include <optional>

using namespace talvor;
using namespace talvor::test;

using Outcome = WelcomeStart::Outcome;
using namespace std::chrono_literals;

namespace {

// Stands in for what surrounds the action, counting how often the welcome was left and the alert
// shown, and scripting the alert's answers.
struct WelcomeFixture : OnboardingFixture {
    int leftWelcome = 0;
    int alerts = 0;
    // Whether a start still counted as running while the alert was up.
    bool bootstrappingDuringAlert = false;
    // The alerts answered with "Ask Again" before one is answered "Not Now"; the answer given
    // last grants access when the host is set to.
    int askAgain = 0;
    bool grantOnLastAsk = false;

    // Both callbacks capture this fixture by pointer, so it must stay in place and outlive the
    // action made here.
    WelcomeStart action()
    {
        return WelcomeStart{host, tour, settings, [this] { ++leftWelcome; },
                            [this]() -> QCoro::Task<bool> {
                                ++alerts;
                                bootstrappingDuringAlert = tour.welcomeBootstrapInProgress();
                                const bool again = alerts <= askAgain;
                                // With askAgain = 2, alerts 1 and 2 answer true and the third
                                // answers false. The host's answer is set at alert 2, just before
                                // the last repeated request. With askAgain = 0 the host is left as
                                // it was.
                                if (again && alerts == askAgain)
                                    host.grantOnRequest = grantOnLastAsk;
                                co_return again;
                            }};
    }
};

} // namespace

class WelcomeStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tourWithAccessStartsOnTheNextTurn()
    {
        WelcomeFixture f;
        WelcomeStart start = f.action();

        const Outcome outcome = waitForTask(start.run(true, f.windowA));

        QCOMPARE(outcome, Outcome::TourStarting);
        QCOMPARE(f.host.calls, QStringList{QStringLiteral("startRequestingAccess")});
        QVERIFY(f.settings.welcomeShown());
        QCOMPARE(f.leftWelcome, 1);
        QVERIFY(!f.tour.welcomeBootstrapInProgress());
        // The run has returned but the tour is only queued, so it is not active until QTRY_VERIFY
        // lets the event loop turn.
        QVERIFY(!f.tour.presentationActive());
        QTRY_VERIFY(f.tour.presentationActive());
        QCOMPARE(f.tour.targetWindowID(), f.windowA);
        QCOMPARE(f.tour.step(), LiveOnboardingStep::TaskLists);
    }

    void tourWithoutAccessShowsTheAlert()
    {
        WelcomeFixture f;
        f.host.accessGranted = false;
        f.host.grantOnRequest = false;
        WelcomeStart start = f.action();

        QCOMPARE(waitForTask(start.run(true, f.windowA)), Outcome::AccessMissing);

        QCOMPARE(f.alerts, 1);
        // The start still counts as running while the user reads the alert, so no second one can
        // begin meanwhile.
        QVERIFY(f.bootstrappingDuringAlert);
        QVERIFY(!f.tour.welcomeBootstrapInProgress());
        QVERIFY(f.settings.welcomeShown());
        // Gives a wrongly queued tour the chance to begin before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(!f.tour.presentationActive());
        // The tour stays chosen: it starts once access is granted and the window is key.
        QVERIFY(f.settings.pendingFirstRunTour());
    }

    void askingAgainFromTheAlert_data()
    {
        QTest::addColumn<int>("askAgain");
        QTest::addColumn<bool>("grantOnLastAsk");
        QTest::addColumn<int>("alerts");
        QTest::addColumn<int>("requests");
        QTest::addColumn<Outcome>("outcome");
        // The first request is denied, the alert answers "again" and the second is granted: one
        // alert, two requests. In the next row each of three requests is denied and followed by an
        // alert.
        QTest::newRow("granted the second time") << 1 << true << 1 << 2 << Outcome::TourStarting;
        QTest::newRow("denied again, then not now") << 2 << false << 3 << 3 << Outcome::AccessMissing;
    }

    void askingAgainFromTheAlert()
    {
        QFETCH(int, askAgain);
        QFETCH(bool, grantOnLastAsk);
        QFETCH(int, alerts);
        QFETCH(int, requests);
        QFETCH(Outcome, outcome);
        WelcomeFixture f;
        f.host.accessGranted = false;
        f.host.grantOnRequest = false;
        f.askAgain = askAgain;
        f.grantOnLastAsk = grantOnLastAsk;
        WelcomeStart start = f.action();

        QCOMPARE(waitForTask(start.run(true, f.windowA)), outcome);

        QCOMPARE(f.alerts, alerts);
        QCOMPARE(f.host.calls.count(QStringLiteral("startRequestingAccess")), requests);
        QVERIFY(!f.tour.welcomeBootstrapInProgress());
        // However many times access is asked for, the welcome is left once.
        QCOMPARE(f.leftWelcome, 1);
        QTRY_COMPARE(f.tour.presentationActive(), outcome == Outcome::TourStarting);
    }

    // The window holding the start closes while the access alert is up, and the next window's
    // start takes its place: the run still ends its own start and touches nothing of the other.
    void aStartWhoseWindowClosedEndsOnItsOwn()
    {
        WelcomeFixture f;
        f.host.accessGranted = false;
        f.host.grantOnRequest = false;
        std::optional<WelcomeStart> held;
        held.emplace(WelcomeStart{f.host, f.tour, f.settings, [&f] { ++f.leftWelcome; },
                                  []() -> QCoro::Task<bool> {
                                      // Suspends even at 0 ms, so run() hands control back to the
                                      // test with the alert still open. The lambda captures
                                      // nothing, so it can resume after the action holding it is
                                      // gone.
                                      co_await QCoro::sleepFor(0ms);
                                      co_return false;
                                  }});
        QCoro::Task<Outcome> running = held->run(true, f.windowA);
        QVERIFY(f.tour.welcomeBootstrapInProgress());

        WelcomeFixture other;
        // The optional builds the second action in the same storage. A run that read the action's
        // members after resuming would therefore reach the other window's objects, which the
        // checks below would show.
        held.reset();
        held.emplace(WelcomeStart{other.host, other.tour, other.settings, [&other] { ++other.leftWelcome; }, {}});

        QCOMPARE(waitForTask(std::move(running)), Outcome::AccessMissing);
        QVERIFY(!f.tour.welcomeBootstrapInProgress());
        QVERIFY(f.settings.welcomeShown());
        QCOMPARE(f.leftWelcome, 1);
        // The second action was never run, so a call or setting found here could only come from
        // the first one's run.
        QVERIFY(other.host.calls.isEmpty());
        QVERIFY(!other.settings.welcomeShown());
        QCoreApplication::processEvents();
        QVERIFY(!other.tour.presentationActive());
    }

    void withoutTourOpensNotesAndStartsPlainly()
    {
        WelcomeFixture f;
        WelcomeStart start = f.action();

        QCOMPARE(waitForTask(start.run(false, f.windowA)), Outcome::OpenedWithoutTour);

        QCOMPARE(f.host.currentWorkspace, Workspace::Notes);
        // The list is compared by whole entries, so "start" does not match
        // "startRequestingAccess": the plain start came last and access was never requested.
        QVERIFY(f.host.calls.endsWith(QStringLiteral("start")));
        QVERIFY(!f.host.calls.contains(QStringLiteral("startRequestingAccess")));
        QVERIFY(f.settings.welcomeShown());
        QCOMPARE(f.settings.onboardingStatus(), AppSettings::OnboardingStatus::Skipped);
        QCOMPARE(f.leftWelcome, 1);
        QVERIFY(!f.tour.welcomeBootstrapInProgress());
    }

    void secondStartWhileOneRunsIsRefused()
    {
        WelcomeFixture f;
        // Stands for a start already running in another window.
        f.tour.setWelcomeBootstrapInProgress(true);
        WelcomeStart start = f.action();

        QCOMPARE(waitForTask(start.run(true, f.windowB)), Outcome::Refused);

        QVERIFY(f.host.calls.isEmpty());
        QVERIFY(!f.settings.welcomeShown());
        QCOMPARE(f.leftWelcome, 0);
        // The refused run must leave the flag up, because it belongs to the start that is still
        // running.
        QVERIFY(f.tour.welcomeBootstrapInProgress());
    }
};

TALVOR_TEST_MAIN(WelcomeStartTest)
#include "tst_welcomestart.moc"
