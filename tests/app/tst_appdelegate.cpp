#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/core/AppSettings.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>

using namespace talvor;

namespace {
struct Fixture {
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(QStringLiteral("defaults.json"))};
    test::RecordingDiagnostics diagnostics;
    AppSettings settings{defaults, diagnostics};
    AppEnvironment environment{settings, diagnostics};
    int quits = 0;
    AppDelegate delegate{[this] { ++quits; }};
};
} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launchStartsTheSessionThenReportsTheScreen()
    {
        Fixture f;
        f.environment.setWorkspace(AppEnvironment::Workspace::Board);
        f.diagnostics.ran();
        f.delegate.applicationDidFinishLaunching();
        QCOMPARE(f.diagnostics.ran(), (QStringList{QStringLiteral("start session"), QStringLiteral("screen board")}));
    }

    void activationAndDeactivationReachDiagnostics()
    {
        Fixture f;
        f.diagnostics.ran();
        f.delegate.applicationDidBecomeActive();
        f.delegate.applicationWillResignActive();
        QCOMPARE(f.diagnostics.ran(),
                 (QStringList{QStringLiteral("engagement"), QStringLiteral("screen calendar"), QStringLiteral("close screen")}));
    }

    void aClickRecordsOneInteractionAndIsDelivered()
    {
        Fixture f;
        f.delegate.applicationDidFinishLaunching();
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        f.diagnostics.ran();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.diagnostics.ran(), QStringList{QStringLiteral("feature calendar/interaction/success")});
    }

    void terminatingSignalTakesTheGuardedQuit()
    {
        Fixture f;
        f.delegate.applicationDidFinishLaunching();
        bool flushed = false;
        f.delegate.quitGuard().setNoteEditsFlush([&]() -> QCoro::Task<bool> {
            flushed = true;
            co_return true;
        });
        ::raise(SIGTERM);
        QTRY_COMPARE(f.quits, 1);
        QVERIFY(flushed);
        QVERIFY(f.diagnostics.ran().contains(QStringLiteral("end session")));
    }

    void unsavedEditsKeepTheProgramRunning()
    {
        Fixture f;
        f.delegate.applicationDidFinishLaunching();
        f.delegate.quitGuard().setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return false; });
        f.delegate.quitGuard().setAlertPresenter([](const UnsavedChangesAlert &) { return UnsavedChangesAlert::Choice::BackToEditing; });
        QCOMPARE(f.delegate.applicationShouldTerminate(), QuitGuard::Reply::Later);
        QCOMPARE(f.quits, 0);
    }
};

TALVOR_TEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
