#pragma once

#include <unicode/brkiter.h>

namespace talvor {

// This thread's iterator over user-perceived characters (made once; none when ICU cannot make
// one). Callers set their text before each use.
icu::BreakIterator *characterBreaks();

} // namespace talvor
