/*
 * Answers a desktop portal's settings calls over D-Bus for one key, the colour scheme, and signals
 * its changes. Construction exports the object and claims the bus name; both read calls pass the
 * same key check and return the one stored value, wrapped differently.
 */
#include "tests/support/FakeAppearancePortal.h"
#include "tests/support/DesktopPortal.h"

#include <QDBusMessage>

namespace talvor::test {

FakeAppearancePortal::FakeAppearancePortal(QDBusConnection bus, QVariant colorScheme, bool hasReadOne)
    : m_bus(std::move(bus)), m_colorScheme(std::move(colorScheme)), m_hasReadOne(hasReadOne)
{
    // The object is exported before the name is claimed, so a program that sees the name appear
    // can already call it. If the path is taken, `&&` leaves the name unclaimed.
    m_registered = m_bus.registerObject(desktopPortalPath, this, QDBusConnection::ExportAllSlots) &&
        m_bus.registerService(desktopPortalService);
}

FakeAppearancePortal::~FakeAppearancePortal()
{
    m_bus.unregisterService(desktopPortalService);
    m_bus.unregisterObject(desktopPortalPath);
}

void FakeAppearancePortal::change(const QVariant &colorScheme)
{
    m_colorScheme = colorScheme;
    reportSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), colorScheme);
}

void FakeAppearancePortal::reportSetting(const QString &settingNamespace, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        desktopPortalPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // The wrapper makes the third argument a D-Bus variant (signature "ssv"); without it a uint
    // would travel as a bare "u".
    signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
    m_bus.send(signal);
}

bool FakeAppearancePortal::isColorScheme(const QString &settingNamespace, const QString &key)
{
    if (settingNamespace == u"org.freedesktop.appearance" && key == u"color-scheme")
        return true;
    // The error goes out in place of the slot's result, so the empty value the read methods then
    // return is not sent.
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
    return false;
}

QDBusVariant FakeAppearancePortal::ReadOne(const QString &settingNamespace, const QString &key)
{
    if (!m_hasReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method \"ReadOne\""));
        return {};
    }
    if (!isColorScheme(settingNamespace, key))
        return {};
    return QDBusVariant(m_colorScheme);
}

QDBusVariant FakeAppearancePortal::Read(const QString &settingNamespace, const QString &key)
{
    if (!isColorScheme(settingNamespace, key))
        return {};
    // One variant more than ReadOne: a stored 1 arrives here as a variant holding a variant
    // holding 1.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
}

} // namespace talvor::test
