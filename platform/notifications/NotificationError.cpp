/*
 * Turns a refusal reason into a Russian or English text, chosen by localized at each call.
 */
#include "platform/notifications/NotificationError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString description(NotificationError error)
{
    switch (error) {
    case NotificationError::NotAuthorized:
        return localized(u"Уведомления не разрешены", u"Notifications are not allowed");
    case NotificationError::InvalidIdentifier:
        return localized(u"Недопустимый идентификатор уведомления", u"The notification identifier is not valid");
    case NotificationError::ContentTooLarge:
        return localized(u"Уведомление слишком большое", u"The notification is too large");
    case NotificationError::InvalidTrigger:
        return localized(u"Недопустимое время уведомления", u"The notification time is not valid");
    case NotificationError::TooManyPendingRequests:
        return localized(u"Запланировано слишком много уведомлений", u"Too many notifications are scheduled");
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler's switch
    // warning can point to a new enumerator that has no text.
    return {};
}

} // namespace talvor
