/*
 * Tells whether an address belongs to the account, ignoring case and a leading scheme.
 */
#include "platform/eventstore/StoreSource.h"

namespace talvor {

bool StoreSource::isOwnAddress(const QString &address) const
{
    static const QString scheme = QStringLiteral("mailto:");
    // Only the argument is stripped; entries of ownAddresses must already be bare.
    const QString bare = address.startsWith(scheme, Qt::CaseInsensitive) ? address.mid(scheme.size()) : address;
    for (const QString &own : ownAddresses) {
        if (own.compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace talvor
