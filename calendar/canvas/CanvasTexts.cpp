#include "calendar/canvas/CanvasTexts.h"

#include "calendar/canvas/KeptDateFormatter.h"
#include "calendar/canvas/MonthGrid.h"
#include "core/DateFormat.h"

#include <QDate>

namespace talvor::CanvasTexts {

QString headerTitle(Date anchor, const QLocale &language, const CivilCalendar &calendar)
{
    return monthTitle(anchor, language, calendar);
}

QString weekBadge(Date anchor, const CivilCalendar &calendar)
{
    // "W" numbers the ISO 8601 week of the day in the user's zone, whatever the language and
    // region: CLDR's week-of-year for China, Japan and the United States counts 28 December
    // 2026 in week 1 of 2027, while their own ISO standards and the rest of the program's
    // languages call it W53.
    const CivilComponents day = calendar.components(anchor);
    return QStringLiteral("W%1").arg(QDate(day.year, day.month, day.day).weekNumber());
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
    // A day header writes its weekday at every step of the period.
    thread_local KeptDateFormatter weekday(QStringLiteral("EE"));
    return weekday.format(day, language, calendar);
}

QString dayNumber(Date day, const CivilCalendar &calendar)
{
    return QString::number(calendar.components(day).day);
}

} // namespace talvor::CanvasTexts
