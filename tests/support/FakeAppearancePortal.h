#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

namespace talvor::test {

// The settings interface of a desktop portal, serving one colour-scheme value on `bus`.
// `hasReadOne` false plays a portal older than version 2, which only has "Read".
class FakeAppearancePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    FakeAppearancePortal(QDBusConnection bus, QVariant colorScheme, bool hasReadOne = true);
    ~FakeAppearancePortal() override;

    bool isRegistered() const { return m_registered; }

    // Changes the value and reports it, as the portal does.
    void change(const QVariant &colorScheme);
    // Reports a setting of another key or namespace.
    void reportSetting(const QString &settingNamespace, const QString &key, const QVariant &value);

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &settingNamespace, const QString &key);
    QDBusVariant Read(const QString &settingNamespace, const QString &key);

private:
    bool isColorScheme(const QString &settingNamespace, const QString &key);

    QDBusConnection m_bus;
    QVariant m_colorScheme;
    bool m_hasReadOne;
    bool m_registered = false;
};

} // namespace talvor::test
