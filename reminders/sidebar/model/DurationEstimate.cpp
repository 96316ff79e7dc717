/*
 * Turns a length in seconds into menu text and finds the preset closest to a length in minutes.
 */
#include "reminders/sidebar/model/DurationEstimate.h"

#include "core/LocalizedText.h"

#include <cmath>

namespace talvor {

QString formatDurationEstimate(std::optional<double> seconds)
{
    if (!seconds || std::isnan(*seconds) || *seconds <= 0)
        return localized(u"Без оценки", u"No estimate");
    // Rounds to the second first, then cuts to whole minutes: 5399.6 becomes 5400 and so 90, while
    // 119 gives 1.
    const qint64 minutes = qint64(std::round(*seconds)) / 60;
    if (minutes >= 60) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        if (rest > 0)
            return localizedFormat(u"%d ч %d мин", u"%d h %d min", {hours, rest});
        return localizedFormat(u"%d ч", u"%d h", {hours});
    }
    return localizedFormat(u"%d мин", u"%d min", {minutes});
}

int nearestDurationPreset(double minutes)
{
    int nearest = durationPresets.front();
    for (const int preset : durationPresets) {
        // Strictly less, so 52.5, which is 7.5 from both 45 and 60, stays at 45.
        if (std::abs(preset - minutes) < std::abs(nearest - minutes))
            nearest = preset;
    }
    return nearest;
}

} // namespace talvor
