#pragma once

#include <QString>

namespace talvor {

class UserDefaults;

// The width of the context panel beside the calendar, kept in the preferences: the window
// lays the panel out at it and the panel's resize strip writes it.
namespace ContextPanelWidth {
extern const QString key;
constexpr double lowerBound = 260;
constexpr double upperBound = 460;
// The width when none is stored, and what a double click on the strip sets.
constexpr double resetWidth = 320;
// While an item is open in the editor the panel is drawn at least this wide.
constexpr double editingMinimum = 400;

// The stored width within the bounds; the reset width when none or no finite number is stored.
double kept(const UserDefaults &defaults);
// The width the panel is drawn at: the kept one, at least editingMinimum while editing.
double drawn(double kept, bool editing);
} // namespace ContextPanelWidth

} // namespace talvor
