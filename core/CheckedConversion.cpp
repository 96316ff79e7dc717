#include "core/CheckedConversion.h"

#include <cmath>

namespace talvor {
namespace {

// 2^63: the first double above the signed 64-bit range; -2^63 is the lowest value inside it.
constexpr double integerLimit = 9223372036854775808.0;

std::optional<qint64> wholeNumber(double whole)
{
    if (!(whole >= -integerLimit && whole < integerLimit))
        return std::nullopt;
    return qint64(whole);
}

} // namespace

std::optional<qint64> truncatedInteger(double value)
{
    return wholeNumber(std::trunc(value));
}

std::optional<qint64> roundedInteger(double value)
{
    return wholeNumber(std::round(value));
}

} // namespace talvor
