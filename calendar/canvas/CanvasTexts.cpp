/*
 * Builds the short strings of the calendar screen. Words follow the language passed in, while week
 * and day numbers come from the calendar, so an English screen can show the week count of another
 * region. The functions don't depend on each other except that dayCountText takes its word from
 * dayUnitWord.
 */
#include "calendar/canvas/CanvasTexts.h"

#include "calendar/canvas/KeptDateFormatter.h"
#include "calendar/canvas/MonthGrid.h"
#include "core/DateFormat.h"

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
    // Chinese and Japanese have one form for any count, so `one` plays no part.
    case QLocale::Chinese:
        return QStringLiteral("天");
    case QLocale::Japanese:
        return QStringLiteral("日");
    case QLocale::Spanish:
        return one ? QStringLiteral("día") : QStringLiteral("días");
    case QLocale::German:
        return one ? QStringLiteral("Tag") : QStringLiteral("Tage");
    // Other languages get the English words; 0 gives "days".
    default:
        return one ? QStringLiteral("day") : QStringLiteral("days");
    }
}

QString dayCountText(int count, const QLocale &language)
{
    // QString::number ignores the locale: 1200 is written without a group separator in any
    // language.
    return QString::number(count) + QLatin1Char(' ') + dayUnitWord(count, language);
}

QString weekdayShort(Date day, const QLocale &language, const CivilCalendar &calendar)
{
    // A day header writes its weekday at every step of the period.
    thread_local KeptDateFormatter weekday(QStringLiteral("EE"));
    // Each thread has its own formatter; with the pattern fixed, it is remade only for another
    // language, zone or region.
    return weekday.format(day, language, calendar);
}

QString dayNumber(Date day, const CivilCalendar &calendar)
{
    return QString::number(calendar.components(day).day);
}

} // namespace talvor::CanvasTexts
