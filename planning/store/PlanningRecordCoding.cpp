/*
 * Reads and writes single records of a planning state, turning each failure of the codec or the
 * checks into a PlanningStoreError. Object reads go through the shared decode cache, while links
 * have a decoder of their own.
 */
#include "planning/store/PlanningRecordCoding.h"

#include "core/json/StrictJson.h"
#include "planning/records/PlanningRecordCheck.h"

using namespace Qt::StringLiterals;

namespace talvor {

Result<PlanningObject, PlanningStoreError> storedObject(const PlanningStoreState &state, const QString &reference)
{
    // The record name is built from the reference, so "a1" is looked up as "object-a1"; the
    // entry's type is not compared here.
    const std::optional<QByteArray> payload = state.storedPayload(u"object-"_s + reference);
    if (!payload)
        return Failure{PlanningStoreError{PlanningError::UnsupportedRecord}};
    return decodeStoredRecord<PlanningObject>(*payload);
}

Result<void, PlanningStoreError> writeCheckedPayload(PlanningStoreState &state, const QString &name, QStringView type,
                                                     const QByteArray &payload)
{
    // The check runs before the upsert, so a rejected payload leaves the state as it was.
    if (const Result<QByteArray, PlanningRecordError> valid = validatePlanningRecord(type, name, std::nullopt, payload); !valid)
        return Failure{PlanningStoreError::from(valid.error())};
    state.upsertRecord(name, type, payload);
    return {};
}

Result<LinkRecord, PlanningStoreError> decodeValidLink(const QByteArray &payload)
{
    // Not remembered in the decode cache: each call parses the payload again.
    const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
    if (!json)
        return Failure{PlanningStoreError{json.error()}};
    Result<LinkRecord, JsonDecodeError> link = LinkRecord::fromJson(*json);
    if (!link)
        return Failure{PlanningStoreError{link.error()}};
    if (const Result<void, LinkRecord::Invalid> valid = link->validate(); !valid)
        return Failure{PlanningStoreError{valid.error()}};
    return std::move(link).value();
}

} // namespace talvor
