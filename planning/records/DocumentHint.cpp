/*
 * Checks, names, encodes and compares the record that ties a planning reference to a note
 * document. Decoding does not apply the content rules, so a decoded hint still has to go through
 * validate().
 */
#include "planning/records/DocumentHint.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"

using namespace Qt::StringLiterals;

namespace talvor::PlanningExtensions {

Result<void, Invalid> DocumentHint::validate() const
{
    // The reference must be exactly "note-" plus the document ID, and the prefix is the same for
    // the kind "transcript". Since the reference is itself limited to 128 characters, the five of
    // the prefix leave at most 123 for the document ID.
    if (schemaVersion != 1 || !isUuidText(id) || !isValidPlanningID(referenceID) || !isValidPlanningID(documentID)
        || referenceID != u"note-"_s + documentID || (kind != u"note" && kind != u"transcript"))
        return Failure{Invalid::InvalidRecord};
    return {};
}

QString DocumentHint::recordName() const
{
    return u"documentHint-"_s + id;
}

QJsonObject DocumentHint::toJson() const
{
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"id"_s, id},
        {u"referenceID"_s, referenceID},
        {u"documentID"_s, documentID},
        {u"kind"_s, kind},
    };
}

Result<DocumentHint, JsonDecodeError> DocumentHint::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    DocumentHint hint;
    hint.schemaVersion = reader.integer("schemaVersion"_L1);
    hint.id = reader.string("id"_L1);
    hint.referenceID = reader.string("referenceID"_L1);
    hint.documentID = reader.string("documentID"_L1);
    hint.kind = reader.string("kind"_L1);
    return reader.result(hint);
}

bool DocumentHint::operator==(const DocumentHint &other) const
{
    // Texts compare by canonical equivalence here, whereas validate() compares them exactly.
    return schemaVersion == other.schemaVersion && canonicallyEqual(id, other.id)
           && canonicallyEqual(referenceID, other.referenceID) && canonicallyEqual(documentID, other.documentID)
           && canonicallyEqual(kind, other.kind);
}

} // namespace talvor::PlanningExtensions
