#include "planning/preview/PlanningIdentifier.h"

#include <algorithm>

namespace talvor {
namespace {
constexpr qsizetype maximumLength = 128;

bool isIdentifierCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}
} // namespace

bool isValidPlanningID(QStringView text)
{
    // Every allowed character is one UTF-8 byte, so the length in characters is the length
    // in bytes once every character is known to be allowed.
    if (text.isEmpty() || text.size() > maximumLength)
        return false;
    return std::all_of(text.begin(), text.end(), isIdentifierCharacter);
}

} // namespace talvor
