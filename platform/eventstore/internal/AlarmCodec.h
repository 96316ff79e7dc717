#pragma once

#include "platform/eventstore/Alarm.h"
#include "platform/eventstore/internal/ICal.h"

namespace talvor::AlarmCodec {

// The alarm a VALARM describes.
Alarm read(icalcomponent *valarm);

// Writes `wanted` into `valarm`, which held `current`: only the properties of the fields that
// differ are replaced, so that everything else in the VALARM stays as it was. A new VALARM
// is written from a default alarm.
void write(icalcomponent *valarm, const Alarm &current, const Alarm &wanted);

// A new VALARM for `alarm`.
ical::Component create(const Alarm &alarm);

} // namespace talvor::AlarmCodec
