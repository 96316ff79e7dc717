/*
 * Compares two drafts in a strict and a looser way, which differ only in whether white space
 * around the title counts.
 */
#include "reminders/model/ReminderEditDraft.h"

#include "core/TextFolding.h"

namespace talvor {
namespace {

bool sameDue(const ReminderEditDraft &a, const ReminderEditDraft &b)
{
    // The dues are equal here, so testing one side is enough; two drafts without a due match
    // whatever their flags hold.
    return a.due == b.due && (!a.due || a.dueHasTime == b.dueHasTime);
}

} // namespace

bool ReminderEditDraft::hasSameContent(const ReminderEditDraft &other) const
{
    return canonicallyEqual(title.trimmed(), other.title.trimmed()) && canonicallyEqual(notes, other.notes)
        && sameDue(*this, other);
}

bool ReminderEditDraft::operator==(const ReminderEditDraft &other) const
{
    return canonicallyEqual(title, other.title) && canonicallyEqual(notes, other.notes) && sameDue(*this, other);
}

} // namespace talvor
