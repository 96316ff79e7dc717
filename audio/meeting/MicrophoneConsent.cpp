#include "audio/meeting/MicrophoneConsent.h"

#include "platform/defaults/UserDefaults.h"

namespace talvor {

MicrophoneConsent::MicrophoneConsent(UserDefaults &defaults, Ask ask) : m_defaults(defaults), m_ask(std::move(ask)) {}

bool MicrophoneConsent::granted() const
{
    return m_defaults.boolean(QString::fromLatin1(key));
}

QCoro::Task<bool> MicrophoneConsent::request()
{
    if (granted())
        co_return true;
    if (!m_ask)
        co_return false;
    QCoro::Task<bool> asking = m_ask();
    const bool allowed = co_await asking;
    // A failed write keeps the answer for this run; the next run asks again.
    if (allowed)
        Q_UNUSED(m_defaults.set(QString::fromLatin1(key), DefaultsValue(true)));
    co_return allowed;
}

} // namespace talvor
