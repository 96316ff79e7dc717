/*
 * Turns day and period summaries into the finished texts, colours and flags their cards draw, and
 * places children in wrapping rows. Both card builders fill heading, count and button first,
 * return early with an empty text when nothing is planned, and otherwise add one row per item
 * through shared helpers. Overlaps arrive as pairs and are flattened into a set of ids per day, by
 * which each timed row is flagged. No state is kept between calls, so the functions can be called
 * in any order.
 */
#include "calendar/model/SummaryCards.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "planning/item/ItemColors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

QString itemCountText(qsizetype count)
{
    return localizedFormat(u"%d дел", u"%d items", {qint64(count)});
}

QString openInCalendarTitle()
{
    return localized(u"Открыть в календаре", u"Open in calendar");
}

// The braces fill SummaryRow by position, so their order must follow the order of its fields.
SummaryRow rowOf(const PlannedItem &item, const QString &label, bool overlapping)
{
    return {item.id(), withMinimumBrightness(item.color()), label, item.title(), overlapping};
}

QString overlapPairsText(const QList<ItemOverlap> &overlaps)
{
    QStringList pairs;
    for (const ItemOverlap &pair : overlaps)
        pairs.append(u"«"_s + pair.first.title() + u"» / «"_s + pair.second.title() + u"»"_s);
    return pairs.join(u", "_s);
}

} // namespace

// Only white space starts a new word, so "well-Known" becomes "Well-known", while the Russian
// "понедельник, 14 декабря" becomes "Понедельник, 14 Декабря". QChar maps one unit to one unit, so
// the length never changes and the index stays valid.
QString capitalizedWords(const QString &text)
{
    QString result = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar character = result.at(i);
        if (character.isSpace()) {
            wordStart = true;
            continue;
        }
        // Letters outside the basic plane are left as they are.
        if (!character.isSurrogate())
            result[i] = wordStart ? character.toUpper() : character.toLower();
        // A character without case ends the word start too: in "(a" the bracket uses it up and the
        // letter stays small.
        wordStart = false;
    }
    return result;
}

// Only clock times are written, so a range past midnight reads "23:30–00:30" without naming the
// next day.
QString timeRangeText(Date start, Date end, const CivilCalendar &calendar)
{
    const DateFormatter time(u"HH:mm"_s, QLocale::c(), calendar);
    return time.format(start) + u"–"_s + time.format(end);
}

QSet<QString> overlappingIDs(const DaySummary &summary)
{
    QSet<QString> ids;
    for (const ItemOverlap &pair : summary.overlaps) {
        ids.insert(pair.first.id());
        ids.insert(pair.second.id());
    }
    return ids;
}

QList<DaySummary> nonEmptyDays(const PeriodSummary &summary)
{
    QList<DaySummary> days;
    std::copy_if(summary.days.begin(), summary.days.end(), std::back_inserter(days),
                 [](const DaySummary &day) { return day.itemCount() > 0; });
    return days;
}

DaySummaryCard daySummaryCard(const DaySummary &summary, const QLocale &language, const CivilCalendar &calendar)
{
    DaySummaryCard card;
    card.heading = capitalizedWords(formatDate(summary.day, u"EEEE, d MMMM"_s, language, calendar));
    card.itemCountText = itemCountText(summary.timedItems.size());
    card.openButtonTitle = localized(u"Открыть день", u"Open day");
    // Whatever the empty card shows must be set above this return; the rows and the heading of the
    // free slots stay empty.
    if (summary.itemCount() == 0) {
        card.emptyText = localized(u"На этот день ничего не запланировано — весь день свободен.",
                                   u"Nothing planned for this day — the whole day is free.");
        return card;
    }
    if (!summary.allDayItems.isEmpty()) {
        QStringList titles;
        for (const PlannedItem &item : summary.allDayItems)
            titles.append(item.title());
        card.allDayLine = titles.join(u" · "_s);
    }
    if (!summary.overlaps.isEmpty()) {
        card.overlapHeading =
            localized(u"Пересекаются по времени — стоит пересмотреть:", u"Overlapping — worth reviewing:");
        card.overlapPairs = overlapPairsText(summary.overlaps);
    }
    const QSet<QString> overlapping = overlappingIDs(summary);
    for (const PlannedItem &item : summary.timedItems)
        card.rows.append(
            rowOf(item, timeRangeText(item.start(), item.end(), calendar), overlapping.contains(item.id())));
    card.freeWindowsHeading = localized(u"Свободные окна", u"Free slots");
    for (const TimeSpan &window : summary.freeWindows)
        card.freeWindowChips.append(timeRangeText(window.start, window.end, calendar));
    return card;
}

PeriodSummaryCard periodSummaryCard(const PeriodSummary &summary, const QLocale &language,
                                    const CivilCalendar &calendar)
{
    PeriodSummaryCard card;
    const DateFormatter shortDay(u"d MMM"_s, language, calendar);
    // If the calendar yields no day before `end`, the heading names `end` itself.
    const Date lastDay = calendar.addingDays(summary.end, -1).value_or(summary.end);
    card.heading = shortDay.format(summary.start) + u" – "_s + shortDay.format(lastDay);
    card.itemCountText = itemCountText(summary.itemCount());
    card.openButtonTitle = openInCalendarTitle();

    const QList<DaySummary> days = nonEmptyDays(summary);
    if (days.isEmpty()) {
        card.emptyText = localized(u"На этот период ничего не запланировано.", u"Nothing planned for this period.");
        return card;
    }
    const DateFormatter dayLabel(u"EEEE, d MMM"_s, language, calendar);
    const DateFormatter startTime(u"HH:mm"_s, QLocale::c(), calendar);
    const QString allDay = localized(u"весь день", u"all-day");
    for (const DaySummary &day : days) {
        PeriodSummaryCardDay section {capitalizedWords(dayLabel.format(day.day)), {}};
        for (const PlannedItem &item : day.allDayItems)
            section.rows.append(rowOf(item, allDay, false));
        // Gathered per day, so an item is marked only under a day whose own pairs contain it.
        const QSet<QString> overlapping = overlappingIDs(day);
        for (const PlannedItem &item : day.timedItems)
            section.rows.append(rowOf(item, startTime.format(item.start()), overlapping.contains(item.id())));
        card.days.append(std::move(section));
    }
    return card;
}

// With width 100 and spacing 8, children of 60x20 and 50x30 land at (0, 0) and (0, 28): the second
// would reach 68 + 50 = 118, so it wraps below the first row's 20 plus 8. The size is then 100x58.
FlowRowLayout flowRowLayout(const QList<QSizeF> &childSizes, double spacing, std::optional<double> width)
{
    const double rowWidth = width.value_or(flowRowOpenWidth);
    FlowRowLayout layout;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF &child : childSizes) {
        // The spacing after a child does not count, so one that ends exactly on the edge stays: 68
        // + 32 in a width of 100 does not wrap.
        if (x + child.width() > rowWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        layout.positions.append({x, y});
        rowHeight = std::max(rowHeight, child.height());
        x += child.width() + spacing;
    }
    // `y` moves only on a wrap, so the last row's height is added here; without children the
    // height is 0.
    layout.size = {rowWidth, y + rowHeight};
    return layout;
}

} // namespace talvor
