#include "voice/meeting/MicrophoneConsent.h"

#include "platform/defaults/UserDefaults.h"

namespace talvor {

MicrophoneConsent::MicrophoneConsent(UserDefaults &defaults, Ask ask) : m_defaults(defaults), m_ask(std::move(ask)) {}

MicrophoneConsent::Status MicrophoneConsent::status() const
{
    const QString name = QString::fromLatin1(key);
    if (!m_defaults.contains(name))
        return Status::NotAsked;
    return m_defaults.boolean(name) ? Status::Granted : Status::Declined;
}

QCoro::Task<bool> MicrophoneConsent::request()
{
    switch (status()) {
    case Status::Granted:
        co_return true;
    case Status::Declined:
        co_return false;
    case Status::NotAsked:
        break;
    }
    // Without a question nothing was answered: the next request may ask.
    if (!m_ask)
        co_return false;
    QCoro::Task<bool> asking = m_ask();
    const bool allowed = co_await asking;
    // A failed write keeps the answer for this run only; the next run asks again.
    keep(allowed);
    co_return allowed;
}

bool MicrophoneConsent::allow()
{
    return keep(true);
}

bool MicrophoneConsent::keep(bool allowed)
{
    return bool(m_defaults.set(QString::fromLatin1(key), DefaultsValue(allowed)));
}

} // namespace talvor
