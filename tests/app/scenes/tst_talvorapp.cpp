#include "app/scenes/TalvorApp.h"
#include "calendar/editors/session/EventEditorSession.h"
#include "platform/desktop/SingleInstance.h"
#include "shell/views/MenuBarView.h"
#include "shell/views/RootView.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The application over a world of the test's own; its quits are counted, not carried out.
struct Application {
    EnvironmentFixture world;
    SingleInstance instance{u"talvor"_s, QString()};
    int quits = 0;
    TalvorApp app{instance, world.options(), [this] { ++quits; }};

    explicit Application(AuthorizationStatus access = AuthorizationStatus::NotDetermined) : world(access)
    {
        if (!QTest::qWaitForWindowExposed(&app.mainWindow()) || !QTest::qWaitFor([this] { return app.launched(); }))
            qFatal("the main window did not start");
    }

    // Note edits that cannot be saved, and "Back to editing" in the alert.
    void keepSomethingUnsaved(bool &alerted)
    {
        QuitGuard &guard = app.delegate().quitGuard();
        guard.setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return false; });
        guard.setAlertPresenter([&alerted](const UnsavedChangesAlert &) {
            alerted = true;
            return UnsavedChangesAlert::Choice::BackToEditing;
        });
    }

    QPushButton *welcomeStart() { return app.mainWindow().findChild<QPushButton *>(u"shell.welcome.start"_s); }
};

// Clicks "Allow" in the consent box each time one shows, `times` times.
void allowConsent(QObject *context, int times)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, times]() mutable {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    button->click();
            }
            if (--times == 0)
                timer->deleteLater();
            return;
        }
    });
    timer->start();
}

} // namespace

class TalvorAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theEditorModalCoversTheWindow()
    {
        Application a(AuthorizationStatus::FullAccess);
        QWidget &window = a.app.mainWindow();
        // Past the welcome, with the notes panel beside the calendar.
        a.app.environment().settings().setWelcomeShown(true);
        a.app.environment().settings().setContextPanelShown(true);
        QCoreApplication::processEvents();
        EditTarget fresh;
        fresh.title = u"Review"_s;
        fresh.start = Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
        fresh.end = fresh.start.addingSeconds(3600);
        a.app.environment().eventEditor().setEventEditor(fresh);
        auto *modal = window.findChild<QWidget *>(u"editorLayer.modal"_s);
        QVERIFY(modal && modal->isVisible());
        // The backdrop lies over the sidebar, the context panel and the floating toolbar too.
        for (const QString &name : {u"shell.sidebarColumn"_s, u"shell.contextPanel"_s, u"shell.floatingToolbar"_s,
                                    u"shell.calendarCanvas"_s}) {
            auto *part = window.findChild<QWidget *>(name);
            QVERIFY2(part, qPrintable(name));
            QVERIFY2(part->isVisible(), qPrintable(name));
            const QPoint centre = part->mapTo(&window, part->rect().center());
            QWidget *top = window.childAt(centre);
            QVERIFY2(top && (top == modal || modal->isAncestorOf(top)), qPrintable(name));
        }
    }

    void theLaunchStartsWithoutAsking()
    {
        Application a;
        QCOMPARE(a.world.authorizer().questions, 0);
        QVERIFY(a.app.environment().observerCount() > 0);
        // A first launch greets with the welcome screen.
        QVERIFY(a.app.rootView().showsWelcome());
        QVERIFY(a.welcomeStart());
        QVERIFY(a.welcomeStart()->isVisible());
    }

    void theAccessActionAsksThroughTheConsentDialog()
    {
        Application a;
        allowConsent(&a.app, 2);
        a.welcomeStart()->click();
        QTRY_VERIFY(a.app.environment().accessGranted());
        QTRY_VERIFY(!a.app.rootView().showsWelcome());
        // The program's own dialog asked, not the authorizer the store had before.
        QCOMPARE(a.world.authorizer().questions, 0);
        QTRY_VERIFY(a.world.widgetFolder().readSnapshot() && a.world.widgetFolder().readSnapshot()->hasAccess);
        QVERIFY(a.app.environment().notifications().authorized());
    }

    void theTrayPanelListsTodaysItems()
    {
        Application a(AuthorizationStatus::FullAccess);
        QSignalSpy changes(&a.app.environment().eventKit().store(), &EventStore::changed);
        QString uid;
        {
            EventStore::Options options;
            options.root = a.world.root();
            options.access = a.world.shareAccess();
            EventStore other(options);
            const ReminderPtr reminder = other.newReminder();
            reminder->setTitle(u"Water the plants"_s);
            reminder->setCalendar(*other.defaultCalendar(EntityType::Reminder));
            QVERIFY(other.saveReminder(reminder));
            uid = reminder->externalIdentifier();
        }
        QVERIFY(changes.wait());
        a.app.trayPanel().popUp(QPoint(200, 40));
        // Today's list holds the undated open reminder.
        const auto *view = a.app.trayPanel().findChild<MenuBarView *>();
        QVERIFY(view);
        QTRY_VERIFY(view->row(u"reminder-"_s + uid));
        QVERIFY(view->emptyNote()->isHidden());
        QVERIFY(a.app.trayPanel().width() >= MenuBarView::panelWidth);
    }

    void quitCommandQuitsThroughTheGuard()
    {
        Application a;
        bool alerted = false;
        a.keepSomethingUnsaved(alerted);
        a.app.commands().quit()->trigger();
        // The reminder drafts are flushed on their store's thread first.
        QTRY_VERIFY(alerted);
        QCOMPARE(a.quits, 0);

        a.app.delegate().quitGuard().setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return true; });
        a.app.commands().quit()->trigger();
        QTRY_COMPARE(a.quits, 1);
    }

    void closingTheLastWindowWithoutATrayQuitsThroughTheGuard()
    {
        Application a;
        QVERIFY(a.app.mainWindow().closingQuits());
        bool alerted = false;
        a.keepSomethingUnsaved(alerted);
        a.app.mainWindow().close();
        QTRY_VERIFY(alerted);
        QCOMPARE(a.quits, 0);
        QVERIFY(a.app.mainWindow().isVisible());

        a.app.delegate().quitGuard().setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return true; });
        a.app.mainWindow().close();
        QTRY_COMPARE(a.quits, 1);
    }

    void linksReachTheLinkHandler()
    {
        Application a;
        AppEnvironment &environment = a.app.environment();
        environment.setWorkspace(Workspace::Board);
        environment.calendar().setAnchorDate(a.world.clock().now().addingSeconds(-30 * 86'400));
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://calendar"_s));
        QCOMPARE(environment.workspace(), Workspace::Calendar);
        QTRY_COMPARE(environment.calendar().anchorDate(), a.world.clock().now());

        // An item the store does not have is told in a toast.
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://item?id=missing&kind=event"_s));
        QTRY_VERIFY(environment.toasts().current());
        QCOMPARE(environment.toasts().current()->message, u"The item is unavailable. Refresh the list."_s);
        QVERIFY(!environment.eventEditor().eventEditor());

        QTest::ignoreMessage(QtInfoMsg, "Widget link: the quick task window is not available yet");
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://new-task"_s));
    }
};

TALVOR_TEST_MAIN(TalvorAppTest)
#include "tst_talvorapp.moc"
