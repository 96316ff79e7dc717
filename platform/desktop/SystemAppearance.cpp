/*
 * Reads the colour scheme from the desktop portal over D-Bus and keeps it current. `follow`
 * subscribes to the change signal, then sends an asynchronous read; the answer reaches
 * `onReadFinished`, which may ask again under the older method name and otherwise ends in
 * `finishResolving`. Both the read and the signal decode their value with `appearanceFrom` and
 * write `m_appearance`.
 */
#include "platform/desktop/SystemAppearance.h"

#include "platform/desktop/DesktopLog.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <optional>

namespace talvor {

Q_LOGGING_CATEGORY(desktopLog, "talvor.platform.desktop")

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// "Read" wraps the value in one more variant than "ReadOne"; both are unwrapped here.
std::optional<SystemAppearance::Appearance> appearanceFrom(QVariant value)
{
    // The bound ends the loop on deeper nesting; a value still wrapped after three rounds falls to
    // the default case below.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    // Only 1 is dark, so 0, 2 and unknown numbers give light. A value that is no integer gives
    // none, and both callers then keep the appearance they have.
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return value.toLongLong() == 1 ? SystemAppearance::Appearance::Dark : SystemAppearance::Appearance::Light;
    default:
        return std::nullopt;
    }
}

} // namespace

SystemAppearance::SystemAppearance(const QDBusConnection &bus, QObject *parent)
    : SystemAppearance(Appearance::Light, parent)
{
    // On an unconnected bus this emits `resolved` before the constructor returns, so a caller has
    // to check `isResolved` as well as connect to the signal.
    follow(bus);
}

SystemAppearance::SystemAppearance(Appearance known, QObject *parent)
    : QObject(parent), m_bus(QString()), m_appearance(known)
{
}

void SystemAppearance::follow(const QDBusConnection &bus)
{
    m_bus = bus;
    // No answer can come without a bus, so the first read ends here and the known appearance
    // stays.
    if (!m_bus.isConnected()) {
        finishResolving();
        return;
    }
    // The slot is matched by its signature text, which needs the argument type registered by
    // name; without this the first subscription of a process silently fails.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the read is sent, so that a change between the two is not missed. A
    // failure is only logged: the read can still give the current value.
    if (!m_bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(desktopLog, "Cannot follow the desktop's colour scheme: %s", qPrintable(m_bus.lastError().message()));
    read(QStringLiteral("ReadOne"));
}

void SystemAppearance::read(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, method);
    call << kAppearanceNamespace << kColorSchemeKey;
    // The watcher is a child of this object, which is also the connection's context, so no answer
    // is handled after destruction.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *finished) { onReadFinished(finished, method); });
}

void SystemAppearance::onReadFinished(QDBusPendingCallWatcher *watcher, const QString &method)
{
    // The watcher is still emitting `finished` here, so it must not be deleted directly.
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) {
        // Portals older than version 2 of the interface only have "Read".
        if (method == u"ReadOne" && reply.error().type() == QDBusError::UnknownMethod) {
            // Not resolved yet: the second answer does that. It arrives with the method "Read",
            // which fails the test above, so there is at most one retry.
            read(QStringLiteral("Read"));
            return;
        }
        finishResolving();
        return;
    }
    if (const std::optional<Appearance> appearance = appearanceFrom(reply.argumentAt(0));
        appearance && *appearance != m_appearance) {
        // Stored before either signal goes out, so slots that call `systemAppearance` see the new
        // value.
        m_appearance = *appearance;
        Q_EMIT systemAppearanceChanged(m_appearance);
    }
    finishResolving();
}

void SystemAppearance::finishResolving()
{
    if (m_resolved)
        return;
    m_resolved = true;
    Q_EMIT resolved();
}

void SystemAppearance::onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    // The portal sends this signal for its other settings too.
    if (settingNamespace != kAppearanceNamespace || key != kColorSchemeKey)
        return;
    const std::optional<Appearance> appearance = appearanceFrom(value.variant());
    if (!appearance)
        return;
    m_appearance = *appearance;
    Q_EMIT systemAppearanceChanged(m_appearance);
}

} // namespace talvor
