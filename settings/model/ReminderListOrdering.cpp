/*
 * Pure functions over list identifiers: initialOrder() makes the working order, moveOnto()
 * rearranges it during a drag and displayOrder() turns it back into lists.
 */
#include "settings/model/ReminderListOrdering.h"

#include "reminders/model/ListOrder.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace talvor::ReminderListOrdering {

QStringList initialOrder(const QList<StoreCalendar> &lists, const QStringList &saved)
{
    QList<StoreCalendar> sorted = lists;
    sortListsInOrder(
        sorted, ListRanking(saved), [](const StoreCalendar &list) { return list.identifier; },
        [](const StoreCalendar &list) { return list.title; });
    QStringList order;
    for (const StoreCalendar &list : std::as_const(sorted))
        order.append(list.identifier);
    return order;
}

QList<StoreCalendar> displayOrder(const QList<StoreCalendar> &lists, const QStringList &working)
{
    QHash<QString, StoreCalendar> byID;
    for (const StoreCalendar &list : lists)
        byID.insert(list.identifier, list);
    QList<StoreCalendar> shown;
    QSet<QString> placed;
    // With lists A, B, C and working C, X, C, A, the result is C, A, B: X no longer exists, the
    // second C is skipped and B follows at the end.
    for (const QString &id : working) {
        const auto found = byID.constFind(id);
        if (found == byID.cend() || placed.contains(id))
            continue;
        shown.append(*found);
        placed.insert(id);
    }
    for (const StoreCalendar &list : lists)
        if (!placed.contains(list.identifier))
            shown.append(list);
    return shown;
}

bool moveOnto(QStringList &working, const QString &dragged, const QString &target)
{
    if (dragged == target)
        return false;
    const qsizetype from = working.indexOf(dragged);
    const qsizetype to = working.indexOf(target);
    if (from < 0 || to < 0)
        return false;
    // `to` is an index from before the move: in A, B, C, D, moving A onto C gives B, C, A, D, and
    // D onto B gives A, D, B, C.
    working.move(from, to);
    return true;
}

} // namespace talvor::ReminderListOrdering
