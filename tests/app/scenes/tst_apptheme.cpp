/*
 * Runs the theme code against a fake appearance portal on a private session bus, so a desktop's
 * lightness can be switched from the test. A change made on the portal crosses the bus to
 * SystemAppearance, and from there reaches ApplicationAppearance, AppTheme and, where one is
 * followed, the AppSettings tick. Because the reports arrive asynchronously, the tests wait on
 * signals or poll before they compare. The application's palette is shared by all the tests and is
 * reset after each one.
 */
#include "app/scenes/AppTheme.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/desktop/ApplicationAppearance.h"
#include "platform/desktop/DockBadge.h"
#include "preferences/AppSettings.h"
#include "tests/support/FakeAppearancePortal.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace talvor;
using Theme = AppSettings::Theme;

class AppThemeTest : public QObject {
    Q_OBJECT

    // A desktop in light mode with its portal, and the program's side of it.
    struct Desktop {
        // The members are destroyed in reverse order: the theme goes first, then the objects it
        // was built from, and the bus last.
        test::PrivateSessionBus bus;
        test::FakeAppearancePortal portal{bus.connect(QStringLiteral("portal")), 2u};
        SystemAppearance system{bus.connect(QStringLiteral("program"))};
        std::unique_ptr<ApplicationAppearance> application;
        DockBadge badge{bus.connect(QStringLiteral("badge"))};
        std::unique_ptr<AppTheme> theme;

        bool start()
        {
            // The signal is waited for only while the answer is outstanding, since a spy made
            // after the signal would wait out its five seconds.
            if (!system.isResolved() && !QSignalSpy(&system, &SystemAppearance::resolved).wait(5000))
                return false;
            // The bus subscribes to the portal's signal asynchronously: wait until a report arrives.
            QSignalSpy reported(&system, &SystemAppearance::systemAppearanceChanged);
            // Reports the value the portal already has, so the desktop is still light once the
            // wait ends.
            portal.change(2u);
            if (!reported.wait(5000))
                return false;
            application = std::make_unique<ApplicationAppearance>(system);
            theme = std::make_unique<AppTheme>(system, *application, badge);
            return true;
        }
    };

    // Each instance keeps its defaults in a temporary directory of its own, so two of them share
    // nothing and both start empty.
    struct Settings {
        QTemporaryDir root;
        UserDefaults defaults{root.filePath(QStringLiteral("defaults.json"))};
        test::RecordingDiagnostics diagnostics;
        AppSettings settings{defaults, diagnostics};
    };

private Q_SLOTS:
    void cleanup() { QApplication::setPalette(QPalette()); }

    // The program starts in the appearance the desktop gave last time, before the bus is
    // asked; with nothing kept, in the lightness of the desktop's palette.
    void theDesktopsLastAppearanceIsShownAtTheNextStart()
    {
        Settings kept;
        QCOMPARE(AppTheme::appearanceAtStart(kept.defaults), SystemAppearance::Appearance::Light);

        test::PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        test::FakeAppearancePortal portal(bus.connect(QStringLiteral("portal")), 1u);
        QVERIFY(portal.isRegistered());
        SystemAppearance system(AppTheme::appearanceAtStart(kept.defaults));
        ApplicationAppearance application(system);
        DockBadge badge(bus.connect(QStringLiteral("badge")));
        AppTheme theme(system, application, badge);
        // Remembering begins before the bus is followed, so that the portal's first answer is
        // already kept.
        theme.rememberSystemAppearance(kept.defaults);
        system.follow(bus.connect(QStringLiteral("program")));
        QVERIFY(system.isResolved() || QSignalSpy(&system, &SystemAppearance::resolved).wait(5000));
        QCOMPARE(AppTheme::appearanceAtStart(kept.defaults), SystemAppearance::Appearance::Dark);

        // The next start, before its own portal read: dark at once, over the light palette.
        QApplication::setPalette(QPalette());
        // This one is never given a bus to follow, so its dark appearance can only come from the
        // kept defaults.
        SystemAppearance next(AppTheme::appearanceAtStart(kept.defaults));
        ApplicationAppearance nextApplication(next);
        QCOMPARE(nextApplication.effectiveAppearance(), SystemAppearance::Appearance::Dark);
        QCOMPARE(ApplicationAppearance::appearanceOf(QApplication::palette()), SystemAppearance::Appearance::Dark);

        // The desktop turning light is kept as well.
        QSignalSpy reported(&system, &SystemAppearance::systemAppearanceChanged);
        portal.change(2u);
        QVERIFY(reported.wait(5000));
        QCOMPARE(AppTheme::appearanceAtStart(kept.defaults), SystemAppearance::Appearance::Light);
    }

    void appliesTheChosenTheme()
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        AppTheme &theme = *desktop.theme;
        // The answer depends on the theme passed in, not on one applied before: nothing has been
        // applied yet, and System is light like the desktop.
        QVERIFY(theme.isDark(Theme::Dark));
        QVERIFY(!theme.isDark(Theme::Light));
        QVERIFY(!theme.isDark(Theme::System));

        theme.applyAppearance(Theme::Dark);
        QCOMPARE(desktop.application->mode(), ApplicationAppearance::Mode::Dark);
        theme.applyAppearance(Theme::System);
        QCOMPARE(desktop.application->mode(), ApplicationAppearance::Mode::System);
        // Having applied Dark in between must not colour the answer for System.
        QVERIFY(!theme.isDark(Theme::System));

        desktop.portal.change(1u);
        QTRY_VERIFY(theme.isDark(Theme::System));
    }

    void desktopChangesRaiseTheAppearanceTickOnce()
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        Settings first;
        Settings second;
        desktop.theme->followSystemAppearance(first.settings);
        // The second call does not move the following to other settings: the two changes below
        // take the first tick from 0 to 1 to 2, while the second stays at 0.
        desktop.theme->followSystemAppearance(second.settings);

        QSignalSpy ticks(&first.settings, &AppSettings::appearanceTickChanged);
        desktop.portal.change(1u);
        QTRY_COMPARE(first.settings.appearanceTick(), 1);
        desktop.portal.change(2u);
        QTRY_COMPARE(first.settings.appearanceTick(), 2);
        QCOMPARE(ticks.size(), 2);
        QCOMPARE(second.settings.appearanceTick(), 0);
    }

    void followingOutlivesNoSettings()
    {
        Desktop desktop;
        QVERIFY(desktop.start());
        {
            // Destroyed at the end of this block while the theme lives on, so the change below
            // arrives with the followed settings gone.
            Settings gone;
            desktop.theme->followSystemAppearance(gone.settings);
        }
        desktop.portal.change(1u);
        QTRY_VERIFY(desktop.theme->isDark(Theme::System));
    }
};

TALVOR_TEST_MAIN(AppThemeTest)
#include "tst_apptheme.moc"
