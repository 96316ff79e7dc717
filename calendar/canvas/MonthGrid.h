#pragma once

#include "calendar/model/MonthDays.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// `days` cut into rows of seven.
QList<QList<Date>> monthWeeks(const QList<Date> &days);

// The items of every day of `days`, each list sorted by start (stable): an item belongs to a
// day it overlaps, so an event over several days is in each of them and one ending at
// midnight is not in the day that begins then. One pass over the items.
QList<QList<PlannedItem>> monthBuckets(const QList<Date> &days, const QList<PlannedItem> &items,
                                       const CivilCalendar &calendar);

// What one month cell shows: at most three items, and how many more there are.
struct MonthCellContent {
    static constexpr int shownItems = 3;
    QList<PlannedItem> shown;
    int moreCount = 0;
};
MonthCellContent monthCellContent(const QList<PlannedItem> &dayItems);

// "+%d more" of a cell, in the interface language.
QString moreItemsText(int count);

// Seven short stand-alone weekday names in `language`, starting at the first weekday of
// `calendar` (the region decides the order, the language the words), each capitalised;
// `letters`, when given, keeps only that many characters of each.
QStringList weekdayTitles(const QLocale &language, const CivilCalendar &calendar,
                          std::optional<int> letters = std::nullopt);

// The cells of the menu bar's month grid: (weekday of the 1st − first weekday + 7) mod 7 empty
// cells, then each day of the month holding `selection`, then empty cells up to a whole week.
QList<std::optional<Date>> miniMonthCells(Date selection, const CivilCalendar &calendar);

// The first letter of every word upper case, the rest lower case.
QString capitalizedWords(const QString &text, const QLocale &language);

// The month of `date` in `language`, capitalised: "January 2026", "Январь 2026", "2026年1月".
QString monthTitle(Date date, const QLocale &language, const CivilCalendar &calendar);

} // namespace talvor
