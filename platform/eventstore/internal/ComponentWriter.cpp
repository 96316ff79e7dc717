#include "platform/eventstore/internal/ComponentWriter.h"

#include "platform/eventstore/internal/AlarmCodec.h"
#include "platform/eventstore/internal/LocationCodec.h"
#include "platform/eventstore/internal/ParticipantCodec.h"
#include "platform/eventstore/internal/RuleCodec.h"

namespace talvor::ComponentWriter {
namespace {

constexpr const char *busyStatusName = "X-MICROSOFT-CDO-BUSYSTATUS";

icaltimetype utcTime(Date date)
{
    return icaltime_from_timet_with_zone(time_t(date.unixSeconds()), 0, icaltimezone_get_utc_timezone());
}

// A new text goes into the first property of its kind, which keeps its parameters (LANGUAGE,
// X- ones) but ALTREP: that names a rendering of the old text.
// A text of white space alone is written as none: readers drop white space at the start of
// a value, and an empty value reads as damage.
void replaceText(icalcomponent *component, icalproperty_kind kind, std::optional<QString> value)
{
    if (value && value->trimmed().isEmpty())
        value.reset();
    std::vector<icalproperty *> existing = ical::properties(component, kind);
    icalproperty *kept = nullptr;
    if (value && !existing.empty()) {
        kept = existing.front();
        existing.erase(existing.begin());
    }
    for (icalproperty *property : existing)
        ical::removeProperty(component, property);
    if (!value)
        return;
    icalproperty *property = kept ? kept : icalproperty_new(kind);
    icalproperty_remove_parameter_by_kind(property, ICAL_ALTREP_PARAMETER);
    icalproperty_set_value(property, icalvalue_new_text(ical::utf8(*value).constData()));
    if (!kept)
        icalcomponent_add_property(component, property);
}

void replaceUrl(icalcomponent *component, const QString &url)
{
    ical::removeProperties(component, ICAL_URL_PROPERTY);
    if (!url.isEmpty())
        icalcomponent_add_property(component, icalproperty_new_url(ical::utf8(url).constData()));
}

void replaceTime(icalcomponent *calendar, icalcomponent *component, icalproperty_kind kind, const std::optional<CivilTime> &time)
{
    ical::removeProperties(component, kind);
    if (!time)
        return;
    icalproperty *property = icalproperty_new(kind);
    writeTime(calendar, property, *time);
    icalcomponent_add_property(component, property);
}

// The zone an event's start and end are written in: none for all-day events.
Result<CivilZone, StoreError> eventZone(icalcomponent *calendar, const ItemFields &wanted)
{
    if (wanted.allDay)
        return CivilZone::floating();
    return zoneNamed(calendar, wanted.timeZone);
}

bool isLocalMidnight(Date instant)
{
    return CivilZone::floating().civil(instant).time() == QTime(0, 0);
}

Result<void, StoreError> writeEventTiming(icalcomponent *calendar, icalcomponent *component, const ItemFields &wanted)
{
    if (!wanted.start)
        return Failure{StoreError{StoreError::Code::NoStartDate, {}, {}}};
    if (!wanted.end)
        return Failure{StoreError{StoreError::Code::NoEndDate, {}, {}}};
    auto zone = eventZone(calendar, wanted);
    if (!zone)
        return Failure{zone.error()};
    CivilTime start = CivilTime::at(*wanted.start, *zone, wanted.allDay);
    CivilTime end = CivilTime::at(*wanted.end, *zone, wanted.allDay);
    // The second pass of a repeated hour reads back as the first: a single event's start there
    // is kept in UTC. A series keeps its zone, whose wall clock its occurrences follow.
    const bool repeats = !wanted.rules.isEmpty() || ical::firstProperty(component, ICAL_RDATE_PROPERTY);
    if (!wanted.allDay && !repeats && start.instant() != *wanted.start)
        start = CivilTime::at(*wanted.start, CivilZone::utc(), false);
    if (wanted.allDay) {
        // DTEND of an all-day event is the day after its last day.
        if (!isLocalMidnight(*wanted.end))
            end.date = end.date.addDays(1);
        if (end.date <= start.date)
            end.date = start.date.addDays(1);
    } else if (end.instant() != *wanted.end) {
        // The second pass of a repeated hour reads back as the first: such an end is kept in UTC.
        end = CivilTime::at(*wanted.end, CivilZone::utc(), false);
    }
    ical::removeProperties(component, ICAL_DURATION_PROPERTY);
    replaceTime(calendar, component, ICAL_DTSTART_PROPERTY, start);
    replaceTime(calendar, component, ICAL_DTEND_PROPERTY, end);
    return {};
}

Result<std::optional<CivilTime>, StoreError> timeOf(icalcomponent *calendar, const std::optional<DateComponents> &components)
{
    if (!components)
        return std::optional<CivilTime>();
    if (!components->year || !components->month || !components->day)
        return std::optional<CivilTime>();
    CivilTime time;
    time.date = QDate(*components->year, *components->month, *components->day);
    time.time = QTime(0, 0);
    time.isDate = !components->hour;
    if (!time.isDate) {
        time.time = QTime(*components->hour, components->minute.value_or(0), components->second.value_or(0));
        auto zone = zoneNamed(calendar, components->timeZoneIdentifier.value_or(QString()));
        if (!zone)
            return Failure{zone.error()};
        time.zone = *zone;
    }
    if (!time.date.isValid() || !time.time.isValid())
        return std::optional<CivilTime>();
    return std::optional<CivilTime>(time);
}

Result<void, StoreError> writeComponents(icalcomponent *calendar, icalcomponent *component, icalproperty_kind kind,
                                         const std::optional<DateComponents> &components)
{
    auto time = timeOf(calendar, components);
    if (!time)
        return Failure{time.error()};
    replaceTime(calendar, component, kind, *time);
    return {};
}

// A repeating task needs a DTSTART (RFC 5545 3.8.2.4): without a start of its own it is the
// due's value, which the reader does not count as a start.
Result<void, StoreError> writeTaskStart(icalcomponent *calendar, icalcomponent *component, const ItemFields &wanted)
{
    if (wanted.startComponents)
        return {};
    const bool repeats = ical::firstProperty(component, ICAL_RRULE_PROPERTY) != nullptr;
    return writeComponents(calendar, component, ICAL_DTSTART_PROPERTY, repeats ? wanted.dueComponents : std::nullopt);
}

void writeCompletion(icalcomponent *component, const ItemFields &wanted, Date now)
{
    ical::removeProperties(component, ICAL_COMPLETED_PROPERTY);
    ical::removeProperties(component, ICAL_PERCENTCOMPLETE_PROPERTY);
    ical::removeProperties(component, ICAL_STATUS_PROPERTY);
    if (!wanted.completed) {
        icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        return;
    }
    icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    icalcomponent_add_property(component, icalproperty_new_completed(utcTime(wanted.completionDate.value_or(now))));
    icalcomponent_add_property(component, icalproperty_new_percentcomplete(100));
}

void writeAvailability(icalcomponent *component, Availability availability)
{
    if (availability == Availability::NotSupported)
        return;
    ical::removeProperties(component, ICAL_TRANSP_PROPERTY);
    ical::removeNamedProperties(component, busyStatusName);
    icalcomponent_add_property(component, icalproperty_new_transp(availability == Availability::Free ? ICAL_TRANSP_TRANSPARENT
                                                                                                      : ICAL_TRANSP_OPAQUE));
    if (availability == Availability::Tentative)
        ical::addNamedProperty(component, busyStatusName, QStringLiteral("TENTATIVE"));
    else if (availability == Availability::Unavailable)
        ical::addNamedProperty(component, busyStatusName, QStringLiteral("OOF"));
}

void writeStatus(icalcomponent *component, EventStatus status)
{
    ical::removeProperties(component, ICAL_STATUS_PROPERTY);
    switch (status) {
    case EventStatus::Confirmed:
        icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_CONFIRMED));
        break;
    case EventStatus::Tentative:
        icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_TENTATIVE));
        break;
    case EventStatus::Canceled:
        icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_CANCELLED));
        break;
    case EventStatus::None:
        break;
    }
}

