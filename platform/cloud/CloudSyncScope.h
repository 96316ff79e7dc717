#pragma once

#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudPendingChange.h"

#include <QList>

#include <optional>

namespace talvor {

// The zones a fetch or send of a sync engine is about: all of them, or the ones listed.
class CloudSyncScope {
public:
    static CloudSyncScope all() { return CloudSyncScope(std::nullopt); }
    static CloudSyncScope zones(QList<CloudZoneID> zoneIDs) { return CloudSyncScope(std::move(zoneIDs)); }

    bool isAll() const { return !m_zoneIDs.has_value(); }
    // The zones listed, in their order; empty for all.
    QList<CloudZoneID> zoneIDs() const { return m_zoneIDs.value_or(QList<CloudZoneID>()); }

    bool contains(const CloudZoneID &zoneID) const { return !m_zoneIDs || m_zoneIDs->contains(zoneID); }
    bool contains(const CloudRecordID &recordID) const { return contains(recordID.zoneID); }
    bool contains(const CloudPendingRecordZoneChange &change) const { return contains(change.recordID.zoneID); }

    bool operator==(const CloudSyncScope &) const = default;

private:
    explicit CloudSyncScope(std::optional<QList<CloudZoneID>> zoneIDs) : m_zoneIDs(std::move(zoneIDs)) {}

    std::optional<QList<CloudZoneID>> m_zoneIDs;
};

struct CloudFetchChangesOptions {
    CloudSyncScope scope = CloudSyncScope::all();
};

struct CloudSendChangesOptions {
    CloudSyncScope scope = CloudSyncScope::all();
};

} // namespace talvor
