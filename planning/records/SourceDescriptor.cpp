/*
 * Checks, names, encodes, decodes and compares the descriptor of a calendar source. Decoding and
 * recordName() don't apply the rules, so a descriptor from JSON has to pass validate() before its
 * content or record name can be relied on.
 */
#include "planning/records/SourceDescriptor.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"

using namespace Qt::StringLiterals;

namespace talvor::PlanningExtensions {

Result<void, Invalid> SourceDescriptor::validate() const
{
    // The limit counts UTF-8 bytes, not characters: 600 letters of two bytes each make 1200 and
    // are refused.
    const qsizetype labelBytes = label.toUtf8().size();
    // entityType is matched exactly, including case, so "Event" is refused. Every broken rule
    // gives the same error.
    if (schemaVersion != 1 || !isUuidText(id) || !isValidPlanningID(calendarReferenceID)
        || !isValidPlanningID(providerClass) || (entityType != u"event" && entityType != u"reminder") || labelBytes == 0
        || labelBytes > 1024)
        return Failure{Invalid::InvalidRecord};
    return {};
}

QString SourceDescriptor::recordName() const
{
    return u"sourceDescriptor-"_s + id;
}

QJsonObject SourceDescriptor::toJson() const
{
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"id"_s, id},
        {u"calendarReferenceID"_s, calendarReferenceID},
        {u"providerClass"_s, providerClass},
        {u"entityType"_s, entityType},
        {u"label"_s, label},
    };
}

Result<SourceDescriptor, JsonDecodeError> SourceDescriptor::fromJson(const QJsonValue &json, const QString &path)
{
    // A member of the right JSON type is enough here; an entityType of "task" decodes and fails in
    // validate().
    JsonObjectReader reader(json, path);
    SourceDescriptor descriptor;
    descriptor.schemaVersion = reader.integer("schemaVersion"_L1);
    descriptor.id = reader.string("id"_L1);
    descriptor.calendarReferenceID = reader.string("calendarReferenceID"_L1);
    descriptor.providerClass = reader.string("providerClass"_L1);
    descriptor.entityType = reader.string("entityType"_L1);
    descriptor.label = reader.string("label"_L1);
    return reader.result(descriptor);
}

bool SourceDescriptor::operator==(const SourceDescriptor &other) const
{
    // Texts that differ only in Unicode composition, such as an accented letter stored as one code
    // point or as two, count as equal.
    return schemaVersion == other.schemaVersion && canonicallyEqual(id, other.id)
           && canonicallyEqual(calendarReferenceID, other.calendarReferenceID)
           && canonicallyEqual(providerClass, other.providerClass) && canonicallyEqual(entityType, other.entityType)
           && canonicallyEqual(label, other.label);
}

} // namespace talvor::PlanningExtensions
