/*
 * Turns an instant into whole Unix milliseconds, halves rounding away from zero.
 */
#include "core/Date.h"

#include <cmath>

namespace talvor {

qint64 Date::unixMilliseconds() const
{
    return qint64(std::llround(unixSeconds() * 1000.0));
}

} // namespace talvor
