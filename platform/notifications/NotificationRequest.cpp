/*
 * Checks a request's identifier, then its sizes, then its trigger, and reports only the first
 * failure.
 */
#include "platform/notifications/NotificationRequest.h"

#include <QJsonDocument>

#include <cmath>

namespace talvor {
namespace {

bool triggerIsValid(const NotificationTrigger &trigger)
{
    switch (trigger.kind) {
    case NotificationTrigger::Kind::CalendarDate:
        // A past date passes, as no clock is read here. The state file validates loaded entries
        // too, and their dates may have gone by meanwhile.
        return std::isfinite(trigger.date.secondsSinceReference()) && !trigger.repeats;
    case NotificationTrigger::Kind::TimeInterval:
        // 59.5 seconds is valid once but refused as a repetition.
        return std::isfinite(trigger.interval) && trigger.interval > 0
            && (!trigger.repeats || trigger.interval >= NotificationRequest::minimumRepeatInterval);
    }
    return false;
}

} // namespace

Result<void, NotificationError> NotificationRequest::validate() const
{
    // Counted in UTF-8 bytes, so 256 allows 128 Cyrillic letters.
    const qsizetype identifierBytes = identifier.toUtf8().size();
    if (identifierBytes == 0 || identifierBytes > maximumIdentifierBytes)
        return Failure{NotificationError::InvalidIdentifier};
    if (title.toUtf8().size() > maximumTextBytes || body.toUtf8().size() > maximumTextBytes
        || QJsonDocument(userInfo).toJson(QJsonDocument::Compact).size() > maximumUserInfoBytes)
        return Failure{NotificationError::ContentTooLarge};
    if (trigger && !triggerIsValid(*trigger))
        return Failure{NotificationError::InvalidTrigger};
    return {};
}

} // namespace talvor
