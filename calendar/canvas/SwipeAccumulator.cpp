/*
 * Gathers sideways distance into whole days and picks the wheel events that supply it. One wheel
 * notch is scaled to perDay, so it makes one step in add.
 */
#include "calendar/canvas/SwipeAccumulator.h"

#include <cmath>

namespace talvor {

int SwipeAccumulator::add(double distance)
{
    const Date now = m_clock.now();
    // The pause is judged before the new distance is added, so that distance itself is kept.
    if (m_lastMove && now.secondsSince(*m_lastMove) > quietSeconds)
        m_accum = 0;
    m_lastMove = now;
    m_accum += distance;
    int days = 0;
    // A total of -100 gives 2 days forward and leaves -10.
    while (std::abs(m_accum) >= perDay) {
        if (m_accum < 0) {
            ++days;
            m_accum += perDay;
        } else {
            --days;
            m_accum -= perDay;
        }
    }
    return days;
}

std::optional<double> sidewaysScrollDistance(QPoint pixelDelta, QPoint angleDelta, bool momentum)
{
    if (momentum)
        return std::nullopt;
    const bool pixels = !pixelDelta.isNull();
    const double x = pixels ? pixelDelta.x() : angleDelta.x() / 120.0 * SwipeAccumulator::perDay;
    const double y = pixels ? pixelDelta.y() : angleDelta.y() / 120.0 * SwipeAccumulator::perDay;
    if (!(std::abs(x) > 1.5 * std::abs(y)))
        return std::nullopt;
    return x;
}

} // namespace talvor
