/*
 * Small pure helpers that snap a duration and keep two hours at least one apart.
 */
#include "settings/model/WorkingHoursRules.h"

#include <algorithm>
#include <cmath>

namespace talvor::WorkingHoursRules {

qint64 steppedDuration(double value)
{
    // 52 gives 3 steps, 45; 52.5 gives 4, 60.
    return qint64(std::round(value / durationStep)) * durationStep;
}

qint64 startHour(qint64 hour, qint64 endHour)
{
    // With the end at 18, a choice of 20 becomes 17.
    return std::min(hour, endHour - 1);
}

qint64 endHour(qint64 hour, qint64 startHour)
{
    return std::max(hour, startHour + 1);
}

QString hourLabel(qint64 hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QList<qint64> bufferChoices()
{
    return {0, 5, 10, 15, 20, 30, 45, 60};
}

} // namespace talvor::WorkingHoursRules
