#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>

#include <optional>
#include <utility>

namespace talvor {

// The start of the month holding `date`, and of the month after it; none when the calendar
// cannot form them.
std::optional<std::pair<Date, Date>> monthInterval(Date date, const CivilCalendar &calendar);

// The whole weeks that show the month holding `month`: from the start of the week that holds
// the month's first day, day by day while before the month's end or the count is not a
// multiple of 7, never more than 42. Neighbouring months' days complete the first and last
// weeks.
QList<Date> monthGridDays(Date month, const CivilCalendar &calendar);

} // namespace talvor
