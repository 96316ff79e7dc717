#pragma once

#include "platform/eventstore/RecurrenceRule.h"
#include "platform/eventstore/internal/ZoneResolver.h"

namespace talvor::RuleCodec {

// The rule of an RRULE property; `start` is the series' DTSTART, in whose form UNTIL is read.
RecurrenceRule read(icalproperty *property, const CivilTime &start);

// Writes the fields of `wanted` that differ from `current` (all of them without `current`)
// into `rule`, keeping what the rule holds beyond them (BYHOUR, BYMINUTE, BYSECOND, leap months).
void write(icalrecurrencetype &rule, const RecurrenceRule *current, const RecurrenceRule &wanted, const CivilTime &start);

// A rule with nothing set.
icalrecurrencetype empty();

// The rule of a property, with its RSCALE text left out so that the copy owns nothing.
icalrecurrencetype ownedCopy(icalproperty *property);

// UNTIL for a series starting at `start` that ends at `instant` (inclusive): a date for
// all-day series, UTC for zoned ones, floating otherwise.
icaltimetype untilValue(Date instant, const CivilTime &start);

} // namespace talvor::RuleCodec
