/*
 * Carries finished calendar changes into the planning state, so that planning references follow an
 * item whose identity changed. recordRecreation takes an item that was deleted and made anew: it
 * checks both identities against the known candidates, writes a redirect from the old reference to
 * the new one and, for a reminder, goes on to moveRecreatedBlock for its time block.
 * recordEventEdit keeps the references instead and rebinds those of the event's former identity to
 * the new one, with fresh locators. Both work step by step and stop at the first failure, without
 * undoing earlier steps here.
 */
#include "planning/bridge/LocalPlanningImport.h"

#include "core/UuidText.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/PlanningTextRules.h"
#include "planning/records/RevisionGraph.h"
#include "planning/store/PlanningReferenceResolution.h"
#include "store/gateway/EventLinkIdentity.h"


#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Failure<PlanningBridgeError> unsupported()
{
    return Failure {PlanningBridgeError {PlanningStoreError {PlanningError::UnsupportedRecord}}};
}

// The occurrence an event key names: that of an encoded identity, else "single".
QString occurrenceOf(const QString &key)
{
    if (const std::optional<EventLinkIdentity> identity = EventLinkIdentity::fromEncoded(key))
        return identity->occurrence;
    return PlanningCandidate::singleOccurrence;
}

} // namespace

// The key may be the encoded identity or the bare external identifier, as bindings can use either
// form. A bare key says nothing of calendar or occurrence, so those are compared as fields of
// their own.
bool LocalPlanningImport::candidateMatchesEndpoint(const PlanningCandidate &candidate,
                                                 const EventIdentityJournal::Endpoint &endpoint)
{
    const EventLinkIdentity &identity = endpoint.identity;
    return candidate.reference.kind == PreviewObjectKind::Event && candidate.calendarID == identity.calendarID &&
        candidate.externalID == identity.externalID && candidate.providerClass == endpoint.provider &&
        candidate.occurrence == identity.occurrence &&
        (candidate.reference.key == identity.encoded() || candidate.reference.key == identity.externalID);
}

// Makes sure that the import knows exactly one candidate for the reference. An unknown one is
// added from the receipt; a known one must agree in identifier, calendar, provider and occurrence,
// and is kept as it is. Several are refused, since nothing here could choose between them.
Result<void, PlanningBridgeError> LocalPlanningImport::requireReceiptCandidate(const PlanningCandidate &built)
{
    const QList<qsizetype> matching = candidatesOf(built.reference);
    if (matching.size() > 1)
        return unsupported();
    if (matching.isEmpty()) {
        m_candidates.add(built);
        return {};
    }
    const PlanningCandidate &known = m_candidates.candidates.at(matching.first());
    if (known.externalID != built.externalID || known.calendarID != built.calendarID ||
        known.providerClass != built.providerClass || known.occurrence != built.occurrence)
        return unsupported();
    return {};
}

Result<void, PlanningBridgeError> LocalPlanningImport::recordRecreation(const PlanningRecreationReceipt &receipt)
{
    if (const Result<void, DomainError> valid = receipt.validate(); !valid)
        return Failure {PlanningBridgeError {valid.error()}};
    const bool isEvent = receipt.kind == DeletedItem::Kind::Event;
    const PreviewObjectKind kind = isEvent ? PreviewObjectKind::Event : PreviewObjectKind::Task;
    // An event goes by its link key if the receipt has one, else by its external identifier; a
    // reminder has only the latter. An event with the identifier "A" and no link key is thus
    // looked up under "A".
    const QString oldKey = isEvent ? receipt.oldEventLinkKey.value_or(receipt.oldExternalID) : receipt.oldExternalID;
    const QString newKey = isEvent ? receipt.newEventLinkKey.value_or(receipt.newExternalID) : receipt.newExternalID;

    // Both identities pass this check before either is resolved to a reference, so a conflict over
    // the new one stops the import before the redirect is written.
    for (const auto &[key, externalID] :
         {std::pair(oldKey, receipt.oldExternalID), std::pair(newKey, receipt.newExternalID)}) {
        PlanningCandidate built;
        built.reference = {kind, key};
        built.calendarID = receipt.calendarID;
        built.externalID = externalID;
        built.providerClass = receipt.providerClass;
        built.occurrence = occurrenceOf(key);
        if (const Result<void, PlanningBridgeError> known = requireReceiptCandidate(built); !known)
            return known;
    }

    const Result<QString, PlanningBridgeError> from = referenceID(kind, oldKey, QString());
    if (!from)
        return Failure {from.error()};
    const Result<QString, PlanningBridgeError> to = referenceID(kind, newKey, QString());
    if (!to)
        return Failure {to.error()};
    // A redirect needs two different references; one from a reference to itself would lead
    // nowhere.
    if (*from == *to)
        return unsupported();

    // Record name and edge id both come from the receipt's id, so the same receipt names the same
    // redirect each time.
    const QString id = uuidText(receipt.id);
    const PlanningExtensions::IdentityEdge redirect {
        1, id, u"restoredAs"_s, *from, *to, isEvent ? u"event"_s : u"reminder"_s, u"localRecreation"_s, id, false};
    if (const Result<void, PlanningBridgeError> written =
            writeRecord(redirect, u"redirect-"_s + id, PlanningRecordTypes::restoreRedirect);
        !written)
        return written;
    // Time blocks are moved for reminders only.
    if (isEvent)
        return {};
    return moveRecreatedBlock(receipt, *from, *to);
}

