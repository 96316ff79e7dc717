#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace talvor::test {

// A notification server of the test's own ("org.freedesktop.Notifications" on a private bus):
// records what it is asked and answers like a desktop's.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification {
        QString applicationName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    RecordingNotificationServer(QDBusConnection bus, QStringList capabilities);

    bool isRegistered() const { return m_registered; }
    const QList<Notification> &notifications() const { return m_notifications; }
    const QList<uint> &closed() const { return m_closed; }

    // Sends the server's signals, as when the user acts on a notification.
    void invokeAction(uint id, const QString &key);
    void reportClosed(uint id, uint reason);

public Q_SLOTS:
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString &applicationName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void notified();
    void closeRequested();

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_registered = false;
    uint m_lastId = 0;
    QList<Notification> m_notifications;
    QList<uint> m_closed;
};

} // namespace talvor::test
