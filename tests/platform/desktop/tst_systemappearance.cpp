/*
 * Checks that SystemAppearance reads the desktop's light or dark preference from the settings
 * portal and follows its changes, with a fake portal on a private session bus. An object is either
 * given a bus at once or starts from a known appearance and gets the bus later through follow().
 * It counts as resolved when the portal has answered or no answer can be had, and the tests wait
 * for that before they compare. A spy counts the change signals, since reporting too often is as
 * wrong as not reporting.
 */
#include "platform/desktop/SystemAppearance.h"
#include "tests/support/FakeAppearancePortal.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

#include <memory>

using talvor::SystemAppearance;
using talvor::test::FakeAppearancePortal;
using talvor::test::PrivateSessionBus;
using Appearance = SystemAppearance::Appearance;

namespace {

// Waits up to 5 seconds for the first answer. The flag is checked first because the signal may
// already have been emitted, and a spy made afterwards would not see it.
bool waitUntilResolved(SystemAppearance &appearance)
{
    return appearance.isResolved() || QSignalSpy(&appearance, &SystemAppearance::resolved).wait(5000);
}

} // namespace

class TestSystemAppearance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheColorScheme_data()
    {
        QTest::addColumn<QVariant>("colorScheme");
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<Appearance>("expected");
        QTest::addColumn<int>("changes");

        // The object starts out as Light, so in this table only an answer of Dark counts as a
        // change: 1 gives one signal, 2 gives none.
        QTest::newRow("prefers dark") << QVariant(1u) << true << Appearance::Dark << 1;
        QTest::newRow("prefers light") << QVariant(2u) << true << Appearance::Light << 0;
        QTest::newRow("no preference") << QVariant(0u) << true << Appearance::Light << 0;
        // A number without a known meaning, or a value of another type as in the next row, falls
        // back to Light instead of leaving the object unresolved.
        QTest::newRow("unknown value") << QVariant(7u) << true << Appearance::Light << 0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << true << Appearance::Light << 0;
        // Older portals lack ReadOne and offer only Read, which wraps the value in one more
        // variant, so the fallback has to unwrap it to get the same result.
        QTest::newRow("old portal, prefers dark") << QVariant(1u) << false << Appearance::Dark << 1;
        QTest::newRow("old portal, prefers light") << QVariant(2u) << false << Appearance::Light << 0;
    }

    void readsTheColorScheme()
    {
        QFETCH(QVariant, colorScheme);
        QFETCH(bool, hasReadOne);
        QFETCH(Appearance, expected);
        QFETCH(int, changes);

        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        FakeAppearancePortal portal(bus.connect(QStringLiteral("portal")), colorScheme, hasReadOne);
        QVERIFY(portal.isRegistered());

        SystemAppearance appearance(bus.connect(QStringLiteral("program")));
        // The portal is asked as soon as the object exists, but its answer arrives through the
        // event loop, so a spy connected here still counts it.
        QSignalSpy changed(&appearance, &SystemAppearance::systemAppearanceChanged);
        QVERIFY(waitUntilResolved(appearance));
        QCOMPARE(appearance.systemAppearance(), expected);
        QCOMPARE(changed.count(), changes);
    }

    void followsReportedChanges()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        FakeAppearancePortal portal(bus.connect(QStringLiteral("portal")), QVariant(0u));
        SystemAppearance appearance(bus.connect(QStringLiteral("program")));
        QVERIFY(waitUntilResolved(appearance));
        QCOMPARE(appearance.systemAppearance(), Appearance::Light);

        QSignalSpy changed(&appearance, &SystemAppearance::systemAppearanceChanged);
        portal.change(1u);
        QVERIFY(changed.wait(5000));
        QCOMPARE(appearance.systemAppearance(), Appearance::Dark);
        QCOMPARE(changed.takeFirst().at(0).value<Appearance>(), Appearance::Dark);

        // Other settings are not the appearance; the change after them is still followed.
        portal.reportSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1u);
        // The setting before this one has the right group and a wrong key; this one has the right
        // key and a wrong group. Both parts have to match.
        portal.reportSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2u);
        portal.change(2u);
        QVERIFY(changed.wait(5000));
        // takeFirst() emptied the spy above, so this count starts from zero.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(appearance.systemAppearance(), Appearance::Light);

        // A reported change that keeps the appearance is still reported.
        portal.change(0u);
        QVERIFY(changed.wait(5000));
        // Going from 2 to 0 is Light both times and the count still rises from 1 to 2, so
        // receivers have to cope with a value they already have. The first answer differs: it is
        // signalled only if it changes the appearance.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(appearance.systemAppearance(), Appearance::Light);
    }

    void lightWithoutPortal()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        SystemAppearance appearance(bus.connect(QStringLiteral("program")));
        QSignalSpy changed(&appearance, &SystemAppearance::systemAppearanceChanged);
        // With no portal on the bus the object still has to resolve, so that nobody waits for an
        // answer that cannot come.
        QVERIFY(waitUntilResolved(appearance));
        QCOMPARE(appearance.systemAppearance(), Appearance::Light);
        QCOMPARE(changed.count(), 0);
    }

    // The appearance the program knew at its start holds, without asking the bus, until the
    // portal answers, and stays when no portal answers.
    void aKnownAppearanceHoldsUntilThePortalAnswers_data()
    {
        QTest::addColumn<Appearance>("known");
        QTest::addColumn<QVariant>("colorScheme");
        QTest::addColumn<Appearance>("expected");
        QTest::addColumn<int>("changes");

        // The invalid QVariant stands for a bus without a portal.
        QTest::newRow("dark, no portal") << Appearance::Dark << QVariant() << Appearance::Dark << 0;
        QTest::newRow("dark, portal prefers light") << Appearance::Dark << QVariant(2u) << Appearance::Light << 1;
        // No preference is an answer too and means Light, so it replaces a known Dark, whereas a
        // missing portal in the first row leaves Dark in place.
        QTest::newRow("dark, portal without preference") << Appearance::Dark << QVariant(0u) << Appearance::Light << 1;
        QTest::newRow("dark, portal prefers dark") << Appearance::Dark << QVariant(1u) << Appearance::Dark << 0;
        QTest::newRow("light, portal prefers dark") << Appearance::Light << QVariant(1u) << Appearance::Dark << 1;
    }

    void aKnownAppearanceHoldsUntilThePortalAnswers()
    {
        QFETCH(Appearance, known);
        QFETCH(QVariant, colorScheme);
        QFETCH(Appearance, expected);
        QFETCH(int, changes);

        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        std::unique_ptr<FakeAppearancePortal> portal;
        if (colorScheme.isValid()) {
            portal = std::make_unique<FakeAppearancePortal>(bus.connect(QStringLiteral("portal")), colorScheme);
            QVERIFY(portal->isRegistered());
        }
        // Built without a bus, so the known value is all it has and it stays unresolved until
        // follow() is called.
        SystemAppearance appearance(known);
        QSignalSpy changed(&appearance, &SystemAppearance::systemAppearanceChanged);
        QCOMPARE(appearance.systemAppearance(), known);
        QVERIFY(!appearance.isResolved());

        // The spy is connected before the bus is handed over, so a change reported during the call
        // would be counted as well.
        appearance.follow(bus.connect(QStringLiteral("program")));
        QVERIFY(waitUntilResolved(appearance));
        QCOMPARE(appearance.systemAppearance(), expected);
        QCOMPARE(changed.count(), changes);
    }

    void lightWithoutBus()
    {
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/talvor-test-bus"), QStringLiteral("none"));
        QVERIFY(!none.isConnected());
        SystemAppearance appearance(none);
        // Resolved straight from the constructor, with no event loop run: a connection that is not
        // open cannot bring an answer.
        QVERIFY(appearance.isResolved());
        QCOMPARE(appearance.systemAppearance(), Appearance::Light);
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    }
};

TALVOR_TEST_MAIN(TestSystemAppearance)
#include "tst_systemappearance.moc"
