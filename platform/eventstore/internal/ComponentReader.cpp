/*
 * Turns one iCalendar component into a `ComponentData`, with `ComponentReader::read` driving the
 * work. It takes the fields events and reminders share first, then those of the component's type,
 * then the recurrence, which is read against the start found before. Times go through the caller's
 * `ZoneResolver`, which also keeps what it refused between calls, so `read` empties it before the
 * first time and asks it again after the last. Lengths keep calendar days apart from seconds, and
 * `ItemDuration::endAfter` puts the two together again.
 */
#include "platform/eventstore/internal/ComponentReader.h"

#include "platform/eventstore/internal/AlarmCodec.h"
#include "platform/eventstore/internal/LocationCodec.h"
#include "platform/eventstore/internal/ParticipantCodec.h"
#include "platform/eventstore/internal/RuleCodec.h"

#include <tuple>

namespace talvor {
namespace {

// Only the first refusal is kept. One the resolver noted is added last, so it shows only when no
// alarm or rule was refused before it.
void refuse(ComponentData &data, const QString &property)
{
    if (data.refusedProperty.isEmpty())
        data.refusedProperty = property;
}

// Keeps an absent property (none) apart from one that is present, whose text is given whatever it
// is.
std::optional<QString> optionalText(icalcomponent *component, icalproperty_kind kind)
{
    icalproperty *property = ical::firstProperty(component, kind);
    if (!property)
        return std::nullopt;
    return ical::valueText(property);
}

// Gives a bare instant: the zone, and whether the value was a whole day, are lost here.
std::optional<Date> utcDate(icalcomponent *component, icalproperty_kind kind, ZoneResolver &zones)
{
    const std::optional<CivilTime> time = zones.read(ical::firstProperty(component, kind));
    if (!time)
        return std::nullopt;
    return time->instant();
}

// A status outside the three cases reads the same as no STATUS at all.
EventStatus statusOf(icalcomponent *component)
{
    icalproperty *property = ical::firstProperty(component, ICAL_STATUS_PROPERTY);
    if (!property)
        return EventStatus::None;
    switch (icalproperty_get_status(property)) {
    case ICAL_STATUS_CONFIRMED:
        return EventStatus::Confirmed;
    case ICAL_STATUS_TENTATIVE:
        return EventStatus::Tentative;
    case ICAL_STATUS_CANCELLED:
        return EventStatus::Canceled;
    default:
        return EventStatus::None;
    }
}

Availability availabilityOf(icalcomponent *component)
{
    // Only these two values decide ahead of TRANSP. Any other text, or none, leaves the choice to
    // TRANSP, and without a transparent one the event is busy.
    const QString busyStatus = ical::valueText(ical::firstNamedProperty(component, "X-MICROSOFT-CDO-BUSYSTATUS")).toUpper();
    if (busyStatus == QLatin1String("TENTATIVE"))
        return Availability::Tentative;
    if (busyStatus == QLatin1String("OOF"))
        return Availability::Unavailable;
    icalproperty *transparency = ical::firstProperty(component, ICAL_TRANSP_PROPERTY);
    if (transparency && icalproperty_get_transp(transparency) == ICAL_TRANSP_TRANSPARENT)
        return Availability::Free;
    return Availability::Busy;
}

ItemDuration durationOf(icalcomponent *component, const CivilTime &start, ZoneResolver &zones)
{
    ItemDuration duration;
    // DTEND wins over DURATION. Two whole days are counted on the calendar: a start on 10 March
    // and an end on 12 March give 2 days. Otherwise the elapsed seconds count: 23:00 to 01:00 in
    // one zone, with no clock change between, gives 7200 seconds and 0 days. An end before the
    // start gives a length of zero.
    if (const std::optional<CivilTime> end = zones.read(ical::firstProperty(component, ICAL_DTEND_PROPERTY))) {
        if (start.isDate && end->isDate)
            duration.days = int(qMax<qint64>(0, start.date.daysTo(end->date)));
        else
            duration.seconds = qMax<qint64>(0, qint64(end->instant().secondsSince(start.instant())));
        return duration;
    }
    if (icalproperty *property = ical::firstProperty(component, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype value = icalproperty_get_duration(property);
        // P1DT2H becomes 1 day and 7200 seconds, P2W 14 days. A negative duration leaves both at
        // their defaults and still returns, so the one-day default below is not applied to it.
        if (!value.is_neg) {
            duration.days = int(value.weeks * 7 + value.days);
            duration.seconds = qint64(value.hours) * 3600 + value.minutes * 60 + value.seconds;
        }
        return duration;
    }
    // With neither property a whole-day event lasts its one day, and a timed one keeps the default
    // length.
    if (start.isDate)
        duration.days = 1;
    return duration;
}

void readEventFields(icalcomponent *component, ComponentData &data, ZoneResolver &zones)
{
    ItemFields &fields = data.fields;
    if (data.start) {
        data.duration = durationOf(component, *data.start, zones);
        fields.start = data.start->instant();
        // The instant was just worked out for `fields.start`, so it is passed on instead of being
        // resolved again.
        fields.end = data.duration.endAfter(*data.start, *fields.start);
        fields.allDay = data.start->isDate;
        fields.timeZone = data.start->isDate ? QString() : data.start->zone.identifier();
    }
    fields.availability = availabilityOf(component);
    fields.status = statusOf(component);
    if (icalproperty *organizer = ical::firstProperty(component, ICAL_ORGANIZER_PROPERTY))
        fields.organizer = ParticipantCodec::read(organizer);
    fields.structuredLocation = LocationCodec::read(component);
}

void readReminderFields(icalcomponent *component, ComponentData &data, ZoneResolver &zones)
{
    ItemFields &fields = data.fields;
    // The field may be cleared again below, but `data.start` stays, and `readSeries` still reads
    // the rules against it.
    if (data.start)
        fields.startComponents = ComponentReader::components(*data.start);
    if (const std::optional<CivilTime> due = zones.read(ical::firstProperty(component, ICAL_DUE_PROPERTY)))
        fields.dueComponents = ComponentReader::components(*due);
    // The DTSTART a repeating task needs, written as its due, is no start of its own.
    if (fields.startComponents && fields.startComponents == fields.dueComponents
        && ical::firstProperty(component, ICAL_RRULE_PROPERTY))
        fields.startComponents.reset();
    fields.completionDate = utcDate(component, ICAL_COMPLETED_PROPERTY, zones);
    // Either sign is enough: a task with only STATUS:COMPLETED is completed but has no completion
    // date.
    icalproperty *status = ical::firstProperty(component, ICAL_STATUS_PROPERTY);
    fields.completed = fields.completionDate.has_value()
        || (status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED);
    // A priority out of range is brought to the nearest bound, so 12 becomes 9.
    if (icalproperty *priority = ical::firstProperty(component, ICAL_PRIORITY_PROPERTY))
        fields.priority = qBound(0, icalproperty_get_priority(priority), 9);
}

void readSeries(icalcomponent *component, ComponentData &data, ZoneResolver &zones)
{
    // Read before the anchor is looked for, so that an override with neither start nor due still
    // tells which occurrence it replaces.
    if (icalproperty *recurrenceId = ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY)) {
        data.recurrenceId = zones.read(recurrenceId);
        if (data.recurrenceId)
            data.recurrenceInstant = data.recurrenceId->instant();
        icalparameter *range = icalproperty_get_first_parameter(recurrenceId, ICAL_RANGE_PARAMETER);
        data.thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
    }
    // A rule is read against its start; a reminder may carry only a due date, which then anchors it.
    std::optional<CivilTime> anchor = data.start;
    if (!anchor && data.type == EntityType::Reminder)
        anchor = zones.read(ical::firstProperty(component, ICAL_DUE_PROPERTY));
    // Without an anchor the added and excluded dates are left out too, not only the rules.
    if (!anchor)
        return;
    int index = 0;
    for (icalproperty *property : ical::properties(component, ICAL_RRULE_PROPERTY)) {
        // Refused rules are counted too: when the first of three is refused, the others keep 1 and
        // 2, their places among the component's RRULE properties.
        const int position = index++;
        const icaltimetype until = icalproperty_get_rrule(property).until;
        // A null UNTIL only means that the rule has none. One that is set but not valid drops the
        // whole rule, so that it is not taken in with a wrong end.
        if (!icaltime_is_null_time(until) && !isValidTime(until)) {
            refuse(data, QStringLiteral("RRULE"));
            continue;
        }
        RecurrenceRule rule = RuleCodec::read(property, *anchor);
        rule.origin.index = position;
        data.fields.rules.append(rule);
        // Grows in step with `fields.rules`, so an entry here and the one at the same place there
        // come from the same property.
        data.rules.emplace_back(property);
    }
    for (icalproperty *property : ical::properties(component, ICAL_RDATE_PROPERTY)) {
        icalvalue *value = icalproperty_get_value(property);
        if (!value)
            continue;
        // A plain date carries no length, and `durationAt` then gives the item's own.
        if (icalvalue_isa(value) != ICAL_PERIOD_VALUE) {
            const icaltimetype time = icalvalue_get_datetime(value);
            const CivilTime date = zones.readValue(property, time);
            if (!icaltime_is_null_time(time) && date.isValid())
                data.recurrenceDates.push_back(RecurrenceDate{date, std::nullopt});
            continue;
        }
        const icalperiodtype period = icalvalue_get_period(value);
        RecurrenceDate date{zones.readValue(property, period.start), std::nullopt};
        // A period has either an end or a duration. From 09:00 to 10:30 gives 5400 seconds. An end
        // that is not valid drops the date, while a negative duration keeps it without a length of
        // its own.
        if (!icaltime_is_null_time(period.end)) {
            const CivilTime end = zones.readValue(property, period.end);
            if (!end.isValid())
                continue;
            date.length = ItemDuration{0, qMax<qint64>(0, qint64(end.instant().secondsSince(date.time.instant())))};
        } else if (!period.duration.is_neg) {
            date.length = ItemDuration{int(period.duration.weeks * 7 + period.duration.days),
                                       qint64(period.duration.hours) * 3600 + period.duration.minutes * 60 + period.duration.seconds};
        }
        if (date.time.isValid())
            data.recurrenceDates.push_back(date);
    }
    for (icalproperty *property : ical::properties(component, ICAL_EXDATE_PROPERTY)) {
        icalvalue *value = icalproperty_get_value(property);
        if (!value)
            continue;
        // An exception only names an occurrence, so of a period just the start counts.
        const icaltimetype time = icalvalue_isa(value) == ICAL_PERIOD_VALUE ? icalvalue_get_period(value).start
                                                                             : icalvalue_get_datetime(value);
        const CivilTime date = zones.readValue(property, time);
        if (!icaltime_is_null_time(time) && date.isValid())
            data.exceptionDates.push_back(date);
    }
}

} // namespace

Date ItemDuration::endAfter(const CivilTime &start) const
{
    return endAfter(start, start.instant());
}

// `startInstant` must be the instant of `start`; it is used only when there are no days to add.
Date ItemDuration::endAfter(const CivilTime &start, Date startInstant) const
{
    if (days == 0)
        return startInstant.addingSeconds(double(seconds));
    // Days move the date and keep the clock time, and the seconds are added after that as elapsed
    // time. From 09:00 on the eve of a one-hour spring change, 1 day ends at 09:00, 23 hours
    // later, where 86400 seconds would end at 10:00.
    CivilTime end = start;
    end.date = start.date.addDays(days);
    return end.instant().addingSeconds(double(seconds));
}

// Compares instants, so the zone a date was written in does not matter. Of several dates at one
// instant, the first with a length wins. The reference points into this object and lasts no longer
// than what it points to.
const ItemDuration &ComponentData::durationAt(Date instant) const
{
    for (const RecurrenceDate &date : recurrenceDates) {
        if (date.length && date.time.instant() == instant)
            return *date.length;
    }
    return duration;
}

namespace ComponentReader {

// `read` takes whatever is not a VTODO for an event, so this test belongs before it.
bool isItem(icalcomponent *component)
{
    const icalcomponent_kind kind = icalcomponent_isa(component);
    return kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT;
}

DateComponents components(const CivilTime &time)
{
    DateComponents components = DateComponents::dateOnly(time.date.year(), time.date.month(), time.date.day());
    if (time.isDate)
        return components;
    components.hour = time.time.hour();
    components.minute = time.time.minute();
    // Zero seconds are left unset, as is the zone of a floating time below. Start and due are both
    // built here, which lets `readReminderFields` compare them.
    if (time.time.second() != 0)
        components.second = time.time.second();
    if (time.zone.kind() != CivilZone::Kind::Floating)
        components.timeZoneIdentifier = time.zone.identifier();
    return components;
}

ComponentData read(icalcomponent *component, ZoneResolver &zones)
{
    ComponentData data;
    data.type = icalcomponent_isa(component) == ICAL_VTODO_COMPONENT ? EntityType::Reminder : EntityType::Event;
    data.uid = ical::valueText(ical::firstProperty(component, ICAL_UID_PROPERTY));
    ItemFields &fields = data.fields;
    fields.title = ical::valueText(ical::firstProperty(component, ICAL_SUMMARY_PROPERTY));
    fields.location = optionalText(component, ICAL_LOCATION_PROPERTY);
    fields.notes = optionalText(component, ICAL_DESCRIPTION_PROPERTY);
    fields.url = ical::valueText(ical::firstProperty(component, ICAL_URL_PROPERTY));
    // Times are read from here on; what an earlier read left refused is not this component's.
    std::ignore = zones.takeRefused();
    data.creationDate = utcDate(component, ICAL_CREATED_PROPERTY, zones);
    data.lastModifiedDate = utcDate(component, ICAL_LASTMODIFIED_PROPERTY, zones);
    data.start = zones.read(ical::firstProperty(component, ICAL_DTSTART_PROPERTY));

    int index = 0;
    for (icalcomponent *valarm : ical::children(component, ICAL_VALARM_COMPONENT)) {
        const int position = index++;
        icalproperty *trigger = ical::firstProperty(valarm, ICAL_TRIGGER_PROPERTY);
        // A trigger relative to the item has a null time and passes; only an absolute time that is
        // set but not valid drops its alarm.
        const icaltimetype at = trigger ? icalproperty_get_trigger(trigger).time : icaltime_null_time();
        if (!icaltime_is_null_time(at) && !isValidTime(at)) {
            refuse(data, QStringLiteral("TRIGGER"));
            continue;
        }
        Alarm alarm = AlarmCodec::read(valarm);
        // The place among all the VALARMs, refused ones included, so it can be higher than the
        // alarm's place in `fields.alarms`.
        alarm.origin.index = position;
        fields.alarms.append(alarm);
    }
    index = 0;
    for (icalproperty *property : ical::properties(component, ICAL_ATTENDEE_PROPERTY)) {
        Attendee attendee = ParticipantCodec::read(property);
        attendee.origin.index = index++;
        fields.attendees.append(attendee);
    }
    if (data.type == EntityType::Event)
        readEventFields(component, data, zones);
    else
        readReminderFields(component, data, zones);
    // Needs `data.type` and `data.start`, both set above.
    readSeries(component, data, zones);
    // Asked for only now, because the dates of the series go through `zones` as well.
    if (const QString refused = zones.takeRefused(); !refused.isEmpty())
        refuse(data, refused);
    return data;
}

} // namespace ComponentReader

} // namespace talvor
