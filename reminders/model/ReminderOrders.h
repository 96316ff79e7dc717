#pragma once

#include "platform/eventstore/Reminder.h"
#include "reminders/model/RecoveredReminderDraft.h"

#include <QList>

namespace talvor {

// The orders of the reminders model.

// By creation date, newest first; reminders without one last. Reminders created in the same
// second (as several added at once) follow their titles as file names are ordered, then their
// identifiers, so that the list does not follow the order the store happened to read them in.
void sortNewestCreatedFirst(QList<ReminderPtr> &reminders);
// Each of these sorts by one key and keeps items with equal keys in the order they had.
// By `updatedAt`, newest first.
void sortNewestUpdatedFirst(QList<RecoveredReminderDraft> &drafts);
// By key as a file browser orders names: case ignored, runs of digits by their value.
void sortByKeyAsFileNames(QList<RecoveredReminderDraft> &drafts);

} // namespace talvor
