#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "platform/eventstore/DateComponents.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor {

// Date components as a JSON object: "calendarIdentifier" and "timeZoneIdentifier" texts and
// one integer per set component ("era", "year", ... "yearForWeekOfYear"); unset parts have
// no key.
QJsonObject dateComponentsJson(const DateComponents &components);

// Reads that object back; a part of the wrong type fails, unknown keys are ignored.
Result<DateComponents, JsonDecodeError> dateComponentsFromJson(const QJsonValue &value, const QString &path = {});

} // namespace talvor
