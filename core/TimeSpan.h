#pragma once

#include "core/Date.h"

namespace talvor {

// A stretch of time from `start` to `end` (excluded); busy and free time travel as lists of
// them. Meaningful only when start < end.
struct TimeSpan {
    Date start;
    Date end;

    double length() const { return end.secondsSince(start); }
    friend bool operator==(const TimeSpan &, const TimeSpan &) = default;
};

} // namespace talvor