// The index of the element `origin` names in a list of `size` read from `originKey`.
int sourceIndex(const ComponentOrigin &origin, const QString &originKey, qsizetype size)
{
    return origin.component == originKey && origin.index >= 0 && origin.index < size ? origin.index : -1;
}

void writeAlarms(icalcomponent *component, const ComponentData &current, const QList<Alarm> &wanted, const QString &originKey)
{
    const std::vector<icalcomponent *> existing = ical::children(component, ICAL_VALARM_COMPONENT);
    std::vector<ical::Component> written;
    for (const Alarm &alarm : wanted) {
        const int index = sourceIndex(alarm.origin, originKey, qsizetype(existing.size()));
        if (index >= 0 && index < current.fields.alarms.size()) {
            ical::Component copy = ical::clone(existing[size_t(index)]);
            AlarmCodec::write(copy.get(), current.fields.alarms.at(index), alarm);
            written.push_back(std::move(copy));
        } else {
            written.push_back(AlarmCodec::create(alarm));
        }
    }
    for (icalcomponent *valarm : existing) {
        icalcomponent_remove_component(component, valarm);
        icalcomponent_free(valarm);
    }
    for (ical::Component &valarm : written)
        icalcomponent_add_component(component, valarm.release());
}

void writeAttendees(icalcomponent *component, const ComponentData &current, const QList<Attendee> &wanted, const QString &originKey)
{
    const std::vector<icalproperty *> existing = ical::properties(component, ICAL_ATTENDEE_PROPERTY);
    std::vector<icalproperty *> written;
    for (const Attendee &attendee : wanted) {
        const int index = sourceIndex(attendee.origin, originKey, qsizetype(existing.size()));
        if (index >= 0 && index < current.fields.attendees.size()) {
            icalproperty *copy = icalproperty_new_clone(existing[size_t(index)]);
            ParticipantCodec::write(copy, current.fields.attendees.at(index), attendee);
            written.push_back(copy);
        } else {
            written.push_back(ParticipantCodec::create(ICAL_ATTENDEE_PROPERTY, attendee));
        }
    }
    for (icalproperty *property : existing)
        ical::removeProperty(component, property);
    for (icalproperty *property : written)
        icalcomponent_add_property(component, property);
}

