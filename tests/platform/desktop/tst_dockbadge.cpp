/*
 * Checks the update signal a DockBadge sends for a count, on a private session bus with two
 * connections: one plays the dock, the other belongs to the badge. The watcher turns each bus
 * signal it gets into a Qt signal, which a QSignalSpy records for the test to take apart. The
 * watcher has to exist before setCount() is called, because the bus keeps no signal for listeners
 * that come later.
 */
#include "platform/desktop/DockBadge.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QSignalSpy>

using talvor::DockBadge;
using talvor::test::PrivateSessionBus;

// Plays a dock: records every launcher-entry update on the bus.
class LauncherWatcher : public QObject {
    Q_OBJECT

public:
    explicit LauncherWatcher(QDBusConnection bus) : m_bus(std::move(bus))
    {
        // An empty service and path match every sender and object, so a badge that used a wrong
        // path would still be recorded here and fail in the test's comparison of paths.
        m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                      QStringLiteral("Update"), this, SLOT(record(QDBusMessage)));
        // A round trip, so that the bus has the match rule before anything is sent.
        m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

Q_SIGNALS:
    void updated(const QDBusMessage &message);

private Q_SLOTS:
    void record(const QDBusMessage &message) { Q_EMIT updated(message); }

private:
    QDBusConnection m_bus;
};

class TestDockBadge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsCountAndVisibility_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("sentCount");
        QTest::addColumn<bool>("visible");

        QTest::newRow("twelve") << qint64(12) << qint64(12) << true;
        QTest::newRow("one") << qint64(1) << qint64(1) << true;
        QTest::newRow("zero hides") << qint64(0) << qint64(0) << false;
        // A count below zero goes out as 0 rather than as itself: -3 gives count 0 and
        // count-visible false.
        QTest::newRow("negative hides") << qint64(-3) << qint64(0) << false;
        // 5'000'000'000 does not fit in 32 bits, so narrowing the count to int anywhere on its way
        // would fail this row.
        QTest::newRow("beyond 32 bits") << qint64(5'000'000'000) << qint64(5'000'000'000) << true;
    }

    void sendsCountAndVisibility()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, sentCount);
        QFETCH(bool, visible);

        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        LauncherWatcher dock(bus.connect(QStringLiteral("dock")));
        QSignalSpy updates(&dock, &LauncherWatcher::updated);
        DockBadge badge(bus.connect(QStringLiteral("program")));

        QVERIFY(badge.setCount(count));
        // The bus message reaches record() through this thread's event loop, which runs while
        // wait() does.
        QVERIFY(updates.wait(5000));
        const auto message = updates.takeFirst().at(0).value<QDBusMessage>();
        QCOMPARE(message.path(), DockBadge::objectPath(QStringLiteral("application://talvor.desktop")));
        QCOMPARE(message.signature(), QStringLiteral("sa{sv}"));
        QCOMPARE(message.arguments().at(0).toString(), QStringLiteral("application://talvor.desktop"));
        // QtDBus hands over a nested map still marshalled, as a QDBusArgument, so it takes
        // qdbus_cast to unpack it.
        const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().at(1));
        // The type is compared apart from the value, since toLongLong() would also convert an int
        // or a numeric string without complaint.
        QCOMPARE(properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(properties.value(QStringLiteral("count")).toLongLong(), sentCount);
        QCOMPARE(properties.value(QStringLiteral("count-visible")).metaType(), QMetaType::fromType<bool>());
        QCOMPARE(properties.value(QStringLiteral("count-visible")).toBool(), visible);
    }

    void sameCountIsSentAgain()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        LauncherWatcher dock(bus.connect(QStringLiteral("dock")));
        QSignalSpy updates(&dock, &LauncherWatcher::updated);
        DockBadge badge(bus.connect(QStringLiteral("program")));

        QVERIFY(badge.setCount(4));
        QVERIFY(badge.setCount(4));
        // Polls for the total, because a single wait() would return at the first of the two
        // updates.
        QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 2, 5000);
    }

    void withoutBusNothingIsSent()
    {
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/talvor-test-bus"), QStringLiteral("none"));
        DockBadge badge(none);
        QVERIFY(!badge.setCount(3));
        // QtDBus keeps a named connection in a table for the whole process until it is released by
        // name.
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    }
};

TALVOR_TEST_MAIN(TestDockBadge)
#include "tst_dockbadge.moc"
