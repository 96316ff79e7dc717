#pragma once

#include "core/Date.h"

#include <QString>

#include <optional>

namespace talvor {

// Dates in stored JSON written as ISO 8601 in UTC with whole seconds ("2026-01-31T08:05:09Z");
// a fraction is dropped when writing. The reader takes exactly that form.
QString wholeSecondDateText(Date date);
std::optional<Date> parseWholeSecondDate(const QString &text);

} // namespace talvor
