#pragma once

#include "platform/notifications/NotificationRequest.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QDBusPendingCallWatcher;

namespace talvor {

// The desktop's notification server ("org.freedesktop.Notifications") on a session bus. The
// server's capabilities are asked once, before the first notification: a server that reads
// markup gets the body with "&", "<" and ">" escaped, one that offers actions gets the default
// action. The server's signals are followed from the first notification on: the actions and
// closes that matter are those of notifications this object showed.
class FreedesktopNotifications : public QObject {
    Q_OBJECT

public:
    FreedesktopNotifications(const QDBusConnection &bus, QString applicationName, QString desktopEntry,
                             QObject *parent = nullptr);

    // Shows `request` now, in place of the server's notification `replacesId` when not 0.
    // `shown` reports the server's id, 0 when there is no server or it refused.
    void show(const NotificationRequest &request, uint replacesId = 0);
    void close(uint id);

    static const QString service;
    static const QString path;
    static const QString interface;
    static const QString defaultAction;

Q_SIGNALS:
    void shown(const QString &identifier, uint id);
    void actionInvoked(uint id, const QString &actionKey);
    void closed(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Waiting {
        NotificationRequest request;
        uint replacesId = 0;
    };

    void followServer();
    void askCapabilities();
    void send(const NotificationRequest &request, uint replacesId);

    QDBusConnection m_bus;
    const QString m_applicationName;
    const QString m_desktopEntry;
    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    bool m_following = false;
    QList<Waiting> m_waiting;
};

} // namespace talvor
