#pragma once

#include "app/QuietTimer.h"
#include "platform/eventstore/Reminder.h"
#include "platform/signals/WidgetSignalBus.h"
#include "store/widgetcontract/WidgetCommandIntake.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "store/widgetcontract/WidgetSnapshotWriter.h"

#include <QDBusConnection>
#include <QList>
#include <QMetaObject>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class CalendarViewModel;
class Clock;
class StoreGateway;
class NotificationService;
class RemindersViewModel;
class WidgetCommandMonitor;
struct LocalObjectStore;

// Keeps the models, the alarms' notifications and the widget current with the stores. Once
// its observers are installed, a change of the calendar store or of the object store starts
// the reload chain after reloadQuietSeconds of quiet (the reminders and the calendar read
// again, the alarms mirrored, the widget's snapshot written, the planning layer asked for a
// pass), and the program's activation or a widget signal takes in the widget's commands.
// Main thread only.
class ReloadChain : public QObject {
    Q_OBJECT

public:
    // What the chain reads and writes; everything outlives it.
    struct Services {
        StoreGateway &storeGateway;
        RemindersViewModel &reminders;
        CalendarViewModel &calendar;
        NotificationService &notifications;
        const LocalObjectStore &objectStore;
        // None when the program has no app group (then no widget command or snapshot exists).
        const std::optional<WidgetSharedStore> &widgetFolder;
        const QDBusConnection &bus;
        // The clock of the commands and the snapshot's day.
        const Clock &clock;
        // The quiet time's clock, which a step of the wall clock must neither stretch nor cut.
        const Clock &timerClock;
        // Calendar and reminder access are both full.
        std::function<bool()> accessGranted;
        // Asks the planning layer for a pass.
        std::function<void()> requestPlanningSync;
    };

    // The quiet time after the last store change before the reload chain runs.
    static constexpr double reloadQuietSeconds = 0.4;

    explicit ReloadChain(Services services, QObject *parent = nullptr);

    // Store changes, activation and widget commands; once per chain.
    void installObservers();
    qsizetype observerCount() const { return m_observers.size(); }
    // Runs the reload chain once the store has been quiet for reloadQuietSeconds.
    void scheduleReload();
    bool reloadPending() const { return m_reloadTimer.isPending(); }
    // Runs a reload whose quiet time is over on the clock; the chain's timer calls it, and so
    // may a caller that knows the clock jumped.
    void checkReloadDue();
    // The reminders, then the calendar, read again from the store.
    QCoro::Task<> reloadModels();
    // Mirrors the alarms of the next days into notifications (with access) and writes the
    // widget snapshot, from `reminders` when the caller has just read them, else from a read of
    // their own.
    QCoro::Task<> refreshNotificationsAndWidgets(std::optional<QList<ReminderPtr>> reminders = std::nullopt);

    // Takes in the widget's pending completion commands: completes each reminder that still
    // fits the command and deletes the file, or marks the command failed; then writes the
    // snapshot and takes in what arrived meanwhile. A call during a run returns at once.
    QCoro::Task<> processWidgetCommands();
    bool processingWidgetCommands() const { return m_processingWidgetCommands; }
    // Writes today's items as "WidgetTodayV2.json" on a worker and asks the widget to reload;
    // today's reminders come from `reminders` when given, else from a read. Ends once that
    // snapshot, or a newer one in its place, is written or failed.
    QCoro::Task<> writeWidgetSnapshot(std::optional<QList<ReminderPtr>> reminders = std::nullopt);

Q_SIGNALS:
    // A reload chain ran to its end.
    void reloadChainFinished();
    // A widget command run ended.
    void widgetCommandsProcessed();

private:
    QCoro::Task<> runReloadChain();
    // `reloadModels`, answering the reminders it read (none when neither model reloaded).
    QCoro::Task<std::optional<QList<ReminderPtr>>> readModels();
    // Whether every change since the models last read the stores is an inline edit of the
    // program's own that they showed as it was written.
    bool onlyShownEdits() const;
    // The chain for those edits alone: the calendar places them, their alarms are mirrored,
    // the widget's snapshot is written from the reminders shown; nothing is read again.
    QCoro::Task<> followShownEdits();

    Services m_services;
    // Made at the first snapshot: its signal hooks wait on the bus, which the start does not.
    std::unique_ptr<WidgetSignalBus> m_widgetSignals;
    // Made at the first snapshot; destroying it writes the newest one still waiting.
    std::unique_ptr<WidgetSnapshotWriter> m_snapshotWriter;
    WidgetCommandIntake m_widgetCommands;
    bool m_processingWidgetCommands = false;
    // Observers, installed by the first start path that gets there.
    QList<QMetaObject::Connection> m_observers;
    WidgetCommandMonitor *m_commandMonitor = nullptr;
    QuietTimer m_reloadTimer;
    // The calendar store's revision the models show: the one of their last read, moved on by
    // each of the program's own edits they showed since; none when unknown.
    std::optional<quint64> m_shownRevision;
    // Those edits, for the next chain.
    QList<ReminderPtr> m_shownEdits;
    // The object store was written since that read by something else than those edits.
    bool m_objectsChanged = false;
};

} // namespace talvor
