/*
 * Ties planning references to local items and keeps the locator records in line with those ties.
 * Confirming a candidate is the long path: it checks the object's type, aliases other references
 * bound to the same item, sets the binding, completes calendar bindings, and only then records a
 * locator and a document hint or contact locator. Merging bindings in bulk touches the binding map
 * alone. The functions that return a Result stop at the first failure and leave their earlier
 * changes in the state, so a caller must not keep a state after a failure.
 */
#include "planning/store/PlanningBindings.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningObjectType.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningIdentityWriters.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/PlanningSources.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

Result<QList<PlanningLocator>, PlanningStoreError> storedLocators(const PlanningStoreState &state)
{
    return decodeStoredRecords<PlanningLocator>(state, PlanningRecordTypes::locator);
}

// A calendar reference bound to the local calendar `calendarID`, else a new one.
QString calendarReferenceFor(const PlanningStoreState &state, const QString &calendarID)
{
    // Reusing a bound reference avoids a second one for the same calendar. If several are bound to
    // it, the first in the map's order is taken.
    for (auto binding = state.calendarBindings.cbegin(); binding != state.calendarBindings.cend(); ++binding) {
        if (binding.value() == calendarID)
            return binding.key();
    }
    return u"calendar-"_s + newUuidText();
}

} // namespace

bool updateBindings(PlanningStoreState &state, const QMap<QString, PlanningCandidate> &newBindings,
                    const QMap<QString, PlanningCandidate> &previousBindings)
{
    bool changed = false;
    for (auto binding = newBindings.cbegin(); binding != newBindings.cend(); ++binding) {
        const auto held = state.bindings.constFind(binding.key());
        if (held != state.bindings.cend()) {
            const auto previous = previousBindings.constFind(binding.key());
            // A held binding gives way only if it is still the one in `previousBindings`: with A
            // held, A previous and B new, B is stored; with C held, C stays. A mismatch is skipped
            // rather than reported as an error, and skipped keys do not count as a change.
            if (*held == binding.value() || previous == previousBindings.cend() || !(*previous == *held))
                continue;
        }
        state.bindings.insert(binding.key(), binding.value());
        changed = true;
    }
    return changed;
}

Result<void, PlanningStoreError> recordStoreLocator(PlanningStoreState &state, const QString &reference,
                                                       const PlanningCandidate &candidate, const Clock &clock)
{
    // A candidate without an external id or a calendar cannot be described by a locator. That is a
    // success with nothing written, not an error.
    if (!candidate.externalID || candidate.externalID->isEmpty() || !candidate.calendarID)
        return {};
    const QString &calendarID = *candidate.calendarID;
    const Result<QList<PlanningLocator>, PlanningStoreError> locators = storedLocators(state);
    if (!locators)
        return Failure{locators.error()};
    QList<PlanningLocator> live;
    for (const PlanningLocator &locator : *locators) {
        if (locator.referenceID == reference && !locator.revoked)
            live.append(locator);
    }
    // The calendar is compared through the binding of the locator's calendar reference. value()
    // answers a default for a missing key, so contains() is needed to tell an unbound reference
    // from a match.
    const bool located = std::any_of(live.cbegin(), live.cend(), [&](const PlanningLocator &locator) {
        return locator.payload.externalID == *candidate.externalID && locator.payload.occurrence == candidate.occurrence
               && state.calendarBindings.value(locator.payload.calendarReferenceID) == calendarID
               && state.calendarBindings.contains(locator.payload.calendarReferenceID);
    });
    // Returning before the first write keeps a repeated confirmation from adding another locator.
    if (located)
        return {};

    const QString calendarReference = calendarReferenceFor(state, calendarID);
    // This binding also lets the next call recognise the locator written below as already present.
    state.calendarBindings.insert(calendarReference, calendarID);
    const QString title = liveDataMessage(LivePlanningTexts::calendarOrList.russian.toString());
    if (const Result<void, PlanningStoreError> registered = registerCalendarObject(state, calendarReference, title, clock);
        !registered)
        return registered;
    // These are decoded copies, so the flag reaches the state only through the write. All of them
    // are revoked before the new locator is written, which leaves that one as the only live
    // locator of the reference.
    for (PlanningLocator locator : std::as_const(live)) {
        locator.revoked = true;
        if (const Result<void, PlanningStoreError> revoked =
                writeCheckedRecord(state, locator.recordName(), PlanningRecordTypes::locator, locator);
            !revoked)
            return revoked;
    }
    const PlanningLocator locator{1,
                                  newUuidText(),
                                  reference,
                                  u"eventKit"_s,
                                  currentMilliseconds(clock),
                                  {planningObjectType(candidate.reference.kind), candidate.providerClass, *candidate.externalID,
                                   calendarReference, candidate.occurrence},
                                  false};
    return writeCheckedRecord(state, locator.recordName(), PlanningRecordTypes::locator, locator);
}

Result<void, PlanningStoreError> confirmCandidate(PlanningStoreState &state, const QString &reference,
                                                  const PlanningCandidate &candidate, const Clock &clock)
{
    const Result<PlanningObject, PlanningStoreError> object = storedObject(state, reference);
    if (!object)
        return Failure{object.error()};
    const QString objectType = planningObjectType(candidate.reference.kind);
    // The type is checked before anything changes, so a candidate of another kind leaves the state
    // untouched.
    if (object->objectType != objectType)
        return Failure{unsupported};

    // The keys are gathered first because addIdentityEdge() is handed the state to change, and the
    // bindings should not be walked meanwhile. If a and b are bound to the item now confirmed for
    // c, an edge is added between a and c and one between b and c.
    QStringList sharing;
    for (auto binding = state.bindings.cbegin(); binding != state.bindings.cend(); ++binding) {
        if (binding.key() != reference && binding.value().reference == candidate.reference)
            sharing.append(binding.key());
    }
    // Gives the edges a fixed order. Plain QString comparison goes by UTF-16 units and would put
    // U+10000 before U+FF5E; code point order puts it after.
    std::sort(sharing.begin(), sharing.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
    for (const QString &other : std::as_const(sharing)) {
        if (const Result<void, PlanningStoreError> aliased = addIdentityEdge(state, other, reference, objectType, u"userConfirmed"_s);
            !aliased)
            return aliased;
    }
    // Replaces whatever the reference was bound to, without the comparison updateBindings() makes.
    state.bindings.insert(reference, candidate);

    const Result<QList<PlanningLocator>, PlanningStoreError> locators = storedLocators(state);
    if (!locators)
        return Failure{locators.error()};
    for (const PlanningLocator &locator : *locators) {
        // Must run before recordStoreLocator(). If a matching locator names calendar reference R,
        // not yet bound here, and the candidate is in calendar K, R is bound to K; with the same
        // occurrence that locator then counts as present and is not revoked and replaced.
        if (locator.referenceID == reference && !locator.revoked && candidate.externalID == locator.payload.externalID
            && candidate.providerClass == locator.payload.providerClass && candidate.calendarID)
            state.calendarBindings.insert(locator.payload.calendarReferenceID, *candidate.calendarID);
    }
    if (const Result<void, PlanningStoreError> located = recordStoreLocator(state, reference, candidate, clock); !located)
        return located;
    return addDocumentHintOrContactLocator(state, reference, candidate);
}

} // namespace talvor
