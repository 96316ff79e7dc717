#pragma once

#include "platform/eventstore/Attendee.h"
#include "platform/eventstore/internal/ICal.h"

namespace talvor::ParticipantCodec {

// An ATTENDEE or ORGANIZER property. Each PARTSTAT the writer writes (ACCEPTED, DECLINED,
// TENTATIVE, DELEGATED, COMPLETED, IN-PROCESS) reads as itself, NEEDS-ACTION and any other
// value as pending; DELEGATED-TO and DELEGATED-FROM as the addresses they name.
Attendee read(icalproperty *property);

// Writes the fields of `wanted` that differ from `current` into `property`, keeping its other
// parameters.
void write(icalproperty *property, const Attendee &current, const Attendee &wanted);

// A new property of `kind` (ATTENDEE or ORGANIZER) for `participant`.
icalproperty *create(icalproperty_kind kind, const Attendee &participant);

} // namespace talvor::ParticipantCodec
