#include "invitations/InviteMeeting.h"

#include "core/CanonicalJson.h"
#include "core/Sha256.h"
#include "core/SlotMarker.h"

#include <QJsonArray>
#include <QJsonObject>

#include <libical/ical.h>

#include <memory>

namespace talvor {

namespace {

constexpr const char *operationProperty = "X-TALVOR-OPERATION";

struct ComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype icalUtc(Date date)
{
    return icaltime_from_timet_with_zone(time_t(date.unixSeconds()), 0, icaltimezone_get_utc_timezone());
}

QByteArray mailto(const QString &email)
{
    return "mailto:" + email.toUtf8();
}

} // namespace

QString inviteMeetingUid(const InviteMeeting &meeting, const QString &operationId)
{
    const QJsonObject seed{{QStringLiteral("operation"), operationId},
                           {QStringLiteral("title"), meeting.title},
                           {QStringLiteral("location"), meeting.location},
                           {QStringLiteral("start"), meeting.start.secondsSinceReference()},
                           {QStringLiteral("end"), meeting.end.secondsSinceReference()},
                           {QStringLiteral("organizer"), meeting.organizerEmail},
                           {QStringLiteral("attendees"), QJsonArray::fromStringList(meeting.attendeeEmails)}};
    return QStringLiteral("talvor-") + sha256Hex(canonicalJson(seed));
}

QByteArray inviteCalendarText(const InviteMeeting &meeting, const QString &uid, const QString &operationId, Date stamp)
{
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Talvor//Invitations//EN"));
    icalcomponent *event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icalUtc(stamp)));
    icalcomponent_add_property(event, icalproperty_new_created(icalUtc(stamp)));
    icalcomponent_add_property(event, icalproperty_new_dtstart(icalUtc(meeting.start)));
    icalcomponent_add_property(event, icalproperty_new_dtend(icalUtc(meeting.end)));
    icalcomponent_add_property(event, icalproperty_new_sequence(0));
    icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_CONFIRMED));
    icalcomponent_add_property(event, icalproperty_new_summary(meeting.title.toUtf8().constData()));
    if (!meeting.location.isEmpty())
        icalcomponent_add_property(event, icalproperty_new_location(meeting.location.toUtf8().constData()));
    const QString notes = appendSlotMarker(meeting.notes, uid);
    icalcomponent_add_property(event, icalproperty_new_description(notes.toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_organizer(mailto(meeting.organizerEmail).constData()));
    for (const QString &guest : meeting.attendeeEmails) {
        icalproperty *attendee = icalproperty_new_attendee(mailto(guest).constData());
        icalproperty_add_parameter(attendee, icalparameter_new_role(ICAL_ROLE_REQPARTICIPANT));
        icalproperty_add_parameter(attendee, icalparameter_new_partstat(ICAL_PARTSTAT_NEEDSACTION));
        icalproperty_add_parameter(attendee, icalparameter_new_rsvp(ICAL_RSVP_TRUE));
        icalproperty_add_parameter(attendee, icalparameter_new_cutype(ICAL_CUTYPE_INDIVIDUAL));
        icalcomponent_add_property(event, attendee);
    }
    icalproperty *operation = icalproperty_new_x(operationId.toUtf8().constData());
    icalproperty_set_x_name(operation, operationProperty);
    icalcomponent_add_property(event, operation);
    icalcomponent_add_component(calendar.get(), event);
    char *text = icalcomponent_as_ical_string(calendar.get());
    return QByteArray(text);
}

std::optional<QByteArray> inviteRequestText(const QByteArray &calendarText)
{
    Component calendar(icalparser_parse_string(calendarText.constData()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT
        || !icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT))
        return std::nullopt;
    icalcomponent_add_property(calendar.get(), icalproperty_new_method(ICAL_METHOD_REQUEST));
    for (icalcomponent *event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        icalproperty *property = icalcomponent_get_first_property(event, ICAL_X_PROPERTY);
        while (property) {
            icalproperty *next = icalcomponent_get_next_property(event, ICAL_X_PROPERTY);
            if (qstrcmp(icalproperty_get_x_name(property), operationProperty) == 0) {
                icalcomponent_remove_property(event, property);
                icalproperty_free(property);
            }
            property = next;
        }
    }
    return QByteArray(icalcomponent_as_ical_string(calendar.get()));
}

std::optional<QString> inviteOperationOf(const QByteArray &calendarText)
{
    Component calendar(icalparser_parse_string(calendarText.constData()));
    if (!calendar)
        return std::nullopt;
    icalcomponent *event = icalcomponent_isa(calendar.get()) == ICAL_VEVENT_COMPONENT
                               ? calendar.get()
                               : icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    if (!event)
        return std::nullopt;
    for (icalproperty *property = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(property), operationProperty) == 0)
            return QString::fromUtf8(icalproperty_get_x(property));
    }
    return std::nullopt;
}

} // namespace talvor
