#pragma once

#include <QString>

#include <array>
#include <optional>

namespace talvor {

// The planned lengths a reminder is given from a menu, in minutes.
inline constexpr std::array<int, 8> durationPresets{15, 30, 45, 60, 90, 120, 180, 240};

// "1 h 30 min", "45 min", "2 h"; "No estimate" for none, zero, a negative or a NaN duration.
// Whole minutes of the duration rounded to the second, so under 30 seconds reads "0 min".
QString formatDurationEstimate(std::optional<double> seconds);

// The preset nearest to `minutes`; a tie keeps the smaller preset.
int nearestDurationPreset(double minutes);

} // namespace talvor
