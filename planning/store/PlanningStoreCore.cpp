/*
 * Carries out the store's operations on a loaded state and saves the result. modify() is the
 * common path: load, change, save if something changed. modifyAndSave() is the variant for changes
 * that do not report whether they did anything. bindAccount and applyFetchedRecord load and save
 * by themselves, because they save part of their result even when they end in an error. The
 * reference cache, the settled sources and the settled bindings live on between calls to spare
 * repeated work, so calls must come one at a time.
 */
#include "planning/store/PlanningStoreCore.h"

#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningBindings.h"
#include "planning/store/PlanningIdentityWriters.h"
#include "planning/store/PlanningSources.h"
#include "planning/store/PlanningSyncRecords.h"
#include "planning/store/SelectedRecords.h"

#include <algorithm>

namespace talvor {
namespace {

// Success or the error of `result`, its value dropped.
Result<void, PlanningStoreError> outcome(const Result<bool, PlanningStoreError> &result)
{
    // Whether anything changed is of no interest to these callers; a false value counts as
    // success.
    if (!result)
        return Failure{result.error()};
    return {};
}

} // namespace

PlanningStoreCore::PlanningStoreCore(QString directory, const Clock &clock) : m_database(std::move(directory)), m_clock(clock) {}

Result<bool, PlanningStoreError> PlanningStoreCore::modify(const Change &change)
{
    // The change works on this local state. When it fails halfway, the state is dropped and
    // nothing of it reaches the file.
    Result<PlanningStoreState, PlanningStoreError> state = load();
    if (!state)
        return Failure{state.error()};
    const Result<bool, PlanningStoreError> changed = change(*state);
    if (!changed)
        return changed;
    // False skips the save altogether, so a change must return true whenever it touched the state,
    // or its work is lost.
    if (*changed) {
        if (const Result<void, PlanningStoreError> saved = save(*state); !saved)
            return Failure{saved.error()};
    }
    return changed;
}

Result<void, PlanningStoreError>
PlanningStoreCore::modifyAndSave(const std::function<Result<void, PlanningStoreError>(PlanningStoreState &)> &change)
{
    // The change reports no difference, so true is returned and save() is called each time it
    // succeeds.
    return outcome(modify([&change](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        if (const Result<void, PlanningStoreError> changed = change(state); !changed)
            return Failure{changed.error()};
        return true;
    }));
}

Result<void, PlanningStoreError> PlanningStoreCore::applyRecords(const PlanningImportBatch &batch)
{
    return outcome(modify([&batch](PlanningStoreState &state) { return applyImportBatch(state, batch); }));
}

Result<void, PlanningStoreError> PlanningStoreCore::bindAccount(const QString &account)
{
    Result<PlanningStoreState, PlanningStoreError> state = load();
    if (!state)
        return Failure{state.error()};
    // A state without an account accepts any; one that has an account accepts only the same one.
    // The mismatch is found before anything is written.
    if (state->account && *state->account != account)
        return Failure{PlanningStoreError{PlanningError::AccountChanged}};
    // The account is saved before the block is looked at. A state with no account and a block that
    // cannot be lifted thus keeps the new account, although the call fails with the block's
    // reason.
    if (!state->account) {
        state->account = account;
        if (const Result<void, PlanningStoreError> saved = save(*state); !saved)
            return saved;
    }
    if (!state->blockedReason)
        return {};
    // Only a block that the sync rules call liftable is cleared; any other is reported again on
    // each call and stays in the state.
    if (!PlanningSyncRecords::isLiftableBlock(*state))
        return Failure{PlanningStoreError{LiveDataError{*state->blockedReason}}};
    state->blockedReason.reset();
    return save(*state);
}

Result<QList<PlanningStoreEntry>, PlanningStoreError> PlanningStoreCore::pendingRecords()
{
    const Result<PlanningStoreState, PlanningStoreError> state = load();
    if (!state)
        return Failure{state.error()};
    // The cache is a member so that the references read for one batch serve the next one.
    return PlanningSyncRecords::pendingRecords(*state, m_references);
}

Result<void, PlanningStoreError> PlanningStoreCore::markSaved(const QString &name, qint64 generation, const QByteArray &systemFields)
{
    return modifyAndSave([&](PlanningStoreState &state) { return PlanningSyncRecords::markSaved(state, name, generation, systemFields); });
}

Result<void, PlanningStoreError> PlanningStoreCore::quarantineRecord(const QString &name, const QByteArray &payload)
{
    // Quarantining reports no error of its own, so only loading or saving can make this fail.
    return modifyAndSave([&](PlanningStoreState &state) -> Result<void, PlanningStoreError> {
        PlanningSyncRecords::quarantineRecord(state, name, payload);
        return {};
    });
}

Result<void, PlanningStoreError> PlanningStoreCore::applyFetchedRecord(const QString &name, const QString &type,
                                                                       const QByteArray &payload, const QByteArray &systemFields)
{
    Result<PlanningStoreState, PlanningStoreError> loaded = load();
    if (!loaded)
        return Failure{loaded.error()};
    // The record is applied to a copy. If that fails after some changes, `loaded` is still as it
    // was and the quarantine below starts from it.
    PlanningStoreState state = *loaded;
    if (PlanningSyncRecords::applyFetchedRecord(state, name, type, payload, systemFields))
        return save(state);

    // The record cannot be used: both versions are kept aside, the stored one stays in place.
    PlanningStoreState quarantined = *loaded;
    PlanningSyncRecords::quarantineRecord(quarantined, name, payload);
    // The fetched payload is set aside first, then the stored one if the name has any. A record
    // unknown here leaves just the fetched version in quarantine.
    if (const std::optional<QByteArray> stored = quarantined.storedPayload(name))
        PlanningSyncRecords::quarantineRecord(quarantined, name, *stored);
    if (const Result<void, PlanningStoreError> saved = save(quarantined); !saved)
        return saved;
    // The call fails even though the quarantine has been saved, so the caller learns that the
    // record was not applied. A failed save is reported above instead of this error.
    return Failure{PlanningStoreError{PlanningError::IncompatibleRecords}};
}

Result<void, PlanningStoreError> PlanningStoreCore::mirrorTimeBlocksV1()
{
    return modifyAndSave([](PlanningStoreState &state) { return PlanningSyncRecords::mirrorTimeBlocksV1(state); });
}

Result<bool, PlanningStoreError> PlanningStoreCore::aliasExactLocalObjects(const QList<PlanningCandidate> &localCandidates,
                                                                           const QHash<QString, QString> &documentRedirects,
                                                                           const QSet<QString> &missingReferences)
{
    return modify([&](PlanningStoreState &state) {
        // The qualified name is needed: the member function of the same name hides the free one.
        return talvor::aliasExactLocalObjects(state, localCandidates, documentRedirects, missingReferences);
    });
}

bool PlanningStoreCore::SettledSources::holdsFor(const QList<PlanningSource> &asked, const PlanningStoreState &now) const
{
    // Decides whether a registration known to change nothing would still change nothing. The same
    // sources in the same order and equal bindings are required before the records are compared at
    // all.
    if (asked != sources || state.calendarBindings != now.calendarBindings)
        return false;
    const std::optional<QSet<QString>> told = SelectedRecordsKey::toldDifferences(state.records, now.records);
    // Without a list of the differing records nothing can be ruled out, so the registration has to
    // run.
    if (!told)
        return false;
    // Looks the type up by name; a name that is absent from the map describes nothing.
    const auto describes = [](const QMap<QString, PlanningStoreEntry> &records, const QString &name) {
        const auto entry = records.constFind(name);
        return entry != records.cend() && entry->type == PlanningRecordTypes::sourceDescriptor;
    };
    // A registration reads the calendar objects by name and the source descriptors by type.
    return std::none_of(told->cbegin(), told->cend(), [&](const QString &name) {
        // Both states are asked because a descriptor may have been added, removed or given another
        // type. A changed time block leaves the result standing, while a changed "object-" record
        // does not.
        return name.startsWith(u"object-") || describes(state.records, name) || describes(now.records, name);
    });
}

Result<void, PlanningStoreError> PlanningStoreCore::registerSources(const QList<PlanningSource> &sources)
{
    const Result<PlanningStoreState, PlanningStoreError> loaded = load();
    if (!loaded)
        return Failure{loaded.error()};
    if (m_settledSources && m_settledSources->holdsFor(sources, *loaded)) {
        // A registration over this state changes nothing either: the next is compared with it,
        // whose differences the writers after it tell.
        m_settledSources->state = *loaded;
        return {};
    }
    // Forgotten before the attempt, so a registration that fails or writes leaves no settled
    // result behind.
    m_settledSources.reset();
    // Read after the load and before the change, so a later difference comes from the save below.
    const quint64 revision = m_database.revision();
    const Result<void, PlanningStoreError> registered =
        modifyAndSave([&](PlanningStoreState &state) -> Result<void, PlanningStoreError> {
            // The sources share one state and one save: if the third of five fails, the first two
            // are not stored either.
            for (const PlanningSource &source : sources) {
                if (const Result<QString, PlanningStoreError> registered = registerSource(state, source, m_clock);
                    !registered)
                    return Failure{registered.error()};
            }
            return {};
        });
    // An unchanged revision shows that the save wrote nothing, so `loaded` still matches the file.
    // For a new calendar the first call writes and is not remembered, the second writes nothing
    // and is remembered, and the third can return early.
    if (registered && m_database.revision() == revision)
        m_settledSources = SettledSources {sources, *loaded};
    return registered;
}

Result<void, PlanningStoreError> PlanningStoreCore::saveSourceDescriptor(const QString &calendarReference, const PlanningSource &source)
{
    // confirmSourceDescriptor can fail after it has changed the state; modify() then drops that
    // state unsaved.
    return modifyAndSave(
        [&](PlanningStoreState &state) { return confirmSourceDescriptor(state, calendarReference, source, m_clock); });
}

Result<void, PlanningStoreError> PlanningStoreCore::updateBindings(const QMap<QString, PlanningCandidate> &newBindings,
                                                                   const QMap<QString, PlanningCandidate> &previousBindings)
{
    return outcome(modify([&](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        const std::optional<SettledBindings> &settled = m_settledBindings;
        // isSharedWith compares the storage and not the contents, so the test costs the same for
        // maps of any size. Equal maps with separate storage merely take the full path. The
        // settled copies keep their storage alive, and a write to a shared map detaches it, so
        // matching storage means unchanged contents.
        if (settled && settled->held.isSharedWith(state.bindings) && settled->asked.isSharedWith(newBindings)
            && settled->previous.isSharedWith(previousBindings))
            return false;
        // Copied before the update, since a write access may detach state.bindings even when its
        // contents end up the same.
        const QMap<QString, PlanningCandidate> held = state.bindings;
        const bool changed = talvor::updateBindings(state, newBindings, previousBindings);
        // Only an update without effect is remembered. After a change the bindings differ from
        // `held`, so the next call has to compare in full.
        if (changed)
            m_settledBindings.reset();
        else
            m_settledBindings = SettledBindings {held, newBindings, previousBindings};
        return changed;
    }));
}

Result<void, PlanningStoreError> PlanningStoreCore::confirmCandidate(const QString &reference, const PlanningCandidate &candidate)
{
    // The clock is passed on from the core, so this operation takes its time from the same source
    // as the registrations.
    return modifyAndSave([&](PlanningStoreState &state) { return talvor::confirmCandidate(state, reference, candidate, m_clock); });
}

} // namespace talvor
