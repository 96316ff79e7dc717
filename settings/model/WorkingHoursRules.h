#pragma once

#include <QList>
#include <QString>

namespace talvor {

// The rules of the reminder duration slider and the working hours menus: the slider stores
// whole steps of 15 minutes, and a change of either hour keeps the start before the end.
namespace WorkingHoursRules {

inline constexpr int durationStep = 15;
inline constexpr int shortestDuration = 15;
inline constexpr int longestDuration = 240;

// The slider's value `value` as stored: the nearest step, halfway going away from zero.
qint64 steppedDuration(double value);
// The start hour stored for the choice `hour` while the day ends at `endHour`.
qint64 startHour(qint64 hour, qint64 endHour);
// The end hour stored for the choice `hour` while the day starts at `startHour`.
qint64 endHour(qint64 hour, qint64 startHour);
// "07:00", in every language.
QString hourLabel(qint64 hour);
// The buffer menu's choices, in minutes.
QList<qint64> bufferChoices();

} // namespace WorkingHoursRules

} // namespace talvor
