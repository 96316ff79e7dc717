#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "platform/eventstore/CalendarItem.h"
#include "platform/eventstore/DateComponents.h"
#include "store/gateway/DomainError.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// One alarm of an undo copy: an absolute date, or an offset in seconds from the item's start
// or due date.
struct DeletedItemAlarm {
    std::optional<Date> absoluteDate;
    double relativeOffset = 0;

    QJsonObject toJson() const;
    static Result<DeletedItemAlarm, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path = {});

    bool operator==(const DeletedItemAlarm &) const = default;
};

// What a re-created item takes over from the deleted one unchanged: the URL, location, time
// zone and alarms, and for a reminder its priority, start components and completion.
struct RestorableFields {
    std::optional<QString> url;
    std::optional<QString> location;
    std::optional<QString> timeZoneIdentifier;
    QList<DeletedItemAlarm> alarms;
    std::optional<qint64> priority;
    std::optional<DateComponents> startComponents;
    std::optional<bool> isCompleted;
    std::optional<Date> completionDate;

    // Every alarm is taken, whatever its kind; see alarmsAreRestorable.
    static RestorableFields of(const CalendarItem &item);

    // Writes the fields onto an item being re-created, without saving. The first value that
    // does not fit stops it ("InvalidRestoreURL", "InvalidRestoreDate", "InvalidRestoreAlarm",
    // code 1); what was written before stays on the item.
    Result<void, DomainError> applyTo(CalendarItem &item) const;

    QJsonObject toJson() const;
    static Result<RestorableFields, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path = {});

    bool operator==(const RestorableFields &) const = default;
};

// Whether every alarm of the item is a plain time alarm, which RestorableFields keeps whole.
bool alarmsAreRestorable(const CalendarItem &item);

} // namespace talvor
