/*
 * Drives RootView through real windows and checks what they show: the current page, the welcome,
 * the side columns, the toolbar, the tour cards, the settings window and the prompts. A test
 * stages the fake host and the settings, builds its windows, then changes state through the host,
 * the settings, the onboarding or a click and reads the result from the widgets. Whatever must
 * hold at the first frame is set before the window is built. The fixture is declared before its
 * windows, so they are destroyed before the objects they refer to. Steps that finish
 * asynchronously are awaited with the QTRY macros.
 */
#include "preferences/ContextPanelWidth.h"
#include "shell/chrome/EmptyState.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "toolkit/OverlayHost.h"
#include "toolkit/Popover.h"
#include "toolkit/ToolBarButton.h"
#include "shell/view/LiveOnboardingCard.h"
#include "shell/view/PromptPresenter.h"
#include "shell/view/WelcomeView.h"
#include "tests/shell/view/ViewsFixture.h"
#include "tests/support/TestMain.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Only empty-state pages carry a title; for another kind of page, such as the calendar row, this
// gives an empty string.
QString pageTitle(const RootView &root)
{
    const auto *state = qobject_cast<EmptyState *>(root.currentPage());
    return state ? state->title() : QString();
}

// Searches the whole widget tree below `in` by object name and gives null when nothing matches.
QPushButton *button(QWidget &in, const QString &name)
{
    return in.findChild<QPushButton *>(name);
}

// A window on its welcome whose tour start was chosen while access stays refused.
ShellFixture::Window startingWithoutAccess(ShellFixture &f)
{
    // The fixture marks the welcome as already shown, so it has to be undone before the window is
    // built.
    f.settings.setWelcomeShown(false);
    // Together with the refused access below, this makes startRequestingAccess change nothing: the
    // request is recorded, access stays false and no signal is emitted.
    f.host.grantOnRequest = false;
    f.host.accessGranted = false;
    ShellFixture::Window w = f.window();
    w.root->welcome()->startButton()->click();
    return w;
}

} // namespace

