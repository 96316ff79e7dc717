/*
 * Translates between an Alarm and a libical VALARM. read() collects the fields from the
 * properties, write() replaces the properties whose fields changed, and create() runs write() on a
 * fresh component. The write helpers first remove the old property and then add at most one new
 * one, so repeated writes leave no duplicates. Since write() looks for changes by comparing two
 * alarms, `current` must be what read() gives for the component, or a change can be missed.
 */
#include "platform/eventstore/internal/AlarmCodec.h"

#include "platform/eventstore/internal/LocationCodec.h"

#include <cmath>

namespace talvor::AlarmCodec {
namespace {

constexpr const char *proximityName = "X-APPLE-PROXIMITY";
const QString mailto = QStringLiteral("mailto:");

AlarmType typeOf(icalproperty_action action)
{
    switch (action) {
    case ICAL_ACTION_AUDIO:
        return AlarmType::Audio;
    case ICAL_ACTION_EMAIL:
        return AlarmType::Email;
    case ICAL_ACTION_PROCEDURE:
        return AlarmType::Procedure;
    // Any other action reads as a display alarm. As long as the type is not changed, write()
    // leaves the ACTION alone, so the original value survives.
    default:
        return AlarmType::Display;
    }
}

icalproperty_action actionOf(AlarmType type)
{
    switch (type) {
    case AlarmType::Audio:
        return ICAL_ACTION_AUDIO;
    case AlarmType::Email:
        return ICAL_ACTION_EMAIL;
    case AlarmType::Procedure:
        return ICAL_ACTION_PROCEDURE;
    case AlarmType::Display:
        break;
    }
    return ICAL_ACTION_DISPLAY;
}

void writeTrigger(icalcomponent *valarm, const Alarm &alarm)
{
    ical::removeProperties(valarm, ICAL_TRIGGER_PROPERTY);
    // Only one half is filled in. A null time is also how read() recognises a relative trigger.
    icaltriggertype trigger{icaltime_null_time(), icaldurationtype_null_duration()};
    if (alarm.absoluteDate) {
        // Written in UTC and in whole seconds; the cast drops any fraction.
        trigger.time = icaltime_from_timet_with_zone(time_t(alarm.absoluteDate->unixSeconds()), 0,
                                                     icaltimezone_get_utc_timezone());
    } else {
        // Rounded to the nearest second: an offset of -899.6 becomes -900, which is 15 minutes
        // before.
        trigger.duration = icaldurationtype_from_int(int(std::llround(alarm.relativeOffset)));
    }
    icalproperty *property = icalproperty_new_trigger(trigger);
    // A TRIGGER is a duration unless VALUE says otherwise, so a date needs the parameter. RELATED
    // applies to durations only and defaults to the start, so just the end is named, and
    // relativeToEnd is ignored beside an absolute date.
    if (alarm.absoluteDate)
        icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_DATETIME));
    else if (alarm.relativeToEnd)
        icalproperty_add_parameter(property, icalparameter_new_related(ICAL_RELATED_END));
    icalcomponent_add_property(valarm, property);
}

void writeProximity(icalcomponent *valarm, AlarmProximity proximity)
{
    ical::removeNamedProperties(valarm, proximityName);
    // Any other proximity adds nothing, which leaves the property removed.
    if (proximity == AlarmProximity::Enter)
        ical::addNamedProperty(valarm, proximityName, QStringLiteral("ARRIVE"));
    else if (proximity == AlarmProximity::Leave)
        ical::addNamedProperty(valarm, proximityName, QStringLiteral("DEPART"));
}

void writeEmail(icalcomponent *valarm, const std::optional<QString> &address)
{
    ical::removeProperties(valarm, ICAL_ATTENDEE_PROPERTY);
    // The alarm holds the bare address; the scheme added here is taken off again by read().
    if (address)
        icalcomponent_add_property(valarm, icalproperty_new_attendee(ical::utf8(mailto + *address).constData()));
}

void writeSound(icalcomponent *valarm, const std::optional<QString> &sound)
{
    ical::removeProperties(valarm, ICAL_ATTACH_PROPERTY);
    if (!sound)
        return;
    icalattach *attach = icalattach_new_from_url(ical::utf8(*sound).constData());
    icalproperty *property = icalproperty_new_attach(attach);
    // The property holds its own reference to the attachment, so ours is released here; otherwise
    // it would leak.
    icalattach_unref(attach);
    icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_URI));
    icalcomponent_add_property(valarm, property);
}

// RFC 5545 asks a DESCRIPTION of display and e-mail alarms and a SUMMARY of e-mail alarms.
void completeRequiredProperties(icalcomponent *valarm, AlarmType type)
{
    // Only a missing property is added, so a text already there is kept. Changing an e-mail alarm
    // to a display alarm leaves its SUMMARY in place.
    if ((type == AlarmType::Display || type == AlarmType::Email) && !ical::firstProperty(valarm, ICAL_DESCRIPTION_PROPERTY))
        icalcomponent_add_property(valarm, icalproperty_new_description("Reminder"));
    if (type == AlarmType::Email && !ical::firstProperty(valarm, ICAL_SUMMARY_PROPERTY))
        icalcomponent_add_property(valarm, icalproperty_new_summary("Reminder"));
}

} // namespace

