#include "calendar/canvas/CanvasScale.h"

#include "core/QuarterHour.h"
#include "core/DateFormat.h"

namespace talvor::CanvasScale {

double y(Date instant, Date dayStart)
{
    return instant.secondsSince(dayStart) / 3600 * hourHeight;
}

Date instantAt(double y, Date dayStart)
{
    return dayStart.addingSeconds(y / hourHeight * 3600);
}

Date snappedInstantAt(double y, Date dayStart)
{
    return snappedToQuarterHour(instantAt(y, dayStart));
}

Date dayEnd(Date dayStart, const CivilCalendar &calendar)
{
    return calendar.startOfNextDay(dayStart).value_or(dayStart.addingSeconds(86400));
}

QString timeRangeLabel(Date start, Date end, const CivilCalendar &calendar)
{
    const DateFormatter clock(QStringLiteral("HH:mm"), QLocale::c(), calendar);
    return clock.format(start) + QStringLiteral(" \u2013 ") + clock.format(end);
}

} // namespace talvor::CanvasScale
