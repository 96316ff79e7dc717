/*
 * Words a failed JSON encoding for the user by handing the shared Localization one Russian and one
 * English text.
 */
#include "planning/records/JsonEncodeError.h"

#include "app/language/Localization.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString JsonEncodeError::description() const
{
    return Localization::shared().localizedText(u"Не удалось записать данные: они имеют неверный формат."_s,
                                                u"The data couldn’t be written because it isn’t in the correct format."_s);
}

} // namespace talvor
