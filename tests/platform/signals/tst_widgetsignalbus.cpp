/*
 * Sends widget signals over a private session bus and checks who receives them. Program and widget
 * each get a WidgetSignalBus on their own named connection, and spies count what arrives. Before
 * anything is sent, a blocking call on each receiving connection makes sure its subscriptions have
 * reached the bus. The tests cover normal traffic in both directions, signals with a foreign path
 * or interface, and senders of another user.
 */
#include "platform/signals/WidgetSignalBus.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QDBusMessage>
#include <QSignalSpy>

#include <unistd.h>

using namespace Qt::StringLiterals;
using talvor::WidgetSignalBus;
using talvor::test::PrivateSessionBus;

namespace {

// A round trip to the bus: the match rules a connection asked for before are in place after it.
void roundTrip(QDBusConnection bus)
{
    // The call blocks until the reply comes. It must go out on the connection that subscribed,
    // since order holds only within one connection.
    bus.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                            u"org.freedesktop.DBus"_s, u"GetId"_s));
}

} // namespace

class TestWidgetSignalBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programAndWidgetHearEachOther()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        WidgetSignalBus program(bus.connect(u"program"_s));
        WidgetSignalBus widget(bus.connect(u"widget"_s));
        // Has to come before the first send: the bus does not keep signals for connections that
        // subscribe later.
        roundTrip(bus.connect(u"program"_s));
        roundTrip(bus.connect(u"widget"_s));
        QSignalSpy commands(&program, &WidgetSignalBus::commandPostedReceived);
        QSignalSpy reloads(&widget, &WidgetSignalBus::reloadTimelinesReceived);
        QSignalSpy programReloads(&program, &WidgetSignalBus::reloadTimelinesReceived);

        QVERIFY(widget.sendCommandPosted());
        QVERIFY(widget.sendCommandPosted());
        QVERIFY(commands.wait(5000));
        // The wait above ends at the first signal, so the second may still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(commands.count(), 2, 5000);

        QVERIFY(program.sendReloadTimelines());
        QVERIFY(reloads.wait(5000));
        QCOMPARE(reloads.count(), 1);
        // A program hears its own signal too; what it does with it is its own affair.
        QTRY_COMPARE_WITH_TIMEOUT(programReloads.count(), 1, 5000);
        // Still 2 after the reload signal has come back to the program, so one kind of signal is
        // not taken for the other.
        QCOMPARE(commands.count(), 2);
    }

    void signalsOfOtherInterfacesOrPathsAreNotTaken()
    {
        PrivateSessionBus bus;
        WidgetSignalBus program(bus.connect(u"program"_s));
        roundTrip(bus.connect(u"program"_s));
        QSignalSpy commands(&program, &WidgetSignalBus::commandPostedReceived);
        QDBusConnection other = bus.connect(u"other"_s);
        // One wrong path, then one wrong interface, then a proper signal, all from one sender.
        // They arrive in that order, so once the last is seen the first two have been dealt with,
        // and a count of 1 shows they were dropped.
        other.send(QDBusMessage::createSignal(u"/elsewhere"_s, WidgetSignalBus::interface, u"CommandPosted"_s));
        other.send(QDBusMessage::createSignal(WidgetSignalBus::path, u"org.example.Other"_s, u"CommandPosted"_s));
        other.send(QDBusMessage::createSignal(WidgetSignalBus::path, WidgetSignalBus::interface, u"CommandPosted"_s));
        QVERIFY(commands.wait(5000));
        QCOMPARE(commands.count(), 1);
    }

    void signalsOfAnotherUserAreDropped()
    {
        PrivateSessionBus bus;
        // Every sender on this bus runs as this process's user, so a program told to expect
        // another user refuses them all.
        WidgetSignalBus program(bus.connect(u"program"_s), uint(::getuid()) + 1);
        roundTrip(bus.connect(u"program"_s));
        QSignalSpy commands(&program, &WidgetSignalBus::commandPostedReceived);
        QSignalSpy refused(&program, &WidgetSignalBus::signalRefused);

        WidgetSignalBus widget(bus.connect(u"widget"_s));
        QVERIFY(widget.sendCommandPosted());
        QVERIFY(widget.sendCommandPosted());
        QVERIFY(refused.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 2, 5000);
        // The refusal names its sender by the unique name the bus gave the connection.
        QCOMPARE(refused.first().at(0).toString(), bus.connect(u"widget"_s).baseService());
        // Looked at only after both refusals have arrived, so the zero does not merely mean that
        // the signals were still on their way.
        QCOMPARE(commands.count(), 0);
    }
};

TALVOR_TEST_MAIN(TestWidgetSignalBus)
#include "tst_widgetsignalbus.moc"
