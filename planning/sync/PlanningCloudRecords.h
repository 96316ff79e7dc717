#pragma once

#include "core/Result.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/sync/PlanningSyncError.h"
#include "planning/sync/PlanningUploadFolder.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>

namespace talvor {

// How planning records look in the cloud: the four record zones, the record id of a store
// entry, the fields of a record (the payload as a file asset, its SHA-256 and the schema
// version of its type), and the checks a record fetched from the cloud passes before the store
// sees it. A verification namespace gives a sync zones and a subscription of its own beside
// the normal ones.
class PlanningCloudRecords {
public:
    static constexpr QStringView payloadKey = u"payload";
    static constexpr QStringView digestKey = u"payloadSHA256";
    static constexpr QStringView schemaVersionKey = u"schemaVersion";
    // The largest payload file a fetched record may carry.
    static constexpr qint64 maximumPayloadBytes = 8'000'000;
    // The base zone names in the order zones are prepared, fetched and sent.
    static constexpr std::array<QStringView, 4> baseZoneNames{u"TalvorRelationshipsV1", u"TalvorTimeBlocksV1",
                                                               u"TalvorTimeBlocksV2", u"TalvorPlanningExtensionsV1"};
    static constexpr QStringView baseSubscriptionID = u"talvor-macos-planning-v2";

    explicit PlanningCloudRecords(std::optional<QUuid> verificationNamespace = std::nullopt)
        : m_namespace(std::move(verificationNamespace))
    {
    }

    const std::optional<QUuid> &verificationNamespace() const { return m_namespace; }

    // The base name itself, or "TalvorPlanningVerification-<namespace>-<base name>".
    QString zoneName(QStringView baseZoneName) const;
    // The four zones of the current user, in the order of baseZoneNames.
    QList<CloudZoneID> zoneIDs() const;
    // "talvor-macos-planning-v2", followed by "-<namespace>" with a namespace.
    QString subscriptionID() const;

    // The record of an entry: its name, in the zone of its type.
    CloudRecordID recordID(const QString &recordName, QStringView recordType) const;
    CloudRecordID recordID(const PlanningStoreEntry &entry) const { return recordID(entry.name, entry.type); }

    // The record to upload for `entry`: an update of the server record its kept system fields
    // name, or a new record without them; the payload written as a file of `folder`. Kept
    // system fields of another record or type: PlanningError::UnsupportedRecord.
    Result<CloudRecord, PlanningSyncError> outgoingRecord(const PlanningStoreEntry &entry,
                                                          const PlanningUploadFolder &folder) const;

    // A record fetched from the cloud, read and checked.
    struct Fetched {
        QString name;
        QString type;
        QByteArray payload;
        // The archived system fields to keep with the payload; none when the digest or the
        // schema version does not fit, and the payload is only to be set aside.
        std::optional<QByteArray> systemFields;
    };
    // Refuses, as PlanningError::UnsupportedRecord, a record outside the planning zones or in
    // the wrong one for its type, without a payload asset, or with a payload above
    // maximumPayloadBytes; a payload file that cannot be read fails with its file error.
    Result<Fetched, PlanningSyncError> readFetched(const CloudRecord &record) const;

    // The lower-case hexadecimal SHA-256 of the UTF-8 bytes of the user's record name: the same
    // for one user everywhere, and the user's name itself is never kept.
    static QString accountID(const QString &userRecordName);
    // 2 for second-version time blocks, 1 for every other type.
    static qint64 schemaVersion(QStringView recordType);

private:
    std::optional<QUuid> m_namespace;
};

} // namespace talvor
