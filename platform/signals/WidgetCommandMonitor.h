#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace talvor {

class CommandFolderWatcher;
class WidgetSignalBus;

// Tells the program that widget commands may be waiting in `commandFolder`: soon after it is
// made when the folder already holds command files (written while the program did not run), on
// the widget's "CommandPosted" signal, and on every change of the folder, so that a command
// whose signal was lost is seen as well. Bursts are coalesced into one `commandsMayBeWaiting`.
// The program's own deletions and rewrites of command files are changes too: an intake that
// follows finds nothing new and writes nothing, so the two settle.
class WidgetCommandMonitor : public QObject {
    Q_OBJECT

public:
    WidgetCommandMonitor(const QString &commandFolder, const QDBusConnection &bus = QDBusConnection::sessionBus(),
                         std::chrono::milliseconds coalescing = std::chrono::milliseconds(100),
                         QObject *parent = nullptr);

Q_SIGNALS:
    void commandsMayBeWaiting();

private:
    WidgetSignalBus *m_bus;
    CommandFolderWatcher *m_folder;
    QTimer m_coalescing;
};

} // namespace talvor
