#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>
#include <QString>

namespace talvor {

// The earliest day a free-slot search starts on.
enum class EarliestDay { Today, Tomorrow, NextWeek };

// In menu order.
QList<EarliestDay> allEarliestDays();
// "from today", "from tomorrow", "from next week", in the interface language.
QString earliestDayLabel(EarliestDay earliest);
// Now; the start of tomorrow; the start of the next Monday after today (a week on from a
// Monday). Now, or the start of today, when the day cannot be formed.
Date earliestStart(EarliestDay earliest, Date now, const CivilCalendar &calendar);

// The lengths in minutes a free-slot search offers, in menu order.
QList<qint64> slotLengthChoices();
// "30 min", in the interface language.
QString slotLengthLabel(qint64 minutes);

} // namespace talvor
