/*
 * Turns a candidate into canonical JSON and back, and compares two candidates field by field.
 * Writing and reading use the same nine keys, so a field added to one side has to be added to the
 * other and to the comparison.
 */
#include "planning/store/PlanningCandidate.h"

#include "core/json/JsonObjectReader.h"

using namespace Qt::StringLiterals;

namespace talvor {

const QString PlanningCandidate::singleOccurrence = u"single"_s;

void PlanningCandidate::writeCanonicalJson(CanonicalJsonText &out) const
{
    // The keys go out in ascending order, "reference" between "providerClass" and "title"; a new
    // key belongs at its sorted place.
    CanonicalObjectWriter object(out);
    object.optionalText(u"calendarID", calendarID);
    object.optionalText(u"contactEmail", contactEmail);
    object.optionalText(u"contactPhone", contactPhone);
    object.optionalText(u"documentKind", documentKind);
    object.optionalText(u"externalID", externalID);
    object.text(u"occurrence", occurrence);
    object.text(u"providerClass", providerClass);
    {
        // The inner braces end this nested writer's life before the outer object goes on with
        // "title".
        CanonicalObjectWriter referenceObject(object.member(u"reference"));
        referenceObject.text(u"key", reference.key);
        referenceObject.text(u"kind", rawValue(reference.kind));
    }
    object.text(u"title", title);
}

Result<PlanningCandidate, JsonDecodeError> PlanningCandidate::fromJson(const QJsonValue &json, const QString &path)
{
    // No read is checked on its own; the reader is asked once at the end, and its result is the
    // candidate or the decode error.
    JsonObjectReader reader(json, path);
    PlanningCandidate candidate;
    candidate.reference = reader.value<PreviewReference>("reference"_L1, PreviewReference::fromJson);
    candidate.title = reader.string("title"_L1);
    candidate.calendarID = reader.optionalString("calendarID"_L1);
    candidate.externalID = reader.optionalString("externalID"_L1);
    candidate.providerClass = reader.string("providerClass"_L1);
    candidate.occurrence = reader.string("occurrence"_L1);
    candidate.contactEmail = reader.optionalString("contactEmail"_L1);
    candidate.contactPhone = reader.optionalString("contactPhone"_L1);
    candidate.documentKind = reader.optionalString("documentKind"_L1);
    return reader.result(candidate);
}

bool PlanningCandidate::operator==(const PlanningCandidate &other) const
{
    // The projection build compares candidate lists this way to reuse its last answer, so a field
    // left out here would let a stale projection be served.
    return reference == other.reference && title == other.title && calendarID == other.calendarID
           && externalID == other.externalID && providerClass == other.providerClass && occurrence == other.occurrence
           && contactEmail == other.contactEmail && contactPhone == other.contactPhone
           && documentKind == other.documentKind;
}

} // namespace talvor
