#pragma once

#include "platform/eventstore/Reminder.h"
#include "reminders/model/RecoveredReminderDraft.h"

#include <QList>

namespace talvor {

// The orders of the reminders model. Each sorts by one key and keeps items with equal keys
// in the order they had.

// By creation date, newest first; reminders without one last.
void sortNewestCreatedFirst(QList<ReminderPtr> &reminders);
// By `updatedAt`, newest first.
void sortNewestUpdatedFirst(QList<RecoveredReminderDraft> &drafts);
// By key as a file browser orders names: case ignored, runs of digits by their value.
void sortByKeyAsFileNames(QList<RecoveredReminderDraft> &drafts);

} // namespace talvor
