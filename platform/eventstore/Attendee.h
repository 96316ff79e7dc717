#pragma once

#include "platform/eventstore/StoreTypes.h"

#include <QString>
#include <QStringList>

namespace talvor {

enum class ParticipantStatus { Unknown = 0, Pending = 1, Accepted = 2, Declined = 3, Tentative = 4, Delegated = 5, Completed = 6, InProcess = 7 };
enum class ParticipantRole { Unknown = 0, Required = 1, Optional = 2, Chair = 3, NonParticipant = 4 };
enum class ParticipantType { Unknown = 0, Person = 1, Room = 2, Resource = 3, Group = 4 };

// An attendee or the organizer of an event. `url` is the calendar address ("mailto:...").
struct Attendee {
    QString url;
    QString name;
    ParticipantStatus status = ParticipantStatus::Pending;
    ParticipantRole role = ParticipantRole::Required;
    ParticipantType type = ParticipantType::Person;
    // The calendar addresses the attendee handed the invitation to, or had it from.
    QStringList delegatedTo;
    QStringList delegatedFrom;
    // The address is one of the account's own addresses.
    bool isCurrentUser = false;
    ComponentOrigin origin;

    // The address without its "mailto:" scheme.
    QString emailAddress() const;

    // Equal in everything but where they were read from.
    bool operator==(const Attendee &other) const;
};

} // namespace talvor
