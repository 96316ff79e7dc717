#pragma once

#include "core/Date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// A new meeting to send with its invitation: a timed, non-repeating event with guests.
struct InviteMeeting {
    QString title;
    QString location;
    // The notes as the user wrote them, without a marker.
    QString notes;
    Date start;
    Date end;
    QString organizerEmail;
    QStringList attendeeEmails;

    bool operator==(const InviteMeeting &) const = default;
};

// The meeting's UID: "talvor-" and the lower-case SHA-256 of its seed (the meeting's fields
// and the operation id), so one operation always names one resource.
QString inviteMeetingUid(const InviteMeeting &meeting, const QString &operationId);

// The VCALENDAR of the meeting as a CalDAV server stores it: one VEVENT with the UID, the
// times in UTC, the organizer, each guest as a required participant asked to answer, the
// notes with the marker of the UID, and the operation id in X-TALVOR-OPERATION, by which a
// later check recognises the resource.
QByteArray inviteCalendarText(const InviteMeeting &meeting, const QString &uid, const QString &operationId,
                              Date stamp);

// The meeting of a calendar text as an invitation to send by mail: the same VCALENDAR with
// METHOD:REQUEST (RFC 5546), without the operation id; none for a text that is not one.
std::optional<QByteArray> inviteRequestText(const QByteArray &calendarText);

// The operation id a stored resource names, or none.
std::optional<QString> inviteOperationOf(const QByteArray &calendarText);

} // namespace talvor
