#include "app/AppEnvironment.h"
#include "planning/item/PlannedItem.h"
#include "planning/widgetlinks/WidgetLinkTarget.h"
#include "planning/widgetlinks/WidgetURLHandler.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/TestMain.h"
#include "widget/model/AgendaProvider.h"
#include "widget/model/AgendaTimeline.h"
#include "widget/model/WidgetIntentRunner.h"
#include "widget/view/AgendaWidgetView.h"
#include "widget/view/WidgetWindow.h"

#include <QDesktopServices>
#include <QProcess>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

Date berlin(int hour, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

// Whether a store of its own, reading the tree afresh, finds the reminder completed.
bool storedAsCompleted(EnvironmentFixture &world, const QString &identifier)
{
    EventStore::Options options;
    options.root = world.root();
    options.access = world.shareAccess();
    EventStore fresh(options);
    const auto stored = std::dynamic_pointer_cast<Reminder>(fresh.calendarItem(identifier));
    return stored && stored->isCompleted();
}

// The main program's side of a link: what its handler asked of the application.
class RecordingTarget : public WidgetLinkTarget {
public:
    void showCalendarWorkspace() override { calls.append(u"calendar workspace"_s); }
    QCoro::Task<> showDay(Date) override
    {
        calls.append(u"day"_s);
        co_return;
    }
    void openEditor(const PlannedItem &item) override
    {
        calls.append(u"editor"_s);
        edited = item;
    }
    void showErrorToast(const QString &message) override { calls.append(u"toast "_s + message); }
    void openQuickTaskWindow() override { calls.append(u"quick task"_s); }
    void activate() override { calls.append(u"activate"_s); }

    QStringList calls;
    std::optional<PlannedItem> edited;
};

// Stands for the desktop's URL association: hands each "talvor:" URL to the program's handler.
class SchemeHandler : public QObject {
    Q_OBJECT

public:
    explicit SchemeHandler(WidgetURLHandler &handler) : m_handler(handler) {}

    QList<QUrl> received;

public Q_SLOTS:
    void open(const QUrl &url)
    {
        received.append(url);
        QCoro::Task<> handling = m_handler.handleWidgetURL(url);
        waitForTask(handling);
    }

private:
    WidgetURLHandler &m_handler;
};

} // namespace

class TestWidgetEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theWidgetCompletesAReminderAndOpensTheProgramOnIt()
    {
        // The main program: its environment over a calendar tree in the temporary home.
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        StoreGateway &storeGateway = environment.storeGateway();
        const ReminderPtr reminder =
            storeGateway.createReminder(u"Pay rent"_s, std::nullopt, berlin(18), QString(), std::nullopt, std::nullopt).value();
        world.run(environment.reloadChain().writeWidgetSnapshot());

        // The widget: only the shared folder connects it with the program.
        const AgendaProvider provider(world.clock());
        AgendaTimeline timeline(provider, nullptr);
        WidgetIntentRunner runner(world.clock(), BundleInfo::main(), nullptr);
        WidgetWindow window(timeline, runner, true, world.clock());
        window.resize(340, 420);
        timeline.reload();
        window.show();

        const QString rowId = u"reminder-"_s + reminder->calendarItemIdentifier();
        auto *complete = window.findChild<CompletionButton *>(u"widget.complete."_s + rowId);
        QVERIFY2(complete, qPrintable(rowId));

        // The row's link goes through the desktop to the program, which opens the reminder.
        RecordingTarget target;
        WidgetURLHandler handler(storeGateway, [] { return qint64(30); }, target, WidgetLink::urlScheme(), world.clock());
        SchemeHandler desktop(handler);
        QDesktopServices::setUrlHandler(u"talvor"_s, &desktop, "open");
        QTest::mouseClick(window.findChild<QWidget *>(u"widget.row."_s + rowId), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(u"talvor"_s);
        QCOMPARE(desktop.received.size(), 1);
        QCOMPARE(desktop.received.front().host(), u"item"_s);
        QVERIFY2(target.calls.contains(u"editor"_s), qPrintable(target.calls.join(u", "_s)));
        QVERIFY(target.edited->asReminder());
        QCOMPARE(target.edited->asReminder()->reminder->calendarItemIdentifier(), reminder->calendarItemIdentifier());

        // Completing in the widget: the program sees the command file, completes the reminder,
        // removes the file and rewrites the snapshot; the widget's row goes away.
        QSignalSpy processed(&environment.reloadChain(), &ReloadChain::widgetCommandsProcessed);
        QSignalSpy shown(&timeline, &AgendaTimeline::entryChanged);
        QTest::mouseClick(complete, Qt::LeftButton);
        QCOMPARE(window.findChild<CompletionButton *>(u"widget.complete."_s + rowId)->symbolName(), u"clock"_s);
        QVERIFY(processed.wait(10'000));

        QVERIFY(storedAsCompleted(world, reminder->calendarItemIdentifier()));
        QVERIFY(world.widgetFolder().pendingCompletions()->isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QWidget *>(u"widget.row."_s + rowId), 10'000);
        QVERIFY(timeline.entry().pending.isEmpty());
        QVERIFY(window.findChild<QWidget *>(u"widget.message"_s));
    }

    void theWidgetProgramCompletesAReminderForTheRunningProgram()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        const ReminderPtr reminder = environment.storeGateway()
                                         .createReminder(u"Water the plants"_s, std::nullopt, berlin(18), QString(),
                                                         std::nullopt, std::nullopt)
                                         .value();
        world.run(environment.reloadChain().writeWidgetSnapshot());
        const WidgetSnapshot snapshot = world.widgetFolder().readSnapshot().value();
        QCOMPARE(snapshot.tasks.size(), 1);
        const WidgetTask row = snapshot.tasks.front();

        // The program's command runs check the command's age against the program's clock.
        world.clock().set(Clock::system().now());
        QSignalSpy processed(&environment.reloadChain(), &ReloadChain::widgetCommandsProcessed);
        QProcess widget;
        widget.setProcessChannelMode(QProcess::ForwardedChannels);
        // Its signal goes to a bus of the test's own, never the user's; the program sees the
        // command file in its folder.
        PrivateSessionBus widgetBus;
        QVERIFY(widgetBus.isRunning());
        QProcessEnvironment environmentOfWidget = QProcessEnvironment::systemEnvironment();
        environmentOfWidget.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, widgetBus.address());
        widget.setProcessEnvironment(environmentOfWidget);
        // A row that the snapshot does not hold: nothing is written.
        widget.start(QStringLiteral(TALVOR_WIDGET_PROGRAM), {u"--complete"_s, row.id, u"--occurrence"_s, u"other"_s});
        QVERIFY(widget.waitForFinished(30'000));
        QCOMPARE(widget.exitCode(), 1);
        QVERIFY(world.widgetFolder().pendingCompletions()->isEmpty());

        widget.start(QStringLiteral(TALVOR_WIDGET_PROGRAM),
                     {u"--complete"_s, row.id, u"--occurrence"_s, row.dueSignature.value()});
        QVERIFY(widget.waitForFinished(30'000));
        QCOMPARE(widget.exitStatus(), QProcess::NormalExit);
        QCOMPARE(widget.exitCode(), 0);
        QVERIFY(processed.wait(10'000));
        QTRY_VERIFY_WITH_TIMEOUT(world.widgetFolder().pendingCompletions()->isEmpty(), 10'000);

        QVERIFY(storedAsCompleted(world, reminder->calendarItemIdentifier()));
    }
};

TALVOR_TEST_MAIN(TestWidgetEndToEnd)
#include "tst_widgetendtoend.moc"
