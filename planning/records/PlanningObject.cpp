/*
 * Converts a registered object between its struct, a QJsonObject and canonical JSON text, and
 * compares two of them. toJson and writeCanonicalJson describe the same members in separate code,
 * and fromJson reads them back, so a change in one calls for the same change in the others. The
 * optional documentID is the one member that can be absent.
 */
#include "planning/records/PlanningObject.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "planning/records/PlanningTextRules.h"

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Result<PlanningObject::Snapshot, JsonDecodeError> snapshotFromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    PlanningObject::Snapshot snapshot;
    snapshot.title = reader.string("title"_L1);
    return reader.result(snapshot);
}

} // namespace

bool PlanningObject::Snapshot::operator==(const Snapshot &other) const
{
    return canonicallyEqual(title, other.title);
}

QString PlanningObject::recordName() const
{
    return u"object-"_s + referenceID;
}

QJsonObject PlanningObject::toJson() const
{
    QJsonObject json{
        {u"schemaVersion"_s, schemaVersion},
        {u"referenceID"_s, referenceID},
        {u"objectType"_s, objectType},
        {u"createdAtMilliseconds"_s, createdAtMilliseconds},
        {u"snapshot"_s, QJsonObject{{u"title"_s, snapshot.title}}},
    };
    // Inserted only when present, so an absent document leaves no key rather than a null.
    if (documentID)
        json.insert(u"documentID"_s, *documentID);
    return json;
}

void PlanningObject::writeCanonicalJson(CanonicalJsonText &out) const
{
    CanonicalObjectWriter object(out);
    // Keys ascend from createdAtMilliseconds to snapshot, with documentID handled at its sorted
    // place whether or not it is present.
    object.integer(u"createdAtMilliseconds", createdAtMilliseconds);
    object.optionalText(u"documentID", documentID);
    object.text(u"objectType", objectType);
    object.text(u"referenceID", referenceID);
    object.integer(u"schemaVersion", schemaVersion);
    // The temporary writer lives only to the end of this statement, so the nested object is dealt
    // with here in full. It comes last because "snapshot" sorts after "schemaVersion".
    CanonicalObjectWriter(object.member(u"snapshot")).text(u"title", snapshot.title);
}

Result<PlanningObject, JsonDecodeError> PlanningObject::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    PlanningObject object;
    object.schemaVersion = reader.integer("schemaVersion"_L1);
    object.referenceID = reader.string("referenceID"_L1);
    object.objectType = reader.string("objectType"_L1);
    object.documentID = reader.optionalString("documentID"_L1);
    object.createdAtMilliseconds = reader.integer("createdAtMilliseconds"_L1);
    object.snapshot = reader.value<Snapshot>("snapshot"_L1, snapshotFromJson);
    return reader.result(object);
}

bool PlanningObject::operator==(const PlanningObject &other) const
{
    // The time and the snapshot title count too, so the same reference registered at another time
    // is a different object.
    return schemaVersion == other.schemaVersion && canonicallyEqual(referenceID, other.referenceID)
           && canonicallyEqual(objectType, other.objectType) && canonicallyEqualOptional(documentID, other.documentID)
           && createdAtMilliseconds == other.createdAtMilliseconds && snapshot == other.snapshot;
}

} // namespace talvor
