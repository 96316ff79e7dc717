#include "store/gateway/JsonFileForm.h"

#include "core/json/StrictJson.h"

namespace talvor {

Result<bool, JsonDecodeError> holdsWrittenForm(const QByteArray &stored, const QByteArray &written)
{
    const auto storedValue = parseStrictJson(stored);
    if (!storedValue)
        return Failure{storedValue.error()};
    const auto writtenValue = parseStrictJson(written);
    if (!writtenValue)
        return Failure{writtenValue.error()};
    return storedValue.value() == writtenValue.value();
}

} // namespace talvor
