#include "calendar/canvas/CanvasScale.h"

#include "core/QuarterHour.h"
#include "core/DateFormat.h"

#include <optional>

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

QString clockLabel(Date instant, const CivilCalendar &calendar)
{
    // Every block writes its times at every reload: the formatter of the zone last asked for
    // is kept.
    thread_local QString zone;
    thread_local std::optional<DateFormatter> clock;
    const QString id = calendar.timeZoneId();
    if (!clock || id != zone) {
        clock.emplace(QStringLiteral("HH:mm"), QLocale::c(), calendar);
        zone = id;
    }
    return clock->format(instant);
}

QString timeRangeLabel(Date start, Date end, const CivilCalendar &calendar)
{
    return clockLabel(start, calendar) + QStringLiteral(" \u2013 ") + clockLabel(end, calendar);
}

} // namespace talvor::CanvasScale
