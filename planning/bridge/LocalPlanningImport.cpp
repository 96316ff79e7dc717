/*
 * Keeps the working state of one import unit and the lookups its operations share. A record goes
 * through writePayload and a binding through bind; each changes the copied state, the collected
 * maps and the indexes together, so that a later step of the unit reads what an earlier one wrote.
 * The alias and locator indexes are built from the state when first asked for and then stay in
 * m_indexes. At the end batch() copies out what was collected, and takeApart() undoes the writes
 * in the state and gives state and indexes away, after which the value can do no more work.
 */
#include "planning/bridge/LocalPlanningImport.h"

#include "planning/records/PlanningRecordCheck.h"
#include "planning/records/PlanningRecordTypes.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Failure<PlanningBridgeError> planningFailure(PlanningStoreError error)
{
    return Failure {PlanningBridgeError {std::move(error)}};
}

} // namespace

// `state` is passed on as a copy, not moved: the order in which arguments are evaluated is not
// fixed, so a move could empty it before StateIndexes::of reads it.
LocalPlanningImport::LocalPlanningImport(PlanningStoreState state, QList<PlanningCandidate> candidates, const Clock &clock)
    : LocalPlanningImport(state, planning_import::CandidateIndex::of(candidates), planning_import::StateIndexes::of(state),
                        clock)
{
}

// `indexes` must describe `state`; nothing here checks it. The clock is held by reference and has
// to outlive the import.
LocalPlanningImport::LocalPlanningImport(PlanningStoreState state, planning_import::CandidateIndex candidates,
                                     planning_import::StateIndexes indexes, const Clock &clock)
    : m_state(std::move(state)), m_candidates(std::move(candidates)), m_indexes(std::move(indexes)), m_clock(clock)
{
}

// A record written twice in the unit appears once, with its last payload, because the map is keyed
// by name.
PlanningImportBatch LocalPlanningImport::batch(const QString &marker, bool recordsMigration) const
{
    return PlanningImportBatch {m_writtenEntries.values(), m_changedBindings, m_newCalendarBindings, marker,
                                recordsMigration,          m_replacedBindings};
}

namespace {

// Sets every key of `written` in `map` back to its value in `given`, or removes it.
template <typename Value, typename Written>
void setBack(QMap<QString, Value> &map, const QMap<QString, Value> &given, const QMap<QString, Written> &written)
{
    // Only the written keys are visited. With a=1 given, a=2 and b=3 in the map and both written,
    // a goes back to 1 and b is removed.
    for (auto key = written.keyBegin(); key != written.keyEnd(); ++key) {
        if (const auto held = given.constFind(*key); held != given.cend())
            map.insert(*key, *held);
        else
            map.remove(*key);
    }
}

} // namespace

LocalPlanningImport::Leftovers LocalPlanningImport::takeApart(const PlanningStoreState &given)
{
    // Works only while every change of the state is also noted in one of these three maps; a
    // change noted nowhere would stay in the state handed back.
    setBack(m_state.records, given.records, m_writtenEntries);
    setBack(m_state.bindings, given.bindings, m_changedBindings);
    setBack(m_state.calendarBindings, given.calendarBindings, m_newCalendarBindings);
    return Leftovers {std::exchange(m_state, PlanningStoreState::empty()), std::move(m_indexes)};
}

// Does not look at the quarantine; writeRecord has done so before it calls this. The stored
// payload comes from m_state, so a second write of a name is checked against the first one.
Result<void, PlanningBridgeError> LocalPlanningImport::writePayload(const QByteArray &payload, const QString &name,
                                                                  QStringView type)
{
    const Result<QByteArray, PlanningRecordError> accepted =
        validatePlanningRecord(type, name, m_state.storedPayload(name), payload);
    if (!accepted)
        return planningFailure(PlanningStoreError::from(accepted.error()));
    // Takes the bytes the check returned, which need not be those passed in.
    const PlanningStoreEntry entry {name, type.toString(), *accepted, 1, true, std::nullopt};
    m_writtenEntries.insert(name, entry);
    m_state.records.insert(name, entry);

    // If this fails, state and entries already hold the record while the indexes may not, so the
    // import cannot go on.
    if (const Result<void, PlanningStoreError> refreshed = m_indexes.written(name, type, *accepted); !refreshed)
        return planningFailure(refreshed.error());
    return {};
}

