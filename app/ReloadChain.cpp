#include "app/ReloadChain.h"

#include "app/StoreReminderGateway.h"
#include "app/WidgetRows.h"
#include "app/operations/ModelReload.h"
#include "calendar/model/CalendarViewModel.h"
#include "localization/Localization.h"
#include "planning/store/LocalObjectStore.h"
#include "platform/signals/WidgetCommandMonitor.h"
#include "reminders/model/RemindersViewModel.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/NotificationService.h"

#include <QGuiApplication>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace talvor {
namespace {

// Widget command files written in a burst are taken in together.
constexpr std::chrono::milliseconds commandCoalescing{100};

} // namespace

ReloadChain::ReloadChain(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_widgetCommands(m_services.clock), m_reloadTimer(m_services.timerClock, reloadQuietSeconds)
{
    connect(&m_reloadTimer, &QuietTimer::elapsed, this, [this] { runReloadChain(); });
    connect(&m_services.reminders, &RemindersViewModel::editShown, this,
            [this](const ReminderPtr &saved, quint64 before, quint64 after) {
                // Shown on top of what the models read, and the write was the store's only change.
                if (m_shownRevision == before && after == before + 1) {
                    m_shownRevision = after;
                    m_shownEdits.append(saved);
                } else {
                    m_shownRevision.reset();
                }
            });
}

// Every awaited task below is held in a variable: GCC 12 destroys temporaries of a co_await
// expression twice. After each suspension the chain may be gone.

void ReloadChain::installObservers()
{
    if (!m_observers.isEmpty())
        return;
    m_observers.append(connect(&m_services.storeGateway.store(), &EventStore::changed, this, &ReloadChain::scheduleReload));
    // A change the store told of after the models' first read and before this would otherwise
    // wait for the next one, the models showing what the store no longer holds.
    const quint64 revision = m_services.storeGateway.store().revision();
    if (m_services.accessGranted() && (!m_shownRevision || *m_shownRevision != revision))
        scheduleReload();
    if (m_services.objectStore.context)
        m_observers.append(connect(m_services.objectStore.context.get(), &ObjectContext::saved, this, [this] {
            // The schedule an inline edit writes is placed with the edit.
            if (!m_services.reminders.writingEdit())
                m_objectsChanged = true;
            scheduleReload();
        }));
    if (qGuiApp) {
        m_observers.append(connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                   [this](Qt::ApplicationState state) {
                                       if (state == Qt::ApplicationActive)
                                           processWidgetCommands();
                                   }));
    }
    if (m_services.widgetFolder) {
        // The widget's signal on the bus, and the command folder itself for a signal that was lost.
        m_commandMonitor =
            new WidgetCommandMonitor(m_services.widgetFolder->commandsFolder(), m_services.bus, commandCoalescing, this);
        m_observers.append(connect(m_commandMonitor, &WidgetCommandMonitor::commandsMayBeWaiting, this,
                                   [this] { processWidgetCommands(); }));
    }
}

void ReloadChain::scheduleReload()
{
    m_reloadTimer.restart();
}

void ReloadChain::checkReloadDue()
{
    m_reloadTimer.checkDue();
}

QCoro::Task<> ReloadChain::reloadModels()
{
    QCoro::Task<std::optional<QList<ReminderPtr>>> reading = readModels();
    co_await reading;
}

QCoro::Task<std::optional<QList<ReminderPtr>>> ReloadChain::readModels()
{
    const QPointer<ReloadChain> self(this);
    const EventStore &store = m_services.storeGateway.store();
    const quint64 revision = store.revision();
    m_shownRevision.reset();
    m_shownEdits.clear();
    m_objectsChanged = false;
    QCoro::Task<std::optional<QList<ReminderPtr>>> reading =
        reloadRemindersAndCalendar(m_services.storeGateway, m_services.reminders, m_services.calendar);
    std::optional<QList<ReminderPtr>> read = co_await reading;
    // What the models show is known only when the store did not change during the read.
    if (self && read && store.revision() == revision && !m_objectsChanged)
        m_shownRevision = revision;
    co_return read;
}

bool ReloadChain::onlyShownEdits() const
{
    return m_shownRevision && *m_shownRevision == m_services.storeGateway.store().revision() && !m_objectsChanged &&
        !m_shownEdits.isEmpty();
}

QCoro::Task<> ReloadChain::followShownEdits()
{
    const QList<ReminderPtr> edits = std::exchange(m_shownEdits, {});
    for (const ReminderPtr &edit : edits)
        m_services.calendar.showSavedReminder(edit);
    if (m_services.accessGranted())
        m_services.notifications.mirrorReminderAlarms(edits);
    // Today's items are among the open reminders due before today ends or without a due date:
    // the others are left out before the calendar model looks at each. Three days from now
    // is past the end of today in every zone.
    constexpr double pastTodaySeconds = 3 * 86400;
    const Date pastToday = m_services.clock.now().addingSeconds(pastTodaySeconds);
    QCoro::Task<> writing = writeWidgetSnapshot(m_services.reminders.openRemindersDueBefore(pastToday));
    co_await writing;
}

