#pragma once

#include <QtGlobal>

#include <optional>

namespace talvor {

// Whole numbers from doubles that may come from damaged or synced files: NaN, the infinities
// and values outside the signed 64-bit range give none instead of undefined behaviour.

// Toward zero.
std::optional<qint64> truncatedInteger(double value);

// The nearest whole number, halves away from zero.
std::optional<qint64> roundedInteger(double value);

} // namespace talvor
