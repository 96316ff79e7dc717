#pragma once

#include "platform/cloud/CloudChanges.h"

#include <QString>

#include <optional>

namespace talvor {

// What a change token of a local container says: which file, which database or zone, and the
// last change it covers. The scope is the user's row for a database token and the zone's row
// for a zone token, so that a token never reads another account's or an earlier zone's changes.
struct LocalChangeToken {
    enum class Kind { Database, Zone };

    Kind kind = Kind::Zone;
    QString fileIdentity;
    qint64 scope = 0;
    qint64 sequence = 0;

    CloudChangeToken encoded() const;
    // None for bytes `encoded` does not write.
    static std::optional<LocalChangeToken> decode(const CloudChangeToken &token);
};

} // namespace talvor
