/*
 * Drives GlobalShortcuts against a fake desktop portal on a private session bus, from start()
 * through the portal's answer to the presses it reports. Each test gives the program and the
 * portal connections of their own, so the two talk only over the bus. Settling comes first: a test
 * waits for the state to leave Binding and only then compares the state, the triggers and what the
 * portal recorded. Other tests cover a desktop that has no such portal, no bus at all, or a user
 * who declines.
 */
#include "platform/desktop/GlobalShortcuts.h"
#include "tests/support/FakeAppearancePortal.h"
#include "tests/support/FakeShortcutsPortal.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

#include <memory>

using talvor::GlobalShortcuts;
using talvor::test::FakeAppearancePortal;
using talvor::test::FakeShortcutsPortal;
using talvor::test::PrivateSessionBus;
using State = GlobalShortcuts::State;
using namespace Qt::StringLiterals;

namespace {

// One shortcut suggests a key combination and the other leaves the choice to the desktop, so both
// forms are sent in one binding.
QList<GlobalShortcuts::Shortcut> programShortcuts()
{
    return {{u"capture"_s, u"Quick capture"_s, u"CTRL+ALT+space"_s}, {u"search"_s, u"Search"_s, QString()}};
}

// Waits up to 5 seconds for the binding to end. The state is looked at first, since a change that
// has already happened is not emitted again and the spy would wait for nothing. True says only
// that the state changed, so callers still compare which state it is.
bool settles(GlobalShortcuts &shortcuts)
{
    return shortcuts.state() != State::Binding || QSignalSpy(&shortcuts, &GlobalShortcuts::stateChanged).wait(5000);
}

} // namespace

// QTest::addColumn needs the type declared to carry it in a data table. The macro specializes a
// template of the global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(FakeShortcutsPortal::Behaviour)

