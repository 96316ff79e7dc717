/*
 * Compares attendees and strips the scheme from their calendar addresses.
 */
#include "platform/eventstore/Attendee.h"

namespace talvor {

QString Attendee::emailAddress() const
{
    static const QString scheme = QStringLiteral("mailto:");
    // Upper-case "MAILTO:" is stripped too; an address under another scheme comes back whole.
    return url.startsWith(scheme, Qt::CaseInsensitive) ? url.mid(scheme.size()) : url;
}

bool Attendee::operator==(const Attendee &other) const
{
    return url == other.url && name == other.name && status == other.status && role == other.role
        && type == other.type && delegatedTo == other.delegatedTo && delegatedFrom == other.delegatedFrom
        && isCurrentUser == other.isCurrentUser;
}

} // namespace talvor
