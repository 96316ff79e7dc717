#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace talvor {

// An invitation the user may send from their own mail program: the guests, the subject and
// the iCalendar request to attach.
struct InviteMail {
    QStringList guests;
    QString subject;
    QByteArray request;

    bool operator==(const InviteMail &) const = default;
};

// How sending the invitations of a meeting ended. Partial success, and a meeting saved with
// its guests on a server that sends no invitations, count as sent for every guard: the
// operation is marked sent and is never sent again.
struct InviteOutcome {
    enum class Kind { Sent, Failed, Uncertain, PartialSuccess, NeedsAccount, SavedWithoutInvitations };

    Kind kind = Kind::Failed;
    // Sent: the number of guests and the channel's name.
    int count = 0;
    QString provider;
    // Failed, uncertain, partial success: the text shown as it is.
    QString message;
    // Saved without invitations: what the user may send by mail instead.
    InviteMail mail{};

    static InviteOutcome sent(int count, QString provider) { return {Kind::Sent, count, std::move(provider), {}}; }
    static InviteOutcome failed(QString message) { return {Kind::Failed, 0, {}, std::move(message)}; }
    static InviteOutcome uncertain(QString message) { return {Kind::Uncertain, 0, {}, std::move(message)}; }
    static InviteOutcome partialSuccess(QString message) { return {Kind::PartialSuccess, 0, {}, std::move(message)}; }
    static InviteOutcome needsAccount() { return {Kind::NeedsAccount, 0, {}, {}}; }
    static InviteOutcome savedWithoutInvitations(InviteMail mail)
    {
        return {Kind::SavedWithoutInvitations, int(mail.guests.size()), {}, {}, std::move(mail)};
    }

    bool countsAsSent() const
    {
        return kind == Kind::Sent || kind == Kind::PartialSuccess || kind == Kind::SavedWithoutInvitations;
    }
    // Whether the server took the invitations to the guests.
    bool reachedGuests() const { return kind == Kind::Sent || kind == Kind::PartialSuccess; }
    // "sent" and the count and channel, "failed", "uncertain" or "partialSuccess" and the
    // message, "needsAccount", or "savedWithoutInvitations" and the count.
    QString identity() const;
};

} // namespace talvor