Alarm read(icalcomponent *valarm)
{
    Alarm alarm;
    if (icalproperty *action = ical::firstProperty(valarm, ICAL_ACTION_PROPERTY))
        alarm.type = typeOf(icalproperty_get_action(action));
    if (icalproperty *triggerProperty = ical::firstProperty(valarm, ICAL_TRIGGER_PROPERTY)) {
        const icaltriggertype trigger = icalproperty_get_trigger(triggerProperty);
        // A non-null time makes the trigger absolute, and the offset fields then keep their
        // defaults.
        if (!icaltime_is_null_time(trigger.time)) {
            // A time without a zone is taken as UTC.
            alarm.absoluteDate = Date::fromUnixSeconds(double(icaltime_as_timet_with_zone(
                trigger.time, trigger.time.zone ? trigger.time.zone : icaltimezone_get_utc_timezone())));
        } else {
            alarm.relativeOffset = double(icaldurationtype_as_int(trigger.duration));
            alarm.relativeToEnd = ical::parameterText(triggerProperty, ICAL_RELATED_PARAMETER)
                                      .compare(QLatin1String("END"), Qt::CaseInsensitive) == 0;
        }
    }
    // Compared in upper case, so "depart" is recognised too; an unknown word leaves the default
    // proximity.
    const QString proximity = ical::valueText(ical::firstNamedProperty(valarm, proximityName)).toUpper();
    if (proximity == QLatin1String("ARRIVE"))
        alarm.proximity = AlarmProximity::Enter;
    else if (proximity == QLatin1String("DEPART"))
        alarm.proximity = AlarmProximity::Leave;
    // An ATTENDEE is read for e-mail alarms only, and an ATTACH for audio alarms only. On other
    // types the field stays absent, and write() leaves the property alone unless a value is
    // wanted.
    if (alarm.type == AlarmType::Email) {
        if (icalproperty *attendee = ical::firstProperty(valarm, ICAL_ATTENDEE_PROPERTY)) {
            const QString address = ical::valueText(attendee);
            alarm.emailAddress = address.startsWith(mailto, Qt::CaseInsensitive) ? address.mid(mailto.size()) : address;
        }
    }
    if (alarm.type == AlarmType::Audio) {
        if (icalproperty *attachProperty = ical::firstProperty(valarm, ICAL_ATTACH_PROPERTY)) {
            icalattach *attach = icalproperty_get_attach(attachProperty);
            // A sound embedded as data has no URL, so soundName stays absent and the attachment
            // survives a write that sets no sound.
            if (attach && icalattach_get_is_url(attach))
                alarm.soundName = ical::text(icalattach_get_url(attach));
        }
    }
    alarm.structuredLocation = LocationCodec::read(valarm);
    return alarm;
}

void write(icalcomponent *valarm, const Alarm &current, const Alarm &wanted)
{
    if (current.type != wanted.type) {
        ical::removeProperties(valarm, ICAL_ACTION_PROPERTY);
        icalcomponent_add_property(valarm, icalproperty_new_action(actionOf(wanted.type)));
    }
    // One property carries all three fields, so a change in any of them rewrites it whole. The
    // check for a missing TRIGGER matters to create(): an alarm with default timing differs in
    // nothing from the bare one, yet still needs a trigger.
    if (current.absoluteDate != wanted.absoluteDate || current.relativeOffset != wanted.relativeOffset
        || current.relativeToEnd != wanted.relativeToEnd || !ical::firstProperty(valarm, ICAL_TRIGGER_PROPERTY))
        writeTrigger(valarm, wanted);
    if (current.proximity != wanted.proximity)
        writeProximity(valarm, wanted.proximity);
    if (current.emailAddress != wanted.emailAddress)
        writeEmail(valarm, wanted.emailAddress);
    if (current.soundName != wanted.soundName)
        writeSound(valarm, wanted.soundName);
    if (current.structuredLocation != wanted.structuredLocation)
        LocationCodec::write(valarm, wanted.structuredLocation);
    // Runs last and on every call, because a new type may require texts that the old one did not.
    completeRequiredProperties(valarm, wanted.type);
}

ical::Component create(const Alarm &alarm)
{
    ical::Component valarm(icalcomponent_new_valarm());
    icalcomponent_add_property(valarm.get(), icalproperty_new_action(actionOf(alarm.type)));
    // The type is copied because the ACTION was added above; write() then sees no difference there
    // and does not replace it.
    Alarm bare;
    bare.type = alarm.type;
    write(valarm.get(), bare, alarm);
    return valarm;
}

} // namespace talvor::AlarmCodec
