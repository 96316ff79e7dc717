#pragma once

#include "platform/eventstore/ItemFields.h"
#include "platform/eventstore/internal/RuleCodec.h"
#include "platform/eventstore/internal/ZoneResolver.h"

#include <optional>
#include <vector>

namespace talvor {

// The length of an event: nominal days (kept in the wall clock of its zone) plus exact seconds.
struct ItemDuration {
    int days = 0;
    qint64 seconds = 0;

    // The end of an occurrence starting at `start`.
    Date endAfter(const CivilTime &start) const;
    // The same, when the start's instant is known already.
    Date endAfter(const CivilTime &start, Date startInstant) const;
};

// An RDATE: a start, and for a period the occurrence's own length.
struct RecurrenceDate {
    CivilTime time;
    std::optional<ItemDuration> length;
};

// One VEVENT or VTODO as read: its fields and what a series needs to be expanded.
struct ComponentData {
    EntityType type = EntityType::Event;
    QString uid;
    ItemFields fields;
    std::optional<Date> creationDate;
    std::optional<Date> lastModifiedDate;
    std::optional<CivilTime> start;
    ItemDuration duration;
    // Set on an override: the original start of the occurrence it replaces.
    std::optional<CivilTime> recurrenceId;
    std::optional<Date> recurrenceInstant;
    // An override with RANGE=THISANDFUTURE: it also changes the occurrences after its own.
    bool thisAndFuture = false;
    std::vector<RuleCodec::StoredRule> rules;
    // Per rule, the last instance of a COUNT rule (a wall-clock time without zone) once known,
    // so that the rule can be read as one with UNTIL and expanded from anywhere.
    std::vector<std::optional<icaltimetype>> countedEnds;
    std::vector<RecurrenceDate> recurrenceDates;
    std::vector<CivilTime> exceptionDates;
    // The first property whose date or time does not exist (month 13, hour 25); it was read as
    // absent, and the component must not be rewritten.
    QString refusedProperty;

    bool isSeries() const { return !recurrenceId && start && (!rules.empty() || !recurrenceDates.empty()); }
    // The length of the series' occurrence that starts at `instant`: an RDATE period's own, or
    // the series'.
    const ItemDuration &durationAt(Date instant) const;
};

namespace ComponentReader {

// Whether the component is an item the store reads (VEVENT or VTODO).
bool isItem(icalcomponent *component);
ComponentData read(icalcomponent *component, ZoneResolver &zones);
// Date components of a DUE or DTSTART of a reminder.
DateComponents components(const CivilTime &time);

} // namespace ComponentReader

} // namespace talvor
