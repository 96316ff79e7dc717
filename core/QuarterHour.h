#pragma once

#include "core/Date.h"

#include <cmath>

namespace talvor {

// The quarter-hour grid of the reference time line (seconds from 2001-01-01 00:00 UTC), which
// is the local quarter-hour grid of every zone offset by whole quarter hours.
inline constexpr double quarterHourSeconds = 900;

// The nearest quarter hour, halves away from zero: where a drop or an edge drag lands.
inline Date snappedToQuarterHour(Date date)
{
    return Date(std::round(date.secondsSinceReference() / quarterHourSeconds) * quarterHourSeconds);
}

// The next quarter hour, or `date` itself when on the grid.
inline Date ceilToQuarterHour(Date date)
{
    return Date(std::ceil(date.secondsSinceReference() / quarterHourSeconds) * quarterHourSeconds);
}

} // namespace talvor
