/*
 * Builds the iCalendar text of a meeting and reads it back. The UID is derived first and passed to
 * inviteCalendarText, which also writes the operation id into a private property.
 * inviteOperationOf finds that id in a stored text, and inviteRequestText strips it for the copy
 * that goes out by mail.
 */
#include "invitations/InviteMeeting.h"

#include "core/CanonicalJson.h"
#include "core/Sha256.h"
#include "core/SlotMarker.h"
#include "platform/eventstore/ICalendarText.h"

#include <QJsonArray>
#include <QJsonObject>

namespace talvor {

namespace {

const QByteArray operationProperty = QByteArrayLiteral("X-TALVOR-OPERATION");

QString mailto(const QString &email)
{
    return QStringLiteral("mailto:") + email;
}

} // namespace

// The notes are not part of the seed, so editing them alone keeps the UID. The guests are hashed
// as an ordered list, so the same guests in another order give another UID. The result is 71
// characters: 7 for the prefix and 64 hex digits.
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

// The stamp comes from the caller; no clock is read here.
QByteArray inviteCalendarText(const InviteMeeting &meeting, const QString &uid, const QString &operationId, Date stamp)
{
    ICalendarEvent event;
    event.uid = uid;
    event.stamp = stamp;
    event.start = meeting.start;
    event.end = meeting.end;
    event.summary = meeting.title;
    event.location = meeting.location;
    event.description = appendSlotMarker(meeting.notes, uid);
    event.organizer = mailto(meeting.organizerEmail);
    for (const QString &guest : meeting.attendeeEmails)
        event.attendees.append(mailto(guest));
    event.ownProperties.append({operationProperty, operationId});
    return ICalendarText::withEvent("-//Talvor//Invitations//EN", event).serialized();
}

std::optional<QByteArray> inviteRequestText(const QByteArray &calendarText)
{
    std::optional<ICalendarText> calendar = ICalendarText::parse(calendarText);
    if (!calendar || !calendar->isCalendarWithEvent())
        return std::nullopt;
    calendar->setRequestMethod();
    // The operation id serves the check of the stored resource and is of no use to guests.
    calendar->removeEventOwnProperty(operationProperty);
    return calendar->serialized();
}

// None both for a text that does not parse and for an event without the property; the caller
// cannot tell the two apart.
std::optional<QString> inviteOperationOf(const QByteArray &calendarText)
{
    const std::optional<ICalendarText> calendar = ICalendarText::parse(calendarText);
    return calendar ? calendar->eventOwnProperty(operationProperty) : std::nullopt;
}

} // namespace talvor
