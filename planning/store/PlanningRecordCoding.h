#pragma once

#include "core/Result.h"
#include "planning/records/LinkRecord.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/PlanningObject.h"
#include "planning/store/DecodedRecordCache.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// A stored payload read back as a Record with the canonical check; a payload the process
// decoded before is not read again.
template <typename Record>
Result<Record, PlanningStoreError> decodeStoredRecord(const QByteArray &payload)
{
    DecodedRecordCache<Record> &cache = DecodedRecordCache<Record>::shared();
    if (std::optional<Record> known = cache.find(payload))
        return std::move(*known);
    Result<Record, CanonicalDecodeError> record = decodeCanonical<Record>(payload);
    if (!record)
        return Failure{PlanningStoreError::from(record.error())};
    cache.remember(payload, *record);
    return std::move(record).value();
}

// Every record of `type` in the state decoded as Record, in the state's order; fails with
// the first that does not decode.
template <typename Record>
Result<QList<Record>, PlanningStoreError> decodeStoredRecords(const PlanningStoreState &state, QStringView type)
{
    QList<Record> records;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type != type)
            continue;
        Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(entry.payload);
        if (!record)
            return Failure{record.error()};
        records.append(std::move(record).value());
    }
    return records;
}

// The object record of the planning reference `reference`; PlanningError::UnsupportedRecord
// when the state has none.
Result<PlanningObject, PlanningStoreError> storedObject(const PlanningStoreState &state, const QString &reference);

// Writes `payload`, canonical JSON, under `name` as a record of `type`: held to the record
// check as a new record, stored with the upsert rule.
Result<void, PlanningStoreError> writeCheckedPayload(PlanningStoreState &state, const QString &name, QStringView type,
                                                     const QByteArray &payload);

// Writes `record` under `name` as a record of `type`, in its canonical JSON.
template <typename Record>
Result<void, PlanningStoreError> writeCheckedRecord(PlanningStoreState &state, const QString &name, QStringView type,
                                                    const Record &record)
{
    const Result<QByteArray, JsonEncodeError> payload = encodeCanonical(record);
    if (!payload)
        return Failure{PlanningStoreError{payload.error()}};
    return writeCheckedPayload(state, name, type, *payload);
}

// A link payload read with the plain JSON decoder (no canonical check) and held to the link
// rules.
Result<LinkRecord, PlanningStoreError> decodeValidLink(const QByteArray &payload);

} // namespace talvor
