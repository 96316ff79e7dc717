/*
 * Renders the main window, a toast, a tour card, the welcome and the tray panel, checks their
 * geometry and saves pictures of them. The picture tests run once for each scheme: a row sets the
 * application palette, the fixture and the view are built after it, and the picture is saved at
 * the end, after the checks. A check that fails leaves its slot early, so no picture is written
 * for that row. The geometry tests of the welcome need no scheme and save nothing.
 */
#include "core/async/BlockingWait.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "shell/menubar/MenuBarModel.h"
#include "toolkit/Popover.h"
#include "toolkit/ToolBarButton.h"
#include "shell/view/LiveOnboardingCard.h"
#include "shell/view/MenuBarView.h"
#include "shell/view/ToastLayer.h"
#include "shell/view/WelcomeView.h"
#include "store/gateway/StoreGateway.h"
#include "tests/shell/support/Screens.h"
#include "tests/shell/view/ViewsFixture.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The tray panel's day over a small calendar tree: a morning event, an all-day event, a task
// due in the afternoon and one without a due date.
struct TrayDay {
    // Declared in order of need: the service is built from the diagnostics and the options of the
    // tree, and the model from the service and the clock. Destruction runs the other way, so the
    // model goes first.
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service{diagnostics, tree.options()};
    QList<PlannedItem> items;
    std::unique_ptr<MenuBarModel> model;

    TrayDay()
    {
        service.refreshAccess();
        const CivilCalendar calendar;
        // Taken from the tree's clock and not from the real one, so all times below fall on the
        // day the model sees as today.
        const Date day = calendar.startOfDay(tree.clock().now());
        EventPtr standup = service.store().newEvent();
        standup->setTitle(u"Team standup"_s);
        // 9.5 hours are 34200 seconds after the start of the day, so the event runs from 09:30 to
        // 10:00.
        standup->setStartDate(day.addingSeconds(9.5 * 3600));
        standup->setEndDate(day.addingSeconds(10 * 3600));
        EventPtr holiday = service.store().newEvent();
        holiday->setTitle(u"Company offsite"_s);
        holiday->setAllDay(true);
        holiday->setStartDate(day);
        holiday->setEndDate(day.addingSeconds(86400));
        const ReminderPtr call = service
                                     .createReminder(u"Call Anna about the quarterly planning review"_s, std::nullopt,
                                                     day.addingSeconds(15 * 3600), QString(), std::nullopt, std::nullopt)
                                     .value();
        // Has no due date of its own; its place in the day is given only by the planned item
        // below.
        const ReminderPtr stamps =
            service.createReminder(u"Buy stamps"_s, std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt)
                .value();
        // The order matters: the panel is expected to list the rows just so, with the all-day
        // event first, then 09:30, 15:00 and 23:00.
        items = {PlannedItem::event(holiday), PlannedItem::event(standup),
                 PlannedItem::reminder(call, day.addingSeconds(15 * 3600), 1800),
                 PlannedItem::reminder(stamps, day.addingSeconds(23 * 3600), 1800)};
        // The first closure answers with the prepared items whatever date it is asked for, and the
        // others finish at once. It captures this, so a TrayDay must stay where it was built and
        // must not be copied or moved while the model is in use.
        model = std::make_unique<MenuBarModel>(
            MenuBarModel::Services{service,
                                   [this](Date) -> QCoro::Task<QList<PlannedItem>> { co_return items; },
                                   [](ReminderPtr) -> QCoro::Task<bool> { co_return true; },
                                   []() -> QCoro::Task<> { co_return; }},
            tree.clock(), calendar);
    }
};

} // namespace

