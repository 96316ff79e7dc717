#pragma once

#include "platform/eventstore/internal/FileRecord.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace talvor {

// One occurrence of an item: a single item, an occurrence of a series, or an override.
struct Occurrence {
    // The component whose fields the occurrence shows: the series or its override.
    const ComponentData *data = nullptr;
    Date start;
    Date end;
    // The original start of a series occurrence; none for a single item.
    std::optional<CivilTime> recurrenceId;
    // The instant of `recurrenceId`, or the start of a single item.
    Date recurrenceInstant;
    bool detached = false;
};

// One instance of a series: its original start as written and as an instant, and its length.
struct Instance {
    CivilTime time;
    Date instant;
    ItemDuration length;
};

// Expands series (RRULE, RDATE, EXDATE and overrides, RFC 5545) into occurrences.
namespace RecurrenceExpander {

// Whether an occurrence from `start` to `end` overlaps [from, to): an empty one counts when it
// starts there.
bool overlaps(Date start, Date end, Date from, Date to);

// The occurrences of `item` that overlap [from, to), ordered by start; at most `limit` of them, and `truncated` (when given) tells
// whether there were more, or whether a rule ran too long to be followed into the range.
std::vector<Occurrence> occurrences(const ParsedItem &item, Date from, Date to, size_t limit = SIZE_MAX,
                                    bool *truncated = nullptr);

// The original starts of the series' occurrences that start in [from, to), EXDATEs left out.
std::vector<Instance> instances(const ComponentData &series, Date from, Date to);

// The occurrence of a series that originally starts at `recurrenceId`: its override, the
// series changed by an earlier override with RANGE=THISANDFUTURE, or the series.
Occurrence occurrenceAt(const ParsedItem &item, const CivilTime &recurrenceId);
// The occurrence an override (or an override a file holds without its series) stands for.
Occurrence detached(const ComponentData &override);

// How far overrides with RANGE=THISANDFUTURE move and stretch the occurrences after them.
double rangeSlack(const ParsedItem &item);

// Whether the series has an occurrence that originally starts at `recurrenceId`.
bool hasInstance(const ComponentData &series, const CivilTime &recurrenceId);

// How many occurrences (EXDATEs included) start before `instant`.
int instancesBefore(const ComponentData &series, Date instant);
// How many instances the series' rule `index` gives (EXDATEs included, RDATEs not) before
// `instant`: what its COUNT has used up there.
int ruleInstancesBefore(const ComponentData &series, size_t index, Date instant);
// The first instance of the series' rules at or after `instant`; none when they end before.
std::optional<CivilTime> firstRuleInstance(const ComponentData &series, Date instant);

// The last instance of a rule with COUNT, walked from the series' start (a wall-clock time
// without zone); none when the rule gives none.
std::optional<icaltimetype> lastInstance(const icalrecurrencetype &rule, const CivilTime &start);

// The end of the series' last occurrence; none for an endless series.
std::optional<Date> seriesEnd(const ComponentData &series);

} // namespace RecurrenceExpander

} // namespace talvor
