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
};

} // namespace talvor
