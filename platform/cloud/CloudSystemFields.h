#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "platform/cloud/CloudDecodingError.h"
#include "platform/cloud/CloudIdentifiers.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvor {

// What the database keeps about a record besides its fields: identity, type, the change tag
// of the version last seen on the server, and the server's dates.
struct CloudRecordSystemFields {
    CloudRecordID recordID;
    QString recordType;
    // None for a record the server has never saved.
    std::optional<QString> changeTag;
    std::optional<Date> creationDate;
    std::optional<Date> modificationDate;

    bool operator==(const CloudRecordSystemFields &) const = default;

    // Opaque bytes that callers keep and hand back later to update the same server record.
    // A format of ours, versioned: "TVSF", a version byte, then the values in a fixed order.
    QByteArray encoded() const;
    // Reads only what `encoded` writes: unknown versions, truncated or trailing bytes, invalid
    // UTF-8, names the database would refuse and non-finite dates all fail.
    static Result<CloudRecordSystemFields, CloudDecodingError> decode(const QByteArray &bytes);
};

} // namespace talvor
