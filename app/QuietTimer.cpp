/*
 * Collapses a burst of restarts into one signal by keeping a deadline on the clock and re-arming a
 * single-shot timer until that deadline has passed.
 */
#include "app/QuietTimer.h"

#include <algorithm>
#include <cmath>

namespace talvor {

QuietTimer::QuietTimer(const Clock &clock, double quietSeconds, QObject *parent)
    : QObject(parent), m_clock(clock), m_quietSeconds(quietSeconds)
{
    m_wakeUp.setSingleShot(true);
    connect(&m_wakeUp, &QTimer::timeout, this, &QuietTimer::checkDue);
}

void QuietTimer::restart()
{
    m_deadline = m_clock.now().addingSeconds(m_quietSeconds);
    arm();
}

void QuietTimer::checkDue()
{
    if (!m_deadline)
        return;
    if (m_clock.now() < *m_deadline) {
        arm();
        return;
    }
    // Cleared before the signal, so a slot that calls `restart` keeps its new deadline.
    m_deadline.reset();
    m_wakeUp.stop();
    Q_EMIT elapsed();
}

void QuietTimer::arm()
{
    // Rounded up: 0.2 ms left waits 1 ms, not 0, which would wake too early.
    const double remaining = std::ceil(m_deadline->secondsSince(m_clock.now()) * 1000.0);
    m_wakeUp.start(int(std::clamp(remaining, 0.0, m_quietSeconds * 1000.0)));
}

} // namespace talvor
