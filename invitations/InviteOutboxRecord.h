#pragma once

#include "core/Date.h"
#include "invitations/InviteAccount.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// What one invitation send carries, kept whole so that a later check can continue exactly it.
struct InviteOutboxPayload {
    InviteProvider provider = InviteProvider::CalDAV;
    QString organizerEmail;
    QString subject;
    QStringList attendeeEmails;
    // The meeting's UID and the collection it is created in.
    QString uid;
    QString calendarUrl;
    // The iCalendar text sent.
    QByteArray calendarText;

    bool operator==(const InviteOutboxPayload &) const = default;
};

// One operation of the outbox, by its operation id. `sourceKey` names what the send is for
// (an event being made, a booked slot), so that two operations never send the same thing.
struct InviteOutboxRecord {
    // prepared: recorded, not yet sent; sending: the request may be under way or may have
    // reached the server; sent: confirmed; failed: the server refused it; uncertain: the
    // outcome is not known.
    enum class State { Prepared, Sending, Sent, Failed, Uncertain };

    QString id;
    QString sourceKey;
    State state = State::Prepared;
    InviteOutboxPayload payload;
    Date createdAt;
    Date updatedAt;
    // Why it failed or is uncertain, in the words shown then.
    QString message;
    // A terminal record compacted after its age: id, source key, state and dates only.
    bool tombstone = false;

    // Not yet settled: it must not be compacted and owns its source key.
    bool isUnresolved() const { return isUnresolved(state); }
    static bool isUnresolved(State state)
    {
        return state == State::Prepared || state == State::Sending || state == State::Uncertain;
    }

    QJsonObject toJson() const;
    static std::optional<InviteOutboxRecord> fromJson(const QJsonObject &object);

    bool operator==(const InviteOutboxRecord &) const = default;
};

// The operation other than `id` that owns `sourceKey` among `records`: one sent (or compacted
// after it was) or one not yet settled; none while the key is free.
const InviteOutboxRecord *sourceOwner(const QList<InviteOutboxRecord> &records, const QString &sourceKey,
                                      const QString &id);

QString rawValue(InviteOutboxRecord::State state);
std::optional<InviteOutboxRecord::State> inviteOutboxStateFrom(QStringView raw);
// The label of the list of unfinished deliveries ("send interrupted" for a record left sending).
QString stateLabel(InviteOutboxRecord::State state);

} // namespace talvor
