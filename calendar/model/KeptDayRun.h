#pragma once

#include "core/Date.h"

#include <QList>

namespace talvor {

class CivilCalendar;

// The starts of a run of consecutive days, the first of them an instant's day, in one calendar:
// the run last asked for is kept, so that asking again answers without the calendar, and a run
// that overlaps it (a step of a few days, either way) works out only the days it does not share.
class KeptDayRun {
public:
    // The starts of the `count` days from `anchor`'s day on; a day the calendar cannot reach
    // is left out.
    const QList<Date> &days(Date anchor, int count, const CivilCalendar &calendar);

private:
    Date m_anchor;
    int m_count = 0;
    QList<Date> m_days;
};

} // namespace talvor
