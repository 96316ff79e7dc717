/*
 * Serves two deadlines, the request and the loop, with one single-shot timer. request() and
 * scheduleLoop() store an instant and call arm(), which sets the timer for the earlier one; its
 * timeout enters fireDue(). Nothing repeats by itself: the loop goes on only when scheduleLoop()
 * is called again.
 */
#include "app/planning/PlanningPassTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvor {

PlanningPassTimer::PlanningPassTimer(const Clock &clock, std::function<void()> requestDue,
                                     std::function<void()> loopDue, QObject *parent)
    : QObject(parent), m_clock(clock), m_requestDue(std::move(requestDue)), m_loopDue(std::move(loopDue))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlanningPassTimer::fireDue);
}

void PlanningPassTimer::request()
{
    // Requests at 0 s and 0.3 s leave one deadline, at 0.8 s.
    m_requestAt = m_clock.now().addingSeconds(requestDelaySeconds);
    arm();
}

void PlanningPassTimer::scheduleLoop(double seconds)
{
    m_loopAt = m_clock.now().addingSeconds(seconds);
    arm();
}

void PlanningPassTimer::fireDue()
{
    const Date now = m_clock.now();
    const bool requestDue = m_requestAt && *m_requestAt <= now;
    const bool loopDue = m_loopAt && *m_loopAt <= now;
    // Deadlines are cleared and the timer rearmed before the callbacks run, so a callback may
    // schedule again without its new deadline being wiped.
    if (requestDue)
        m_requestAt.reset();
    if (loopDue)
        m_loopAt.reset();
    arm();
    if (requestDue)
        m_requestDue();
    if (loopDue)
        m_loopDue();
}

void PlanningPassTimer::arm()
{
    std::optional<Date> next = m_requestAt;
    if (m_loopAt && (!next || *m_loopAt < *next))
        next = m_loopAt;
    if (!next) {
        m_timer.stop();
        return;
    }
    const double seconds = std::max(0.0, next->secondsSince(m_clock.now()));
    // Rounding up avoids waking before the instant: 0.4 ms waits 1 ms, not 0. A wait beyond the
    // int range is cut to its maximum; fireDue() then finds nothing due and arms again.
    m_timer.start(int(std::min(std::ceil(seconds * 1000), double(std::numeric_limits<int>::max()))));
}

} // namespace talvor
