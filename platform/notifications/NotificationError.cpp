#include "platform/notifications/NotificationError.h"

#include "app/language/Localization.h"

namespace talvor {
namespace {

QString text(const char16_t *ru, const char16_t *en)
{
    return Localization::shared().localizedText(QString::fromUtf16(ru), QString::fromUtf16(en));
}

} // namespace

QString description(NotificationError error)
{
    switch (error) {
    case NotificationError::NotAuthorized:
        return text(u"Уведомления не разрешены", u"Notifications are not allowed");
    case NotificationError::InvalidIdentifier:
        return text(u"Недопустимый идентификатор уведомления", u"The notification identifier is not valid");
    case NotificationError::ContentTooLarge:
        return text(u"Уведомление слишком большое", u"The notification is too large");
    case NotificationError::InvalidTrigger:
        return text(u"Недопустимое время уведомления", u"The notification time is not valid");
    case NotificationError::TooManyPendingRequests:
        return text(u"Запланировано слишком много уведомлений", u"Too many notifications are scheduled");
    }
    return {};
}

} // namespace talvor
