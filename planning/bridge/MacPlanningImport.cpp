/*
 * Collects planning records and bindings for one import on a working copy of the planning state,
 * so that later steps see what earlier ones wrote. An accepted payload goes both into that copy
 * and into the written entries that batch() hands over, and binding changes are tracked the same
 * way. The alias index and the three record indexes are built from the copy on first use. After
 * that writePayload keeps them in step, or drops the alias index when it can't take a record in.
 */
#include "planning/bridge/MacPlanningImport.h"

#include "core/TextFolding.h"
#include "core/json/StrictJson.h"
#include "planning/records/PlanningRecordCheck.h"
#include "planning/records/PlanningRecordTypes.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Failure<PlanningBridgeError> planningFailure(PlanningStoreError error)
{
    return Failure {PlanningBridgeError {std::move(error)}};
}

// The reference ids that the quarantined locator and contact locator records name, in their
// set-aside payloads and in the live record of the same name. Payloads that are no JSON
// object name nothing.
QSet<QString> quarantinedLocatorReferences(const PlanningStoreState &state)
{
    QSet<QString> references;
    for (auto quarantined = state.quarantine.cbegin(); quarantined != state.quarantine.cend(); ++quarantined) {
        if (!quarantined.key().startsWith(u"locator-") && !quarantined.key().startsWith(u"contactLocator-"))
            continue;
        // The live payload is examined next to the set-aside ones: two set-aside payloads naming A
        // and B and a live one naming C give all three references.
        QList<QByteArray> payloads = quarantined.value();
        if (const std::optional<QByteArray> live = state.storedPayload(quarantined.key()))
            payloads.append(*live);
        for (const QByteArray &payload : std::as_const(payloads)) {
            const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
            if (!json || !json->isObject())
                continue;
            const QJsonValue reference = json->toObject().value("referenceID"_L1);
            if (reference.isString())
                references.insert(reference.toString());
        }
    }
    return references;
}

} // namespace

// The body works on m_state, as the parameter `state` has been moved from by then. Candidates are
// added in list order, and their positions in m_candidates are what the lookup tables store.
MacPlanningImport::MacPlanningImport(PlanningStoreState state, QList<PlanningCandidate> candidates, const Clock &clock)
    : m_state(std::move(state)), m_clock(clock)
{
    for (PlanningCandidate &candidate : candidates)
        addCandidate(std::move(candidate));
    // Inverts the bindings: they lead from a planning reference to an item, this table from an
    // item to the planning references bound to it, of which there can be several.
    for (auto binding = m_state.bindings.cbegin(); binding != m_state.bindings.cend(); ++binding)
        m_bindingsByReference[binding->reference].insert(binding.key());
    for (auto binding = m_state.calendarBindings.cbegin(); binding != m_state.calendarBindings.cend(); ++binding)
        m_calendarReferencesByID[binding.value()].append(binding.key());
    // Gives the references that share a calendar ID a fixed order, whatever order the bindings
    // were walked in.
    for (QStringList &references : m_calendarReferencesByID)
        std::sort(references.begin(), references.end(),
                  [](const QString &a, const QString &b) { return codePointLess(a, b); });
    // Taken once from the state as it was passed in; locators written later through writePayload
    // don't add to this set.
    m_quarantinedLocatorReferences = quarantinedLocatorReferences(m_state);
}

// Returns what has been written and bound so far and clears nothing, so a second call includes the
// changes of the first.
PlanningImportBatch MacPlanningImport::batch(const QString &marker, bool recordsMigration) const
{
    return PlanningImportBatch {m_writtenEntries.values(), m_changedBindings, m_newCalendarBindings, marker,
                                recordsMigration,          m_replacedBindings};
}

Result<void, PlanningBridgeError> MacPlanningImport::writePayload(const QByteArray &payload, const QString &name,
                                                                  QStringView type)
{
    // The check is given what the working copy stores under this name, so a repeated write in one
    // import is judged against the previous one. What gets stored is the payload the check
    // returns, not the caller's bytes.
    const Result<QByteArray, PlanningRecordError> accepted =
        validatePlanningRecord(type, name, m_state.storedPayload(name), payload);
    if (!accepted)
        return planningFailure(PlanningStoreError::from(accepted.error()));
    const PlanningStoreEntry entry {name, type.toString(), *accepted, 1, true, std::nullopt};
    // A name written twice leaves one entry here, with the later payload.
    m_writtenEntries.insert(name, entry);
    m_state.records.insert(name, entry);

    // An index that can't absorb the record is dropped, and aliases() builds it anew from the
    // updated state. A pointer obtained from aliases() must therefore not be kept across a write.
    if (m_aliases && !m_aliases->absorbs(type, name))
        m_aliases.reset();
    // Only an index that exists already needs a refresh; one not yet built will read the new
    // record from m_state. For the remaining types the result stays as constructed, which counts
    // as success.
    Result<void, PlanningStoreError> refreshed;
    if (m_locators && type == PlanningRecordTypes::locator)
        refreshed = m_locators->refresh(name, *accepted);
    else if (m_contactLocators && type == PlanningRecordTypes::contactLocator)
        refreshed = m_contactLocators->refresh(name, *accepted);
    else if (m_documentHints && type == PlanningRecordTypes::documentHint)
        refreshed = m_documentHints->refresh(name, *accepted);
    if (!refreshed)
        return planningFailure(refreshed.error());
    return {};
}

