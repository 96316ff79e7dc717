/*
 * Gives the same localized message for every encoding failure; the coding path is not part of the
 * text.
 */
#include "core/json/JsonEncodeError.h"

#include "core/LocalizedText.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString JsonEncodeError::description() const
{
    return localized(u"Не удалось записать данные: они имеют неверный формат."_s,
                                                u"The data couldn’t be written because it isn’t in the correct format."_s);
}

} // namespace talvor
