#pragma once

#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreCalendar.h"
#include "reminders/board/model/BoardFilter.h"
#include "reminders/model/ReminderRowCache.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace talvor {

// One list of the board and its open reminders, newest created first.
struct BoardColumnContent {
    StoreCalendar list;
    // The places of its rows in the content's rows.
    QList<qsizetype> positions;
    // The due date of each row, side by side, so that the filters read no row.
    QList<std::optional<Date>> dues;
};

// The number of reminders each filter passes, by the filter's place in `allBoardFilters`.
using BoardCounts = std::array<qsizetype, allBoardFilters.size()>;

// What the board shows, built once per reload of the reminders: the lists in the user's
// order, the lists shown on the board, and each column's rows with their due dates resolved.
// The filter is applied when asked, against the day bounds of that moment.
class BoardContent {
public:
    // The rows of the reminders asked for.
    using RowsOf = std::function<SharedReminderRows(const QList<ReminderPtr> &)>;

    struct Inputs {
        // The reminder lists not hidden in the settings, in store order.
        QList<StoreCalendar> visibleLists;
        // The user's order of list identifiers.
        QStringList order;
        // The lists hidden on the board.
        QSet<QString> hiddenOnBoard;
        // The open reminders, newest created first.
        QList<ReminderPtr> unscheduled;
    };

    BoardContent() = default;
    BoardContent(const Inputs &inputs, const RowsOf &rowsOf);

    // The visible lists by their place in `order` (lists not in it last, by title).
    static QList<StoreCalendar> sortedLists(QList<StoreCalendar> lists, const QStringList &order);

    // The content of the list menu.
    const QList<StoreCalendar> &sortedLists() const { return m_sortedLists; }
    // One column per list shown on the board, in menu order.
    const QList<BoardColumnContent> &columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.isEmpty(); }
    // The rows of the column that pass the filter, in order.
    QList<ReminderRow> rows(qsizetype column, BoardFilter filter, const BoardDays &days) const;
    // The number of the board's reminders that pass the filter: the sum of the columns' cards.
    qsizetype count(BoardFilter filter, const BoardDays &days) const;
    // The counts of every filter, in one pass over the due dates.
    BoardCounts counts(const BoardDays &days) const;

private:
    QList<StoreCalendar> m_sortedLists;
    // The rows the columns point into, shared with the reminders' row cache.
    QList<ReminderRow> m_rows;
    QList<BoardColumnContent> m_columns;
};

// How many columns fit at once: the setting, at most the number of lists, at least 1.
int visibleColumnCount(qsizetype listCount, qint64 setting);
// The width of every column in an area `areaWidth` wide: the columns fill it, never below 120.
double boardColumnWidth(double areaWidth, int visibleColumns);
// "1 list", "2 lists"; "1 список", "2 списка", "5 списков".
QString boardListCountText(qsizetype count);

} // namespace talvor
