/*
 * Checks, names and converts edges between two planning references. validate() tests the fields
 * common to both kinds and leaves the rules that depend on the kind to isProven(), while
 * recordName() maps the same two kinds to name prefixes. fromJson() only decodes, so a decoded
 * edge has met none of these rules until validate() has run.
 */
#include "planning/records/IdentityEdge.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"

using namespace Qt::StringLiterals;

namespace talvor::PlanningExtensions {
namespace {

bool isLocalItemType(const QString &objectType)
{
    return objectType == u"reminder" || objectType == u"event";
}

} // namespace

Result<void, Invalid> IdentityEdge::validate() const
{
    const bool knownObjectType = isLocalItemType(objectType) || objectType == u"contact" || objectType == u"calendar";
    if (schemaVersion != 1 || !isUuidText(id) || !isValidPlanningID(fromReferenceID) || !isValidPlanningID(toReferenceID)
        || fromReferenceID == toReferenceID || !knownObjectType || !isUuidText(operationID)
        || !isProven())
        return Failure{Invalid::InvalidRecord};
    return {};
}

bool IdentityEdge::isProven() const
{
    // "sameObject" has no direction, so demanding the smaller reference first leaves one way to
    // write a pair: "a" to "b" passes and "b" to "a" fails. In "restoredAs" the direction carries
    // meaning, so no order is asked for there.
    if (kind == u"sameObject")
        return codePointLess(fromReferenceID, toReferenceID)
               && (proof == u"userConfirmed" || (proof == u"exactLocalObject" && isLocalItemType(objectType)));
    if (kind == u"restoredAs")
        return (proof == u"userConfirmed" || proof == u"localRecreation") && isLocalItemType(objectType);
    // An unknown kind ends here, which is how validate() comes to reject it.
    return false;
}

std::optional<QString> IdentityEdge::recordName() const
{
    if (kind == u"sameObject")
        return u"alias-"_s + id;
    if (kind == u"restoredAs")
        return u"redirect-"_s + id;
    return std::nullopt;
}

QJsonObject IdentityEdge::toJson() const
{
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"id"_s, id},
        {u"kind"_s, kind},
        {u"fromReferenceID"_s, fromReferenceID},
        {u"toReferenceID"_s, toReferenceID},
        {u"objectType"_s, objectType},
        {u"proof"_s, proof},
        {u"operationID"_s, operationID},
        {u"revoked"_s, revoked},
    };
}

Result<IdentityEdge, JsonDecodeError> IdentityEdge::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    IdentityEdge edge;
    edge.schemaVersion = reader.integer("schemaVersion"_L1);
    edge.id = reader.string("id"_L1);
    edge.kind = reader.string("kind"_L1);
    edge.fromReferenceID = reader.string("fromReferenceID"_L1);
    edge.toReferenceID = reader.string("toReferenceID"_L1);
    edge.objectType = reader.string("objectType"_L1);
    edge.proof = reader.string("proof"_L1);
    edge.operationID = reader.string("operationID"_L1);
    edge.revoked = reader.boolean("revoked"_L1);
    // The keys are read without a check in between; whether they could all be read shows only in
    // this result.
    return reader.result(edge);
}

bool IdentityEdge::operator==(const IdentityEdge &other) const
{
    // Texts that are canonically equivalent count as equal, so a new field needs a comparison here
    // to be noticed when two copies of an edge are compared.
    return schemaVersion == other.schemaVersion && canonicallyEqual(id, other.id) && canonicallyEqual(kind, other.kind)
           && canonicallyEqual(fromReferenceID, other.fromReferenceID)
           && canonicallyEqual(toReferenceID, other.toReferenceID) && canonicallyEqual(objectType, other.objectType)
           && canonicallyEqual(proof, other.proof) && canonicallyEqual(operationID, other.operationID)
           && revoked == other.revoked;
}

} // namespace talvor::PlanningExtensions
