#pragma once

#include "platform/eventstore/StoreTypes.h"

#include <QString>
#include <QStringList>

namespace talvor {

// An account that holds calendars and reminder lists.
struct StoreSource {
    QString identifier;
    QString title;
    SourceType type = SourceType::Local;
    // The user's own calendar addresses in this account, without "mailto:".
    QStringList ownAddresses;

    // Whether `address` ("mailto:..." or bare) is one of the user's own.
    bool isOwnAddress(const QString &address) const;

    bool operator==(const StoreSource &) const = default;
};

} // namespace talvor
