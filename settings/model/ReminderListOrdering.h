#pragma once

#include "platform/eventstore/StoreCalendar.h"

#include <QList>
#include <QStringList>

namespace talvor {

// The working order of the reminder lists while the lists pane is open: filled once from the
// saved order, rearranged live while a list is dragged over the others, handed whole to the
// list store when it is dropped.
namespace ReminderListOrdering {

// The lists' identifiers in the order of the lists side by side (ListOrder.h), ranked by
// `saved`.
QStringList initialOrder(const QList<StoreCalendar> &lists, const QStringList &saved);

// The lists to show: those of `working` that still exist in its order, then the others in the
// store's order.
QList<StoreCalendar> displayOrder(const QList<StoreCalendar> &lists, const QStringList &working);

// Moves `dragged` to the place of `target`: just after it when moving down, just before it
// when moving up. False, and nothing moved, when the two are equal or either is missing.
bool moveOnto(QStringList &working, const QString &dragged, const QString &target);

} // namespace ReminderListOrdering

} // namespace talvor
