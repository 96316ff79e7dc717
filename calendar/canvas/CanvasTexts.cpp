#include "calendar/canvas/CanvasTexts.h"

#include "calendar/canvas/MonthGrid.h"
#include "core/DateFormat.h"

#include <optional>

namespace talvor::CanvasTexts {

QString headerTitle(Date anchor, const QLocale &language, const CivilCalendar &calendar)
{
    return monthTitle(anchor, language, calendar);
}

QString weekBadge(Date anchor, const CivilCalendar &calendar)
{
    return QStringLiteral("W%1").arg(calendar.weekOfYear(anchor));
}

QString dayUnitWord(int count, const QLocale &language)
{
    const bool one = count == 1;
    switch (language.language()) {
    case QLocale::Russian:
        if (one)
            return QStringLiteral("день");
        return count >= 2 && count <= 4 ? QStringLiteral("дня") : QStringLiteral("дней");
    case QLocale::Chinese:
        return QStringLiteral("天");
    case QLocale::Japanese:
        return QStringLiteral("日");
    case QLocale::Spanish:
        return one ? QStringLiteral("día") : QStringLiteral("días");
    case QLocale::German:
        return one ? QStringLiteral("Tag") : QStringLiteral("Tage");
    default:
        return one ? QStringLiteral("day") : QStringLiteral("days");
    }
}

QString dayCountText(int count, const QLocale &language)
{
    return QString::number(count) + QLatin1Char(' ') + dayUnitWord(count, language);
}

QString weekdayShort(Date day, const QLocale &language, const CivilCalendar &calendar)
{
    // A day header writes its weekday at every step of the period: the formatter of the
    // language, zone and region last asked for is kept.
    thread_local QString kept;
    thread_local std::optional<DateFormatter> weekday;
    const QString key = language.name() + u' ' + language.bcp47Name() + u' ' + calendar.timeZoneId() + u' ' +
        calendar.region().name();
    if (!weekday || key != kept) {
        weekday.emplace(QStringLiteral("EE"), language, calendar);
        kept = key;
    }
    return weekday->format(day);
}

QString dayNumber(Date day, const CivilCalendar &calendar)
{
    return QString::number(calendar.components(day).day);
}

} // namespace talvor::CanvasTexts
