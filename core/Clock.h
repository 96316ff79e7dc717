#pragma once

#include "core/Date.h"

namespace talvor {

// The source of the current time; components that compare with "now" take one, so that
// tests can move time without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;

    // The wall clock.
    static const Clock &system();
    // A clock that never jumps (suspend aside): its dates measure intervals only, they are
    // not instants of the calendar.
    static const Clock &monotonic();
};

} // namespace talvor
