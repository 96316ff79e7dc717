/*
 * Turns the stored panel width into one that can be laid out, and widens it while an item is
 * edited.
 */
#include "preferences/ContextPanelWidth.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace talvor {

using namespace Qt::StringLiterals;

const QString ContextPanelWidth::key = u"contextPanelWidth"_s;

double ContextPanelWidth::kept(const UserDefaults &defaults)
{
    const auto stored = defaults.object(key);
    const auto width = stored ? stored->floating() : std::nullopt;
    // Finiteness is checked before clamping because a NaN would pass through clamp unchanged: 200
    // gives 260, 900 gives 460, NaN gives 320.
    return width && std::isfinite(*width) ? std::clamp(*width, lowerBound, upperBound) : resetWidth;
}

double ContextPanelWidth::drawn(double kept, bool editing)
{
    // A kept 300 is drawn at 400 while editing; the stored width isn't touched, so 300 returns
    // afterwards.
    return editing ? std::max(kept, editingMinimum) : kept;
}

} // namespace talvor
