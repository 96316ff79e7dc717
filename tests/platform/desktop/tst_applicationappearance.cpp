/*
 * Checks how the program's light, dark or system mode combines with the desktop's colour scheme to
 * choose the application palette. Each test starts a private session bus, puts a fake portal on it
 * and lets a SystemAppearance read the scheme from there; an ApplicationAppearance built on that
 * is then switched or left to follow. The results are read from the global QApplication palette,
 * which the tests share, so it has to be restored after each one.
 */
#include "platform/desktop/ApplicationAppearance.h"
#include "tests/support/FakeAppearancePortal.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QSignalSpy>

#include <memory>

using talvor::ApplicationAppearance;
using talvor::SystemAppearance;
using talvor::test::FakeAppearancePortal;
using talvor::test::PrivateSessionBus;
using Appearance = SystemAppearance::Appearance;
using Mode = ApplicationAppearance::Mode;

class TestApplicationAppearance : public QObject {
    Q_OBJECT

private:
    // A desktop whose portal starts with `colorScheme`, and the program's view of it.
    void startDesktop(uint colorScheme)
    {
        // The order matters: the bus must run before anything connects, and the portal must be
        // there before the program's side asks for the scheme.
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY(m_bus->isRunning());
        m_portal = std::make_unique<FakeAppearancePortal>(m_bus->connect(QStringLiteral("portal")), colorScheme);
        m_system = std::make_unique<SystemAppearance>(m_bus->connect(QStringLiteral("program")));
        // The answer may already be in, in which case the signal will not come again; only
        // otherwise does the test wait, for up to five seconds.
        QVERIFY(m_system->isResolved() || QSignalSpy(m_system.get(), &SystemAppearance::resolved).wait(5000));
    }

    static QColor windowColor() { return QApplication::palette().color(QPalette::Window); }

    // The window colour before any test touched the palette, used as the reference for "the
    // desktop's own palette".
    QColor m_desktopWindow;
    // Members are destroyed in reverse order, so the bus outlives the two objects connected to it,
    // as in cleanup().
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<FakeAppearancePortal> m_portal;
    std::unique_ptr<SystemAppearance> m_system;

private Q_SLOTS:
    void initTestCase()
    {
        m_desktopWindow = windowColor();
        // The tests rely on a light starting palette; with a dark one, light mode would not leave
        // the desktop's palette as it is.
        QCOMPARE(ApplicationAppearance::appearanceOf(QApplication::palette()), Appearance::Light);
    }

    // Qt Test runs this after every test, failed ones included, so a palette set by one cannot
    // leak into the next.
    void cleanup()
    {
        // A default-constructed palette drops the one set by the test and brings back the
        // desktop's.
        QApplication::setPalette(QPalette());
        m_system.reset();
        m_portal.reset();
        m_bus.reset();
    }

    void systemModeOnALightDesktopKeepsTheDesktopPalette()
    {
        // The portal's value 2 asks for light and 1 for dark.
        startDesktop(2);
        ApplicationAppearance appearance(*m_system);
        QCOMPARE(appearance.mode(), Mode::System);
        QCOMPARE(appearance.effectiveAppearance(), Appearance::Light);
        QCOMPARE(windowColor(), m_desktopWindow);
    }

    void fixedModesSetTheirPalette()
    {
        startDesktop(2);
        ApplicationAppearance appearance(*m_system);
        QSignalSpy modes(&appearance, &ApplicationAppearance::modeChanged);
        QSignalSpy effective(&appearance, &ApplicationAppearance::effectiveAppearanceChanged);

        appearance.setMode(Mode::Dark);
        QCOMPARE(appearance.effectiveAppearance(), Appearance::Dark);
        QCOMPARE(ApplicationAppearance::appearanceOf(QApplication::palette()), Appearance::Dark);
        QCOMPARE(windowColor(), ApplicationAppearance::palette(Appearance::Dark).color(QPalette::Window));

        // The same mode again changes nothing.
        appearance.setMode(Mode::Dark);
        QCOMPARE(modes.count(), 1);
        QCOMPARE(effective.count(), 1);

        // Back to the system: the desktop's own palette returns.
        appearance.setMode(Mode::System);
        QCOMPARE(appearance.effectiveAppearance(), Appearance::Light);
        QCOMPARE(windowColor(), m_desktopWindow);
        // Dark and System make two mode changes, and the appearance went to dark and back to
        // light, so both counts are 2.
        QCOMPARE(modes.count(), 2);
        QCOMPARE(effective.count(), 2);

        // Light on a light desktop is the desktop's palette as it is.
        appearance.setMode(Mode::Light);
        QCOMPARE(windowColor(), m_desktopWindow);
        // The mode changed from System to Light, but the appearance was light already, so this
        // signal stays silent.
        QCOMPARE(effective.count(), 2);
    }

    void systemModeFollowsTheDesktop()
    {
        startDesktop(1);
        ApplicationAppearance appearance(*m_system);
        QCOMPARE(appearance.effectiveAppearance(), Appearance::Dark);
        QCOMPARE(ApplicationAppearance::appearanceOf(QApplication::palette()), Appearance::Dark);

        QSignalSpy effective(&appearance, &ApplicationAppearance::effectiveAppearanceChanged);
        QSignalSpy reported(m_system.get(), &SystemAppearance::systemAppearanceChanged);
        m_portal->change(2u);
        // The change crosses the bus, so the test has to run the event loop until it is reported.
        QVERIFY(reported.wait(5000));
        QCOMPARE(effective.count(), 1);
        QCOMPARE(appearance.effectiveAppearance(), Appearance::Light);
        QCOMPARE(windowColor(), m_desktopWindow);
    }

    void fixedModeIgnoresTheDesktop()
    {
        startDesktop(2);
        ApplicationAppearance appearance(*m_system);
        appearance.setMode(Mode::Light);
        QSignalSpy effective(&appearance, &ApplicationAppearance::effectiveAppearanceChanged);
        QSignalSpy reported(m_system.get(), &SystemAppearance::systemAppearanceChanged);
        m_portal->change(1u);
        // Waiting for the report proves that the change arrived. Without it, the zero count below
        // could just mean that it was still on its way.
        QVERIFY(reported.wait(5000));
        QCOMPARE(m_system->systemAppearance(), Appearance::Dark);
        QCOMPARE(appearance.effectiveAppearance(), Appearance::Light);
        QCOMPARE(effective.count(), 0);
        QCOMPARE(windowColor(), m_desktopWindow);
    }

    // Counterpart to light mode on a light desktop: the desktop's palette is dark here, so it
    // cannot serve and the built-in light one is set.
    void lightModeOnADarkDesktopPaletteSetsOurLightPalette()
    {
        // A desktop theme whose own palette is dark.
        QApplication::setPalette(ApplicationAppearance::palette(Appearance::Dark));
        startDesktop(1);
        ApplicationAppearance appearance(*m_system);
        QCOMPARE(ApplicationAppearance::appearanceOf(QApplication::palette()), Appearance::Dark);
        appearance.setMode(Mode::Light);
        QCOMPARE(windowColor(), ApplicationAppearance::palette(Appearance::Light).color(QPalette::Window));
    }
};

TALVOR_TEST_MAIN(TestApplicationAppearance)
#include "tst_applicationappearance.moc"
