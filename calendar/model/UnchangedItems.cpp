/*
 * Decides whether items read again equal those already held, from single stored items up to lists
 * and placed items. The overloads build on each other: lists and placed items ask about the
 * planned item, which asks about its stored item.
 */
#include "calendar/model/UnchangedItems.h"

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

// NaN differs from itself under ==, so without the second test an item holding one would count as
// changed at each reading. There is no tolerance otherwise.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool isUnchanged(const CalendarItem &before, const CalendarItem &after)
{
    if (before.entityType() != after.entityType() || before.externalIdentifier() != after.externalIdentifier() ||
        before.lastModifiedDate() != after.lastModifiedDate() || before.fields() != after.fields() ||
        before.calendar() != after.calendar())
        return false;
    // The types were found equal above, so checking one side is enough for both casts.
    if (before.entityType() == EntityType::Event) {
        const auto &beforeEvent = static_cast<const Event &>(before);
        const auto &afterEvent = static_cast<const Event &>(after);
        if (beforeEvent.occurrenceDate() != afterEvent.occurrenceDate() ||
            beforeEvent.isDetached() != afterEvent.isDetached())
            return false;
    }
    return before.calendarItemIdentifier() == after.calendarItemIdentifier();
}

bool isUnchanged(const PlannedItem &before, const PlannedItem &after)
{
    const PlannedItem::ReminderCase *beforeReminder = before.asReminder();
    const PlannedItem::ReminderCase *afterReminder = after.asReminder();
    if (bool(beforeReminder) != bool(afterReminder))
        return false;
    // Past the check above either both are reminders or neither is, so one null test covers both
    // pointers.
    if (beforeReminder &&
        (beforeReminder->start != afterReminder->start ||
         !sameNumber(beforeReminder->duration, afterReminder->duration)))
        return false;
    const CalendarItemPtr beforeItem = before.calendarItem();
    const CalendarItemPtr afterItem = after.calendarItem();
    // The same object, or null on both sides, needs no comparison; pointers that differ are both
    // dereferenced.
    return beforeItem == afterItem || isUnchanged(*beforeItem, *afterItem);
}

bool isUnchanged(const QList<PlannedItem> &before, const QList<PlannedItem> &after)
{
    // Passing both ends makes lists of different length unequal instead of reading past the
    // shorter one; two empty lists are unchanged.
    return std::equal(before.begin(), before.end(), after.begin(), after.end(),
                      [](const PlannedItem &a, const PlannedItem &b) { return isUnchanged(a, b); });
}

bool isUnchanged(const LaidOutItem &before, const LaidOutItem &after)
{
    return sameNumber(before.x, after.x) && sameNumber(before.width, after.width) &&
        sameNumber(before.zIndex, after.zIndex) && isUnchanged(before.item, after.item);
}

} // namespace talvor
