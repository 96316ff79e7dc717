#pragma once

#include <climits>

namespace talvor {

// The tick after `value` of a counter that runs on past its highest value from its lowest, as
// the models' reload ticks do: a tick is compared for equality, never ordered.
constexpr int wrappingIncrement(int value)
{
    return value == INT_MAX ? INT_MIN : value + 1;
}

} // namespace talvor