void writeOrganizer(icalcomponent *component, const ComponentData &current, const std::optional<Attendee> &wanted)
{
    icalproperty *existing = ical::firstProperty(component, ICAL_ORGANIZER_PROPERTY);
    if (existing && wanted && current.fields.organizer) {
        ParticipantCodec::write(existing, *current.fields.organizer, *wanted);
        return;
    }
    ical::removeProperties(component, ICAL_ORGANIZER_PROPERTY);
    if (wanted)
        icalcomponent_add_property(component, ParticipantCodec::create(ICAL_ORGANIZER_PROPERTY, *wanted));
}

// The zone the rules of `current` were read against: its start's, else (a task's) its due's.
CivilZone readZone(icalcomponent *calendar, const ComponentData &current)
{
    if (current.start)
        return current.start->zone;
    const auto due = timeOf(calendar, current.fields.dueComponents);
    return due && *due ? (*due)->zone : CivilZone::floating();
}

// The start the rules of an item follow, as it will be written: an event's own, a task's own
// start, else its due; none for a task without either.
Result<std::optional<CivilTime>, StoreError> ruleStart(icalcomponent *calendar, icalcomponent *component,
                                                       const ItemFields &wanted)
{
    if (icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT)
        return timeOf(calendar, wanted.startComponents ? wanted.startComponents : wanted.dueComponents);
    if (!wanted.start)
        return std::optional<CivilTime>();
    auto zone = eventZone(calendar, wanted);
    if (!zone)
        return Failure{zone.error()};
    return std::optional<CivilTime>(CivilTime::at(*wanted.start, *zone, wanted.allDay));
}

