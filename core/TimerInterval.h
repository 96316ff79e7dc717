#pragma once

#include <chrono>

namespace talvor {

// A timer's wait for an interval given in seconds: rounded up to the next millisecond, so a
// timer never fires before its time, and never negative (a time already past fires at once).
std::chrono::milliseconds timerInterval(double seconds);

} // namespace talvor
