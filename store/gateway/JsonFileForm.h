#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"

#include <QByteArray>

namespace talvor {

// Whether a stored file holds exactly what the program writes for its content: both texts
// parsed as JSON give equal values (the same keys, equal values, arrays in the same order),
// so that an unknown key, an explicit null or a differently written value shows, while the
// spacing and the order of keys do not matter. Fails when either text is not JSON; a stored
// text identical to the written one holds it without being parsed.
Result<bool, JsonDecodeError> holdsWrittenForm(const QByteArray &stored, const QByteArray &written);

} // namespace talvor