// Each slot builds its own ShellFixture with its own temporary settings file, so no preference
// leaks from one test to the next and their order does not matter.
class RootViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void welcomeUntilTheUserStarted()
    {
        ShellFixture f;
        f.settings.setWelcomeShown(false);
        auto w = f.window();
        QVERIFY(w.root->showsWelcome());
        QVERIFY(w.root->welcome()->isVisible());

        // The window is already open here, so the change has to reach it through the settings and
        // not through its construction.
        f.settings.setWelcomeShown(true);
        QVERIFY(!w.root->showsWelcome());
        QVERIFY(!w.root->welcome()->isVisible());
    }

    void welcomeRequestConcernsOneWindow()
    {
        ShellFixture f;
        auto a = f.window();
        auto b = f.window();
        // The request names one window by its ID. Both windows share the same onboarding object,
        // so the ID is all that keeps the second one from showing its welcome too.
        f.onboarding.setWelcomePresentationRequest(a.root->windowID());
        QVERIFY(a.root->showsWelcome());
        QVERIFY(!b.root->showsWelcome());
        // The window that answers the request also clears it, so it is not served twice.
        QCOMPARE(f.onboarding.welcomePresentationRequest(), std::nullopt);
    }

    void openingWithoutTourLeadsToNotes()
    {
        ShellFixture f;
        f.settings.setWelcomeShown(false);
        auto w = f.window();
        // Connected before the click, so a start that finishes at once would still be counted.
        QSignalSpy finished(w.root, &RootView::welcomeStartFinished);

        w.root->welcome()->withoutTourButton()->click();
        QTRY_COMPARE(finished.size(), 1);

        QCOMPARE(f.host.currentWorkspace, Workspace::Notes);
        QVERIFY(!w.root->showsWelcome());
        QCOMPARE(pageTitle(*w.root), u"Notes"_s);
        // Opening without the tour must not ask for calendar access, so the host has no such
        // entry.
        QVERIFY(!f.host.calls.contains(u"startRequestingAccess"_s));
        QVERIFY(!w.root->welcome()->isBusy());
    }

    // The alert is answered in the program's own loop, where the closed box's deletion runs
    // before the awaiting start goes on.
    void aDeniedStartEndsAfterTheAccessAlert()
    {
        ShellFixture f;
        auto w = startingWithoutAccess(f);
        // Connecting after the click is early enough here, because the start cannot finish before
        // the alert is answered.
        QSignalSpy finished(w.root, &RootView::welcomeStartFinished);
        // The alert appears in the course of an asynchronous start, so the event loop has to run
        // until it is there.
        QTRY_VERIFY(w.root->prompts().accessAlert());
        QVERIFY(w.root->welcome()->isBusy() || !w.root->showsWelcome());
        QTest::keyClick(w.root->prompts().accessAlert(), Qt::Key_Escape);
        // Delivers the pending deletions of all objects now, before the wait below lets the event
        // loop run and the start go on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(finished.size(), 1);
        // The outcome travels as the first argument of the signal; the spy keeps it as a QVariant.
        QCOMPARE(finished.at(0).at(0).value<WelcomeStart::Outcome>(), WelcomeStart::Outcome::AccessMissing);
        QVERIFY(!f.onboarding.welcomeBootstrapInProgress());
        QVERIFY(!w.root->welcome()->isBusy());
        // The workspace is still the calendar, and without access its page is the access page.
        QCOMPARE(w.root->currentPage()->objectName(), u"schedule-access-empty-state"_s);
    }

    // The window closes while its start waits for the access alert, whose box goes with it:
    // the start still ends, once the window is gone, and says nothing to the window.
    void aStartEndsWhenItsWindowClosesDuringTheAccessAlert()
    {
        ShellFixture f;
        auto w = startingWithoutAccess(f);
        QSignalSpy finished(w.root, &RootView::welcomeStartFinished);
        QTRY_VERIFY(w.root->prompts().accessAlert());
        // Destroys the window and the root view in it, so w.root dangles from here on. The checks
        // below use only the fixture and the spy, which both outlive the window.
        w.window.reset();

        QTRY_VERIFY(!f.onboarding.welcomeBootstrapInProgress());
        QCOMPARE(finished.size(), 0);
        // Losing the window does not make the start ask for access a second time.
        QCOMPARE(f.host.calls.count(u"startRequestingAccess"_s), 1);
    }

    void workspacesShowTheirPages()
    {
        ShellFixture f;
        auto w = f.window();
        QCOMPARE(w.root->currentPage()->objectName(), u"shell.calendarRow"_s);
        QVERIFY(w.root->toolbar().isVisible());

        // Of the two empty-state pages visited here, People hides the toolbar and the board keeps
        // it, so its visibility depends on the workspace and not on the kind of page.
        f.host.setWorkspace(Workspace::People);
        QCOMPARE(pageTitle(*w.root), u"People"_s);
        QVERIFY(!w.root->toolbar().isVisible());
        f.host.setWorkspace(Workspace::Board);
        QCOMPARE(pageTitle(*w.root), u"Reminders"_s);
        QVERIFY(w.root->toolbar().isVisible());
    }

    // The start builds only what the first painted week shows: every other workspace's page is
    // made at its first showing, once, and the welcome view only when it is shown.
    void pagesAndTheWelcomeAreMadeAtTheirFirstShowing()
    {
        ShellFixture f;
        // Counts how often each factory ran. The factories hold a reference to it, so it is
        // declared before the window that keeps them.
        QHash<Workspace, int> made;
        // The window is put together by hand because ShellFixture::window makes its own context,
        // with no page factories in it.
        ShellContext context = f.context();
        // Returns a factory for one workspace. The workspace is captured by value, since the
        // parameter is gone by the time the inner lambda runs; the counter is captured by
        // reference so that all factories share it.
        const auto factory = [&made](Workspace workspace) {
            return [&made, workspace](RootView &, QWidget *parent) -> QWidget * {
                ++made[workspace];
                return new EmptyState(u"star"_s, u"page %1"_s.arg(int(workspace)), QString(), parent);
            };
        };
        context.notes = factory(Workspace::Notes);
        context.people = factory(Workspace::People);
        context.board = factory(Workspace::Board);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *root = new RootView(context, &window);
        layout->addWidget(root);
        window.resize(1180, 770);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The start is on the calendar, so none of the three factories has run although the window
        // is already on screen.
        QVERIFY(made.isEmpty());
        QVERIFY(!root->welcome());

        // Notes comes first and last with other pages between, so a page built anew on each visit
        // would be counted more than once. People is left out on purpose of the zero count below.
        for (Workspace workspace :
             {Workspace::Notes, Workspace::Calendar, Workspace::Board, Workspace::Meetings, Workspace::Notes}) {
            f.host.setWorkspace(workspace);
            QVERIFY(root->currentPage()->isVisible());
        }
        // The meetings workspace shows the one notes screen.
        QCOMPARE(made.value(Workspace::Notes), 1);
        // One visit and one page: the map gives 1 for the board, while People has no key at all.
        QCOMPARE(made.value(Workspace::Board), 1);
        QVERIFY(!made.contains(Workspace::People));
        f.host.setWorkspace(Workspace::Meetings);
        // The object name carries the number of the notes workspace although the host is on
        // meetings, which shows that the page itself is shared and not merely built alike.
        QCOMPARE(root->currentPage()->objectName(), u"shell.workspace.%1"_s.arg(int(Workspace::Notes)));
        f.host.setWorkspace(Workspace::Notes);
        QCOMPARE(pageTitle(*root), u"page %1"_s.arg(int(Workspace::Notes)));

        // The welcome was null until now; this first showing creates it, and hiding it afterwards
        // keeps the object, so the pointer can still be used below.
        f.settings.setWelcomeShown(false);
        QVERIFY(root->welcome() && root->welcome()->isVisible());
        f.settings.setWelcomeShown(true);
        QVERIFY(!root->welcome()->isVisible());
        // The welcome came and went without changing the page that was current before it.
        QCOMPARE(root->currentPage()->objectName(), u"shell.workspace.%1"_s.arg(int(Workspace::Notes)));
    }

    void calendarWithoutAccessOffersAccessAndNotes()
    {
        ShellFixture f;
        // accessGivenBefore is still false, so access is neither granted nor expected and the
        // access page is there from the start.
        f.host.accessGranted = false;
        auto w = f.window();
        QCOMPARE(w.root->currentPage()->objectName(), u"schedule-access-empty-state"_s);
        QVERIFY(!w.root->isContextPanelShown());

        button(*w.root, u"shell.access.notes"_s)->click();
        QCOMPARE(f.host.currentWorkspace, Workspace::Notes);
        // The alternate calendar leads to the same access page, so its set-up button can be found
        // here as well.
        f.host.setWorkspace(Workspace::CalendarAlternate);
        button(*w.root, u"shell.access.setUp"_s)->click();
        QVERIFY(w.root->showsWelcome());

        f.host.setAccessGranted(true);
        QCOMPARE(w.root->currentPage()->objectName(), u"shell.calendarRow"_s);
    }

    // A user who allowed access before sees the calendar and the notes panel beside it from
    // the first frame, before the start has looked; nothing changes when access is read in,
    // and the access page comes only when access turns out to be gone.
    void accessGivenBeforeShowsTheCalendarAtOnce()
    {
        ShellFixture f;
        // Granted is false but expected is true, since scheduleAccessExpected is true when either
        // flag is.
        f.host.accessGranted = false;
        f.host.accessGivenBefore = true;
        auto w = f.window();
        QCOMPARE(w.root->currentPage()->objectName(), u"shell.calendarRow"_s);
        QVERIFY(w.root->isContextPanelShown());

        // Connected after the window is shown, so the count leaves out whatever building it
        // emitted.
        QSignalSpy columns(w.root, &RootView::columnsChanged);
        f.host.setAccessGranted(true);
        QCOMPARE(w.root->currentPage()->objectName(), u"shell.calendarRow"_s);
        QCOMPARE(columns.size(), 0);

        // Has to be cleared before access is withdrawn: with it still true, access would count as
        // expected and the calendar would stay. Writing the field emits nothing; the next line
        // sends the signal.
        f.host.accessGivenBefore = false;
        f.host.setAccessGranted(false);
        QCOMPARE(w.root->currentPage()->objectName(), u"schedule-access-empty-state"_s);
        QVERIFY(!w.root->isContextPanelShown());
        // The count covers both changes: none for the grant and one for the loss.
        QCOMPARE(columns.size(), 1);
    }

    void sidebarKeepsItsStateAcrossWorkspaces()
    {
        ShellFixture f;
        auto w = f.window();
        QVERIFY(w.root->isSidebarShown());
        w.root->closeSidebar();
        QVERIFY(!w.root->isSidebarShown());

        f.host.setWorkspace(Workspace::Notes);
        QVERIFY(!w.root->isSidebarShown());
        // No reminders column outside the calendar: the toggle changes nothing.
        w.root->toggleSidebar();
        // Coming back is what tells whether the toggle was ignored: had it been stored while notes
        // were shown, the sidebar would now be open.
        f.host.setWorkspace(Workspace::Calendar);
        QVERIFY(!w.root->isSidebarShown());

        w.root->toggleSidebar();
        QVERIFY(w.root->isSidebarShown());
        QCOMPARE(w.root->findChild<QWidget *>(u"shell.sidebarColumn"_s)->width(), RootView::sidebarWidth);
    }

    // What the user hid stays hidden in the next window, and a later run reads the same
    // preferences; the columns tell every change once.
    void hiddenColumnsAreKeptAndTold()
    {
        ShellFixture f;
        {
            // This scope destroys the first window before the next one is built, so the hidden
            // state can only reach the next window through the shared settings.
            auto a = f.window();
            QSignalSpy changes(a.root, &RootView::columnsChanged);
            a.root->toggleSidebar();
            QCOMPARE(changes.size(), 1);
            a.root->toggleContextPanel();
            QCOMPARE(changes.size(), 2);
            QVERIFY(!a.root->isContextPanelShown());
            QVERIFY(!f.settings.contextPanelShown());
            // Outside the calendar both are gone, and the switches change nothing.
            f.host.setWorkspace(Workspace::Notes);
            // Both columns were hidden already, so leaving the calendar takes nothing away and no
            // further change is told.
            QCOMPARE(changes.size(), 2);
            a.root->toggleSidebar();
            a.root->toggleContextPanel();
            f.host.setWorkspace(Workspace::Calendar);
            QVERIFY(!a.root->isSidebarShown());
            QVERIFY(!a.root->isContextPanelShown());
        }
        auto b = f.window();
        QVERIFY(!b.root->isSidebarShown());
        QVERIFY(!b.root->isContextPanelShown());
        QVERIFY(!b.root->findChild<QWidget *>(u"shell.sidebarColumn"_s)->isVisible());
        // Shows both columns again from this window; the third window below then reads the new
        // state although this one is still open.
        b.root->toggleSidebar();
        b.root->toggleContextPanel();
        auto c = f.window();
        QVERIFY(c.root->isSidebarShown());
        QVERIFY(c.root->isContextPanelShown());
    }

    // With the panel shown on a calendar workspace the padding is its width plus 19: 320 gives 339
    // and 450 gives 469. In the other rows it is 0, either because the panel is hidden or because
    // the workspace has none, even where the panel flag is true.
    void toolbarPaddingClearsTheContextPanel_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("padding");

        QTest::newRow("calendar with the panel") << Workspace::Calendar << true << 320.0 << 339.0;
        QTest::newRow("a wide panel") << Workspace::CalendarAlternate << true << 450.0 << 469.0;
        QTest::newRow("calendar without the panel") << Workspace::Calendar << false << 320.0 << 0.0;
        QTest::newRow("notes") << Workspace::Notes << true << 320.0 << 0.0;
        QTest::newRow("board") << Workspace::Board << true << 320.0 << 0.0;
    }

    void toolbarPaddingClearsTheContextPanel()
    {
        QFETCH(Workspace, workspace);
        QFETCH(bool, panelShown);
        QFETCH(double, width);
        QFETCH(double, padding);
        // The rule is a static function of its three arguments, so it can be checked without a
        // window.
        QCOMPARE(MainWindowState::floatingToolbarTrailingPadding(workspace, panelShown, width), padding);
    }

    void contextPanelWidthComesFromThePreferences()
    {
        ShellFixture f;
        auto w = f.window();
        // Nothing is stored yet, so this is the default width.
        QCOMPARE(w.root->contextPanelWidth(), 320.0);
        // Written straight to the defaults while the window is open; the panel has to follow
        // without being built again.
        QVERIFY(f.defaults.set(ContextPanelWidth::key, 450.0));
        QCOMPARE(w.root->findChild<QWidget *>(u"shell.contextPanel"_s)->width(), 450);
        // A width from a damaged file stays within the handle's range.
        QVERIFY(f.defaults.set(ContextPanelWidth::key, 9000.0));
        // The stored 9000 is cut to the upper limit of 460.
        QCOMPARE(w.root->contextPanelWidth(), 460.0);

        // The toolbar centres in the room the panel leaves where it fits there.
        QVERIFY(f.defaults.set(ContextPanelWidth::key, 400.0));
        const QRect toolbar = w.root->toolbar().geometry();
        const int detailWidth = w.root->findChild<QWidget *>(u"shell.detail"_s)->width();
        // The panel's 400 and a gap of 19 are taken from the detail width before halving. For a
        // detail 900 wide the centre is (900 - 400 - 19) / 2 = 240, as integer division drops the
        // half.
        QCOMPARE(toolbar.center().x(), (detailWidth - 400 - 19) / 2);
        f.settings.setContextPanelShown(false);
        QVERIFY(!w.root->isContextPanelShown());
    }

    void tourOpensTheSidebarOfItsWindowOnly()
    {
        ShellFixture f;
        // Set before the windows are built, so that both start with the panel hidden and the tour
        // has something to open.
        f.settings.setContextPanelShown(false);
        auto a = f.window();
        auto b = f.window();
        a.root->closeSidebar();
        b.root->closeSidebar();

        // The ID ties the tour to the first window, where it opens both columns; the second shares
        // the settings but must stay as it was.
        f.onboarding.startLiveOnboarding(false, a.root->windowID());
        QVERIFY(a.root->isSidebarShown());
        QVERIFY(!b.root->isSidebarShown());
        QVERIFY(a.root->isContextPanelShown());
        QVERIFY(!b.root->isContextPanelShown());

        // Ending the tour puts back the columns as the user had them, so what the tour opened is
        // not taken for the user's choice.
        f.onboarding.endOnboarding(AppSettings::OnboardingStatus::Skipped);
        QVERIFY(!a.root->isSidebarShown());
        QVERIFY(!a.root->isContextPanelShown());
    }

    void tourCardsShowAtTheirAnchorsInTheTourWindow()
    {
        ShellFixture f;
        auto a = f.window();
        auto b = f.window();
        f.onboarding.startLiveOnboarding(false, a.root->windowID());
        // Each nextStep is followed by a pause before the next card, which passPause runs out on
        // the still clock. Two rounds lead from the first step to the third.
        f.onboarding.nextStep();
        f.passPause();
        f.onboarding.nextStep();
        f.passPause();
        QCOMPARE(f.onboarding.step(), LiveOnboardingStep::AddInOwnWords);

        // Every window has its own onboarding layer, so the second window has a popover too; it
        // just stays hidden.
        auto *popoverA = qobject_cast<Popover *>(a.root->overlayHost().layer(OverlayHost::Layer::Onboarding));
        auto *popoverB = qobject_cast<Popover *>(b.root->overlayHost().layer(OverlayHost::Layer::Onboarding));
        QVERIFY(popoverA->isVisible());
        QVERIFY(!popoverB->isVisible());
        QCOMPARE(popoverA->anchor(), a.root->toolbar().button(WorkspaceFloatingToolbar::Button::Add));
        // The toolbar is at the bottom: the card goes above it.
        QCOMPARE(popoverA->shownEdge(), Qt::TopEdge);
        auto *card = qobject_cast<LiveOnboardingCard *>(popoverA->content());
        QCOMPARE(card->step(), LiveOnboardingStep::AddInOwnWords);

        // A click beside the card pauses the tour.
        QTest::mouseClick(popoverA, Qt::LeftButton, {}, QPoint(3, 3));
        // A paused tour has no current step and is not presented, yet its stored status stays
        // InProgress and not Skipped, so it can be taken up again.
        QCOMPARE(f.onboarding.step(), std::nullopt);
        QVERIFY(!f.onboarding.presentationActive());
        QCOMPARE(f.settings.onboardingStatus(), AppSettings::OnboardingStatus::InProgress);
    }

    void closingTheTourWindowPausesTheTour()
    {
        ShellFixture f;
        auto a = f.window();
        f.onboarding.startLiveOnboarding(false, a.root->windowID());
        // Closing only hides the widget, which the fixture's window still owns, so the pause comes
        // from the close and not from destruction.
        a.window->close();
        QVERIFY(!f.onboarding.presentationActive());
        QCOMPARE(f.settings.onboardingStatus(), AppSettings::OnboardingStatus::InProgress);
    }

    void settingsFollowTheRequests()
    {
        ShellFixture f;
        auto w = f.window();
        f.host.openSettings();
        QWidget *settings = f.settingsWindow.window();
        QVERIFY(settings);
        QCOMPARE(settings->windowTitle(), u"General"_s);
        // The settings window remembers which main window it was opened for.
        QCOMPARE(f.settingsWindow.windowID(), w.root->windowID());
        f.host.paneTitle = u"AI Models"_s;
        // The title is a plain field of the fake host, so the test has to send the signal itself.
        Q_EMIT f.host.settingsTitleChanged();
        QCOMPARE(settings->windowTitle(), u"AI Models"_s);

        // A second request brings the same window forward.
        f.host.openSettings();
        // Comparing with the pointer kept from the first request shows that no second window was
        // made.
        QCOMPARE(f.settingsWindow.window(), settings);

        f.host.setSettingsShown(false);
        QVERIFY(!f.settingsWindow.window());

        f.host.openSettings();
        QVERIFY(f.settingsWindow.window());
        // The other direction: when the user closes the window, the host has to learn that the
        // settings are no longer shown.
        f.settingsWindow.window()->close();
        QVERIFY(!f.host.shownSettings);
    }

    void memoryWarningOnceAtTheFirstShow()
    {
        ShellFixture f;
        // 8 GiB in bytes in place of the fixture's 32; set before the window is built, because the
        // context is made there.
        f.memory = 8ULL << 30;
        auto w = f.window();
        QMessageBox *warning = w.root->prompts().memoryWarning();
        QVERIFY(warning);
        warning->buttons().first()->click();
        // Answering stores the bundle's build, "7" in the fixture. The next window finds the same
        // build in the defaults and stays silent.
        QCOMPARE(f.defaults.string(MemoryWarningCheck::storedBuildKey), u"7"_s);

        auto second = f.window();
        QVERIFY(!second.root->prompts().memoryWarning());
    }

    void activationAfterTheFirstReloads()
    {
        ShellFixture f;
        auto w = f.window();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        // A second top-level widget takes the activation away, since only a window that has lost
        // it can be activated again.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The first activation has passed by now and must not have reloaded anything; only the
        // return below does.
        QVERIFY(!f.host.calls.contains(u"reloadAll"_s));

        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QCOMPARE(f.host.calls.count(u"reloadAll"_s), 1);
        QCOMPARE(f.frameSaver.attached(), w.window.get());
    }
};

TALVOR_TEST_MAIN(RootViewTest)
#include "tst_rootview.moc"
