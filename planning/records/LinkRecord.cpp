/*
 * Validates, merges and converts one link between two planning references. merged() relies on
 * validate() for both copies and on operator== to compare them with the deletion mark set aside. A
 * new field therefore has to enter operator==, toJson() and fromJson() to take part in merging and
 * storage.
 */
#include "planning/records/LinkRecord.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"

using namespace Qt::StringLiterals;

namespace talvor {

Result<void, LinkRecord::Invalid> LinkRecord::validate() const
{
    // The version is tested first, so a record of another version reports that even when its
    // fields would fail too.
    if (schemaVersion != 1)
        return Failure{Invalid::UnsupportedSchemaVersion};
    for (const QString *token : {&id, &sourceReferenceID, &targetReferenceID, &relation}) {
        if (!isValidPlanningID(*token))
            return Failure{Invalid::InvalidField};
    }
    // Tokens are ASCII, so plain comparison is text comparison here.
    if (sourceReferenceID == targetReferenceID || createdAtMilliseconds < 0)
        return Failure{Invalid::InvalidField};
    return {};
}

// For two valid copies the outcome is the same whichever one the call is made on; when both are
// invalid, the error of this copy is returned.
Result<LinkRecord, LinkRecord::Invalid> LinkRecord::merged(const LinkRecord &other) const
{
    if (const auto valid = validate(); !valid)
        return Failure{valid.error()};
    if (const auto valid = other.validate(); !valid)
        return Failure{valid.error()};
    // The mark is cleared on copies, so that it cannot cause a conflict while the real marks stay
    // available for the result. Copies created at 5 and 6 milliseconds still conflict.
    LinkRecord live = *this;
    LinkRecord otherLive = other;
    live.deleted = otherLive.deleted = false;
    if (!(live == otherLive))
        return Failure{Invalid::Conflict};
    LinkRecord result = *this;
    // One deleted copy is enough: false merged with true gives true, and a later merge with an
    // undeleted copy leaves it true.
    result.deleted = deleted || other.deleted;
    return result;
}

QJsonObject LinkRecord::toJson() const
{
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"id"_s, id},
        {u"sourceReferenceID"_s, sourceReferenceID},
        {u"targetReferenceID"_s, targetReferenceID},
        {u"relation"_s, relation},
        {u"createdAtMilliseconds"_s, createdAtMilliseconds},
        {u"deleted"_s, deleted},
    };
}

Result<LinkRecord, JsonDecodeError> LinkRecord::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    LinkRecord record;
    record.schemaVersion = reader.integer("schemaVersion"_L1);
    record.id = reader.string("id"_L1);
    record.sourceReferenceID = reader.string("sourceReferenceID"_L1);
    record.targetReferenceID = reader.string("targetReferenceID"_L1);
    record.relation = reader.string("relation"_L1);
    record.createdAtMilliseconds = reader.integer("createdAtMilliseconds"_L1);
    record.deleted = reader.boolean("deleted"_L1);
    return reader.result(record);
}

bool LinkRecord::operator==(const LinkRecord &other) const
{
    return schemaVersion == other.schemaVersion && canonicallyEqual(id, other.id)
           && canonicallyEqual(sourceReferenceID, other.sourceReferenceID)
           && canonicallyEqual(targetReferenceID, other.targetReferenceID) && canonicallyEqual(relation, other.relation)
           && createdAtMilliseconds == other.createdAtMilliseconds && deleted == other.deleted;
}

} // namespace talvor
