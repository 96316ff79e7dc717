#pragma once

#include "core/Date.h"
#include "platform/eventstore/StoreTypes.h"
#include "platform/eventstore/StructuredLocation.h"

#include <QString>

#include <optional>

namespace talvor {

enum class AlarmType { Display = 0, Audio = 1, Procedure = 2, Email = 3 };
enum class AlarmProximity { None = 0, Enter = 1, Leave = 2 };

// One alarm of an event or reminder: an absolute date, or an offset in seconds from the
// item's start (or due date; from the end when `relativeToEnd`).
struct Alarm {
    AlarmType type = AlarmType::Display;
    std::optional<Date> absoluteDate;
    double relativeOffset = 0;
    bool relativeToEnd = false;
    AlarmProximity proximity = AlarmProximity::None;
    std::optional<QString> emailAddress;
    std::optional<QString> soundName;
    std::optional<StructuredLocation> structuredLocation;
    ComponentOrigin origin;

    static Alarm relative(double offsetSeconds);
    static Alarm absolute(Date date);

    // A display alarm at a time relative to the start or at an absolute date, with nothing else.
    bool isPlain() const;

    // Equal in everything but where they were read from.
    bool operator==(const Alarm &other) const;
};

} // namespace talvor
