#include "reminders/board/model/BoardContent.h"

#include "core/LocalizedText.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <limits>

namespace talvor {

QList<StoreCalendar> BoardContent::sortedLists(QList<StoreCalendar> lists, const QStringList &order)
{
    QHash<QString, qsizetype> position;
    for (qsizetype index = order.size() - 1; index >= 0; --index)
        position.insert(order.at(index), index);
    const qsizetype absent = std::numeric_limits<qsizetype>::max();
    QCollator collator;
    std::stable_sort(lists.begin(), lists.end(), [&](const StoreCalendar &a, const StoreCalendar &b) {
        const qsizetype left = position.value(a.identifier, absent);
        const qsizetype right = position.value(b.identifier, absent);
        if (left != right)
            return left < right;
        return collator.compare(a.title, b.title) < 0;
    });
    return lists;
}

BoardContent::BoardContent(const Inputs &inputs, const RowOf &rowOf)
    : m_sortedLists(sortedLists(inputs.visibleLists, inputs.order))
{
    QHash<QString, qsizetype> columnOf;
    for (const StoreCalendar &list : std::as_const(m_sortedLists)) {
        if (inputs.hiddenOnBoard.contains(list.identifier))
            continue;
        columnOf.insert(list.identifier, m_columns.size());
        m_columns.append({list, {}});
    }
    // One pass finds each reminder's column (none without a list) and counts the columns'
    // rows, so that every column is allocated once: rows are costly to move while a list grows.
    QList<qsizetype> columns(inputs.unscheduled.size(), -1);
    QList<qsizetype> sizes(m_columns.size(), 0);
    for (qsizetype index = 0; index < inputs.unscheduled.size(); ++index) {
        const std::optional<StoreCalendar> &list = inputs.unscheduled.at(index)->calendar();
        if (!list)
            continue;
        const auto column = columnOf.constFind(list->identifier);
        if (column != columnOf.cend()) {
            columns[index] = *column;
            ++sizes[*column];
        }
    }
    for (qsizetype column = 0; column < m_columns.size(); ++column)
        m_columns[column].rows.reserve(sizes.at(column));
    for (qsizetype index = 0; index < inputs.unscheduled.size(); ++index) {
        if (const qsizetype column = columns.at(index); column >= 0)
            m_columns[column].rows.append(rowOf(inputs.unscheduled.at(index)));
    }
}

QList<ReminderRowData> BoardContent::rows(qsizetype column, BoardFilter filter, const BoardDays &days) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const QList<ReminderRowData> &all = m_columns.at(column).rows;
    if (filter == BoardFilter::All)
        return all;
    const auto passes = [&](const ReminderRowData &row) { return days.matches(filter, row.due); };
    QList<ReminderRowData> passed;
    passed.reserve(std::count_if(all.cbegin(), all.cend(), passes));
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(passed), passes);
    return passed;
}

qsizetype BoardContent::count(BoardFilter filter, const BoardDays &days) const
{
    qsizetype total = 0;
    for (const BoardColumnContent &column : m_columns) {
        if (filter == BoardFilter::All) {
            total += column.rows.size();
            continue;
        }
        total += std::count_if(column.rows.cbegin(), column.rows.cend(),
                               [&](const ReminderRowData &row) { return days.matches(filter, row.due); });
    }
    return total;
}

int visibleColumnCount(qsizetype listCount, qint64 setting)
{
    return int(std::max<qint64>(1, std::min<qint64>(listCount, setting)));
}

double boardColumnWidth(double areaWidth, int visibleColumns)
{
    const int n = std::max(1, visibleColumns);
    return std::max(120.0, (areaWidth - 40 - 14.0 * (n - 1)) / n);
}

QString boardListCountText(qsizetype count)
{
    const qint64 n = qint64(count);
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    const char16_t *ending = u"ков";
    if (ones == 1 && tens != 11)
        ending = u"ок";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        ending = u"ка";
    const QString russian = QStringLiteral("%d спис") + QString::fromUtf16(ending);
    return localizedFormat(russian, n == 1 ? u"%d list" : u"%d lists", {n});
}

} // namespace talvor
