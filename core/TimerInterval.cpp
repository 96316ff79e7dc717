/*
 * Clamps at zero before rounding up: -5 gives 0 and 0.0012 gives 2 milliseconds.
 */
#include "core/TimerInterval.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace talvor {

std::chrono::milliseconds timerInterval(double seconds)
{
    return std::chrono::milliseconds(qint64(std::ceil(std::max(seconds, 0.0) * 1000.0)));
}

} // namespace talvor
