#include "store/gateway/JsonFileForm.h"

#include "core/json/StrictJson.h"

namespace talvor {

Result<bool, JsonDecodeError> holdsWrittenForm(const QByteArray &stored, const QByteArray &written)
{
    // The text the program wrote itself, as a start finds it, holds it without a parse.
    if (stored == written)
        return true;
    const auto storedValue = parseStrictJson(stored);
    if (!storedValue)
        return Failure{storedValue.error()};
    const auto writtenValue = parseStrictJson(written);
    if (!writtenValue)
        return Failure{writtenValue.error()};
    return storedValue.value() == writtenValue.value();
}

} // namespace talvor
