/*
 * Converts date components to a JSON object and back. One table pairs each integer key with its
 * member, and both directions walk it, so a component cannot be written under one key and read
 * under another. Only the form is checked here: a month of 13 is read without complaint.
 */
#include "store/gateway/DateComponentsJson.h"

#include "core/json/JsonObjectReader.h"

#include <array>
#include <limits>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

struct IntegerPart {
    QLatin1StringView key;
    std::optional<int> DateComponents::*member;
};

// A new component needs just a line here, with the array size raised to match; a size larger than
// the list would leave entries with a null member pointer. Renaming a key makes objects already
// stored lose that component, as unknown keys are ignored.
const std::array<IntegerPart, 14> integerParts{{
    {"era"_L1, &DateComponents::era},
    {"year"_L1, &DateComponents::year},
    {"month"_L1, &DateComponents::month},
    {"day"_L1, &DateComponents::day},
    {"hour"_L1, &DateComponents::hour},
    {"minute"_L1, &DateComponents::minute},
    {"second"_L1, &DateComponents::second},
    {"nanosecond"_L1, &DateComponents::nanosecond},
    {"weekday"_L1, &DateComponents::weekday},
    {"weekdayOrdinal"_L1, &DateComponents::weekdayOrdinal},
    {"quarter"_L1, &DateComponents::quarter},
    {"weekOfMonth"_L1, &DateComponents::weekOfMonth},
    {"weekOfYear"_L1, &DateComponents::weekOfYear},
    {"yearForWeekOfYear"_L1, &DateComponents::yearForWeekOfYear},
}};

constexpr QLatin1StringView calendarKey("calendarIdentifier");
constexpr QLatin1StringView zoneKey("timeZoneIdentifier");

} // namespace

QJsonObject dateComponentsJson(const DateComponents &components)
{
    QJsonObject object;
    if (components.calendarIdentifier)
        object.insert(calendarKey, *components.calendarIdentifier);
    if (components.timeZoneIdentifier)
        object.insert(zoneKey, *components.timeZoneIdentifier);
    for (const IntegerPart &part : integerParts) {
        // Tests whether the component is set, not its value, so an hour of 0 is written.
        if (const std::optional<int> &value = components.*part.member)
            object.insert(part.key, *value);
    }
    return object;
}

Result<DateComponents, JsonDecodeError> dateComponentsFromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    DateComponents components;
    components.calendarIdentifier = reader.optionalString(calendarKey);
    components.timeZoneIdentifier = reader.optionalString(zoneKey);
    for (const IntegerPart &part : integerParts) {
        const std::optional<qint64> number = reader.optionalInteger(part.key);
        // Read as 64 bits and compared before the cast: 3000000000 is above 2147483647 and fails
        // instead of turning into another number. The loop goes on, and `reader.result` reports
        // the failure.
        if (number && (*number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()))
            reader.failDataCorrupted(part.key, u"The number does not fit in a date component."_s);
        else if (number)
            components.*part.member = int(*number);
    }
    return reader.result(components);
}

} // namespace talvor
