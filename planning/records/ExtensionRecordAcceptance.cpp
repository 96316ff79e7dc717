/*
 * Decides whether an incoming payload may be stored under a record name and yields the bytes to
 * store. validateRecord picks the rule by record type: acceptListOrder merges revision graphs, and
 * acceptUnchanging serves the other types, with the name check passed in as a callable. Both paths
 * decode, validate, check the name, reconcile with the stored payload and encode canonically, in
 * that order, and the first failing step ends the call with its error. No state is kept between
 * calls.
 */
#include "planning/records/ExtensionRecordAcceptance.h"

#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/DocumentRestoreRedirect.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/ListOrder.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/SourceDescriptor.h"

namespace talvor::PlanningExtensions {
namespace {

// Records that can be withdrawn: their `revoked` mark is the one field that may change.
template <typename Record>
concept Revocable = requires(Record record) { record.revoked = true; };

// The canonical decode of a payload; a payload that decodes but is not canonical is an
// invalid record here.
template <typename Record>
Result<Record, RecordError> decode(const QByteArray &payload)
{
    Result<Record, CanonicalDecodeError> decoded = decodeCanonical<Record>(payload);
    if (decoded)
        return std::move(decoded).value();
    // A JsonDecodeError is handed on whole, so the caller still learns what failed to decode; any
    // other cause is reduced to InvalidRecord.
    if (const auto *decodeError = std::get_if<JsonDecodeError>(&decoded.error().cause))
        return Failure{RecordError{*decodeError}};
    return Failure{RecordError{Invalid::InvalidRecord}};
}

// Lifts the record's own Invalid into RecordError, so that each step of the acceptance can hand on
// one error type.
template <typename Record>
Result<void, RecordError> validated(const Record &record)
{
    if (const Result<void, Invalid> valid = record.validate(); !valid)
        return Failure{RecordError{valid.error()}};
    return {};
}

// A failed encoding becomes InvalidRecord, since RecordError has no alternative for a
// JsonEncodeError.
template <typename Record>
Result<QByteArray, RecordError> encoded(const Record &record)
{
    const Result<QByteArray, JsonEncodeError> canonical = encodeCanonical(record);
    if (!canonical)
        return Failure{RecordError{Invalid::InvalidRecord}};
    return *canonical;
}

// The rules of a record that never changes, or never but for its `revoked` mark: the
// incoming record decodes canonically, is valid and fits the record name (`fitsName`); a
// stored one must be the same record, and a revocable one is then revoked when either is.
template <typename Record, typename FitsName>
Result<QByteArray, RecordError> acceptUnchanging(const std::optional<QByteArray> &storedPayload,
                                                 const QByteArray &incomingPayload, FitsName fitsName)
{
    Result<Record, RecordError> incoming = decode<Record>(incomingPayload);
    if (!incoming)
        return Failure{incoming.error()};
    if (const Result<void, RecordError> valid = validated(*incoming); !valid)
        return Failure{valid.error()};
    // The expected name comes from the record's own fields, so a valid payload sent under another
    // record's name stops here.
    if (!fitsName(*incoming))
        return Failure{RecordError{Invalid::InvalidRecord}};
    // With nothing stored, the incoming record is the result as it stands, so a first write may
    // already carry revoked = true.
    Record result = *incoming;
    if (storedPayload) {
        const Result<Record, RecordError> stored = decode<Record>(*storedPayload);
        if (!stored)
            return Failure{stored.error()};
        // The mark is cleared on copies, because the real marks of both records are still needed
        // to work out result.revoked.
        Record incomingLive = *incoming;
        Record storedLive = *stored;
        if constexpr (Revocable<Record>) {
            if (const Result<void, RecordError> valid = validated(*stored); !valid)
                return Failure{valid.error()};
            incomingLive.revoked = storedLive.revoked = false;
            // Stored revoked = true and incoming revoked = false give true, so a late copy of the
            // unrevoked record cannot undo a withdrawal.
            result.revoked = incoming->revoked || stored->revoked;
        }
        if (!(incomingLive == storedLive))
            return Failure{RecordError{Invalid::ConflictingChange}};
    }
    return encoded(result);
}

// A stored record that differs is not a conflict by itself here: the two revision lists are
// united, and the result may hold revisions that the incoming payload lacks.
Result<QByteArray, RecordError> acceptListOrder(const QString &recordName, const std::optional<QByteArray> &storedPayload,
                                                const QByteArray &incomingPayload)
{
    Result<ListOrder, RecordError> incoming = decode<ListOrder>(incomingPayload);
    if (!incoming)
        return Failure{incoming.error()};
    if (const Result<void, RecordError> valid = validated(*incoming); !valid)
        return Failure{valid.error()};
    if (recordName != incoming->recordName())
        return Failure{RecordError{Invalid::InvalidRecord}};
    if (!storedPayload)
        return encoded(*incoming);
    const Result<ListOrder, RecordError> stored = decode<ListOrder>(*storedPayload);
    if (!stored)
        return Failure{stored.error()};
    // merge() validates the stored side itself, so the stored order is only decoded before this
    // call.
    const Result<ListOrder, Invalid> merged = ListOrder::merge(*stored, *incoming);
    if (!merged)
        return Failure{RecordError{merged.error()}};
    return encoded(*merged);
}

} // namespace

Result<QByteArray, RecordError> validateRecord(QStringView recordType, const QString &recordName,
                                               const std::optional<QByteArray> &storedPayload,
                                               const QByteArray &incomingPayload)
{
    const auto named = [&recordName](const auto &record) { return recordName == record.recordName(); };
    // Two record types share IdentityEdge, so the name alone would not tell them apart: an edge of
    // kind "restoredAs" sent as an identity alias fits its own "redirect-" name and is refused
    // only by the kind. The inner lambda keeps a view of the kind, which is sound because the
    // callers pass string literals.
    const auto edgeOfKind = [&recordName](QStringView kind) {
        return [&recordName, kind](const IdentityEdge &edge) { return edge.kind == kind && recordName == edge.recordName(); };
    };

    if (recordType == PlanningRecordTypes::documentRestoreRedirect)
        return acceptUnchanging<DocumentRestoreRedirect>(storedPayload, incomingPayload, named);
    if (recordType == PlanningRecordTypes::sourceDescriptor)
        return acceptUnchanging<SourceDescriptor>(storedPayload, incomingPayload, named);
    if (recordType == PlanningRecordTypes::documentHint)
        return acceptUnchanging<DocumentHint>(storedPayload, incomingPayload, named);
    if (recordType == PlanningRecordTypes::contactLocator)
        return acceptUnchanging<ContactLocator>(storedPayload, incomingPayload, named);
    if (recordType == PlanningRecordTypes::identityAlias)
        return acceptUnchanging<IdentityEdge>(storedPayload, incomingPayload, edgeOfKind(u"sameObject"));
    if (recordType == PlanningRecordTypes::restoreRedirect)
        return acceptUnchanging<IdentityEdge>(storedPayload, incomingPayload, edgeOfKind(u"restoredAs"));
    if (recordType == PlanningRecordTypes::listOrder)
        return acceptListOrder(recordName, storedPayload, incomingPayload);
    // A record type without a rule above is refused, so a new type needs its own branch before it
    // can be stored.
    return Failure{RecordError{Invalid::InvalidRecord}};
}

} // namespace talvor::PlanningExtensions
