/*
 * Merges bus signals, folder changes and files already present at construction into one delayed
 * signal, through a single-shot timer.
 */
#include "platform/signals/WidgetCommandMonitor.h"

#include "platform/signals/CommandFolderWatcher.h"
#include "platform/signals/WidgetSignalBus.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace talvor {

WidgetCommandMonitor::WidgetCommandMonitor(const QString &commandFolder, const QDBusConnection &bus,
                                           std::chrono::milliseconds coalescing, QObject *parent)
    : QObject(parent), m_bus(new WidgetSignalBus(bus, this)), m_folder(new CommandFolderWatcher(commandFolder, this))
{
    m_coalescing.setSingleShot(true);
    m_coalescing.setInterval(coalescing);
    connect(&m_coalescing, &QTimer::timeout, this, &WidgetCommandMonitor::commandsMayBeWaiting);
    const auto note = [this] {
        // A running timer is not restarted, so a steady stream cannot put the signal off: at 100
        // ms, events at 0, 40 and 90 ms give one signal near 100.
        if (!m_coalescing.isActive())
            m_coalescing.start();
    };
    connect(m_bus, &WidgetSignalBus::commandPostedReceived, this, note);
    connect(m_folder, &CommandFolderWatcher::changed, this, note);
    // Listed after the watch is set, so a file written in between is seen one way or the other.
    if (!QDir(commandFolder).entryList({u"*.json"_s}, QDir::Files).isEmpty())
        note();
}

} // namespace talvor