QCoro::Task<> ReloadChain::runReloadChain()
{
    // A chain that has begun runs to its end; a change meanwhile schedules the next one. The
    // store's reminders are read once, for the models, the alarms and the widget alike.
    const QPointer<ReloadChain> self(this);
    if (onlyShownEdits()) {
        QCoro::Task<> following = followShownEdits();
        co_await following;
    } else {
        QCoro::Task<std::optional<QList<ReminderPtr>>> reading = readModels();
        std::optional<QList<ReminderPtr>> read = co_await reading;
        if (!self)
            co_return;
        QCoro::Task<> refreshing = refreshNotificationsAndWidgets(std::move(read));
        co_await refreshing;
    }
    if (!self)
        co_return;
    m_services.requestPlanningSync();
    Q_EMIT reloadChainFinished();
}

QCoro::Task<> ReloadChain::refreshNotificationsAndWidgets(std::optional<QList<ReminderPtr>> reminders)
{
    const QPointer<ReloadChain> self(this);
    if (m_services.accessGranted()) {
        QCoro::Task<> mirroring = m_services.notifications.syncAlarms(m_services.storeGateway, reminders);
        co_await mirroring;
        if (!self)
            co_return;
    }
    QCoro::Task<> writing = writeWidgetSnapshot(std::move(reminders));
    co_await writing;
}

QCoro::Task<> ReloadChain::processWidgetCommands()
{
    const std::optional<WidgetSharedStore> &folder = m_services.widgetFolder;
    if (m_processingWidgetCommands || !folder)
        co_return;
    const QPointer<ReloadChain> self(this);
    StoreGateway &storeGateway = m_services.storeGateway;
    m_processingWidgetCommands = true;
    storeGateway.refreshAccess();
    m_widgetCommands.beginRun();
    StoreReminderGateway gateway(storeGateway);
    do {
        const QList<WidgetCommandIntake::Handled> handled = m_widgetCommands.takeIn(*folder, gateway);
        const bool refused = std::any_of(handled.begin(), handled.end(), [](const WidgetCommandIntake::Handled &command) {
            return command.outcome == WidgetCommandIntake::Outcome::Refused;
        });
        if (refused) {
            // What the store held may be why a command did not fit: read it afresh.
            storeGateway.store().refreshSources();
            storeGateway.store().reset();
            storeGateway.setLastReset(m_services.clock.now());
        }
        // Nothing taken in changed nothing: the models stay as they were read.
        std::optional<QList<ReminderPtr>> read;
        if (!handled.isEmpty()) {
            QCoro::Task<std::optional<QList<ReminderPtr>>> reading = readModels();
            read = co_await reading;
            if (!self)
                co_return;
        }
        QCoro::Task<> writing = writeWidgetSnapshot(std::move(read));
        co_await writing;
        if (!self)
            co_return;
    } while (m_widgetCommands.hasUnhandledCommands(*folder));
    m_processingWidgetCommands = false;
    Q_EMIT widgetCommandsProcessed();
}

QCoro::Task<> ReloadChain::writeWidgetSnapshot(std::optional<QList<ReminderPtr>> reminders)
{
    StoreGateway &storeGateway = m_services.storeGateway;
    storeGateway.refreshAccess();
    if (!m_services.widgetFolder)
        co_return;
    const QPointer<ReloadChain> self(this);
    const Clock &clock = m_services.clock;
    QCoro::Task<QList<PlannedItem>> loading = m_services.calendar.loadDayItems(clock.now(), true, std::move(reminders));
    const QList<PlannedItem> items = co_await loading;
    if (!self)
        co_return;
    const bool hasAccess = storeGateway.calendarAccess() == StoreGateway::Access::FullAccess
        || storeGateway.reminderAccess() == StoreGateway::Access::FullAccess;
    const WidgetSnapshot snapshot =
        widgetSnapshot(items, clock.now(), Localization::shared().locale().name(), hasAccess);
    if (!m_snapshotWriter) {
        m_snapshotWriter = std::make_unique<WidgetSnapshotWriter>(*m_services.widgetFolder);
        // A snapshot that cannot be written leaves the last one, and the widget is not disturbed.
        connect(m_snapshotWriter.get(), &WidgetSnapshotWriter::written, this,
                [this](const Result<void, WidgetContractError> &outcome) {
                    if (!outcome)
                        return;
                    if (!m_widgetSignals)
                        m_widgetSignals = std::make_unique<WidgetSignalBus>(m_services.bus, this);
                    m_widgetSignals->sendReloadTimelines();
                });
    }
    QFuture<Result<void, WidgetContractError>> writing = m_snapshotWriter->write(snapshot);
    co_await writing;
}

} // namespace talvor
