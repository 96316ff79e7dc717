/*
 * Turns a gateway failure into a domain, a numeric code and a readable text, each chosen by
 * `kind`; for store failures the wrapped `store` error answers instead.
 */
#include "store/gateway/StoreGatewayError.h"

#include "core/LocalizedText.h"
#include "store/gateway/DomainError.h"

namespace talvor {

QString StoreGatewayError::domain() const
{
    switch (kind) {
    case Kind::Store:
        return store.domain();
    // Both deletion failures share this domain, so only the code separates them: 0 for a changed
    // event, 1 for an unconfirmed deletion.
    case Kind::EventChanged:
    case Kind::DeletionUnconfirmed:
        return QStringLiteral("EventKitService.EventDeletionError");
    case Kind::NoAccountForReminderList:
        return QStringLiteral("Talvor");
    case Kind::ReadUnavailable:
        return QStringLiteral("EventKitReadUnavailable");
    }
    // Reached only when `kind` holds no listed value; without a default case, compilers can warn
    // about an unhandled new kind.
    return {};
}

int StoreGatewayError::code() const
{
    switch (kind) {
    case Kind::Store:
        return store.codeValue();
    case Kind::EventChanged:
        return 0;
    // These two share code 1, so callers must compare the domain as well.
    case Kind::DeletionUnconfirmed:
    case Kind::NoAccountForReminderList:
        return 1;
    case Kind::ReadUnavailable:
        return readCode;
    }
    return 0;
}

QString StoreGatewayError::description() const
{
    switch (kind) {
    case Kind::Store:
        return store.description();
    case Kind::EventChanged:
        return localized(QStringLiteral("Событие изменилось. Откройте его заново перед удалением."),
                                          QStringLiteral("The event changed. Reopen it before deleting."));
    case Kind::DeletionUnconfirmed:
        return localized(
            QStringLiteral("Не удалось подтвердить удаление. Копия для восстановления сохранена."),
            QStringLiteral("Deletion could not be confirmed. The recovery copy was kept."));
    case Kind::NoAccountForReminderList:
        return localized(QStringLiteral("Не найден аккаунт для нового списка напоминаний"),
                                          QStringLiteral("No account found for a new reminder list"));
    case Kind::ReadUnavailable:
        // A failure after the fetch passes its `readCode` of 2 through code() into this text.
        return DomainError{domain(), code()}.description();
    }
    return {};
}

} // namespace talvor