Result<void, PlanningBridgeError> LocalPlanningImport::ensureNotQuarantined(const QSet<QString> &references)
{
    // Nothing set aside, nothing in the way.
    if (m_state.quarantine.isEmpty())
        return {};
    const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
    if (!index)
        return Failure {index.error()};
    // Starts with the references themselves, so that each is checked whatever the alias index
    // knows of it.
    QSet<QString> group = references;
    for (const QString &reference : references) {
        for (const QString &member : (*index)->members((*index)->canonicalID(reference)))
            group.insert(member);
    }
    const PlanningStoreError incompatible {PlanningError::IncompatibleRecords};
    for (const QString &reference : std::as_const(group)) {
        // If a and b are aliases and only a was asked for, a quarantined "slot2-b" still refuses
        // the call.
        for (const QStringView prefix : {u"object-", u"slot2-", u"slot-"}) {
            if (m_state.quarantine.contains(prefix.toString() + reference))
                return planningFailure(incompatible);
        }
        if (m_indexes.quarantinedLocatorReferences.contains(reference))
            return planningFailure(incompatible);
    }
    return {};
}

// Binding A, then B, then C to a reference the store holds as A changes nothing at first, then
// leaves C as changed and A as replaced. A reference first bound in this unit never gets a
// replaced entry.
void LocalPlanningImport::bind(const QString &reference, const PlanningCandidate &candidate)
{
    const auto held = m_state.bindings.constFind(reference);
    if (held != m_state.bindings.cend()) {
        if (*held == candidate)
            return;
        // The binding the planning store holds is the one replaced, however often it changes here.
        if (!m_changedBindings.contains(reference))
            m_replacedBindings.insert(reference, *held);
        // Has to come before the insert into m_state.bindings, which overwrites the candidate
        // `held` points to.
        m_indexes.bindingsByReference[held->reference].remove(reference);
    }
    m_changedBindings.insert(reference, candidate);
    m_state.bindings.insert(reference, candidate);
    m_indexes.bindingsByReference[candidate.reference].insert(reference);
}

QList<qsizetype> LocalPlanningImport::candidatesOf(const PreviewReference &reference) const
{
    return m_candidates.byReference.value(reference);
}

// The first call builds the index from the state as it is then, earlier writes included. A failed
// build leaves it unset, so the next call tries again. The pointer leads into m_indexes and must
// not be used after takeApart.
Result<const planning_import::AliasIndex *, PlanningBridgeError> LocalPlanningImport::aliases()
{
    std::optional<planning_import::AliasIndex> &aliases = m_indexes.aliases;
    if (!aliases) {
        Result<planning_import::AliasIndex, PlanningStoreError> built = planning_import::AliasIndex::build(m_state);
        if (!built)
            return planningFailure(built.error());
        aliases = std::move(built).value();
    }
    return &*aliases;
}

// Reads m_state, so time blocks written earlier in this unit are merged too. An empty result is
// passed on as a success.
Result<std::optional<PlanningSlotV2>, PlanningBridgeError> LocalPlanningImport::mergedSlot(const QString &reminder)
{
    const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
    if (!index)
        return Failure {index.error()};
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> merged =
        planning_import::mergedTimeBlock(m_state, **index, reminder);
    if (!merged)
        return planningFailure(merged.error());
    return std::move(merged).value();
}

namespace {

// Fills `index` in place on first use and returns a pointer into it, through which the caller can
// change it. `state` and `type` matter only for that first build; `type` is plain text, so the
// compiler cannot tell whether it fits Record.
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

// This and the two lookups below differ only in the index and the record type they pair; a unit
// that asks for none of them builds none.
Result<planning_import::RecordsByReference<PlanningLocator> *, PlanningBridgeError> LocalPlanningImport::locators()
{
    return indexOf(m_indexes.locators, m_state, PlanningRecordTypes::locator);
}

Result<planning_import::RecordsByReference<PlanningExtensions::ContactLocator> *, PlanningBridgeError>
LocalPlanningImport::contactLocators()
{
    return indexOf(m_indexes.contactLocators, m_state, PlanningRecordTypes::contactLocator);
}

Result<planning_import::RecordsByReference<PlanningExtensions::DocumentHint> *, PlanningBridgeError>
LocalPlanningImport::documentHints()
{
    return indexOf(m_indexes.documentHints, m_state, PlanningRecordTypes::documentHint);
}

} // namespace talvor
