/*
 * Holds the widget's current entry and replaces it when a timer runs out, a shared folder changes
 * or the bus signals. Folder and bus triggers go through reloadSoon, which gathers them into one
 * short delay; reload then reads the entry, sets the next timer and emits the change.
 */
#include "widget/model/AgendaTimeline.h"

#include "platform/signals/CommandFolderWatcher.h"
#include "platform/signals/WidgetSignalBus.h"
#include "store/widgetcontract/WidgetSharedStore.h"

#include <algorithm>
#include <cmath>

namespace talvor {

// Starts no timer, so the placeholder stays until someone calls reload or a trigger arrives.
AgendaTimeline::AgendaTimeline(const AgendaProvider &provider, WidgetSignalBus *bus, QObject *parent)
    : QObject(parent), m_provider(provider), m_entry(provider.placeholder())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AgendaTimeline::reload);
    m_coalescing.setSingleShot(true);
    m_coalescing.setInterval(50);
    connect(&m_coalescing, &QTimer::timeout, this, &AgendaTimeline::reload);

    if (const std::optional<WidgetSharedStore> store = WidgetSharedStore::open(provider.bundle())) {
        for (const QString &folder : {store->root(), store->commandsFolder()}) {
            auto *watcher = new CommandFolderWatcher(folder, this);
            connect(watcher, &CommandFolderWatcher::changed, this, &AgendaTimeline::reloadSoon);
        }
    }
    if (bus)
        connect(bus, &WidgetSignalBus::reloadTimelinesReceived, this, &AgendaTimeline::reloadSoon);
}

void AgendaTimeline::reload()
{
    // A direct reload also serves any waiting burst, which saves a second read.
    m_coalescing.stop();
    const Date now = m_provider.clock().now();
    m_entry = m_provider.entry();
    const double seconds = m_provider.reloadDate(now).secondsSince(now);
    // Rounding up keeps the requested delay from ending before the reload date. A date already
    // past gives 0, a reload on the next pass of the event loop.
    m_timer.start(int(std::clamp(std::ceil(seconds * 1000), 0.0, AgendaProvider::refreshInterval * 1000)));
    Q_EMIT entryChanged(m_entry);
}

void AgendaTimeline::reloadSoon()
{
    // A running delay is not restarted, so a steady stream of changes cannot postpone the reload
    // forever.
    if (!m_coalescing.isActive())
        m_coalescing.start();
}

} // namespace talvor
