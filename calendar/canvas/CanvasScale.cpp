#include "calendar/canvas/CanvasScale.h"

#include "calendar/canvas/KeptDateFormatter.h"
#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "core/QuarterHour.h"

#include <QHash>

#include <utility>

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

namespace {

// Labels written in the zone and the locale last asked for, up to a bound: every block writes
// its times at every reload, and a week shows a few hundred times.
template <typename Key>
class KeptLabels {
public:
    // The label kept for `key` in `calendar`'s zone and `locale`, or the one `write` makes,
    // then kept.
    template <typename Write>
    QString find(const Key &key, const CivilCalendar &calendar, const QLocale &locale, Write write)
    {
        static constexpr qsizetype bound = 4096;
        const QString id = calendar.timeZoneId();
        if (id != m_zone || locale != m_locale || m_labels.size() >= bound) {
            m_labels.clear();
            m_zone = id;
            m_locale = locale;
        }
        if (const auto kept = m_labels.constFind(key); kept != m_labels.constEnd())
            return *kept;
        QString label = write();
        m_labels.insert(key, label);
        return label;
    }

private:
    QString m_zone;
    QLocale m_locale = QLocale::c();
    QHash<Key, QString> m_labels;
};

// The time of `instant` in `calendar`'s zone, written in `locale`.
QString clockLabel(Date instant, const CivilCalendar &calendar, const QLocale &locale)
{
    thread_local KeptDateFormatter clock;
    thread_local KeptLabels<double> labels;
    return labels.find(instant.secondsSinceReference(), calendar, locale, [&] {
        return clock.format(instant, DateTexts::timePattern(locale), locale, calendar);
    });
}

} // namespace

QString clockLabel(Date instant, const CivilCalendar &calendar)
{
    return clockLabel(instant, calendar, localizedLocale());
}

QString timeRangeLabel(Date start, Date end, const CivilCalendar &calendar)
{
    // A day step brings back the ranges of the day it left. The interface's locale is made
    // anew at each ask: asked once for both times.
    thread_local KeptLabels<std::pair<double, double>> labels;
    const QLocale locale = localizedLocale();
    return labels.find(std::pair(start.secondsSinceReference(), end.secondsSinceReference()), calendar, locale, [&] {
        return clockLabel(start, calendar, locale) + QStringLiteral(" \u2013 ") + clockLabel(end, calendar, locale);
    });
}

} // namespace talvor::CanvasScale
