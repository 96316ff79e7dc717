/*
 * Converts a locator between its struct, a QJsonObject and canonical JSON text, and compares two
 * locators. Reading goes through JsonObjectReader, with the nested payload read by a function of
 * its own; writing has two routes, toJson and writeCanonicalJson, which carry the same members. A
 * field added to the struct therefore has to be added to both writers, the reader and operator==,
 * or it is lost or ignored in one of them.
 */
#include "planning/records/PlanningLocator.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Result<PlanningLocator::Payload, JsonDecodeError> payloadFromJson(const QJsonValue &json, const QString &path)
{
    // The reads are not checked one by one; reader.result at the end gives either the filled
    // payload or the error.
    JsonObjectReader reader(json, path);
    PlanningLocator::Payload payload;
    payload.entityType = reader.string("entityType"_L1);
    payload.providerClass = reader.string("providerClass"_L1);
    payload.externalID = reader.string("externalID"_L1);
    payload.calendarReferenceID = reader.string("calendarReferenceID"_L1);
    payload.occurrence = reader.string("occurrence"_L1);
    return reader.result(payload);
}

} // namespace

bool PlanningLocator::Payload::operator==(const Payload &other) const
{
    // Canonically equivalent spellings count as equal, so é as one character and as e plus a
    // combining accent do not make two payloads differ.
    return canonicallyEqual(entityType, other.entityType) && canonicallyEqual(providerClass, other.providerClass)
           && canonicallyEqual(externalID, other.externalID)
           && canonicallyEqual(calendarReferenceID, other.calendarReferenceID)
           && canonicallyEqual(occurrence, other.occurrence);
}

QString PlanningLocator::recordName() const
{
    return u"locator-"_s + id;
}

QJsonObject PlanningLocator::toJson() const
{
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"id"_s, id},
        {u"referenceID"_s, referenceID},
        {u"locatorType"_s, locatorType},
        {u"createdAtMilliseconds"_s, createdAtMilliseconds},
        {u"payload"_s,
         QJsonObject{
             {u"entityType"_s, payload.entityType},
             {u"providerClass"_s, payload.providerClass},
             {u"externalID"_s, payload.externalID},
             {u"calendarReferenceID"_s, payload.calendarReferenceID},
             {u"occurrence"_s, payload.occurrence},
         }},
        {u"revoked"_s, revoked},
    };
}

void PlanningLocator::writeCanonicalJson(CanonicalJsonText &out) const
{
    CanonicalObjectWriter object(out);
    // Members go out in ascending key order, createdAtMilliseconds first and schemaVersion last,
    // unlike the order in toJson; a new member belongs at its sorted place.
    object.integer(u"createdAtMilliseconds", createdAtMilliseconds);
    object.text(u"id", id);
    object.text(u"locatorType", locatorType);
    {
        // The block ends this writer's life before the outer object goes on with referenceID, so
        // the two do not write to the text in turns.
        CanonicalObjectWriter payloadObject(object.member(u"payload"));
        payloadObject.text(u"calendarReferenceID", payload.calendarReferenceID);
        payloadObject.text(u"entityType", payload.entityType);
        payloadObject.text(u"externalID", payload.externalID);
        payloadObject.text(u"occurrence", payload.occurrence);
        payloadObject.text(u"providerClass", payload.providerClass);
    }
    object.text(u"referenceID", referenceID);
    object.boolean(u"revoked", revoked);
    object.integer(u"schemaVersion", schemaVersion);
}

Result<PlanningLocator, JsonDecodeError> PlanningLocator::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    PlanningLocator locator;
    locator.schemaVersion = reader.integer("schemaVersion"_L1);
    locator.id = reader.string("id"_L1);
    locator.referenceID = reader.string("referenceID"_L1);
    locator.locatorType = reader.string("locatorType"_L1);
    locator.createdAtMilliseconds = reader.integer("createdAtMilliseconds"_L1);
    locator.payload = reader.value<Payload>("payload"_L1, payloadFromJson);
    locator.revoked = reader.boolean("revoked"_L1);
    return reader.result(locator);
}

bool PlanningLocator::operator==(const PlanningLocator &other) const
{
    // A differing revoked flag makes two locators unequal, so a caller that wants to know whether
    // anything else changed must level the flag first.
    return schemaVersion == other.schemaVersion && canonicallyEqual(id, other.id)
           && canonicallyEqual(referenceID, other.referenceID) && canonicallyEqual(locatorType, other.locatorType)
           && createdAtMilliseconds == other.createdAtMilliseconds && payload == other.payload && revoked == other.revoked;
}

} // namespace talvor
