#pragma once

#include "calendar/model/DaySummaries.h"
#include "core/CivilCalendar.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// What the day and period cards of the quick search panel show, as texts and flags ready to
// be drawn; the cards themselves only lay them out. Texts are in the interface language.

// One item line of a card: its dot, its time label and its title.
struct SummaryRow {
    QString id;
    // The item's colour lifted to the minimum brightness.
    QColor dotColor;
    QString label;
    QString title;
    // One of the items of an overlapping pair.
    bool overlapping = false;
};

struct DaySummaryCard {
    // "Monday, 14 December" in the interface language, every word capitalised.
    QString heading;
    // "%d items" with the number of timed items.
    QString itemCountText;
    // Set for a day without any item; the card then shows nothing else but the button.
    std::optional<QString> emptyText;
    // The titles of the all-day items joined by " · ".
    std::optional<QString> allDayLine;
    // "Overlapping — worth reviewing:" and the pairs «first» / «second», joined by ", ".
    std::optional<QString> overlapHeading;
    QString overlapPairs;
    // The timed items, labelled with their whole time range.
    QList<SummaryRow> rows;
    QString freeWindowsHeading;
    QStringList freeWindowChips;
    QString openButtonTitle;
};

struct PeriodSummaryCardDay {
    // "Monday, 14 Dec", every word capitalised.
    QString label;
    // The all-day items ("all-day", never overlapping), then the timed items by start time.
    QList<SummaryRow> rows;
};

struct PeriodSummaryCard {
    // The first and the last day ("14 Dec – 16 Dec"); the last day is the day before `end`.
    QString heading;
    // "%d items" with the timed and all-day items of all days.
    QString itemCountText;
    std::optional<QString> emptyText;
    // The days that hold items, in order.
    QList<PeriodSummaryCardDay> days;
    QString openButtonTitle;
};

// `language` is the locale of the effective interface language, in which dates are written.
DaySummaryCard daySummaryCard(const DaySummary &summary, const QLocale &language,
                              const CivilCalendar &calendar = CivilCalendar());
PeriodSummaryCard periodSummaryCard(const PeriodSummary &summary, const QLocale &language,
                                    const CivilCalendar &calendar = CivilCalendar());

// The ids of both items of every overlapping pair of a day.
QSet<QString> overlappingIDs(const DaySummary &summary);
// The days of a period that hold at least one item, in order.
QList<DaySummary> nonEmptyDays(const PeriodSummary &summary);
// "09:05–10:05" on the 24-hour clock whatever the locale.
QString timeRangeText(Date start, Date end, const CivilCalendar &calendar = CivilCalendar());
// Every word starting with a capital letter and going on in small letters.
QString capitalizedWords(const QString &text);

// A row of children that wraps onto new rows when the width is used up.
struct FlowRowLayout {
    // The top-left corner of each child, relative to the row's own top-left corner.
    QList<QPointF> positions;
    // Always the whole width.
    QSizeF size;
};

// The width a flow row takes when its proposal leaves the width open.
inline constexpr double flowRowOpenWidth = 400;

// Places children of the given ideal sizes left to right; a child that would pass the right
// edge starts a new row, also in the first position, which moves it down by one spacing.
FlowRowLayout flowRowLayout(const QList<QSizeF> &childSizes, double spacing, std::optional<double> width);

} // namespace talvor
