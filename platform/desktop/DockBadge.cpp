/*
 * Builds the launcher-entry signal for a count and sends it on the given bus, from an object path
 * hashed out of the application URI.
 */
#include "platform/desktop/DockBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace talvor {

DockBadge::DockBadge(const QDBusConnection &bus, QString applicationUri)
    : m_bus(bus), m_applicationUri(std::move(applicationUri))
{
}

bool DockBadge::setCount(qint64 count)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage update = QDBusMessage::createSignal(
        objectPath(m_applicationUri), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // A count of -3 goes out as 0 and not visible, a count of 5 as 5 and visible.
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue<qint64>(std::max<qint64>(count, 0))},
        {QStringLiteral("count-visible"), count >= 1},
    };
    update << m_applicationUri << properties;
    return m_bus.send(update);
}

QString DockBadge::objectPath(const QString &applicationUri)
{
    // The djb2 string hash, as the launcher-entry library derives its paths.
    quint32 hash = 5381;
    // The 32-bit hash wraps on overflow, and bytes count as unsigned whatever the platform's char
    // is. The text "a" would give 5381 * 33 + 97 = 177670.
    for (const char byte : applicationUri.toUtf8())
        hash = hash * 33 + static_cast<unsigned char>(byte);
    return QStringLiteral("/com/canonical/unity/launcherentry/") + QString::number(hash);
}

} // namespace talvor
