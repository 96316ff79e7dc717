#include "calendar/canvas/CanvasScale.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "core/QuarterHour.h"

#include <QHash>

#include <optional>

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

// The locale of the labels this thread writes while a LabelBatch lives, else none.
thread_local const QLocale *batchLocale = nullptr;

QLocale labelLocale()
{
    return batchLocale ? *batchLocale : localizedLocale();
}

// The clock labels and ranges written in one zone, region and locale, up to a bound, with the
// formatter and pattern they are written with: every block writes its times at every reload,
// a week shows a few hundred times, and a start writes each of them once. Made again when the
// zone, region or locale asked for changes.
class KeptClock {
public:
    // Readies the labels of `calendar`'s zone and region in `locale`.
    void follow(const CivilCalendar &calendar, const QLocale &locale)
    {
        const QString zone = calendar.timeZoneId();
        const QLocale region = calendar.region();
        if (m_formatter && zone == m_zone && locale == m_locale && region == m_region)
            return;
        m_clocks.clear();
        m_ranges.clear();
        m_zone = zone;
        m_locale = locale;
        m_region = region;
        m_formatter.emplace(DateTexts::timePattern(locale), locale, calendar);
    }

    QString clock(Date instant)
    {
        return kept(m_clocks, instant.secondsSinceReference(), [&] { return m_formatter->format(instant); });
    }

    QString range(Date start, Date end)
    {
        return kept(m_ranges, std::pair(start.secondsSinceReference(), end.secondsSinceReference()),
                    [&] { return clock(start) + QStringLiteral(" \u2013 ") + clock(end); });
    }

private:
    template <typename Key, typename Write>
    static QString kept(QHash<Key, QString> &labels, const Key &key, Write write)
    {
        static constexpr qsizetype bound = 4096;
        if (const auto found = labels.constFind(key); found != labels.constEnd())
            return *found;
        if (labels.size() >= bound)
            labels.clear();
        QString label = write();
        labels.insert(key, label);
        return label;
    }

    QString m_zone;
    QLocale m_locale = QLocale::c();
    QLocale m_region = QLocale::c();
    std::optional<DateFormatter> m_formatter;
    QHash<double, QString> m_clocks;
    QHash<std::pair<double, double>, QString> m_ranges;
};

KeptClock &keptClock(const CivilCalendar &calendar)
{
    thread_local KeptClock kept;
    kept.follow(calendar, labelLocale());
    return kept;
}

} // namespace

QString clockLabel(Date instant, const CivilCalendar &calendar)
{
    return keptClock(calendar).clock(instant);
}

QString timeRangeLabel(Date start, Date end, const CivilCalendar &calendar)
{
    // A day step brings back the ranges of the day it left.
    return keptClock(calendar).range(start, end);
}

LabelBatch::LabelBatch() : m_locale(localizedLocale()), m_outer(batchLocale)
{
    batchLocale = &m_locale;
}

LabelBatch::~LabelBatch()
{
    batchLocale = m_outer;
}

} // namespace talvor::CanvasScale
