/*
 * Checks the guided tour: which card it shows, in which window, and what it stores so that it can
 * go on later. Each test drives the tour directly and then reads three places: the tour's own
 * state, the settings and the fake host, whose workspace the tour switches and later restores.
 * Moving between cards has two phases, as the next index is stored at once while the card opens
 * only after a delay. The clock stands still, so a test has to call passPause(), or advance the
 * clock and call checkTransitionDue(), before the next card appears.
 */
#include "tests/shell/model/StateFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

using namespace talvor;
using namespace talvor::test;

using Status = AppSettings::OnboardingStatus;
using Step = LiveOnboardingStep;

// Lets QVariant carry the enums, as the test tables below store their values in it. The macro has
// to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(talvor::AppSettings::OnboardingStatus)
Q_DECLARE_METATYPE(talvor::LiveOnboardingStep)

class LiveOnboardingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startSetsTheTourUp()
    {
        OnboardingFixture f;
        // The tour runs on the calendar with the settings closed, so the test starts from the
        // opposite and expects the notes workspace to be remembered for the way back.
        f.host.currentWorkspace = Workspace::Notes;
        f.host.shownSettings = true;
        f.settings.setPendingFirstRunTour(true);

        f.tour.startLiveOnboarding(false, f.windowA);

        QCOMPARE(f.tour.step(), Step::TaskLists);
        QVERIFY(f.tour.presentationActive());
        QCOMPARE(f.tour.targetWindowID(), f.windowA);
        QCOMPARE(f.tour.previousWorkspace(), Workspace::Notes);
        QCOMPARE(f.host.currentWorkspace, Workspace::Calendar);
        QVERIFY(!f.host.shownSettings);
        // Starting uses up the pending request, so the first-run tour does not start a second
        // time.
        QVERIFY(!f.settings.pendingFirstRunTour());
        QCOMPARE(f.settings.onboardingStatus(), Status::InProgress);
        QCOMPARE(f.settings.onboardingVersion(), LiveOnboarding::tourVersion);
        QCOMPARE(f.settings.onboardingStepIndex(), 0);
    }

    void resumedStartPicksTheStoredCard_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<Status>("status");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<Step>("shown");

        // Indexes count from zero, so 3 is the fourth card. The version is written as a plain 2,
        // which the tour must accept as current; if LiveOnboarding::tourVersion is raised, this
        // row has to follow.
        QTest::newRow("paused at the fourth card") << true << Status::InProgress << qint64(2) << qint64(3)
                                                   << Step::NotesBesideCalendar;
        QTest::newRow("not asked to resume") << false << Status::InProgress << qint64(2) << qint64(3) << Step::TaskLists;
        QTest::newRow("an older tour") << true << Status::InProgress << qint64(1) << qint64(3) << Step::TaskLists;
        QTest::newRow("completed") << true << Status::Completed << qint64(2) << qint64(3) << Step::TaskLists;
        // The cards have indexes 0 to 4. A stored value outside that range starts over at the
        // first card; it is not moved to the nearest valid one.
        QTest::newRow("index past the last card") << true << Status::InProgress << qint64(2) << qint64(7)
                                                  << Step::TaskLists;
        QTest::newRow("negative index") << true << Status::InProgress << qint64(2) << qint64(-1) << Step::TaskLists;
    }

    void resumedStartPicksTheStoredCard()
    {
        QFETCH(bool, resume);
        QFETCH(Status, status);
        QFETCH(qint64, version);
        QFETCH(qint64, index);
        QFETCH(Step, shown);

        OnboardingFixture f;
        f.settings.setOnboardingStatus(status);
        f.settings.setOnboardingVersion(version);
        f.settings.setOnboardingStepIndex(index);

        f.tour.startLiveOnboarding(resume, f.windowA);

        QCOMPARE(f.tour.step(), shown);
        // The start writes back the index of the card it really shows, so an unusable stored value
        // is replaced: with version 1 and index 3, the setting becomes 0.
        QCOMPARE(f.settings.onboardingStepIndex(), LiveOnboardingSteps::rawValue(shown));
    }

    void startIsRefusedWhileSomethingIsUp_data()
    {
        QTest::addColumn<int>("busy");
        QTest::newRow("an editor or recording") << 0;
        QTest::newRow("a palette") << 1;
        QTest::newRow("the tour itself") << 2;
    }

    void startIsRefusedWhileSomethingIsUp()
    {
        QFETCH(int, busy);
        OnboardingFixture f;
        if (busy == 0)
            f.host.otherFlowsIdle = false;
        else if (busy == 1)
            f.host.setPaletteShown(ShellHost::Palette::NewReminder, true);
        else
            f.tour.startLiveOnboarding(false, f.windowA);
        // Set after the setup above, because in the third case the first start has itself switched
        // the host to the calendar.
        f.host.currentWorkspace = Workspace::Board;
        // None in the first two cases and windowA in the third; a refused start must leave either
        // as it is.
        const auto target = f.tour.targetWindowID();

        f.tour.startLiveOnboarding(false, f.windowB);

        QCOMPARE(f.tour.targetWindowID(), target);
        QCOMPARE(f.host.currentWorkspace, Workspace::Board);
    }

    void cardsChangeAfterThePause()
    {
        OnboardingFixture f;
        f.tour.startLiveOnboarding(false, f.windowA);
        QSignalSpy changed(&f.tour, &LiveOnboarding::stepChanged);

        f.tour.nextStep();
        // No card is shown during the delay, yet the new index is already stored, so a tour left
        // at this point goes on with the card that was about to open.
        QCOMPARE(f.tour.step(), std::nullopt);
        QCOMPARE(f.settings.onboardingStepIndex(), 1);
        // Next and Back find no card during the pause; one transition stays pending.
        f.tour.nextStep();
        f.tour.previousStep();
        // Had the second Next counted, the index would be 2; had Back counted, it would be 0.
        QCOMPARE(f.settings.onboardingStepIndex(), 1);

        // Stops just short of the delay, then adds the rest, to show that the card opens once the
        // full delay is reached and not before.
        f.clock.advance(LiveOnboarding::stepDelaySeconds - 0.01);
        f.tour.checkTransitionDue();
        QCOMPARE(f.tour.step(), std::nullopt);
        f.clock.advance(0.01);
        f.tour.checkTransitionDue();
        QCOMPARE(f.tour.step(), Step::Timeline);
        // One change when the first card closed and one when the second opened; the ignored
        // presses added none.
        QCOMPARE(changed.size(), 2);

        f.tour.previousStep();
        f.passPause();
        QCOMPARE(f.tour.step(), Step::TaskLists);
        QCOMPARE(f.settings.onboardingStepIndex(), 0);
        // Back on the first card does nothing: the card stays and no transition begins.
        f.tour.previousStep();
        QCOMPARE(f.tour.step(), Step::TaskLists);
        QVERIFY(!f.tour.isTransitionPending());
    }

    void finishOnTheLastCardCompletes()
    {
        OnboardingFixture f;
        f.host.currentWorkspace = Workspace::Board;
        f.tour.startLiveOnboarding(false, f.windowA);
        // Four moves lead from index 0 to index 4, the last of five cards. Each needs its own
        // passPause(), since Next is ignored while no card is shown.
        for (int card = 0; card < 4; ++card) {
            f.tour.nextStep();
            f.passPause();
        }
        QCOMPARE(f.tour.step(), Step::MainSections);

        // Next on the last card finishes at once, with no delay to wait for.
        f.tour.nextStep();

        QCOMPARE(f.tour.step(), std::nullopt);
        QCOMPARE(f.settings.onboardingStatus(), Status::Completed);
        // The index goes back to 0 and the host returns to the workspace it had before the tour.
        QCOMPARE(f.settings.onboardingStepIndex(), 0);
        QVERIFY(!f.tour.presentationActive());
        QCOMPARE(f.tour.targetWindowID(), std::nullopt);
        QCOMPARE(f.host.currentWorkspace, Workspace::Board);
    }

    void pauseKeepsTheProgressForAResume()
    {
        OnboardingFixture f;
        f.host.currentWorkspace = Workspace::Notes;
        f.tour.startLiveOnboarding(false, f.windowA);
        f.tour.nextStep();
        f.passPause();
        // Stores index 2 and leaves the third card waiting to open.
        f.tour.nextStep();

        // Paused during the pause: the waiting card never opens.
        f.tour.finishLiveOnboarding();
        f.passPause();

        QCOMPARE(f.tour.step(), std::nullopt);
        QVERIFY(!f.tour.presentationActive());
        // Leaving the tour keeps the status and the index, which is what a later resume reads;
        // completing or skipping resets the index to 0.
        QCOMPARE(f.settings.onboardingStatus(), Status::InProgress);
        QCOMPARE(f.settings.onboardingStepIndex(), 2);
        QCOMPARE(f.host.currentWorkspace, Workspace::Notes);

        // The resume shows the waiting card directly, without the delay, and may take place in
        // another window.
        f.tour.startLiveOnboarding(true, f.windowB);
        QCOMPARE(f.tour.step(), Step::AddInOwnWords);
        QCOMPARE(f.tour.targetWindowID(), f.windowB);
    }

    void skipEndsTheTourAndTheWaitingCard()
    {
        OnboardingFixture f;
        f.tour.startLiveOnboarding(false, f.windowA);
        f.tour.nextStep();

        f.tour.endOnboarding(Status::Skipped);
        // Runs the delay out to show that ending the tour also dropped the card that was waiting.
        f.passPause();

        QCOMPARE(f.tour.step(), std::nullopt);
        QCOMPARE(f.settings.onboardingStatus(), Status::Skipped);
        QCOMPARE(f.settings.onboardingStepIndex(), 0);
        // A paused or ended tour is not paused again.
        f.tour.finishLiveOnboarding();
        // Leaving must act only on a running tour; otherwise it could overwrite the final status.
        QCOMPARE(f.settings.onboardingStatus(), Status::Skipped);
    }

    void finishWelcomeRecordsTheChoice_data()
    {
        QTest::addColumn<bool>("startTour");
        QTest::newRow("tour") << true;
        QTest::newRow("without tour") << false;
    }

    void finishWelcomeRecordsTheChoice()
    {
        QFETCH(bool, startTour);
        OnboardingFixture f;
        // An index left over from before, which the choice has to reset.
        f.settings.setOnboardingStepIndex(3);

        QVERIFY(f.tour.finishWelcome(startTour, f.windowA));

        // finishWelcome() raises this flag itself; setWelcomeBootstrapInProgress() lowers it once
        // the first start is over.
        QVERIFY(f.tour.welcomeBootstrapInProgress());
        QCOMPARE(f.settings.pendingFirstRunTour(), startTour);
        QCOMPARE(f.tour.pendingFirstRunWindowID(), startTour ? std::optional(f.windowA) : std::nullopt);
        QCOMPARE(f.settings.onboardingVersion(), LiveOnboarding::tourVersion);
        QCOMPARE(f.settings.onboardingStepIndex(), 0);
        // Choosing the tour only records a request, so the status is not yet InProgress. Declining
        // counts as skipping it.
        QCOMPARE(f.settings.onboardingStatus(), startTour ? Status::NotStarted : Status::Skipped);

        // A second choice while the first start runs changes nothing.
        QVERIFY(!f.tour.finishWelcome(!startTour, f.windowB));
        QCOMPARE(f.settings.pendingFirstRunTour(), startTour);
    }

    void pendingFirstRunTourWaitsForItsConditions_data()
    {
        // Every row that expects no start breaks exactly one condition, so a failure points at the
        // check that is missing.
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("bootstrapping");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("key");
        QTest::addColumn<int>("chosenWindow");
        QTest::addColumn<bool>("started");

        // chosenWindow: 0 none, 1 this window, 2 another window.
        QTest::newRow("all in place") << true << false << true << true << true << 1 << true;
        QTest::newRow("any window once the chosen one went away") << true << false << true << true << true << 0 << true;
        QTest::newRow("another window was chosen") << true << false << true << true << true << 2 << false;
        QTest::newRow("no tour chosen") << false << false << true << true << true << 1 << false;
        QTest::newRow("welcome start still running") << true << true << true << true << true << 1 << false;
        QTest::newRow("no access") << true << false << false << true << true << 1 << false;
        QTest::newRow("an editor is open") << true << false << true << false << true << 1 << false;
        QTest::newRow("window not key") << true << false << true << true << false << 1 << false;
    }

    void pendingFirstRunTourWaitsForItsConditions()
    {
        QFETCH(bool, pending);
        QFETCH(bool, bootstrapping);
        QFETCH(bool, access);
        QFETCH(bool, idle);
        QFETCH(bool, key);
        QFETCH(int, chosenWindow);
        QFETCH(bool, started);

        OnboardingFixture f;
        // Has to come first: it sets the bootstrap flag, the pending request and the chosen
        // window, and the lines below then replace them with the values of the row.
        QVERIFY(f.tour.finishWelcome(true, chosenWindow == 2 ? f.windowB : f.windowA));
        // Releasing the chosen window leaves the request open with no window named, so any window
        // may take it.
        if (chosenWindow == 0)
            f.tour.releaseFirstRunWindow(f.windowA);
        f.tour.setWelcomeBootstrapInProgress(bootstrapping);
        f.settings.setPendingFirstRunTour(pending);
        f.host.accessGranted = access;
        f.host.otherFlowsIdle = idle;

        // A call whose conditions are not met leaves the tour closed and gives it no target
        // window.
        f.tour.startPendingFirstRunTour(f.windowA, key);

        QCOMPARE(f.tour.presentationActive(), started);
        QCOMPARE(f.tour.targetWindowID(), started ? std::optional(f.windowA) : std::nullopt);
    }

    void contextPanelShowsForTheTourWindowOnly()
    {
        OnboardingFixture f;
        f.settings.setContextPanelShown(false);
        QVERIFY(!f.tour.isContextPanelVisible(f.windowA));

        f.tour.startLiveOnboarding(false, f.windowA);
        // The tour shows the panel in its own window although the setting hides it; the other
        // window still follows the setting.
        QVERIFY(f.tour.isContextPanelVisible(f.windowA));
        QVERIFY(!f.tour.isContextPanelVisible(f.windowB));

        f.settings.setContextPanelShown(true);
        QVERIFY(f.tour.isContextPanelVisible(f.windowB));
    }

    void stepTexts()
    {
        // The text counts from one while raw values count from zero, so the card with raw value 2
        // is step 3.
        QCOMPARE(LiveOnboardingSteps::stepLine(Step::AddInOwnWords), QStringLiteral("Step 3 of 5"));
        // 5 equals the number of cards and is therefore the first raw value without one.
        QCOMPARE(LiveOnboardingSteps::fromRawValue(5), std::nullopt);
        QCOMPARE(LiveOnboardingSteps::all().size(), LiveOnboardingSteps::count);
        for (Step step : LiveOnboardingSteps::all()) {
            // Each card must survive the way to its raw value and back, because the settings store
            // only the number.
            QCOMPARE(LiveOnboardingSteps::fromRawValue(LiveOnboardingSteps::rawValue(step)), step);
            QVERIFY(!LiveOnboardingSteps::title(step).isEmpty());
            QVERIFY(!LiveOnboardingSteps::body(step).isEmpty());
        }
    }
};

TALVOR_TEST_MAIN(LiveOnboardingTest)
#include "tst_liveonboarding.moc"
