/*
 * Words an error that has only a domain and a code, in Russian or English, through the shared
 * `Localization`.
 */
#include "store/eventkit/DomainError.h"

#include "app/language/Localization.h"

namespace talvor {

QString DomainError::description() const
{
    return Localization::shared().localizedFormat(QStringLiteral("Не удалось завершить операцию. (%@, ошибка %ld.)"),
                                                  QStringLiteral("The operation couldn’t be completed. (%@ error %ld.)"),
                                                  {domain, qint64(code)});
}

} // namespace talvor
