/*
 * Joins the kind and the fields that matter to it into one text without separators, so 3 guests
 * through CalDAV give "sent3CalDAV"; the mail of a meeting saved without invitations is left out.
 */
#include "invitations/InviteOutcome.h"

namespace talvor {

QString InviteOutcome::identity() const
{
    switch (kind) {
    case Kind::Sent:
        return QStringLiteral("sent") + QString::number(count) + provider;
    case Kind::Failed:
        return QStringLiteral("failed") + message;
    case Kind::Uncertain:
        return QStringLiteral("uncertain") + message;
    case Kind::PartialSuccess:
        return QStringLiteral("partialSuccess") + message;
    case Kind::NeedsAccount:
        return QStringLiteral("needsAccount");
    case Kind::SavedWithoutInvitations:
        return QStringLiteral("savedWithoutInvitations") + QString::number(count);
    }
    return {};
}

} // namespace talvor