// An item's start that took or dropped its time of day or its zone, or moved to another zone,
// takes the UNTIL of its rules along into its new form.
Result<void, StoreError> reformRuleEnds(icalcomponent *calendar, icalcomponent *component, const ComponentData &current,
                                        const ItemFields &wanted)
{
    auto start = ruleStart(calendar, component, wanted);
    if (!start)
        return Failure{start.error()};
    if (!*start)
        return {};
    const CivilZone wasZone = readZone(calendar, current);
    for (icalproperty *property : ical::properties(component, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(property);
        const icaltimetype until = RuleCodec::reformedUntil(rule.until, wasZone, **start, true);
        if (icaltime_compare(until, rule.until) == 0 && until.is_date == rule.until.is_date
            && icaltime_is_utc(until) == icaltime_is_utc(rule.until))
            continue;
        // Set in place, the rule keeps its parameters and its place among the rules; libical
        // copies the scale text into the new value before it lets the old one go.
        rule.until = until;
        icalproperty_set_rrule(property, rule);
    }
    return {};
}

Result<void, StoreError> writeRules(icalcomponent *calendar, icalcomponent *component, const ComponentData &current,
                                    const ItemFields &wanted, const QString &originKey)
{
    if (wanted.rules.isEmpty()) {
        ical::removeProperties(component, ICAL_RRULE_PROPERTY);
        return {};
    }
    // UNTIL takes the form of the start as it will be written.
    auto found = ruleStart(calendar, component, wanted);
    if (!found)
        return Failure{found.error()};
    std::optional<CivilTime> start = found->has_value() ? *found : current.start;
    if (!start)
        start = CivilTime::at(Date(), CivilZone::floating(), true);
    const CivilZone wasZone = readZone(calendar, current);
    const std::vector<icalproperty *> existing = ical::properties(component, ICAL_RRULE_PROPERTY);
    std::vector<icalproperty *> written;
    for (const RecurrenceRule &rule : wanted.rules) {
        const int index = sourceIndex(rule.origin, originKey, qsizetype(existing.size()));
        const bool fromDisk = index >= 0 && index < current.fields.rules.size();
        // A rule from the file keeps its scale (and with it its SKIP): the new property copies it
        // before the old one goes.
        icalrecurrencetype value = fromDisk ? icalproperty_get_rrule(existing[size_t(index)]) : RuleCodec::empty();
        RuleCodec::write(value, fromDisk ? &current.fields.rules.at(index) : nullptr, rule, *start);
        const bool endKept = fromDisk && current.fields.rules.at(index).end == rule.end;
        value.until = RuleCodec::reformedUntil(value.until, wasZone, *start, endKept);
        written.push_back(icalproperty_new_rrule(value));
    }
    for (icalproperty *property : existing)
        ical::removeProperty(component, property);
    for (icalproperty *property : written)
        icalcomponent_add_property(component, property);
    return {};
}

} // namespace

Result<CivilZone, StoreError> zoneNamed(icalcomponent *calendar, const QString &identifier)
{
    if (identifier.isEmpty())
        return CivilZone::floating();
    ZoneResolver zones(calendar);
    const CivilZone zone = zones.zone(identifier);
    if (zone.kind() == CivilZone::Kind::Floating)
        return Failure{StoreError{StoreError::Code::UnknownTimeZone, {}, identifier}};
    return zone;
}

