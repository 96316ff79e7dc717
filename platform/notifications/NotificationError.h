#pragma once

#include <QString>

namespace talvor {

// Why the notification centre refused a request.
enum class NotificationError {
    // The user has not allowed notifications (or was never asked).
    NotAuthorized = 1,
    // Empty, or longer than the identifier limit.
    InvalidIdentifier,
    // A title, body or user info beyond its limit.
    ContentTooLarge,
    // Not finite, a date already passed, or a repetition the trigger cannot make.
    InvalidTrigger,
    // The pending set is full.
    TooManyPendingRequests,
};

// In the interface language, read when asked.
QString description(NotificationError error);

} // namespace talvor
