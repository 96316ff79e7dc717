#pragma once

#include "platform/eventstore/Reminder.h"
#include "reminders/model/RecoveredReminderDraft.h"

#include <QList>

#include <algorithm>
#include <memory>

namespace talvor {

// The orders of the reminders model.

// By creation date, newest first; reminders without one last. Reminders created in the same
// second (as several added at once) follow their titles as file names are ordered, then their
// identifiers, so that the list does not follow the order the store happened to read them in.
// Two reminders are equal only when they are one item, so a list has one order whatever order
// it came in.
class NewestCreatedFirst {
public:
    NewestCreatedFirst();
    ~NewestCreatedFirst();
    // Whether `a` comes before `b`.
    bool operator()(const Reminder &a, const Reminder &b) const;

private:
    class Names;
    std::unique_ptr<Names> m_names;
};
void sortNewestCreatedFirst(QList<ReminderPtr> &reminders);
// The place `reminder` takes among `sorted`, a list in that order that does not hold it.
qsizetype newestCreatedFirstPlace(const QList<ReminderPtr> &sorted, const Reminder &reminder);
// The same among elements of another kind, each of which gives its reminder by `reminderOf`.
template <typename Element, typename ReminderOf>
qsizetype newestCreatedFirstPlace(const QList<Element> &sorted, const Reminder &reminder, ReminderOf reminderOf)
{
    const NewestCreatedFirst before;
    return std::lower_bound(sorted.cbegin(), sorted.cend(), reminder,
                            [&](const Element &shown, const Reminder &placed) { return before(reminderOf(shown), placed); })
        - sorted.cbegin();
}
// Each of these sorts by one key and keeps items with equal keys in the order they had.
// By `updatedAt`, newest first.
void sortNewestUpdatedFirst(QList<RecoveredReminderDraft> &drafts);
// By key as a file browser orders names: case ignored, runs of digits by their value.
void sortByKeyAsFileNames(QList<RecoveredReminderDraft> &drafts);

} // namespace talvor
