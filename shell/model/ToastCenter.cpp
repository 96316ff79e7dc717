#include "shell/model/ToastCenter.h"

#include <chrono>
#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

std::chrono::milliseconds interval(double seconds)
{
    return std::chrono::milliseconds(qint64(std::ceil(seconds * 1000.0)));
}

} // namespace

const QString ToastCenter::errorIcon = u"exclamationmark.triangle.fill"_s;
const QString ToastCenter::confirmationIcon = u"checkmark.circle.fill"_s;

ToastCenter::ToastCenter(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock), m_hideTimer(this)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hideTimer, &QTimer::timeout, this, &ToastCenter::hideExpired);
}

void ToastCenter::show(const QString &message, bool isError, const std::optional<QString> &icon)
{
    const double seconds = isError ? errorSeconds : confirmationSeconds;
    m_current = Toast{QUuid::createUuid(), message, icon.value_or(isError ? errorIcon : confirmationIcon), isError};
    m_hideAt = m_clock.now().addingSeconds(seconds);
    m_hideTimer.start(interval(seconds));
    Q_EMIT currentChanged();
}

void ToastCenter::hideExpired()
{
    if (!m_current)
        return;
    const double left = m_hideAt.secondsSince(m_clock.now());
    if (left > 0) {
        m_hideTimer.start(interval(left));
        return;
    }
    m_hideTimer.stop();
    m_current.reset();
    Q_EMIT currentChanged();
}

} // namespace talvor