// Fails with IncompatibleRecords when a set-aside record belongs to one of the references or to
// one of their aliases. With r2 an alias of r1, asking for r1 looks up object-r1, slot2-r1 and
// slot-r1, then the same three names for r2.
Result<void, PlanningBridgeError> MacPlanningImport::ensureNotQuarantined(const QSet<QString> &references)
{
    // Nothing set aside, nothing in the way.
    if (m_state.quarantine.isEmpty())
        return {};
    const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
    if (!index)
        return Failure {index.error()};
    QSet<QString> group = references;
    for (const QString &reference : references) {
        for (const QString &member : (*index)->members((*index)->canonicalID(reference)))
            group.insert(member);
    }
    const PlanningStoreError incompatible {PlanningError::IncompatibleRecords};
    for (const QString &reference : std::as_const(group)) {
        for (const QStringView prefix : {u"object-", u"slot2-", u"slot-"}) {
            if (m_state.quarantine.contains(prefix.toString() + reference))
                return planningFailure(incompatible);
        }
        // Locators are matched by the reference their payload names, not by their entry name,
        // hence the set collected in the constructor.
        if (m_quarantinedLocatorReferences.contains(reference))
            return planningFailure(incompatible);
    }
    return {};
}

// Keeps both directions of the binding in step and records the change for the batch. A store
// binding A changed to B and then to C ends as replaced A, changed C. A reference first bound
// during this import has no replaced binding even if it changes again, since m_changedBindings
// contains it by then.
void MacPlanningImport::bind(const QString &reference, const PlanningCandidate &candidate)
{
    const auto held = m_state.bindings.constFind(reference);
    if (held != m_state.bindings.cend()) {
        if (*held == candidate)
            return;
        // The binding the planning store holds is the one replaced, however often it changes here.
        if (!m_changedBindings.contains(reference))
            m_replacedBindings.insert(reference, *held);
        // Has to happen before the insert into m_state.bindings below, which overwrites the value
        // `held` points to.
        m_bindingsByReference[held->reference].remove(reference);
    }
    m_changedBindings.insert(reference, candidate);
    m_state.bindings.insert(reference, candidate);
    m_bindingsByReference[candidate.reference].insert(reference);
}

void MacPlanningImport::addCandidate(PlanningCandidate candidate)
{
    // The size is the position the candidate is about to get, so both lookups are filled before
    // the append, which also moves the candidate away.
    m_candidatesByReference[candidate.reference].append(m_candidates.size());
    if (candidate.reference.kind == PreviewObjectKind::Event && candidate.externalID &&
        candidate.occurrence == u"single")
        m_singleEventsByExternalID[*candidate.externalID].append(m_candidates.size());
    m_candidates.append(std::move(candidate));
}

// Positions in m_candidates, in the order the candidates were added; the list is empty for an
// unknown reference.
QList<qsizetype> MacPlanningImport::candidatesOf(const PreviewReference &reference) const
{
    return m_candidatesByReference.value(reference);
}

// Builds the index on the first call and after writePayload has dropped it. A failed build is not
// remembered, so the next call tries again. The pointer leads into m_aliases and lasts only as
// long as that index does.
Result<const planning_import::AliasIndex *, PlanningBridgeError> MacPlanningImport::aliases()
{
    if (!m_aliases) {
        Result<planning_import::AliasIndex, PlanningStoreError> built = planning_import::AliasIndex::build(m_state);
        if (!built)
            return planningFailure(built.error());
        m_aliases = std::move(built).value();
    }
    return &*m_aliases;
}

Result<std::optional<PlanningSlotV2>, PlanningBridgeError> MacPlanningImport::mergedSlot(const QString &reminder)
{
    const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
    if (!index)
        return Failure {index.error()};
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> merged =
        planning_import::mergedTimeBlock(m_state, **index, reminder);
    if (!merged)
        return planningFailure(merged.error());
    // An empty optional is passed on as a success, distinct from a failed merge.
    return std::move(merged).value();
}

namespace {

// The lazy build shared by the three record indexes. `state` is read only while the index is
// missing; from then on writePayload has to refresh it for each record of that type. After a
// failed build the optional stays empty and the next call builds again.
template <typename Record>
Result<planning_import::RecordsByReference<Record> *, PlanningBridgeError>
indexOf(std::optional<planning_import::RecordsByReference<Record>> &index, const PlanningStoreState &state,
        QStringView type)
{
    if (!index) {
        Result<planning_import::RecordsByReference<Record>, PlanningStoreError> built =
            planning_import::RecordsByReference<Record>::build(state, type);
        if (!built)
            return planningFailure(built.error());
        index = std::move(built).value();
    }
    return &*index;
}

} // namespace

Result<planning_import::RecordsByReference<PlanningLocator> *, PlanningBridgeError> MacPlanningImport::locators()
{
    return indexOf(m_locators, m_state, PlanningRecordTypes::locator);
}

Result<planning_import::RecordsByReference<PlanningExtensions::ContactLocator> *, PlanningBridgeError>
MacPlanningImport::contactLocators()
{
    return indexOf(m_contactLocators, m_state, PlanningRecordTypes::contactLocator);
}

Result<planning_import::RecordsByReference<PlanningExtensions::DocumentHint> *, PlanningBridgeError>
MacPlanningImport::documentHints()
{
    return indexOf(m_documentHints, m_state, PlanningRecordTypes::documentHint);
}

} // namespace talvor
