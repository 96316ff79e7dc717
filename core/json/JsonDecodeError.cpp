/*
 * Turns the kind of a decoding failure into one of two localized messages, for missing data or for
 * a wrong format; the path and the detail stay out of both.
 */
#include "core/json/JsonDecodeError.h"

#include "core/LocalizedText.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString JsonDecodeError::description() const
{
    switch (kind) {
    case Kind::KeyNotFound:
    case Kind::ValueNotFound:
        return localized(u"Не удалось прочитать данные: они отсутствуют."_s,
                                                    u"The data couldn’t be read because it is missing."_s);
    // Both kinds take the message after the switch.
    case Kind::DataCorrupted:
    case Kind::TypeMismatch:
        break;
    }
    return localized(u"Не удалось прочитать данные: они имеют неверный формат."_s,
                                                u"The data couldn’t be read because it isn’t in the correct format."_s);
}

} // namespace talvor
