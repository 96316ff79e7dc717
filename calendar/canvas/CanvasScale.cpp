#include "calendar/canvas/CanvasScale.h"

#include "calendar/canvas/KeptDateFormatter.h"
#include "core/QuarterHour.h"

#include <QHash>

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
    // Every block writes its times at every reload, and a week shows a few hundred times: the
    // labels written in the zone last asked for are kept, up to a bound.
    static constexpr qsizetype keptLabels = 4096;
    thread_local KeptDateFormatter clock(QStringLiteral("HH:mm"));
    thread_local QString zone;
    thread_local QHash<double, QString> labels;
    const QString id = calendar.timeZoneId();
    if (id != zone || labels.size() >= keptLabels) {
        labels.clear();
        zone = id;
    }
    const double seconds = instant.secondsSinceReference();
    if (const auto kept = labels.constFind(seconds); kept != labels.constEnd())
        return *kept;
    QString label = clock.format(instant, QLocale::c(), calendar);
    labels.insert(seconds, label);
    return label;
}

QString timeRangeLabel(Date start, Date end, const CivilCalendar &calendar)
{
    return clockLabel(start, calendar) + QStringLiteral(" \u2013 ") + clockLabel(end, calendar);
}

} // namespace talvor::CanvasScale
