#pragma once

#include "widget/model/AgendaEntry.h"
#include "widget/model/AgendaProvider.h"

#include <QObject>
#include <QTimer>

namespace talvor {

class CommandFolderWatcher;
class WidgetSignalBus;

// Keeps the widget's entry fresh: a new entry at every reload date of the provider, when the
// shared folder or its command folder change, and when the application signals a new
// snapshot. Bursts of changes make one reload.
class AgendaTimeline : public QObject {
    Q_OBJECT

public:
    // `bus` may be null: then only the timer and the folders drive the reloads.
    AgendaTimeline(const AgendaProvider &provider, WidgetSignalBus *bus, QObject *parent = nullptr);

    const AgendaEntry &entry() const { return m_entry; }
    // Milliseconds until the scheduled reload.
    int scheduledIn() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

public Q_SLOTS:
    // Reads a new entry now and schedules the next reload.
    void reload();
    // Reloads soon, with the other changes of a burst.
    void reloadSoon();

Q_SIGNALS:
    void entryChanged(const talvor::AgendaEntry &entry);

private:
    const AgendaProvider &m_provider;
    AgendaEntry m_entry;
    QTimer m_timer;
    QTimer m_coalescing;
};

} // namespace talvor
