/*
 * Drives the state of one or more main windows against a fake host and checks which columns show,
 * when a window reloads, and when the tour or the welcome appears in it. Windows made from one
 * fixture share the tour, the settings and the defaults, so a test can tell what belongs to a
 * single window from what is stored for later ones. Host and settings changes are made directly,
 * and the state is then asked what it shows. Methods that return a bool mostly report whether
 * something changed, so calling them twice tells a change from a repeat.
 */
#include "preferences/ContextPanelWidth.h"
#include "shell/model/MainWindowState.h"
#include "tests/shell/model/StateFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Windows over one tour, one set of preferences and one fake application.
struct Windows : OnboardingFixture {
    // Each call makes another window over the same shared objects, so a fresh one shows what
    // earlier windows left stored.
    MainWindowState make() { return MainWindowState({host, tour, settings, defaults}); }

    // Converted to int because QTEST needs the same type as the data column it compares with.
    int reloads() const { return int(host.calls.count(u"reloadAll"_s)); }
};

} // namespace

// One main window's state, driven without a window.
class MainWindowStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The reminders column gives way only beside a shown notes panel, and only where the week
    // would keep less than its least width.
    void theSidebarGivesWayForWantOfRoom_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<std::optional<int>>("panel");
        QTest::addColumn<bool>("givesWay");
        // The week would keep 900 - 290 - 320 = 290 here, which is too little. At 1180 it keeps
        // 570 beside the 320 panel, which is enough, and 370 beside the 520 one, which is not.
        QTest::newRow("smallest window, notes") << 900 << std::optional(320) << true;
        QTest::newRow("smallest window, no panel") << 900 << std::optional<int>() << false;
        QTest::newRow("first run, notes") << 1180 << std::optional(320) << false;
        QTest::newRow("first run, wide editor") << 1180 << std::optional(520) << true;
        // The boundary is built from the constant, so both rows follow when the least width
        // changes. Exactly the least width is still enough.
        QTest::newRow("just enough") << 290 + 320 + MainWindowState::calendarLeastWidth << std::optional(320) << false;
        QTest::newRow("one short") << 290 + 320 + MainWindowState::calendarLeastWidth - 1 << std::optional(320) << true;
    }

    void theSidebarGivesWayForWantOfRoom()
    {
        QFETCH(int, window);
        QFETCH(std::optional<int>, panel);
        QFETCH(bool, givesWay);
        QCOMPARE(MainWindowState::sidebarGivesWay(window, 290, panel), givesWay);
    }

    // The user's choice of the reminders column outlives the window, the tour opens it only
    // in its own window and gives it back as it was.
    void theTourGivesTheColumnBack()
    {
        Windows w;
        MainWindowState a = w.make();
        MainWindowState b = w.make();
        QVERIFY(a.closeSidebar());
        QVERIFY(!a.closeSidebar());
        // The second window still had its column open after the first closed its own: the stored
        // choice sets how a new window begins and does not reach into open ones.
        QVERIFY(b.closeSidebar());
        QVERIFY(!w.make().isSidebarShown());

        w.tour.startLiveOnboarding(false, a.windowID());
        // True means that this window's column changed. The other window sees the same tour but is
        // not its target, so it reports nothing and stays closed.
        QVERIFY(a.followTourPresentation());
        QVERIFY(!b.followTourPresentation());
        QVERIFY(a.isSidebarShown());
        QVERIFY(!b.isSidebarShown());

        w.tour.finishLiveOnboarding();
        QVERIFY(a.followTourPresentation());
        QVERIFY(!a.isSidebarShown());
        // Given back once: a later end changes nothing.
        QVERIFY(!a.followTourPresentation());
        // The tour's opening was not the user's choice.
        QVERIFY(!w.make().isSidebarShown());
    }

    void theColumnsAreOnlyInTheCalendar()
    {
        Windows w;
        MainWindowState state = w.make();
        // A new state has a change waiting, so the first take succeeds. Taking uses it up, and the
        // next take is false until the columns change again.
        QVERIFY(state.takeColumnsChange());
        QVERIFY(!state.takeColumnsChange());
        QVERIFY(state.isSidebarShown());
        QVERIFY(state.isContextPanelShown());

        w.host.setWorkspace(Workspace::Notes);
        QVERIFY(!state.isSidebarShown());
        QVERIFY(!state.isContextPanelShown());
        QVERIFY(state.takeColumnsChange());
        // Outside the calendar the sidebar toggle is refused, and the panel toggle leaves the
        // stored setting on, so leaving the calendar cannot lose the user's choice.
        QVERIFY(!state.toggleSidebar());
        state.toggleContextPanel();
        QVERIFY(w.settings.contextPanelShown());

        w.host.setWorkspace(Workspace::CalendarAlternate);
        QVERIFY(state.isSidebarShown());
        w.host.setAccessGranted(false);
        QVERIFY(!state.isContextPanelShown());
        QVERIFY(state.takeColumnsChange());
    }

    // The start sequence loads at the first activation; every later one reloads.
    void activationsAfterTheFirstReload_data()
    {
        QTest::addColumn<bool>("shownActive");
        QTest::addColumn<QList<bool>>("activations");
        QTest::addColumn<int>("reloads");

        QTest::newRow("shown inactive, activated once") << false << QList<bool>{true} << 0;
        // The first true is the activation that the start sequence covers, and only the second
        // one, after a pause, counts: one reload.
        QTest::newRow("shown inactive, activated twice") << false << QList<bool>{true, false, true} << 1;
        QTest::newRow("shown active, activated again") << true << QList<bool>{false, true} << 1;
        // Activation without a deactivation before it is no return to the window, so it does not
        // reload.
        QTest::newRow("repeated activation without a pause") << true << QList<bool>{true, true} << 0;
        QTest::newRow("three returns") << true << QList<bool>{false, true, false, true, false, true} << 3;
    }

    void activationsAfterTheFirstReload()
    {
        QFETCH(bool, shownActive);
        QFETCH(QList<bool>, activations);
        Windows w;
        MainWindowState state = w.make();
        // A window shown active has used up its first activation here, so the next return already
        // reloads.
        state.firstShown(shownActive);
        for (bool active : activations)
            state.activationChanged(active);
        QTEST(w.reloads(), "reloads");
    }

    // The first-run tour starts in the first window that is active with access granted.
    void thePendingTourStartsWhenTheWindowIsActive()
    {
        Windows w;
        w.settings.setWelcomeShown(true);
        w.settings.setPendingFirstRunTour(true);
        MainWindowState state = w.make();
        // Shown inactive, the window leaves the pending tour waiting, although the welcome is
        // through and access is granted.
        state.firstShown(false);
        QVERIFY(!w.tour.presentationActive());
        state.activationChanged(true);
        QVERIFY(w.tour.presentationActive());
        QCOMPARE(w.tour.targetWindowID(), std::optional<QUuid>(state.windowID()));

        // Closing its window ends the tour.
        state.windowClosed();
        QVERIFY(!w.tour.presentationActive());
    }

    void startsTheTourOnlyOnceAccessAndTheWelcomeAreThrough()
    {
        Windows w;
        MainWindowState state = w.make();
        // Access is already granted in the fixture, so it is the unseen welcome that holds the
        // tour back here.
        QVERIFY(!state.startsTourAfterAccessChange());
        w.settings.setWelcomeShown(true);
        QVERIFY(state.startsTourAfterAccessChange());
        w.host.setAccessGranted(false);
        QVERIFY(!state.startsTourAfterAccessChange());
    }

    void welcomeRequestsNameOneWindow()
    {
        Windows w;
        w.settings.setWelcomeShown(true);
        MainWindowState a = w.make();
        MainWindowState b = w.make();
        QVERIFY(!a.showsWelcome());
        w.tour.setWelcomePresentationRequest(b.windowID());
        // The window that is not named must leave the request in place, or the named one would
        // find nothing to take.
        QVERIFY(!a.takeWelcomeRequest());
        QVERIFY(b.takeWelcomeRequest());
        QVERIFY(b.showsWelcome());
        QVERIFY(!a.showsWelcome());
        // Taking the request clears it from the shared tour, and from then on the window itself
        // remembers to show the welcome.
        QCOMPARE(w.tour.welcomePresentationRequest(), std::nullopt);
        b.setWelcomeRequested(false);
        QVERIFY(!b.showsWelcome());
    }

    void contextPanelWidthStaysInTheHandlesRange_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("width");

        QTest::newRow("none") << QVariant() << 320.0;
        QTest::newRow("within") << QVariant(400.5) << 400.5;
        // Numbers outside 260 to 460 move to the nearer end, so 10 becomes 260 and 9000 becomes
        // 460. A missing or non-numeric value falls back to 320 instead.
        QTest::newRow("too narrow") << QVariant(10.0) << 260.0;
        QTest::newRow("too wide") << QVariant(9000.0) << 460.0;
        QTest::newRow("not a number") << QVariant(u"wide"_s) << 320.0;
    }

    void contextPanelWidthStaysInTheHandlesRange()
    {
        QFETCH(QVariant, stored);
        Windows w;
        // An invalid QVariant matches neither branch, which leaves the key unset for the "none"
        // row.
        if (stored.typeId() == QMetaType::Double)
            QVERIFY(w.defaults.set(ContextPanelWidth::key, stored.toDouble()));
        else if (stored.typeId() == QMetaType::QString)
            QVERIFY(w.defaults.set(ContextPanelWidth::key, stored.toString()));
        QTEST(w.make().contextPanelWidth(), "width");
    }
};

TALVOR_TEST_MAIN(MainWindowStateTest)
#include "tst_mainwindowstate.moc"