// Each slot with a _data partner runs once for each row that partner adds.
class ScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mainWindow_data() { addSchemeRows(); }

    void mainWindow()
    {
        QFETCH(Scheme, scheme);
        // Comes before the fixture, so the widgets are built with the scheme's palette already in
        // place.
        applyScheme(scheme);
        ShellFixture f;
        auto w = f.window();
        f.toasts.show(u"Note linked to the task"_s, false);
        // Lets the posted layout and paint events run, so that the toast is laid out before
        // anything is measured.
        QCoreApplication::processEvents();

        // The reminders column on the left, the calendar, the context panel on the right and
        // the toolbar centred over the calendar at the bottom.
        const QWidget *sidebar = w.root->findChild<QWidget *>(u"shell.sidebarColumn"_s);
        const QWidget *canvas = w.root->findChild<QWidget *>(u"shell.calendarCanvas"_s);
        const QWidget *panel = w.root->findChild<QWidget *>(u"shell.contextPanel"_s);
        // The three columns may have different parents, so each frame is mapped into the root view
        // before they are compared.
        const QRect sidebarFrame(sidebar->mapTo(w.root, QPoint(0, 0)), sidebar->size());
        const QRect canvasFrame(canvas->mapTo(w.root, QPoint(0, 0)), canvas->size());
        const QRect panelFrame(panel->mapTo(w.root, QPoint(0, 0)), panel->size());
        QCOMPARE(sidebarFrame.left(), 0);
        QCOMPARE(sidebarFrame.width(), RootView::sidebarWidth);
        // QRect::right is the last column inside the rectangle, hence the 1: a sidebar from 0 with
        // a width of 300 ends at 299 and the canvas starts at 300. Equality means neither a gap
        // nor an overlap.
        QCOMPARE(canvasFrame.left(), sidebarFrame.right() + 1);
        QCOMPARE(panelFrame.left(), canvasFrame.right() + 1);
        QCOMPARE(panelFrame.right(), w.root->width() - 1);
        const WorkspaceFloatingToolbar &toolbar = w.root->toolbar();
        const QRect capsule = toolbar.capsuleRect().translated(toolbar.mapTo(w.root, QPoint(0, 0)));
        // Leaves 16 pixels below the capsule, and the further 1 is for the inclusive bottom: in a
        // root view 770 high the last row of the capsule is 753 and rows 754 to 769 stay free.
        QCOMPARE(capsule.bottom(), w.root->height() - 16 - 1);
        QVERIFY(capsule.left() > canvasFrame.left());
        QVERIFY(capsule.right() < panelFrame.left());
        const auto *toasts = w.root->findChild<ToastLayer *>();
        QVERIFY(toasts->shownToastID());

        // The scheme is added to the name, so the two rows write main-light.png and main-dark.png
        // and do not replace each other.
        saveScreen(*w.window, u"main"_s, scheme);
    }

    void toastWithChoices_data() { addSchemeRows(); }

    void toastWithChoices()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        ShellFixture f;
        auto w = f.window();
        // A long text together with two choices, so the picture shows how both share the toast.
        // The handlers are empty because nothing is clicked.
        f.toasts.show(u"Restoring “Call Ann” may have completed before an interruption. Check your calendar and "
                      u"reminders: is it back?"_s,
                      true, {ToastCenter::Action {u"It's back"_s, {}}, ToastCenter::Action {u"Try again"_s, {}}});
        QCoreApplication::processEvents();
        const auto *toasts = w.root->findChild<ToastLayer *>();
        QCOMPARE(toasts->actionRects().size(), 2);
        saveScreen(*w.window, u"toast-choices"_s, scheme);
    }

    void tourCard_data() { addSchemeRows(); }

    void tourCard()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        ShellFixture f;
        auto w = f.window();
        f.onboarding.startLiveOnboarding(false, w.root->windowID());
        f.onboarding.nextStep();
        f.passPause();
        f.onboarding.nextStep();
        f.passPause();
        QCoreApplication::processEvents();

        // The card of the third step sits above the add button, inside the window.
        auto *popover = w.root->findChild<Popover *>();
        QVERIFY(popover->isVisible());
        const QRect card = popover->cardGeometry();
        const QWidget *add = w.root->toolbar().button(WorkspaceFloatingToolbar::Button::Add);
        // The popover and the button are not each other's ancestors, so both are mapped to the
        // window and subtracted, which gives the button's frame in the popover's own coordinates,
        // the ones the card's frame is in.
        const QRect anchor(add->mapTo(w.window.get(), QPoint(0, 0)) - popover->mapTo(w.window.get(), QPoint(0, 0)),
                           add->size());
        // The arrow fills exactly the room between the card and the button; the 1 is again the
        // inclusive bottom.
        QCOMPARE(card.bottom(), anchor.top() - 1 - Popover::arrowLength);
        QVERIFY(popover->rect().contains(card));
        QCOMPARE(card.width(), LiveOnboardingCard::width);
        saveScreen(*w.window, u"main-tour"_s, scheme);
    }

    void welcome_data() { addSchemeRows(); }

    void welcome()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        ShellFixture f;
        f.settings.setWelcomeShown(false);
        auto w = f.window(QSize(1180, 770));
        WelcomeView *welcome = w.root->welcome();
        QVERIFY(welcome->isVisible());
        QCOMPARE(welcome->logoRect().width(), 142);
        // 53% of the window's width: 1180 gives 625.4, so 625.
        QCOMPARE(welcome->columnRect().width(), 625);
        QCOMPARE(welcome->poemPixelSize(), 26);
        QVERIFY(welcome->startButton()->isEnabled());
        QCOMPARE(welcome->startButton()->text(), u"Start tour"_s);
        // The column lies within the window, centred in its height.
        QVERIFY(welcome->columnRect().top() > 0);
        QVERIFY(welcome->columnRect().bottom() < welcome->height());
        saveScreen(*w.window, u"welcome"_s, scheme);
    }

    void welcomeMeasuresFollowTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("poem");
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("column");
        // The column is 53% of the width in both rows. The logo is 12% at 1000, but at 1500 that
        // would be 180 and 150 is expected, and the poem stays at the 26 it already has at 1180,
        // so these two stop growing in wide windows.
        QTest::newRow("1500 wide") << 1500 << 26 << 150 << 795;
        QTest::newRow("1000 wide") << 1000 << 22 << 120 << 530;
    }

    void welcomeMeasuresFollowTheWindow()
    {
        QFETCH(int, width);
        QFETCH(int, poem);
        QFETCH(int, logo);
        QFETCH(int, column);
        ShellFixture f;
        f.settings.setWelcomeShown(false);
        auto w = f.window(QSize(width, 800));
        QCOMPARE(w.root->welcome()->poemPixelSize(), poem);
        QCOMPARE(w.root->welcome()->logoRect().width(), logo);
        QCOMPARE(w.root->welcome()->columnRect().width(), column);
    }

    void trayPanel_data() { addSchemeRows(); }

    void trayPanel()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        TrayDay day;
        MenuBarView view(*day.model);
        // A fixed locale keeps the texts of the panel the same on every machine.
        view.setLocale(QLocale(u"en_US"_s));
        view.setRecording(3723.9);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The items come through a coroutine, so the rows are there only once the model has
        // loaded.
        QTRY_VERIFY(day.model->hasLoaded());
        // Sized again after loading, so that the panel takes in the rows that were just added.
        view.adjustSize();

        QCOMPARE(view.width(), MenuBarView::panelWidth);
        // One row for each of the four items, the one without a due date included.
        QCOMPARE(view.list()->height(), MenuBarModel::listHeight(4));
        // Starts below zero so that a first row at the very top, at 0, still counts as lower.
        int lastTop = -1;
        for (const PlannedItem &item : day.items) {
            QWidget *row = view.row(item.id());
            QVERIFY(row);
            // Strictly growing positions mean that the rows stand in the order of the items and
            // that no two share a place.
            QVERIFY(row->y() > lastTop);
            lastTop = row->y();
        }
        QVERIFY(!view.emptyNote()->isVisible());
        saveScreen(view, u"traypanel"_s, scheme);
    }
};

// The test class is declared in a source file, so the generated meta-object code is included after
// it, where the class is complete.
TALVOR_TEST_MAIN(ScreensTest)
#include "tst_screens.moc"
