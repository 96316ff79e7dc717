#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudChanges.h"
#include "platform/cloud/CloudDecodingError.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudPendingChange.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace talvor {

// What a sync engine remembers between runs: the account it worked for, how far it has
// fetched the database and each zone, which zones still have changes to fetch, the changes
// still to send, and the subscription it registered. Callers keep it as JSON.
struct CloudSyncStateSerialization {
    std::optional<QString> userRecordName;
    std::optional<CloudChangeToken> databaseChangeToken;
    QMap<CloudZoneID, CloudChangeToken> zoneChangeTokens;
    // Zones reported changed that a fetch of a narrower scope has not fetched yet, ascending.
    QList<CloudZoneID> zonesToFetch;
    // In the order they were added, each once.
    QList<CloudPendingRecordZoneChange> pendingRecordZoneChanges;
    std::optional<QString> savedSubscriptionID;

    bool operator==(const CloudSyncStateSerialization &) const = default;

    // One compact JSON object with sorted keys: "formatVersion" 1, "user", "databaseToken",
    // "zoneTokens", "zonesToFetch", "pending", "subscription"; tokens in base64.
    QByteArray toJson() const;
    // Reads only what toJson writes: another version, unknown or missing keys, wrong types,
    // invalid names, bad base64 and repeated entries all fail.
    static Result<CloudSyncStateSerialization, CloudDecodingError> fromJson(const QByteArray &json);
};

} // namespace talvor
