/*
 * Checks an incoming planning record and works out the bytes to store. validatePlanningRecord
 * picks a function by record type; those defined here decode the incoming payload, test its fields
 * and its record name, and only then decode the stored payload, if there is one, to compare or
 * merge. The first failure ends the check and comes back as a PlanningRecordError. No state is
 * kept between calls, and nothing is stored here.
 */
#include "planning/records/PlanningRecordCheck.h"

#include "core/UuidText.h"
#include "planning/preview/PlanningIdentifier.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/PlanningSlot.h"
#include "planning/records/PlanningSlotV2.h"

using namespace Qt::StringLiterals;

// Names and ids derived from other ids are compared exactly: every valid one is ASCII, and a
// name that is only canonically equivalent to the expected one is refused rather than kept
// under a second spelling.

namespace talvor {
namespace {

const PlanningRecordError unsupported{PlanningError::UnsupportedRecord};

template <typename Record>
Result<Record, PlanningRecordError> decode(const QByteArray &payload)
{
    // Brings the decoder's error into the type shared by the checks below, so that they can pass
    // it on as it is.
    Result<Record, CanonicalDecodeError> decoded = decodeCanonical<Record>(payload);
    if (!decoded)
        return Failure{PlanningRecordError::from(decoded.error())};
    return std::move(decoded).value();
}

template <typename Record>
Result<QByteArray, PlanningRecordError> encoded(const Record &record)
{
    const Result<QByteArray, JsonEncodeError> canonical = encodeCanonical(record);
    if (!canonical)
        return Failure{PlanningRecordError{canonical.error()}};
    return *canonical;
}

// An object is registered once: a second registration of the reference must repeat the
// first exactly, and the incoming bytes are what is stored.
Result<QByteArray, PlanningRecordError> acceptObject(const QString &recordName, const std::optional<QByteArray> &storedPayload,
                                                     const QByteArray &incomingPayload)
{
    const Result<PlanningObject, PlanningRecordError> object = decode<PlanningObject>(incomingPayload);
    if (!object)
        return Failure{object.error()};
    // The names are tied together: for documentID "A1", referenceID must be "note-A1" and
    // recordName "object-note-A1". Time 0 is accepted, a negative one is not.
    const bool valid = object->schemaVersion == 1 && isValidPlanningID(object->referenceID)
                       && isValidPlanningID(object->objectType) && object->createdAtMilliseconds >= 0
                       && recordName == object->recordName()
                       && (!object->documentID || object->referenceID == u"note-"_s + *object->documentID);
    if (!valid)
        return Failure{unsupported};
    if (storedPayload) {
        // A stored payload that does not decode refuses the incoming record as well, so it is not
        // replaced by something it could not be compared with.
        const Result<PlanningObject, PlanningRecordError> stored = decode<PlanningObject>(*storedPayload);
        if (!stored)
            return Failure{stored.error()};
        // Texts compare by canonical equivalence, so a title that differs only in composed or
        // decomposed accents passes, and its incoming spelling is the one returned.
        if (!(*stored == *object))
            return Failure{unsupported};
    }
    return incomingPayload;
}

// A locator never changes but for its revocation, which stays.
Result<QByteArray, PlanningRecordError> acceptLocator(const QString &recordName, const std::optional<QByteArray> &storedPayload,
                                                      const QByteArray &incomingPayload)
{
    const Result<PlanningLocator, PlanningRecordError> incoming = decode<PlanningLocator>(incomingPayload);
    if (!incoming)
        return Failure{incoming.error()};
    // entityType, providerClass, occurrence and locatorType are left untested, as any text will do
    // there.
    const bool valid = incoming->schemaVersion == 1 && isUuidText(incoming->id) && isValidPlanningID(incoming->referenceID)
                       && incoming->createdAtMilliseconds >= 0 && isValidPlanningID(incoming->payload.calendarReferenceID)
                       && !incoming->payload.externalID.isEmpty() && recordName == incoming->recordName();
    if (!valid)
        return Failure{unsupported};
    PlanningLocator result = *incoming;
    if (storedPayload) {
        const Result<PlanningLocator, PlanningRecordError> stored = decode<PlanningLocator>(*storedPayload);
        if (!stored)
            return Failure{stored.error()};
        // Both copies get the flag cleared so that the comparison covers every other field: a
        // revocation that also brings a different externalID is refused.
        PlanningLocator incomingLive = *incoming;
        PlanningLocator storedLive = *stored;
        incomingLive.revoked = storedLive.revoked = false;
        if (!(incomingLive == storedLive))
            return Failure{unsupported};
        // Either side is enough: stored true with incoming false gives true, so a late copy from
        // before the revocation cannot undo it.
        result.revoked = incoming->revoked || stored->revoked;
    }
    // Encoded anew because the flag may now differ from the one in the incoming bytes.
    return encoded(result);
}

// A link is valid by its own rules, named "link-" + id, and merged with the stored copy.
Result<QByteArray, PlanningRecordError> acceptLink(const QString &recordName, const std::optional<QByteArray> &storedPayload,
                                                   const QByteArray &incomingPayload)
{
    const Result<LinkRecord, PlanningRecordError> incoming = decode<LinkRecord>(incomingPayload);
    if (!incoming)
        return Failure{incoming.error()};
    // The link's own rules come first, so the merge below only gets an incoming link that has
    // passed them; the stored copy is decoded but not validated again.
    if (const Result<void, LinkRecord::Invalid> valid = incoming->validate(); !valid)
        return Failure{PlanningRecordError{valid.error()}};
    if (recordName != u"link-"_s + incoming->id)
        return Failure{unsupported};
    if (!storedPayload)
        return encoded(*incoming);
    const Result<LinkRecord, PlanningRecordError> stored = decode<LinkRecord>(*storedPayload);
    if (!stored)
        return Failure{stored.error()};
    // A link that cannot be reconciled with the stored one fails here, and the link's own error is
    // passed on rather than replaced by UnsupportedRecord.
    const Result<LinkRecord, LinkRecord::Invalid> merged = incoming->merged(*stored);
    if (!merged)
        return Failure{PlanningRecordError{merged.error()}};
    return encoded(*merged);
}

// A time block of either version is valid, named by its id, and merged with the stored copy.
template <typename Slot>
Result<QByteArray, PlanningRecordError> acceptTimeBlock(const QString &recordName, const std::optional<QByteArray> &storedPayload,
                                                        const QByteArray &incomingPayload)
{
    // Slot has to offer validate, merge and an id, besides what the codec calls for; PlanningSlot
    // and PlanningSlotV2 are the two types used.
    const Result<Slot, PlanningRecordError> incoming = decode<Slot>(incomingPayload);
    if (!incoming)
        return Failure{incoming.error()};
    if (const Result<void, PlanningError> valid = incoming->validate(); !valid)
        return Failure{PlanningRecordError{valid.error()}};
    // Unlike the types above, no prefix is put before the id here: the id itself must be the
    // record name.
    if (recordName != incoming->id)
        return Failure{unsupported};
    if (!storedPayload)
        return encoded(*incoming);
    const Result<Slot, PlanningRecordError> stored = decode<Slot>(*storedPayload);
    if (!stored)
        return Failure{stored.error()};
    const Result<Slot, PlanningError> merged = incoming->merge(*stored);
    if (!merged)
        return Failure{PlanningRecordError{merged.error()}};
    return encoded(*merged);
}

} // namespace

Result<QByteArray, PlanningRecordError> validatePlanningRecord(QStringView recordType, const QString &recordName,
                                                               const std::optional<QByteArray> &storedPayload,
                                                               const QByteArray &incomingPayload)
{
    if (recordType == PlanningRecordTypes::object)
        return acceptObject(recordName, storedPayload, incomingPayload);
    if (recordType == PlanningRecordTypes::locator)
        return acceptLocator(recordName, storedPayload, incomingPayload);
    if (recordType == PlanningRecordTypes::link)
        return acceptLink(recordName, storedPayload, incomingPayload);
    if (recordType == PlanningRecordTypes::timeBlockV1)
        return acceptTimeBlock<PlanningSlot>(recordName, storedPayload, incomingPayload);
    if (recordType == PlanningRecordTypes::timeBlockV2)
        return acceptTimeBlock<PlanningSlotV2>(recordName, storedPayload, incomingPayload);
    // A type text not matched above lands here, an unknown one included, and validateRecord
    // decides on it.
    const Result<QByteArray, PlanningExtensions::RecordError> accepted =
        PlanningExtensions::validateRecord(recordType, recordName, storedPayload, incomingPayload);
    if (!accepted)
        return Failure{PlanningRecordError::from(accepted.error())};
    return *accepted;
}

} // namespace talvor