// Gathers the histories of both blocks under `to` and puts the receipt's plan on top as a new
// revision. The block of `from` is only read: its record is neither changed nor deleted here.
Result<void, PlanningBridgeError> LocalPlanningImport::moveRecreatedBlock(const PlanningRecreationReceipt &receipt,
                                                                        const QString &from, const QString &to)
{
    const Result<std::optional<PlanningSlotV2>, PlanningBridgeError> oldBlock = mergedSlot(from);
    if (!oldBlock)
        return Failure {oldBlock.error()};
    const Result<std::optional<PlanningSlotV2>, PlanningBridgeError> newBlock = mergedSlot(to);
    if (!newBlock)
        return Failure {newBlock.error()};

    // Both blocks are rekeyed to `to` before they are merged, so that the two sides describe the
    // same slot. With only one block present, that one is used alone.
    std::optional<PlanningSlotV2> slot;
    if (*oldBlock)
        slot = rekeyedTimeBlock(**oldBlock, to);
    if (*newBlock) {
        const PlanningSlotV2 current = rekeyedTimeBlock(**newBlock, to);
        if (slot) {
            Result<PlanningSlotV2, PlanningError> merged = slot->merge(current);
            if (!merged)
                return Failure {PlanningBridgeError {PlanningStoreError {merged.error()}}};
            slot = std::move(merged).value();
        } else {
            slot = current;
        }
    }
    if (!slot) {
        // With no earlier block, no place on the calendar and no duration, there is nothing to
        // plan. A duration alone, say 1800 seconds, is enough to start an empty block, whose first
        // revision then has no parents.
        if (!receipt.isOnCalendar && !(receipt.duration > 0))
            return {};
        slot = PlanningSlotV2 {2, u"slot2-"_s + to, to, {}};
    }

    PlanningSlotV2::Revision revision;
    revision.id = newUuidText();
    // Heads are read before the new revision is appended. After a merge there may be several, and
    // naming them all as parents lets this revision supersede both histories.
    for (const PlanningSlotV2::Revision &head : PlanningSlotV2::heads(slot->revisions))
        revision.parents.append(head.id);
    // A reminder that is not on the calendar gets a revision without a start, even if the receipt
    // carries a planned one; its duration is kept.
    const Result<std::optional<qint64>, PlanningStoreError> start =
        epochMilliseconds(receipt.isOnCalendar ? receipt.plannedStart : std::nullopt);
    if (!start)
        return Failure {PlanningBridgeError {start.error()}};
    revision.startMilliseconds = *start;
    revision.durationSeconds = receipt.duration;
    revision.timeZone = systemTimeZoneName();
    slot->revisions.append(revision);
    slot->revisions = sortedById(std::move(slot->revisions));
    return writeRecord(*slot, slot->id, PlanningRecordTypes::timeBlockV2);
}

Result<void, PlanningBridgeError> LocalPlanningImport::recordEventEdit(const EventIdentityJournal::Receipt &receipt)
{
    if (!receipt.after)
        return Failure {
            PlanningBridgeError {EventIdentityJournal::Error {EventIdentityJournal::Error::Kind::Invalid, {}, {}}}};
    const EventIdentityJournal::Endpoint &after = *receipt.after;
    PlanningCandidate moved;
    moved.reference = {PreviewObjectKind::Event, after.identity.encoded()};
    moved.calendarID = after.identity.calendarID;
    moved.externalID = after.identity.externalID;
    moved.providerClass = after.provider;
    moved.occurrence = after.identity.occurrence;

    // The bindings index is keyed by the exact reference, so both forms of the former key are
    // looked up. The set drops a binding found twice.
    QSet<QString> keys;
    for (const QString &key : {receipt.before.identity.encoded(), receipt.before.identity.externalID})
        keys.unite(m_indexes.bindingsByReference.value(PreviewReference {PreviewObjectKind::Event, key}));
    QStringList references;
    for (const QString &reference : std::as_const(keys)) {
        // The key alone can fit an event of another calendar, provider or occurrence, so each
        // binding is compared in full with the former endpoint.
        if (candidateMatchesEndpoint(m_state.bindings.value(reference), receipt.before))
            references.append(reference);
    }
    // In the order of the bindings map.
    std::sort(references.begin(), references.end());

    // The list is complete before the first bind, so rebinding cannot affect which references are
    // handled. If no binding matches, nothing is written and the edit counts as recorded.
    for (const QString &reference : std::as_const(references)) {
        // Comes before bind, so that a quarantined reference keeps its old binding.
        if (const Result<void, PlanningBridgeError> clear = ensureNotQuarantined({reference}); !clear)
            return clear;
        bind(reference, moved);
        const Result<QString, PlanningBridgeError> container = calendarReference(after.identity.calendarID);
        if (!container)
            return Failure {container.error()};
        // The live locators are read and revoked before the new one is written; the other way
        // round, the new locator could be among those revoked.
        const Result<QList<PlanningLocator>, PlanningBridgeError> live = liveLocators(reference);
        if (!live)
            return Failure {live.error()};
        if (const Result<void, PlanningBridgeError> revoked = revokeLocators(*live, true); !revoked)
            return revoked;
        if (const Result<void, PlanningBridgeError> written = writeNewLocator(reference, u"event"_s, moved, *container);
            !written)
            return written;
    }
    return {};
}

} // namespace talvor
