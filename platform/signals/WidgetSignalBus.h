#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace talvor {

// The two signals the program and its widget exchange on the session bus, on the interface
// "com.ostrelvandrik.Talvor.Widget" at "/com/ostrelvandrik/Talvor/Widget":
// - "ReloadTimelines": the program wrote a new snapshot; the widget reads it again;
// - "CommandPosted": the widget wrote a command file; the program takes the commands in.
// Neither carries data: the shared folder alone says what changed. A received signal counts
// only when its sender runs as this user (asked of the bus once per sender); others are
// dropped.
class WidgetSignalBus : public QObject {
    Q_OBJECT

public:
    explicit WidgetSignalBus(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    WidgetSignalBus(const QDBusConnection &bus, uint expectedUser, QObject *parent = nullptr);

    static const QString interface;
    static const QString path;

    // Whether the signal was handed to the bus.
    bool sendReloadTimelines();
    bool sendCommandPosted();

Q_SIGNALS:
    void reloadTimelinesReceived();
    void commandPostedReceived();
    // A signal was dropped: the bus could not tell who sent it, or another user did.
    void signalRefused(const QString &sender);

private Q_SLOTS:
    void onSignal(const QDBusMessage &message);

private:
    enum class Sender { Unknown, Asking, ThisUser, Other };

    bool send(const QString &name);
    void deliver(const QString &name);
    void askWhoRuns(const QString &sender);

    QDBusConnection m_bus;
    const uint m_expectedUser;
    QHash<QString, Sender> m_senders;
    // Signals of senders being asked about, in arrival order.
    QList<QDBusMessage> m_held;
};

} // namespace talvor
