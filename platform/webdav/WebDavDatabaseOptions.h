#pragma once

#include <QtGlobal>

namespace talvor {

struct WebDavDatabaseOptions {
    // A snapshot is written once this many commits followed the last one.
    qint64 snapshotInterval = 64;
    // How long a claimed commit number without a commit that reads may still be a writer at
    // work (its assets are on the server before it claims); after it the number is void.
    int inFlightSeconds = 120;
    // How often a batch that lost the race for its commit number tries the next number.
    int commitAttempts = 8;
};

} // namespace talvor
