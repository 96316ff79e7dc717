#pragma once

#include "platform/eventstore/RecurrenceRule.h"
#include "platform/eventstore/internal/ZoneResolver.h"

#include <QByteArray>

namespace talvor::RuleCodec {

// The rule of an RRULE property; `start` is the series' DTSTART, in whose form UNTIL is read.
RecurrenceRule read(icalproperty *property, const CivilTime &start);

// Writes the fields of `wanted` that differ from `current` (all of them without `current`)
// into `rule`, keeping what the rule holds beyond them (BYHOUR, BYMINUTE, BYSECOND, leap months).
void write(icalrecurrencetype &rule, const RecurrenceRule *current, const RecurrenceRule &wanted, const CivilTime &start);

// A rule with nothing set.
icalrecurrencetype empty();

// The rule of a property, with its RSCALE text left out so that the copy owns nothing and may
// outlive the property. A rule written back takes the property's own, scale and all.
icalrecurrencetype ownedCopy(icalproperty *property);

// The rule of a property as a series keeps it to be expanded: its text (as `ownedCopy` has
// it), since the parsed form takes some 3 KB, nearly all of it room for BY lists, and a parsed
// file stays as long as the parse cache keeps it.
class StoredRule {
public:
    explicit StoredRule(icalproperty *property);

    // The rule, parsed again from the text at each use: the same as `ownedCopy` gave.
    operator icalrecurrencetype() const;
    // Whether it ends after a COUNT of instances.
    bool isCounted() const { return m_counted; }

private:
    QByteArray m_text;
    icalrecurrencetype_skip m_skip = ICAL_SKIP_OMIT;
    bool m_counted = false;
};

// UNTIL for a series starting at `start` that ends at `instant` (inclusive): a date for
// all-day series, UTC for zoned ones, floating otherwise.
icaltimetype untilValue(Date instant, const CivilTime &start);

// `until`, read against a start in `was`, in the form untilValue gives for `start`: the same
// wall clock (a date stands for the whole of its day), or `until` itself when in that form.
// With `followZone`, an end in UTC whose start moved from one zone to another keeps its wall
// clock too: it marks the end of the same day in the new zone. An end just written for the new
// start is already there and does not follow.
icaltimetype reformedUntil(const icaltimetype &until, const CivilZone &was, const CivilTime &start, bool followZone);

} // namespace talvor::RuleCodec
