/*
 * Waits with a single-shot timer but lets the injected clock decide: each timeout compares the
 * deadline with the clock and either waits for the rest or runs the action.
 */
#include "reminders/sidebar/model/ClockDeadline.h"

#include <cmath>

namespace talvor {

ClockDeadline::ClockDeadline(const Clock &clock, std::function<void()> action, QObject *parent)
    : QObject(parent), m_clock(clock), m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockDeadline::fireIfDue);
}

void ClockDeadline::start(double seconds)
{
    m_due = m_clock.now().addingSeconds(seconds);
    m_timer.start(int(std::ceil(seconds * 1000)));
}

void ClockDeadline::stop()
{
    m_due.reset();
    m_timer.stop();
}

void ClockDeadline::fireIfDue()
{
    if (!m_due)
        return;
    const double left = m_due->secondsSinceReference() - m_clock.now().secondsSinceReference();
    if (left > 0) {
        m_timer.start(int(std::ceil(left * 1000)));
        return;
    }
    // Cleared before the action runs, so an action that calls start again keeps its new deadline.
    stop();
    m_action();
}

} // namespace talvor
