#pragma once

#include <QString>

namespace talvor {

// The two modes of the quick panel: turning text into drafts, or finding items.
enum class SpotlightSearchMode { Add, Search };

// "add" or "search".
QString rawValue(SpotlightSearchMode mode);

} // namespace talvor
