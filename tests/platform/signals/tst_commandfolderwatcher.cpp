/*
 * Checks how changes in a command folder become notifications, first through CommandFolderWatcher
 * alone and then through WidgetCommandMonitor, which joins the watcher with signals from the
 * session bus. The tests make, fill, remove and replace real folders and count the emitted signals
 * with QSignalSpy. Each test has a group folder of its own, so events from one do not reach
 * another. The monitor tests also start a private bus, where program and widget have separate
 * connections.
 */
#include "platform/signals/CommandFolderWatcher.h"
#include "platform/signals/WidgetCommandMonitor.h"
#include "platform/signals/WidgetSignalBus.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using talvor::CommandFolderWatcher;
using talvor::WidgetCommandMonitor;
using talvor::WidgetSignalBus;
using talvor::test::PrivateSessionBus;

namespace {

// The name must differ from test to test, because the location itself is the same for all of them.
QString groupFolder(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + name;
}

// Two is the length of the braces written. The file is closed on return, so the events of its
// creation, writing and closing come before whatever the caller does next.
bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
}

} // namespace

class TestCommandFolderWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seesTheFolderAppearAndItsFiles()
    {
        const QString group = groupFolder(u"appear"_s);
        const QString commands = group + u"/WidgetCommandsV2"_s;
        CommandFolderWatcher watcher(commands);
        QSignalSpy changed(&watcher, &CommandFolderWatcher::changed);

        // Two levels missing: the group folder comes first, then the command folder.
        QVERIFY(QDir().mkdir(group));
        // Lands in the group folder while the command folder is still missing. The watcher has to
        // look at that folder to see the other appear, but the count of 1 below shows this file is
        // not reported.
        QVERIFY(writeFile(group + u"/WidgetTodayV2.json"_s));
        QVERIFY(QDir().mkdir(commands));
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 1);

        QVERIFY(writeFile(commands + u"/A.json"_s));
        QVERIFY(changed.wait(5000));
    }

    void filesBesideTheFolderAreNotItsChanges()
    {
        const QString group = groupFolder(u"beside"_s);
        const QString commands = group + u"/WidgetCommandsV2"_s;
        QVERIFY(QDir().mkpath(commands));
        CommandFolderWatcher watcher(commands);
        QSignalSpy changed(&watcher, &CommandFolderWatcher::changed);

        QVERIFY(writeFile(group + u"/WidgetTodayV2.json"_s));
        // A rename causes other events than a write, so both kinds are tried in the parent folder.
        QVERIFY(QFile::rename(group + u"/WidgetTodayV2.json"_s, group + u"/WidgetTodayV2.old"_s));
        // Events arrive in the order they happened: had the snapshot counted, it would come first.
        QVERIFY(writeFile(commands + u"/A.json"_s));
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 1);
    }

    void followsAFolderPutInPlaceOfTheOld()
    {
        const QString group = groupFolder(u"replace"_s);
        const QString commands = group + u"/WidgetCommandsV2"_s;
        QVERIFY(QDir().mkpath(commands));
        CommandFolderWatcher watcher(commands);
        QSignalSpy changed(&watcher, &CommandFolderWatcher::changed);

        // Another folder renamed over it: the watch must move to the new one.
        QVERIFY(QDir().mkpath(group + u"/incoming"_s));
        QVERIFY(QDir(commands).removeRecursively());
        QVERIFY(QFile::rename(group + u"/incoming"_s, commands));
        QVERIFY(changed.wait(5000));
        // How many signals the swap causes is left open. Clearing them gives the next wait a new
        // count, to be met by a file in the new folder.
        changed.clear();

        QVERIFY(writeFile(commands + u"/B.json"_s));
        QVERIFY(changed.wait(5000));

        // Removed and made again.
        QVERIFY(QDir(commands).removeRecursively());
        QVERIFY(QDir().mkdir(commands));
        // Removal and re-creation are to be seen before the spy is cleared; otherwise a late
        // signal from them could pass for the one of C.json.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2, 5000);
        changed.clear();
        QVERIFY(writeFile(commands + u"/C.json"_s));
        QVERIFY(changed.wait(5000));
    }

    void monitorCoalescesSignalAndFolder()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        const QString commands = groupFolder(u"monitor"_s) + u"/WidgetCommandsV2"_s;
        QVERIFY(QDir().mkpath(commands));
        // The 200 milliseconds are the time in which several causes are gathered into one signal.
        WidgetCommandMonitor monitor(commands, bus.connect(u"program"_s), std::chrono::milliseconds(200));
        // The bus handles one connection's messages in order, so once this call is answered, the
        // signal subscriptions the monitor asked for on the same connection are in place. Without
        // it the widget's signals could be sent too early and be lost.
        bus.connect(u"program"_s).call(QDBusMessage::createMethodCall(
            u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"GetId"_s));
        QSignalSpy waiting(&monitor, &WidgetCommandMonitor::commandsMayBeWaiting);

        WidgetSignalBus widget(bus.connect(u"widget"_s));
        QVERIFY(writeFile(commands + u"/A.json"_s));
        QVERIFY(widget.sendCommandPosted());
        QVERIFY(widget.sendCommandPosted());
        QVERIFY(waiting.wait(5000));
        // One file and two bus signals make three causes, all within the gathering time, and must
        // come out as a single signal.
        QCOMPARE(waiting.count(), 1);

        // Without a signal (the widget's was lost, or the program started late) the file alone tells.
        QVERIFY(writeFile(commands + u"/B.json"_s));
        QVERIFY(waiting.wait(5000));
        // The spy was not cleared, so 2 means the lone file added exactly one signal.
        QCOMPARE(waiting.count(), 2);
    }

    void monitorStartedLateSeesWaitingCommands()
    {
        PrivateSessionBus bus;
        const QString commands = groupFolder(u"late"_s) + u"/WidgetCommandsV2"_s;
        QVERIFY(QDir().mkpath(commands));
        {
            WidgetCommandMonitor empty(commands, bus.connect(u"empty"_s), std::chrono::milliseconds(0));
            QSignalSpy waiting(&empty, &WidgetCommandMonitor::commandsMayBeWaiting);
            // With a delay of zero, one pass of the event loop is enough for a check made at start
            // to show itself. An empty folder must stay silent.
            QCoreApplication::processEvents();
            QCOMPARE(waiting.count(), 0);
        }
        // Written before the monitor exists, so no folder event will tell of it; only a look at
        // the folder at start can find it.
        QVERIFY(writeFile(commands + u"/A.json"_s));
        WidgetCommandMonitor monitor(commands, bus.connect(u"program"_s), std::chrono::milliseconds(0));
        // The spy is attached after construction, so the monitor has to signal from the event loop
        // and not from its constructor.
        QSignalSpy waiting(&monitor, &WidgetCommandMonitor::commandsMayBeWaiting);
        QVERIFY(waiting.wait(5000));
    }
};

TALVOR_TEST_MAIN(TestCommandFolderWatcher)
#include "tst_commandfolderwatcher.moc"
