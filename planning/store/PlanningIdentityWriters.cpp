/*
 * Adds identity edges, document hints and contact locators to the state's records, each only when
 * no stored record already says the same. Every addition follows one path: the record is built
 * under a fresh UUID, the stored records of its type are decoded and compared by content, and the
 * new one is written through the checked write if none matches. Aliasing runs on top of this: it
 * takes the duplicate groups of a projection built from the state and ties the members of each
 * group together with edges.
 */
#include "planning/store/PlanningIdentityWriters.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningRecordCoding.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

// Whether a record of `type`, decoded as Record, satisfies `matches`; fails with the first
// record that does not decode.
template <typename Record, typename Matches>
Result<bool, PlanningStoreError> anyRecord(const PlanningStoreState &state, QStringView type, Matches matches)
{
    // All records of the type are decoded before any is compared, so one undecodable record fails
    // the call even where another would have matched.
    const Result<QList<Record>, PlanningStoreError> records = decodeStoredRecords<Record>(state, type);
    if (!records)
        return Failure{records.error()};
    return std::any_of(records->cbegin(), records->cend(), matches);
}

// Writes `record` under `name` unless a stored record of `type` satisfies `matches`.
template <typename Record, typename Matches>
Result<void, PlanningStoreError> addUnlessRecorded(PlanningStoreState &state, QStringView type, Matches matches,
                                                   const Record &record, const QString &name)
{
    // The name can't reveal a duplicate, since the new record carries a fresh UUID; the caller's
    // predicate over the content has to.
    const Result<bool, PlanningStoreError> known = anyRecord<Record>(state, type, matches);
    if (!known)
        return Failure{known.error()};
    if (*known)
        return {};
    return writeCheckedRecord(state, name, type, record);
}

Result<void, PlanningStoreError> addDocumentHint(PlanningStoreState &state, const QString &reference,
                                                 const PlanningCandidate &candidate)
{
    // Needs a candidate with a document kind; addDocumentHintOrContactLocator checks that before
    // calling.
    const QString &kind = *candidate.documentKind;
    const PlanningExtensions::DocumentHint hint{1, newUuidText(), reference, candidate.reference.key, kind};
    // The candidate's key is not compared: once a reference has a hint of kind "note", another
    // note of that kind adds nothing, while "transcript" still gets its own hint.
    return addUnlessRecorded(
        state, PlanningRecordTypes::documentHint,
        [&](const PlanningExtensions::DocumentHint &stored) { return stored.referenceID == reference && stored.kind == kind; },
        hint, hint.recordName());
}

Result<void, PlanningStoreError> addContactLocator(PlanningStoreState &state, const QString &reference,
                                                   const PlanningCandidate &candidate)
{
    if (!candidate.contactEmail && !candidate.contactPhone)
        return {};
    const std::optional<QString> email = candidate.contactEmail;
    // The phone number is used only without an e-mail address. A candidate with both is stored by
    // address alone; if it later comes with just the phone number, the absent address differs from
    // the stored one and a second locator is added.
    const std::optional<QString> phone = email ? std::nullopt : candidate.contactPhone;
    const PlanningExtensions::ContactLocator locator{1, newUuidText(), reference, email, phone, false};
    return addUnlessRecorded(
        state, PlanningRecordTypes::contactLocator,
        [&](const PlanningExtensions::ContactLocator &stored) {
            // A revoked locator does not count as recorded, so the same contact can be added again
            // after a revocation.
            return !stored.revoked && stored.referenceID == reference && stored.email == email && stored.phone == phone;
        },
        locator, locator.recordName());
}

// The type of the object record of `reference`, which must exist.
Result<QString, PlanningStoreError> objectTypeOf(const PlanningStoreState &state, const QString &reference)
{
    const Result<PlanningObject, PlanningStoreError> object = storedObject(state, reference);
    if (!object)
        return Failure{object.error()};
    return object->objectType;
}

} // namespace

Result<void, PlanningStoreError> addIdentityEdge(PlanningStoreState &state, const QString &a, const QString &b,
                                                 const QString &objectType, const QString &proof)
{
    if (a == b)
        return {};
    // The pair is put in code point order so that both call orders give the same edge: ("r2",
    // "r1") and ("r1", "r2") are each stored from "r1" to "r2", and the lookup below needs to test
    // one direction only.
    const bool ordered = codePointLess(a, b);
    const QString &first = ordered ? a : b;
    const QString &second = ordered ? b : a;
    const PlanningExtensions::IdentityEdge edge{1,          newUuidText(), u"sameObject"_s, first, second,
                                                objectType, proof,         newUuidText(),   false};
    return addUnlessRecorded(
        state, PlanningRecordTypes::identityAlias,
        [&](const PlanningExtensions::IdentityEdge &stored) {
            // The proof is left out of the comparison: a live edge of this pair and type suffices,
            // whatever proved it.
            return !stored.revoked && stored.fromReferenceID == first && stored.toReferenceID == second
                   && stored.objectType == objectType;
        },
        edge, *edge.recordName());
}

Result<void, PlanningStoreError> addDocumentHintOrContactLocator(PlanningStoreState &state, const QString &reference,
                                                                 const PlanningCandidate &candidate)
{
    // A note without a document kind passes both tests and, like the other kinds of item, leaves
    // the state unchanged.
    if (candidate.reference.kind == PreviewObjectKind::Note && candidate.documentKind)
        return addDocumentHint(state, reference, candidate);
    if (candidate.reference.kind == PreviewObjectKind::Person)
        return addContactLocator(state, reference, candidate);
    return {};
}

Result<bool, PlanningStoreError> aliasExactLocalObjects(PlanningStoreState &state, const QList<PlanningCandidate> &localCandidates,
                                                        const QHash<QString, QString> &documentRedirects,
                                                        const QSet<QString> &missingReferences)
{
    // The groups come from the state as it is before the loop; edges added below do not alter the
    // groups being walked.
    const Result<PlanningProjection, PlanningStoreError> projection =
        PlanningProjection::build(state, localCandidates, documentRedirects, missingReferences);
    if (!projection)
        return Failure{projection.error()};
    if (projection->duplicateGroups.isEmpty())
        return false;
    for (const QStringList &group : projection->duplicateGroups) {
        if (group.isEmpty())
            return Failure{unsupported};
        const Result<QString, PlanningStoreError> type = objectTypeOf(state, group.first());
        if (!type)
            return Failure{type.error()};
        // The first member sets the type for the whole group, and it is checked even when the
        // group has no second member to alias.
        if (*type != u"reminder" && *type != u"event")
            return Failure{unsupported};
        // Each further member is tied to the first, not to its neighbour: a group A, B, C gets the
        // edges A–B and A–C, and none between B and C.
        for (qsizetype i = 1; i < group.size(); ++i) {
            const Result<QString, PlanningStoreError> memberType = objectTypeOf(state, group.at(i));
            if (!memberType)
                return Failure{memberType.error()};
            if (*memberType != *type)
                return Failure{unsupported};
            if (const Result<void, PlanningStoreError> added =
                    addIdentityEdge(state, group.first(), group.at(i), *type, u"exactLocalObject"_s);
                !added)
                return Failure{added.error()};
        }
    }
    // True says that groups were found, not that records were written: edges that already existed
    // are skipped without a sign.
    return true;
}

} // namespace talvor
