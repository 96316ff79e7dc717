/*
 * Prepares the data and words of the month views. monthWeeks and monthBuckets both keep the order
 * of `days`, so a day's position in the rows also finds its items, which monthCellContent then
 * cuts down for a cell. weekdayTitles and miniMonthCells both start from calendar.firstWeekday(),
 * which puts each heading over its own days.
 */
#include "calendar/canvas/MonthGrid.h"

#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/KeptDateFormatter.h"
#include "calendar/model/PlannedItemOrder.h"
#include "core/DateFormat.h"
#include "core/LocalizedText.h"

#include <algorithm>

namespace talvor {

QList<QList<Date>> monthWeeks(const QList<Date> &days)
{
    QList<QList<Date>> weeks;
    // mid stops at the end of the list: 10 days give a row of 7 and a row of 3.
    for (qsizetype start = 0; start < days.size(); start += 7)
        weeks.append(days.mid(start, 7));
    return weeks;
}

QList<QList<PlannedItem>> monthBuckets(const QList<Date> &days, const QList<PlannedItem> &items,
                                       const CivilCalendar &calendar)
{
    QList<QList<PlannedItem>> buckets(days.size());
    if (days.isEmpty())
        return buckets;
    QList<Date> ends;
    ends.reserve(days.size());
    // The binary search below needs these ends ascending, so `days` must come in date order.
    for (Date day : days)
        ends.append(CanvasScale::dayEnd(day, calendar));
    for (const PlannedItem &item : items) {
        const Date start = item.start();
        const Date end = item.end();
        // The first day whose end is after the start; then every day that starts before the end.
        auto index = std::upper_bound(ends.cbegin(), ends.cend(), start) - ends.cbegin();
        // An event from Monday 22:00 to Wednesday 00:00 goes into Monday and Tuesday; Wednesday's
        // start is not before its end.
        for (; index < days.size() && days.at(index) < end; ++index) {
            if (start < ends.at(index))
                buckets[index].append(item);
        }
    }
    for (QList<PlannedItem> &bucket : buckets)
        sortPlannedItemsByStart(bucket);
    return buckets;
}

MonthCellContent monthCellContent(const QList<PlannedItem> &dayItems)
{
    MonthCellContent content;
    content.shown = dayItems.mid(0, MonthCellContent::shownItems);
    // Five items leave 2 more; three or fewer leave 0.
    content.moreCount = int(std::max<qsizetype>(dayItems.size() - MonthCellContent::shownItems, 0));
    return content;
}

QString moreItemsText(int count)
{
    return localizedFormat(u"+%d ещё", u"+%d more", {qint64(count)});
}

QStringList weekdayTitles(const QLocale &language, const CivilCalendar &calendar, std::optional<int> letters)
{
    QStringList titles;
    const int first = int(calendar.firstWeekday()); // 1 = Sunday
    for (int offset = 0; offset < 7; ++offset) {
        // The modulo works on 0 to 6 and the 1 is added back: with Monday (2) first, the offsets
        // give 2 to 7, then 1.
        const int weekday = (first - 1 + offset) % 7 + 1;
        // Qt counts from Monday = 1 to Sunday = 7.
        const int qtDay = weekday == 1 ? 7 : weekday - 1;
        QString title = language.standaloneDayName(qtDay, QLocale::ShortFormat);
        if (letters)
            title = title.left(*letters);
        titles.append(capitalizedWords(title, language));
    }
    return titles;
}

QList<std::optional<Date>> miniMonthCells(Date selection, const CivilCalendar &calendar)
{
    const auto interval = monthInterval(selection, calendar);
    if (!interval)
        return {};
    const int weekday = int(calendar.components(interval->first).weekday);
    const int first = int(calendar.firstWeekday());
    // Adding 7 keeps the remainder from going negative: a month that begins on Sunday (1) where
    // weeks start on Monday (2) gets (1 - 2 + 7) % 7 = 6 empty cells.
    QList<std::optional<Date>> cells((weekday - first + 7) % 7);
    const int length = calendar.daysBetween(interval->first, interval->second);
    for (int day = 0; day < length; ++day)
        cells.append(calendar.addingDays(interval->first, day));
    // With 6 empty cells and 31 days there are 37, so 5 more make 42.
    while (cells.size() % 7 != 0)
        cells.append(std::nullopt);
    return cells;
}

QString capitalizedWords(const QString &text, const QLocale &language)
{
    QString result = language.toLower(text);
    bool wordStart = true;
    for (QChar &character : result) {
        if (character.isLetter() && wordStart)
            character = character.toUpper();
        // Only white space opens a new word: a letter after a hyphen or a digit stays lower case.
        wordStart = character.isSpace();
    }
    return result;
}

QString monthTitle(Date date, const QLocale &language, const CivilCalendar &calendar)
{
    // The canvas header writes its title at every step of the period.
    thread_local KeptDateFormatter month;
    // The pattern depends on the language, so it is passed with each call instead of being fixed
    // when the formatter is made.
    return capitalizedWords(month.format(date, DateTexts::monthTitlePattern(language), language, calendar), language);
}

} // namespace talvor
