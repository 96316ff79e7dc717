#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

class LinksViewModel;

// How a reminder row stands out while the event editor shows an event with linked reminders.
enum class ReminderRowFocus {
    // No event with linked reminders is open.
    Normal,
    // The reminder is linked to the open event.
    Focused,
    // Another reminder is.
    Dimmed,
};

// The external identifiers of the reminders linked to the event with that link identity;
// none without an event or when no reminder is linked to it.
std::optional<QSet<QString>> linkedReminderIDs(const std::optional<QString> &eventLinkID, const LinksViewModel &links);

ReminderRowFocus rowFocus(const std::optional<QSet<QString>> &focusSet, const QString &externalID);

} // namespace talvor
