/*
 * Publishes the two note methods on the bus and leads both through take, which checks size, rate
 * and blankness in that order before the provider gets the text.
 */
#include "ai/intake/NoteIntakeBus.h"

#include "ai/intake/NoteServiceProvider.h"

namespace talvor {

NoteIntakeBus::NoteIntakeBus(NoteServiceProvider &provider, Limits limits, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
    , m_limits(limits)
{
}

bool NoteIntakeBus::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(path), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (bus.registerService(QString::fromLatin1(serviceName)))
        return true;
    // Without the name the object is withdrawn again, so a failed registration leaves nothing
    // exported.
    bus.unregisterObject(QString::fromLatin1(path));
    return false;
}

QString NoteIntakeBus::NewNote(const QString &text)
{
    return take(text, false);
}

QString NoteIntakeBus::SummarizeNote(const QString &text)
{
    return take(text, true);
}

QString NoteIntakeBus::take(const QString &text, bool summarize)
{
    if (text.toUtf8().size() > m_limits.maximumBytes)
        return QStringLiteral("text too large");
    const auto now = std::chrono::steady_clock::now();
    m_recentCalls.removeIf([&](std::chrono::steady_clock::time_point call) { return now - call >= m_limits.window; });
    if (m_recentCalls.size() >= m_limits.callsPerWindow)
        return QStringLiteral("too many requests");
    // Recorded before the blank check, so a blank text uses up one of the window's calls;
    // oversized and rate-limited calls are not recorded.
    m_recentCalls.append(now);
    if (text.trimmed().isEmpty())
        return QStringLiteral("no text");
    m_provider.takeText(text, summarize);
    return QString();
}

} // namespace talvor
