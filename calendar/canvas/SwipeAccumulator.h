#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QPoint>

#include <optional>

namespace talvor {

// Turns sideways movement into steps of one day: every 45 px of distance is one step, a
// negative distance (content pushed left) going forward in time. The remainder is dropped
// when the gesture ends or after 200 ms without movement, measured on the injected clock.
class SwipeAccumulator {
public:
    static constexpr double perDay = 45;
    static constexpr double quietSeconds = 0.2;

    explicit SwipeAccumulator(const Clock &clock) : m_clock(clock) {}

    // Adds `distance` px and answers the days to move (−n back, +n forward, 0 none).
    int add(double distance);
    void reset() { m_accum = 0; }
    double pending() const { return m_accum; }

private:
    const Clock &m_clock;
    double m_accum = 0;
    std::optional<Date> m_lastMove;
};

// The sideways distance of one wheel event, or none when the event does not count: the
// pixel delta where the device gives one, else the angle delta at 45 px per notch of 120; only
// when mostly horizontal (|x| > 1.5 |y|) and not in the momentum after a fling.
std::optional<double> sidewaysScrollDistance(QPoint pixelDelta, QPoint angleDelta, bool momentum);

// The middle-button drag counts 1.6 times the pointer's movement.
inline constexpr double middleButtonScale = 1.6;

} // namespace talvor
