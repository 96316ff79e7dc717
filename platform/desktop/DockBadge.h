#pragma once

#include <QDBusConnection>
#include <QString>

namespace talvor {

// The number on the program's launcher entry (dock or task-bar icon), sent as the launcher-entry
// signal that docks and task bars follow ("com.canonical.Unity.LauncherEntry.Update").
class DockBadge {
public:
    // `applicationUri` names the program's .desktop file: "application://talvor.desktop".
    explicit DockBadge(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                       QString applicationUri = QStringLiteral("application://talvor.desktop"));

    // Shows `count` on the entry, or hides the badge when `count` is below 1. Every call sends
    // the update, also when the count has not changed. Returns whether it was sent.
    bool setCount(qint64 count);

    // The object path the signal is sent from, one per application URI.
    static QString objectPath(const QString &applicationUri);

private:
    QDBusConnection m_bus;
    QString m_applicationUri;
};

} // namespace talvor
