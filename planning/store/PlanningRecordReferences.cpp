/*
 * Maps a stored record to the planning references it names, in two separate lists. The record type
 * picks the decoder, and a small lambda then sorts the ids of the decoded record into the first or
 * the second list. A payload that does not decode fails with the decoder's error instead of giving
 * a partial answer.
 */
#include "planning/store/PlanningRecordReferences.h"

#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/DocumentRestoreRedirect.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/ListOrder.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/PlanningSlot.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/records/SourceDescriptor.h"
#include "planning/store/PlanningRecordCoding.h"

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The references `name(record)` gives of the payload decoded as Record.
template <typename Record, typename Name>
Result<PlanningRecordReferences, PlanningStoreError> referencesOf(const QByteArray &payload, Name name)
{
    // Goes through the shared decode cache, so a payload already read elsewhere in the process is
    // not parsed again here.
    const Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(payload);
    if (!record)
        return Failure{record.error()};
    return name(*record);
}

} // namespace

Result<PlanningRecordReferences, PlanningStoreError> PlanningRecordReferences::of(QStringView recordType, const QByteArray &payload)
{
    using namespace PlanningExtensions;
    namespace Types = PlanningRecordTypes;
    // An object's own id goes into the second list and the first stays empty: "r1" gives {{},
    // {"r1"}}.
    if (recordType == Types::object)
        return referencesOf<PlanningObject>(payload, [](const auto &object) { return PlanningRecordReferences{{}, {object.referenceID}}; });
    if (recordType == Types::timeBlockV1)
        return referencesOf<PlanningSlot>(payload, [](const auto &slot) { return PlanningRecordReferences{{slot.reminderReferenceID}, {}}; });
    if (recordType == Types::timeBlockV2)
        return referencesOf<PlanningSlotV2>(payload, [](const auto &slot) { return PlanningRecordReferences{{slot.reminderReferenceID}, {}}; });
    // The one type that fills both lists: the located reference in the first, its calendar's
    // reference in the second.
    if (recordType == Types::locator)
        return referencesOf<PlanningLocator>(payload, [](const auto &locator) {
            return PlanningRecordReferences{{locator.referenceID}, {locator.payload.calendarReferenceID}};
        });
    // Links bypass referencesOf because that would hold them to the canonical check;
    // decodeValidLink applies the link rules instead, so a link breaking them fails here.
    if (recordType == Types::link) {
        const Result<LinkRecord, PlanningStoreError> link = decodeValidLink(payload);
        if (!link)
            return Failure{link.error()};
        return PlanningRecordReferences{{link->sourceReferenceID, link->targetReferenceID}, {}};
    }
    if (recordType == Types::sourceDescriptor)
        return referencesOf<SourceDescriptor>(payload, [](const auto &descriptor) { return PlanningRecordReferences{{descriptor.calendarReferenceID}, {}}; });
    if (recordType == Types::contactLocator)
        return referencesOf<ContactLocator>(payload, [](const auto &locator) { return PlanningRecordReferences{{locator.referenceID}, {}}; });
    if (recordType == Types::documentHint)
        return referencesOf<DocumentHint>(payload, [](const auto &hint) { return PlanningRecordReferences{{hint.referenceID}, {}}; });
    // Both types share the IdentityEdge form, and both ends are reported, origin before target.
    if (recordType == Types::identityAlias || recordType == Types::restoreRedirect)
        return referencesOf<IdentityEdge>(payload, [](const auto &edge) {
            return PlanningRecordReferences{{edge.fromReferenceID, edge.toReferenceID}, {}};
        });
    // The list returned by currentOrder becomes the first list as a whole, so an id found in a
    // revision but not in that result is not reported.
    if (recordType == Types::listOrder)
        return referencesOf<ListOrder>(payload, [](const auto &order) {
            return PlanningRecordReferences{ListOrder::currentOrder(order.revisions), {}};
        });
    // The record holds bare document ids, so the prefix is added to form references: a redirect
    // from "d1" to "d2" gives "note-d1" and "note-d2".
    if (recordType == Types::documentRestoreRedirect)
        return referencesOf<DocumentRestoreRedirect>(payload, [](const auto &redirect) {
            return PlanningRecordReferences{{u"note-"_s + redirect.originalDocumentID, u"note-"_s + redirect.restoredDocumentID}, {}};
        });
    // An unlisted type succeeds with two empty lists and its payload is never decoded. A new
    // record type that names references needs a branch above, or it will count as naming none.
    return PlanningRecordReferences{};
}

} // namespace talvor
