/*
 * Collects the reminders linked to one event into a set, then tells from that set how a single row
 * is to stand out.
 */
#include "reminders/sidebar/model/RowFocus.h"

#include "links/model/LinksViewModel.h"

namespace talvor {

std::optional<QSet<QString>> linkedReminderIDs(const std::optional<QString> &eventLinkID, const LinksViewModel &links)
{
    if (!eventLinkID)
        return std::nullopt;
    QSet<QString> reminders;
    for (const ObjectLink &link : links.incomingLinks(LinkObjectType::Event, *eventLinkID)) {
        if (link.sourceType == LinkObjectType::Reminder)
            reminders.insert(link.sourceID);
    }
    // An empty set would make rowFocus dim every row, so "nothing linked" is returned as no set.
    if (reminders.isEmpty())
        return std::nullopt;
    return reminders;
}

ReminderRowFocus rowFocus(const std::optional<QSet<QString>> &focusSet, const QString &externalID)
{
    if (!focusSet)
        return ReminderRowFocus::Normal;
    return focusSet->contains(externalID) ? ReminderRowFocus::Focused : ReminderRowFocus::Dimmed;
}

} // namespace talvor
