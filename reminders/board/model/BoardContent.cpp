/*
 * Groups the open reminders into one column per list shown on the board and answers filtered rows
 * and counts from that grouping. The constructor does the sorting and grouping once; the queries
 * then read the stored positions and due dates, with day bounds handed in by the caller. Positions
 * are indexes into `m_rows`, so both must come from the same `rowsOf` result. The free functions
 * work out column count, column width and the list count text.
 */
#include "reminders/board/model/BoardContent.h"

#include "core/LocalizedText.h"
#include "reminders/model/ListOrder.h"

#include <QHash>

#include <algorithm>

namespace talvor {

QList<StoreCalendar> BoardContent::sortedLists(QList<StoreCalendar> lists, const QStringList &order)
{
    sortListsInOrder(
        lists, ListRanking(order), [](const StoreCalendar &list) { return list.identifier; },
        [](const StoreCalendar &list) { return list.title; });
    return lists;
}

BoardContent::BoardContent(const Inputs &inputs, const RowsOf &rowsOf)
    : m_sortedLists(sortedLists(inputs.visibleLists, inputs.order))
{
    QHash<QString, qsizetype> columnOf;
    for (const StoreCalendar &list : std::as_const(m_sortedLists)) {
        if (inputs.hiddenOnBoard.contains(list.identifier))
            continue;
        // The size before the append is the index the new column is about to get.
        columnOf.insert(list.identifier, m_columns.size());
        m_columns.append({list, {}, {}});
    }
    // The rows' lists and due dates side by side are what the columns read: neither a row nor
    // a list identifier is read per reminder.
    const SharedReminderRows rows = rowsOf(inputs.unscheduled);
    Q_ASSERT(rows.positions.size() == inputs.unscheduled.size());
    // -1 marks a list without a column, whether hidden on the board or not among the visible
    // lists. Its reminders are skipped in both passes below.
    QList<qsizetype> columnOfList(rows.lists.size(), -1);
    for (qsizetype place = 0; place < rows.lists.size(); ++place)
        columnOfList[place] = columnOf.value(rows.lists.at(place), -1);
    // The first pass only counts, so the second can append into memory reserved once per column.
    QList<qsizetype> sizes(m_columns.size(), 0);
    for (const qsizetype position : rows.positions) {
        if (const qsizetype column = columnOfList.at(rows.listPlaces.at(position)); column >= 0)
            ++sizes[column];
    }
    for (qsizetype column = 0; column < m_columns.size(); ++column) {
        m_columns[column].positions.reserve(sizes.at(column));
        m_columns[column].dues.reserve(sizes.at(column));
    }
    for (const qsizetype position : rows.positions) {
        const qsizetype column = columnOfList.at(rows.listPlaces.at(position));
        if (column < 0)
            continue;
        BoardColumnContent &content = m_columns[column];
        // Both lists grow together: one index names the same reminder in `positions` and in
        // `dues`.
        content.positions.append(position);
        content.dues.append(rows.dues.at(position));
    }
    m_rows = rows.all;
}

QList<ReminderRow> BoardContent::rows(qsizetype column, BoardFilter filter, const BoardDays &days) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const BoardColumnContent &content = m_columns.at(column);
    QList<ReminderRow> passed;
    if (filter == BoardFilter::All)
        passed.reserve(content.positions.size());
    for (qsizetype index = 0; index < content.positions.size(); ++index) {
        if (days.matches(filter, content.dues.at(index)))
            passed.append(m_rows.at(content.positions.at(index)));
    }
    return passed;
}

qsizetype BoardContent::count(BoardFilter filter, const BoardDays &days) const
{
    // All needs only the column sizes, so it skips the look at every due date.
    if (filter != BoardFilter::All)
        return counts(days).at(qsizetype(filter));
    qsizetype total = 0;
    for (const BoardColumnContent &column : m_columns)
        total += column.positions.size();
    return total;
}

BoardCounts BoardContent::counts(const BoardDays &days) const
{
    BoardCounts counts{};
    for (const BoardColumnContent &column : m_columns) {
        counts.at(qsizetype(BoardFilter::All)) += column.dues.size();
        for (const std::optional<Date> &due : column.dues) {
            // A date after tomorrow yields no filter and counts under All alone, so the other
            // counts can add up to less than All.
            if (const std::optional<BoardFilter> filter = days.narrowestFilter(due))
                ++counts.at(qsizetype(*filter));
        }
    }
    return counts;
}

int visibleColumnCount(qsizetype listCount, qint64 setting)
{
    // The lower bound is applied last: 3 lists with a setting of 5 give 3, and 0 lists give 1.
    return int(std::max<qint64>(1, std::min<qint64>(listCount, setting)));
}

double boardColumnWidth(double areaWidth, int visibleColumns)
{
    const int n = std::max(1, visibleColumns);
    // 40 comes off once and 14 for each gap between columns: an area of 1000 with 3 columns gives
    // (1000 - 40 - 28) / 3, about 310.7. An area of 400 would give about 110.7, so 120 applies and
    // the columns together are wider than the area.
    return std::max(120.0, (areaWidth - 40 - 14.0 * (n - 1)) / n);
}

QString boardListCountText(qsizetype count)
{
    const qint64 n = qint64(count);
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    const char16_t *ending = u"ков";
    // The last digit picks the ending, except for 11 to 14: 21 takes "ок" and 22 takes "ка", while
    // 11, 12 and 112 keep "ков".
    if (ones == 1 && tens != 11)
        ending = u"ок";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        ending = u"ка";
    const QString russian = QStringLiteral("%d спис") + QString::fromUtf16(ending);
    return localizedFormat(russian, n == 1 ? u"%d list" : u"%d lists", {n});
}

} // namespace talvor
