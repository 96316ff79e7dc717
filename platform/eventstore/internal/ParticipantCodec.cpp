/*
 * Translates an ATTENDEE or ORGANIZER property into an Attendee and back. `read` maps the
 * parameter texts to enumerators, with a fallback for missing or unfamiliar values. `write`
 * compares two Attendees field by field and touches only what differs, so an unfamiliar value
 * stays in the property until its field is changed. `create` starts from a property with nothing
 * but an address and lets `write` add the rest.
 */
#include "platform/eventstore/internal/ParticipantCodec.h"

namespace talvor::ParticipantCodec {
namespace {

// Expects upper-case text, as `read` passes it. A missing PARTSTAT ends as Pending too, and
// Unknown is never answered, which `create` makes use of.
ParticipantStatus statusOf(const QString &partstat)
{
    if (partstat == QLatin1String("ACCEPTED"))
        return ParticipantStatus::Accepted;
    if (partstat == QLatin1String("DECLINED"))
        return ParticipantStatus::Declined;
    if (partstat == QLatin1String("TENTATIVE"))
        return ParticipantStatus::Tentative;
    if (partstat == QLatin1String("DELEGATED"))
        return ParticipantStatus::Delegated;
    if (partstat == QLatin1String("COMPLETED"))
        return ParticipantStatus::Completed;
    // Earlier versions of the store wrote libical's "INPROCESS".
    if (partstat == QLatin1String("IN-PROCESS") || partstat == QLatin1String("INPROCESS"))
        return ParticipantStatus::InProcess;
    return ParticipantStatus::Pending;
}

icalparameter_partstat partstatOf(ParticipantStatus status)
{
    switch (status) {
    case ParticipantStatus::Accepted:
        return ICAL_PARTSTAT_ACCEPTED;
    case ParticipantStatus::Declined:
        return ICAL_PARTSTAT_DECLINED;
    case ParticipantStatus::Tentative:
        return ICAL_PARTSTAT_TENTATIVE;
    case ParticipantStatus::Delegated:
        return ICAL_PARTSTAT_DELEGATED;
    case ParticipantStatus::Completed:
        return ICAL_PARTSTAT_COMPLETED;
    // `partstatParameter` handles InProcess before it calls this, so from there only Unknown and
    // Pending end as NEEDS-ACTION.
    case ParticipantStatus::InProcess:
    case ParticipantStatus::Unknown:
    case ParticipantStatus::Pending:
        break;
    }
    return ICAL_PARTSTAT_NEEDSACTION;
}

icalparameter *partstatParameter(ParticipantStatus status)
{
    // libical spells this value "INPROCESS", which no other program reads.
    if (status == ParticipantStatus::InProcess)
        return icalparameter_new_from_value_string(ICAL_PARTSTAT_PARAMETER, "IN-PROCESS");
    return icalparameter_new_partstat(partstatOf(status));
}

// A missing ROLE means REQ-PARTICIPANT, the default of iCalendar. Unfamiliar roles become Unknown
// rather than Required, so that they can be told from the default.
ParticipantRole roleOf(const QString &role)
{
    if (role.isEmpty() || role == QLatin1String("REQ-PARTICIPANT"))
        return ParticipantRole::Required;
    if (role == QLatin1String("OPT-PARTICIPANT"))
        return ParticipantRole::Optional;
    if (role == QLatin1String("CHAIR"))
        return ParticipantRole::Chair;
    if (role == QLatin1String("NON-PARTICIPANT"))
        return ParticipantRole::NonParticipant;
    return ParticipantRole::Unknown;
}

icalparameter_role roleParameterOf(ParticipantRole role)
{
    switch (role) {
    case ParticipantRole::Optional:
        return ICAL_ROLE_OPTPARTICIPANT;
    case ParticipantRole::Chair:
        return ICAL_ROLE_CHAIR;
    case ParticipantRole::NonParticipant:
        return ICAL_ROLE_NONPARTICIPANT;
    // Unknown has no text of its own and is written as REQ-PARTICIPANT. This happens only when the
    // role changes to Unknown; a property read as Unknown and written back as Unknown keeps its
    // own text.
    case ParticipantRole::Unknown:
    case ParticipantRole::Required:
        break;
    }
    return ICAL_ROLE_REQPARTICIPANT;
}

// A missing CUTYPE means INDIVIDUAL. The value UNKNOWN and unfamiliar ones both give Unknown.
ParticipantType typeOf(const QString &cutype)
{
    if (cutype.isEmpty() || cutype == QLatin1String("INDIVIDUAL"))
        return ParticipantType::Person;
    if (cutype == QLatin1String("GROUP"))
        return ParticipantType::Group;
    if (cutype == QLatin1String("RESOURCE"))
        return ParticipantType::Resource;
    if (cutype == QLatin1String("ROOM"))
        return ParticipantType::Room;
    return ParticipantType::Unknown;
}

icalparameter_cutype cutypeOf(ParticipantType type)
{
    switch (type) {
    case ParticipantType::Group:
        return ICAL_CUTYPE_GROUP;
    case ParticipantType::Resource:
        return ICAL_CUTYPE_RESOURCE;
    case ParticipantType::Room:
        return ICAL_CUTYPE_ROOM;
    case ParticipantType::Unknown:
        return ICAL_CUTYPE_UNKNOWN;
    // `write` leaves CUTYPE out for a Person and does not ask for this value.
    case ParticipantType::Person:
        break;
    }
    return ICAL_CUTYPE_INDIVIDUAL;
}

} // namespace

Attendee read(icalproperty *property)
{
    Attendee participant;
    participant.url = ical::valueText(property);
    participant.name = ical::parameterText(property, ICAL_CN_PARAMETER);
    // These values are compared without regard to case in iCalendar, so "accepted" has to read
    // like "ACCEPTED". The mapping functions compare exactly and rely on the upper-casing here.
    participant.status = statusOf(ical::parameterText(property, ICAL_PARTSTAT_PARAMETER).toUpper());
    participant.role = roleOf(ical::parameterText(property, ICAL_ROLE_PARAMETER).toUpper());
    participant.type = typeOf(ical::parameterText(property, ICAL_CUTYPE_PARAMETER).toUpper());
    participant.delegatedTo = ical::parameterTexts(property, ICAL_DELEGATEDTO_PARAMETER);
    participant.delegatedFrom = ical::parameterTexts(property, ICAL_DELEGATEDFROM_PARAMETER);
    return participant;
}

// `current` must describe what `property` holds now, as `read` gives it. A field that is equal in
// both is skipped, so with an outdated `current` an old parameter could stay in place.
void write(icalproperty *property, const Attendee &current, const Attendee &wanted)
{
    // The property takes ownership of the new value and frees the one it had.
    if (current.url != wanted.url)
        icalproperty_set_value(property, icalvalue_new_caladdress(ical::utf8(wanted.url).constData()));
    if (current.name != wanted.name) {
        // Adding a parameter appends it and does not replace one of the same kind, so the old one
        // is removed first, here and below. An empty name ends with no CN at all.
        icalproperty_remove_parameter_by_kind(property, ICAL_CN_PARAMETER);
        if (!wanted.name.isEmpty())
            icalproperty_add_parameter(property, icalparameter_new_cn(ical::parameterValue(wanted.name).constData()));
    }
    if (current.status != wanted.status) {
        icalproperty_remove_parameter_by_kind(property, ICAL_PARTSTAT_PARAMETER);
        icalproperty_add_parameter(property, partstatParameter(wanted.status));
    }
    if (current.role != wanted.role) {
        icalproperty_remove_parameter_by_kind(property, ICAL_ROLE_PARAMETER);
        icalproperty_add_parameter(property, icalparameter_new_role(roleParameterOf(wanted.role)));
    }
    if (current.type != wanted.type) {
        icalproperty_remove_parameter_by_kind(property, ICAL_CUTYPE_PARAMETER);
        // Person is what a missing CUTYPE means, so a change from Group to Person only removes the
        // parameter.
        if (wanted.type != ParticipantType::Person)
            icalproperty_add_parameter(property, icalparameter_new_cutype(cutypeOf(wanted.type)));
    }
    if (current.delegatedTo != wanted.delegatedTo)
        ical::setParameterTexts(property, ICAL_DELEGATEDTO_PARAMETER, wanted.delegatedTo);
    if (current.delegatedFrom != wanted.delegatedFrom)
        ical::setParameterTexts(property, ICAL_DELEGATEDFROM_PARAMETER, wanted.delegatedFrom);
}

// The caller owns the property until it adds it to a component.
icalproperty *create(icalproperty_kind kind, const Attendee &participant)
{
    icalproperty *property = icalproperty_new(kind);
    icalproperty_set_value(property, icalvalue_new_caladdress(ical::utf8(participant.url).constData()));
    // With only an address set, this reads as an empty name, Pending, Required and Person: the
    // defaults against which `write` compares.
    Attendee bare = read(property);
    // Attendees carry their answer explicitly; an organizer only what differs from the defaults.
    if (kind == ICAL_ATTENDEE_PROPERTY)
        bare.status = ParticipantStatus::Unknown;
    // A Pending attendee differs from Unknown and gets PARTSTAT=NEEDS-ACTION, while a Pending
    // organizer equals `bare` and gets no PARTSTAT. An attendee whose status is itself Unknown
    // gets none either. Required and Person are left out for both kinds.
    write(property, bare, participant);
    return property;
}

} // namespace talvor::ParticipantCodec
