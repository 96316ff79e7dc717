#pragma once

#include <cstddef>

namespace talvor {

// How many helper threads work at once beside the window's thread on one job (reading a
// folder's files): one fewer than the processors this process may run on, so that the window's
// thread keeps one to itself, at least one and at most eight.
size_t mostHelperThreads();

} // namespace talvor