class TestGlobalShortcuts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bindsAndReportsPressesOfItsSession_data()
    {
        QTest::addColumn<FakeShortcutsPortal::Behaviour>("behaviour");
        QTest::newRow("answers after the reply") << FakeShortcutsPortal::Behaviour();
        // The portal's answer is a signal apart from the method reply and can overtake it. A
        // program that began to listen only once it had the reply would miss this answer and stay
        // in Binding.
        QTest::newRow("answers before the reply") << FakeShortcutsPortal::Behaviour{0, true, false};
        // Here the request object's path is the portal's choice, so a path worked out in advance
        // is not enough to catch the answer.
        QTest::newRow("names its own request objects") << FakeShortcutsPortal::Behaviour{0, false, true};
    }

    void bindsAndReportsPressesOfItsSession()
    {
        QFETCH(FakeShortcutsPortal::Behaviour, behaviour);
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        FakeShortcutsPortal portal(bus.connect(u"portal"_s), behaviour);
        QVERIFY(portal.isRegistered());

        auto shortcuts = std::make_unique<GlobalShortcuts>(programShortcuts(), bus.connect(u"program"_s));
        shortcuts->start();
        QVERIFY(settles(*shortcuts));
        QCOMPARE(shortcuts->state(), State::Bound);
        QCOMPARE(portal.sessions().size(), 1);
        QCOMPARE(portal.bound().size(), 2);
        QCOMPARE(portal.bound().at(0).id, u"capture"_s);
        QCOMPARE(portal.bound().at(0).description, u"Quick capture"_s);
        QCOMPARE(portal.bound().at(0).preferredTrigger, u"CTRL+ALT+space"_s);
        QCOMPARE(portal.bound().at(1).preferredTrigger, QString());
        // The program suggested no keys for this one, so the trigger can only come from the
        // portal's answer, not from the list passed in.
        QCOMPARE(shortcuts->triggers().value(u"search"_s), u"Ctrl+Alt+search"_s);

        // Presses of another session or of an id the program never bound are not its own; the
        // bus keeps the order, so the last press arrives after them.
        QSignalSpy activated(shortcuts.get(), &GlobalShortcuts::activated);
        portal.press(u"capture"_s, u"/org/freedesktop/portal/desktop/session/other/s1"_s);
        portal.press(u"unknown"_s);
        portal.press(u"search"_s);
        QVERIFY(activated.wait(5000));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.takeFirst().at(0).toString(), u"search"_s);

        // Going away closes the session.
        const QString session = portal.sessions().constFirst();
        // The session's path was copied first, as it is needed after the object has gone. The
        // close travels over the bus, hence the comparison that retries.
        shortcuts.reset();
        QTRY_COMPARE(portal.closedSessions(), QStringList{session});

        // The next run finds its shortcuts kept by the desktop and does not bind them again,
        // so the desktop has no reason to ask the user a second time.
        GlobalShortcuts again(programShortcuts(), bus.connect(u"program again"_s));
        again.start();
        QVERIFY(settles(again));
        QCOMPARE(again.state(), State::Bound);
        QCOMPARE(portal.sessions().size(), 2);
        // Two sessions but still one binding: the second run opened its own session, found both
        // shortcuts kept and took their triggers from there.
        QCOMPARE(portal.bindings(), 1);
        QCOMPARE(again.triggers().value(u"capture"_s), u"Ctrl+Alt+capture"_s);
        QSignalSpy pressed(&again, &GlobalShortcuts::activated);
        portal.press(u"capture"_s);
        QVERIFY(pressed.wait(5000));
    }

    // A run that asks for a shortcut the desktop does not keep yet binds them all.
    void aNewShortcutIsBound()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        FakeShortcutsPortal portal(bus.connect(u"portal"_s));
        {
            // Binds only the first of the two shortcuts. The end of the scope ends this run before
            // the next one starts, as with two runs of the program.
            GlobalShortcuts older({programShortcuts().constFirst()}, bus.connect(u"older"_s));
            older.start();
            QVERIFY(settles(older));
            QCOMPARE(older.state(), State::Bound);
        }
        GlobalShortcuts newer(programShortcuts(), bus.connect(u"newer"_s));
        newer.start();
        QVERIFY(settles(newer));
        QCOMPARE(newer.state(), State::Bound);
        // One binding from each run. Of the two shortcuts the newer run wants only one was kept,
        // so it binds again, and it ends up with triggers for both.
        QCOMPARE(portal.bindings(), 2);
        QCOMPARE(newer.triggers().keys().size(), 2);
    }

    void unavailableWithoutThePortalsInterface_data()
    {
        QTest::addColumn<bool>("portalWithoutShortcuts");
        QTest::newRow("no portal") << false;
        QTest::newRow("portal without global shortcuts") << true;
    }

    void unavailableWithoutThePortalsInterface()
    {
        QFETCH(bool, portalWithoutShortcuts);
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        std::unique_ptr<FakeAppearancePortal> settings;
        // The appearance fake plays a portal that is running but lacks the shortcuts interface,
        // which fails in another way than a bus with no portal on it. Its pointer is declared
        // outside the block so that it lives through the test.
        if (portalWithoutShortcuts) {
            settings = std::make_unique<FakeAppearancePortal>(bus.connect(u"portal"_s), QVariant(1u));
            QVERIFY(settings->isRegistered());
        }
        GlobalShortcuts shortcuts(programShortcuts(), bus.connect(u"program"_s));
        shortcuts.start();
        QVERIFY(settles(shortcuts));
        QCOMPARE(shortcuts.state(), State::Unavailable);
        QVERIFY(shortcuts.triggers().isEmpty());
    }

    void unavailableWithoutBus()
    {
        const QDBusConnection none = QDBusConnection::connectToBus(u"unix:path=/nonexistent/talvor-test-bus"_s, u"none"_s);
        QVERIFY(!none.isConnected());
        GlobalShortcuts shortcuts(programShortcuts(), none);
        // The state is final straight from the constructor: start() is not called and no event
        // loop has run.
        QCOMPARE(shortcuts.state(), State::Unavailable);
        QDBusConnection::disconnectFromBus(u"none"_s);
    }

    void aDeclinedBindingReportsNoPresses_data()
    {
        QTest::addColumn<uint>("answer");
        QTest::newRow("the user cancelled") << 1u;
        QTest::newRow("the desktop failed") << 2u;
    }

    void aDeclinedBindingReportsNoPresses()
    {
        QFETCH(uint, answer);
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        // The first field is the portal's answer code, where 0 in the rows further up means
        // success; 1 and 2 both have to end in Refused.
        FakeShortcutsPortal portal(bus.connect(u"portal"_s), FakeShortcutsPortal::Behaviour{answer, false, false});
        GlobalShortcuts shortcuts(programShortcuts(), bus.connect(u"program"_s));
        shortcuts.start();
        QVERIFY(settles(shortcuts));
        QCOMPARE(shortcuts.state(), State::Refused);
        QVERIFY(shortcuts.triggers().isEmpty());

        QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
        portal.press(u"capture"_s);
        // That nothing arrives can only be shown by sitting out the whole wait, so it is much
        // shorter than the waits for something expected.
        QVERIFY(!activated.wait(300));
    }
};

TALVOR_TEST_MAIN(TestGlobalShortcuts)
#include "tst_globalshortcuts.moc"
