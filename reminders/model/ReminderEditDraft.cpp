#include "reminders/model/ReminderEditDraft.h"

#include "core/TextFolding.h"

namespace talvor {

bool ReminderEditDraft::hasSameContent(const ReminderEditDraft &other) const
{
    return canonicallyEqual(title.trimmed(), other.title.trimmed()) && canonicallyEqual(notes, other.notes)
        && due == other.due;
}

bool ReminderEditDraft::operator==(const ReminderEditDraft &other) const
{
    return canonicallyEqual(title, other.title) && canonicallyEqual(notes, other.notes) && due == other.due;
}

} // namespace talvor
