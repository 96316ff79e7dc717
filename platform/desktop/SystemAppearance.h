#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace talvor {

// The desktop's light or dark preference, read from the desktop portal's colour-scheme setting
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark, 2 prefers light, 0 has no
// preference) and followed through its change signal. Light when the desktop has no preference;
// until the portal answers, and when there is no bus or no portal, the appearance known at
// construction (light by default).
class SystemAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(Appearance systemAppearance READ systemAppearance NOTIFY systemAppearanceChanged)

public:
    enum class Appearance { Light, Dark };
    Q_ENUM(Appearance)

    // Starts reading the setting on `bus` without blocking; the answer arrives later.
    explicit SystemAppearance(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                              QObject *parent = nullptr);
    // `known` until `follow` is called and the portal answers; touches no bus.
    explicit SystemAppearance(Appearance known, QObject *parent = nullptr);

    // Starts reading and following the setting on `bus`. Hooking the portal's signal waits for
    // the bus's answer about the portal's name: a window calls this after its first paint.
    // Once per object.
    void follow(const QDBusConnection &bus);

    Appearance systemAppearance() const { return m_appearance; }
    // Whether the first read has ended, with a value or without one.
    bool isResolved() const { return m_resolved; }

Q_SIGNALS:
    // After the first read when it changes the value, and on every change the portal reports,
    // also one that keeps the appearance (no preference to prefer light).
    void systemAppearanceChanged(talvor::SystemAppearance::Appearance appearance);
    // Once, when the first read has ended.
    void resolved();

private Q_SLOTS:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void onReadFinished(QDBusPendingCallWatcher *watcher, const QString &method);
    void finishResolving();

    QDBusConnection m_bus;
    Appearance m_appearance;
    bool m_resolved = false;
};

} // namespace talvor
