#pragma once

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "core/Result.h"
#include "platform/notifications/NotificationAuthorization.h"
#include "platform/notifications/NotificationError.h"
#include "platform/notifications/NotificationRequest.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/notifications/NotificationStateFile.h"
#include "platform/notifications/NotificationStateWriter.h"

#include <QDBusConnection>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

namespace talvor {

class FreedesktopNotifications;

struct UserNotificationCenterOptions {
    // Where the pending requests and the authorisation are kept; empty for the program's file.
    QString stateFilePath;
    // Without one, asking allows.
    NotificationAuthorizer authorizer;
    // The wall clock when none.
    const Clock *clock = nullptr;
    // The longest the centre goes without reading the clock while requests are pending.
    std::chrono::milliseconds checkInterval{10'000};
    // How the program names itself to the notification server.
    QString applicationName = QStringLiteral("Talvor");
    QString desktopEntry = QStringLiteral("talvor");
};

// The program's local notifications, shown through the desktop's notification server. The
// centre keeps the pending requests itself, in a file, and shows each when the wall clock
// reaches its moment while the program runs: a short timer re-reads the clock at least every
// check interval, so that a clock that jumps (suspend, a time change) is noticed within one
// interval (see NotificationSchedule for what a jump does). A request whose moment passed
// while the program was not running is dropped at start, never shown late. Main thread only.
class UserNotificationCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(talvor::NotificationAuthorizationStatus authorizationStatus READ authorizationStatus NOTIFY
                   authorizationStatusChanged)

public:
    explicit UserNotificationCenter(UserNotificationCenterOptions options = {},
                                    const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                    QObject *parent = nullptr);
    // Writes a change not yet written, after the write under way.
    ~UserNotificationCenter() override;

    static constexpr qsizetype maximumPendingRequests = 1024;

    NotificationAuthorizationStatus authorizationStatus() const { return m_authorization; }
    // Asks the authorizer once, while the status is not determined, and keeps the answer;
    // requests while it asks share its answer. True when notifications are allowed. The centre
    // must outlive the request.
    QCoro::Task<bool> requestAuthorization(NotificationAuthorizationOptions options);

    // Shows a request without trigger at once; keeps one with a trigger among the pending
    // requests, in place of a pending one of the same identifier.
    Result<void, NotificationError> add(const NotificationRequest &request);
    // Soonest first.
    QList<NotificationRequest> pendingRequests() const;
    // The same, each with the moment it fires.
    const QList<NotificationSchedule::Entry> &pendingEntries() const { return m_schedule.entries(); }
    void removePendingRequests(const QStringList &identifiers);
    void removeAllPendingRequests();
    // Takes shown notifications of these identifiers off the screen.
    void removeDeliveredNotifications(const QStringList &identifiers);
    void removeAllDeliveredNotifications();

    // Shows what is due on the clock now. The centre's timer calls it; a caller that knows the
    // clock moved (the machine woke) may call it at once.
    void checkDueRequests();

    // The last failure to keep the state in its file; cleared by the next successful write.
    // Writes run on a worker thread: a failure shows once its write has ended.
    const std::optional<FileError> &storageError() const { return m_storageError; }

Q_SIGNALS:
    void authorizationStatusChanged();
    // The user chose a shown notification.
    void notificationActivated(const QString &identifier, const QJsonObject &userInfo);
    void authorizationRequestFinished(QPrivateSignal);

private:
    struct Delivered {
        QJsonObject userInfo;
        // 0 until the server has answered.
        uint serverId = 0;
    };

    Date now() const { return m_clock->now(); }
    void deliver(const NotificationRequest &request);
    void onShown(const QString &identifier, uint serverId);
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onClosed(uint serverId);
    void forgetDelivered(const QString &identifier, bool closeOnScreen);
    void pendingChanged();
    void rearm();
    void save();

    const UserNotificationCenterOptions m_options;
    const Clock *m_clock;
    NotificationStateFile m_file;
    NotificationStateWriter m_writer{m_file};
    FreedesktopNotifications *m_server;
    NotificationSchedule m_schedule;
    NotificationAuthorizationStatus m_authorization = NotificationAuthorizationStatus::NotDetermined;
    QHash<QString, Delivered> m_delivered;
    QHash<uint, QString> m_identifierOfServerId;
    QTimer m_checkTimer;
    QTimer m_saveTimer;
    std::optional<FileError> m_storageError;
    bool m_asking = false;
};

} // namespace talvor
