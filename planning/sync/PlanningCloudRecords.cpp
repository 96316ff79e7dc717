/*
 * Translates between store entries and cloud records in both directions. outgoingRecord starts
 * from the kept system fields or a new record and fills in payload, digest and schema version;
 * readFetched checks zone, payload size, digest and version before it hands the bytes on. Both
 * derive zones through zoneName, so a verification namespace shifts the record ids and the zone
 * checks together.
 */
#include "planning/sync/PlanningCloudRecords.h"

#include "core/Sha256.h"
#include "core/UuidText.h"
#include "planning/records/PlanningRecordTypes.h"

namespace talvor {

QString PlanningCloudRecords::zoneName(QStringView baseZoneName) const
{
    if (!m_namespace)
        return baseZoneName.toString();
    return QStringLiteral("TalvorPlanningVerification-") + uuidText(*m_namespace) + u'-' + baseZoneName.toString();
}

QList<CloudZoneID> PlanningCloudRecords::zoneIDs() const
{
    QList<CloudZoneID> zones;
    for (QStringView base : baseZoneNames)
        zones.append(CloudZoneID{zoneName(base)});
    return zones;
}

QString PlanningCloudRecords::subscriptionID() const
{
    if (!m_namespace)
        return baseSubscriptionID.toString();
    return baseSubscriptionID.toString() + u'-' + uuidText(*m_namespace);
}

CloudRecordID PlanningCloudRecords::recordID(const QString &recordName, QStringView recordType) const
{
    return CloudRecordID{recordName, CloudZoneID{zoneName(planningZoneName(recordType))}};
}

Result<CloudRecord, PlanningSyncError> PlanningCloudRecords::outgoingRecord(const PlanningStoreEntry &entry,
                                                                            const PlanningUploadFolder &folder) const
{
    const CloudRecordID id = recordID(entry);
    CloudRecord record(entry.type, id);
    if (entry.systemFields) {
        Result<CloudRecord, CloudDecodingError> kept = CloudRecord::fromEncodedSystemFields(*entry.systemFields);
        if (!kept)
            return Failure{PlanningSyncError{kept.error()}};
        // The zone is part of the id, so system fields kept under another verification namespace
        // are refused here as well.
        if (kept->recordID() != id || kept->recordType() != entry.type)
            return Failure{PlanningSyncError{PlanningError::UnsupportedRecord}};
        record = std::move(kept).value();
    }
    Result<QString, FileError> file = folder.write(entry.payload);
    // Written after the system-field checks, so an entry refused there leaves no payload file
    // behind.
    if (!file)
        return Failure{PlanningSyncError{file.error()}};
    record.setValue(payloadKey.toString(), CloudAsset::fromFile(*file));
    record.setValue(digestKey.toString(), sha256Hex(entry.payload));
    record.setValue(schemaVersionKey.toString(), schemaVersion(entry.type));
    return record;
}

Result<PlanningCloudRecords::Fetched, PlanningSyncError> PlanningCloudRecords::readFetched(const CloudRecord &record) const
{
    const Failure unsupported{PlanningSyncError{PlanningError::UnsupportedRecord}};
    const CloudZoneID &zone = record.recordID().zoneID;
    // The first test refuses zones outside the four; the second refuses a planning zone that
    // belongs to another record type.
    if (!zoneIDs().contains(zone) || zone.zoneName != zoneName(planningZoneName(record.recordType())))
        return unsupported;
    const Result<CloudAsset, CloudFieldReadError> asset = record.asset(payloadKey.toString());
    if (!asset || asset->filePath().isEmpty())
        return unsupported;
    // One byte more than allowed is read, so that a larger file is refused without reading it
    // whole, whatever size it had when it was listed.
    Result<QByteArray, FileError> payload = asset->readUpTo(maximumPayloadBytes + 1);
    if (!payload)
        return Failure{PlanningSyncError{payload.error()}};
    // A payload of exactly 8,000,000 bytes passes; for a larger file the read yields 8,000,001 and
    // the record is refused.
    if (payload->size() > maximumPayloadBytes)
        return unsupported;

    Fetched fetched{record.recordID().recordName, record.recordType(), std::move(payload).value(), std::nullopt};
    const Result<QString, CloudFieldReadError> digest = record.string(digestKey.toString());
    const Result<qint64, CloudFieldReadError> version = record.int64(schemaVersionKey.toString());
    // A missing digest or version counts like one that does not match: the record is still
    // returned, only without system fields. The hash is taken over fetched.payload, since
    // `payload` has been moved from.
    if (digest && *digest == sha256Hex(fetched.payload) && version && *version == schemaVersion(fetched.type))
        fetched.systemFields = record.encodedSystemFields();
    return fetched;
}

QString PlanningCloudRecords::accountID(const QString &userRecordName)
{
    return sha256Hex(userRecordName.toUtf8());
}

qint64 PlanningCloudRecords::schemaVersion(QStringView recordType)
{
    return recordType == PlanningRecordTypes::timeBlockV2 ? 2 : 1;
}

} // namespace talvor
