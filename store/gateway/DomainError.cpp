/*
 * Puts domain and code into a generic Russian or English sentence; the code is widened to 64 bits
 * for `%ld`.
 */
#include "store/gateway/DomainError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString DomainError::description() const
{
    return localizedFormat(QStringLiteral("Не удалось завершить операцию. (%@, ошибка %ld.)"),
                                                  QStringLiteral("The operation couldn’t be completed. (%@ error %ld.)"),
                                                  {domain, qint64(code)});
}

} // namespace talvor
