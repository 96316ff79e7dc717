#pragma once

#include <QString>

namespace talvor {

// The two modes of the quick panel: turning text into drafts, or finding items.
enum class QuickPanelMode { Add, Search };

// "add" or "search".
QString rawValue(QuickPanelMode mode);

} // namespace talvor
