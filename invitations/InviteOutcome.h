#pragma once

#include <QString>

namespace talvor {

// How sending the invitations of a meeting ended. Partial success counts as sent for every
// guard: the operation is marked sent and is never sent again.
struct InviteOutcome {
    enum class Kind { Sent, Failed, Uncertain, PartialSuccess, NeedsAccount };

    Kind kind = Kind::Failed;
    // Sent: the number of guests and the channel's name.
    int count = 0;
    QString provider;
    // Failed, uncertain, partial success: the text shown as it is.
    QString message;

    static InviteOutcome sent(int count, QString provider) { return {Kind::Sent, count, std::move(provider), {}}; }
    static InviteOutcome failed(QString message) { return {Kind::Failed, 0, {}, std::move(message)}; }
    static InviteOutcome uncertain(QString message) { return {Kind::Uncertain, 0, {}, std::move(message)}; }
    static InviteOutcome partialSuccess(QString message) { return {Kind::PartialSuccess, 0, {}, std::move(message)}; }
    static InviteOutcome needsAccount() { return {Kind::NeedsAccount, 0, {}, {}}; }

    bool countsAsSent() const { return kind == Kind::Sent || kind == Kind::PartialSuccess; }
    // "sent" and the count and channel, "failed", "uncertain" or "partialSuccess" and the
    // message, or "needsAccount".
    QString identity() const;
};

} // namespace talvor