Result<void, StoreError> apply(icalcomponent *calendar, icalcomponent *component, const ComponentData &current,
                               const ItemFields &wanted, ItemFieldSet changed, const QString &originKey, Date now)
{
    const bool isEvent = icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT;
    if (changed & ItemField::Title)
        replaceText(component, ICAL_SUMMARY_PROPERTY, wanted.title);
    if (changed & ItemField::Location)
        replaceText(component, ICAL_LOCATION_PROPERTY, wanted.location);
    if (changed & ItemField::Notes) {
        replaceText(component, ICAL_DESCRIPTION_PROPERTY, wanted.notes);
        // A rich copy of the old notes would contradict the new ones.
        ical::removeNamedProperties(component, "X-ALT-DESC");
    }
    if (changed & ItemField::Url)
        replaceUrl(component, wanted.url);
    if (isEvent && (changed & ItemField::Timing)) {
        if (auto written = writeEventTiming(calendar, component, wanted); !written)
            return written;
    }
    if (changed & ItemField::Rules) {
        if (auto written = writeRules(calendar, component, current, wanted, originKey); !written)
            return written;
    }
    if (changed & ItemField::Alarms)
        writeAlarms(component, current, wanted.alarms, originKey);
    if (changed & ItemField::Attendees)
        writeAttendees(component, current, wanted.attendees, originKey);
    if (changed & ItemField::Organizer)
        writeOrganizer(component, current, wanted.organizer);
    if (changed & ItemField::Availability)
        writeAvailability(component, wanted.availability);
    if (isEvent && (changed & ItemField::Status))
        writeStatus(component, wanted.status);
    if (changed & ItemField::StructuredLocation)
        LocationCodec::write(component, wanted.structuredLocation);
    if (changed & ItemField::StartComponents) {
        if (auto written = writeComponents(calendar, component, ICAL_DTSTART_PROPERTY, wanted.startComponents); !written)
            return written;
    }
    if (changed & ItemField::DueComponents) {
        if (auto written = writeComponents(calendar, component, ICAL_DUE_PROPERTY, wanted.dueComponents); !written)
            return written;
        // A task ends at its DUE or a DURATION after its start, never both.
        if (ical::firstProperty(component, ICAL_DUE_PROPERTY))
            ical::removeProperties(component, ICAL_DURATION_PROPERTY);
    }
    // A start of the task's own is written with its group; one taken from the due follows the
    // due and the rules.
    const bool derivedStart = !current.fields.startComponents || (changed & ItemField::StartComponents);
    if (!isEvent && derivedStart && (changed & (ItemField::StartComponents | ItemField::DueComponents | ItemField::Rules))) {
        if (auto written = writeTaskStart(calendar, component, wanted); !written)
            return written;
    }
    // A DURATION counts from the start: a task whose start went keeps none (RFC 5545 asks a
    // DTSTART beside it).
    if (!isEvent && (changed & ItemField::StartComponents) && !ical::firstProperty(component, ICAL_DTSTART_PROPERTY))
        ical::removeProperties(component, ICAL_DURATION_PROPERTY);
    const bool startMoved = isEvent ? bool(changed & ItemField::Timing)
                                    : bool(changed & (ItemField::StartComponents | ItemField::DueComponents));
    if (startMoved && !(changed & ItemField::Rules)) {
        if (auto reformed = reformRuleEnds(calendar, component, current, wanted); !reformed)
            return reformed;
    }
    if (changed & ItemField::Completion)
        writeCompletion(component, wanted, now);
    if (changed & ItemField::Priority) {
        ical::removeProperties(component, ICAL_PRIORITY_PROPERTY);
        if (wanted.priority > 0)
            icalcomponent_add_property(component, icalproperty_new_priority(qBound(1, wanted.priority, 9)));
    }
    stamp(component, now, changed);
    return {};
}

Result<icalcomponent *, StoreError> create(icalcomponent *calendar, EntityType type, const QString &uid,
                                           const ItemFields &wanted, Date now)
{
    ical::Component component(type == EntityType::Event ? icalcomponent_new_vevent() : icalcomponent_new_vtodo());
    icalcomponent_add_property(component.get(), icalproperty_new_uid(ical::utf8(uid).constData()));
    icalcomponent_add_property(component.get(), icalproperty_new_created(utcTime(now)));
    ItemFieldSet changed = differingFields(ItemFields(), wanted);
    if (type == EntityType::Event)
        changed |= ItemField::Timing | ItemField::Availability;
    else
        changed |= ItemField::Completion;
    auto applied = apply(calendar, component.get(), ComponentData(), wanted, changed, QString(), now);
    if (!applied)
        return Failure{applied.error()};
    icalcomponent *added = component.release();
    icalcomponent_add_component(calendar, added);
    return added;
}

void stamp(icalcomponent *component, Date now, ItemFieldSet changed)
{
    ical::removeProperties(component, ICAL_LASTMODIFIED_PROPERTY);
    ical::removeProperties(component, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_lastmodified(utcTime(now)));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(utcTime(now)));
    if (changed & (ItemField::Timing | ItemField::Rules)) {
        icalproperty *sequence = ical::firstProperty(component, ICAL_SEQUENCE_PROPERTY);
        const int next = sequence ? icalproperty_get_sequence(sequence) + 1 : 1;
        ical::removeProperties(component, ICAL_SEQUENCE_PROPERTY);
        icalcomponent_add_property(component, icalproperty_new_sequence(next));
    }
}

} // namespace talvor::ComponentWriter
