#include "planning/sync/PlanningSyncStore.h"

#include "planning/store/PlanningSyncRecords.h"
#include "planning/sync/BlockingTask.h"

#include <optional>

namespace talvor {
namespace {

template <typename T>
Result<T, PlanningSyncError> waitForStore(QCoro::Task<Result<T, PlanningStoreError>> task)
{
    Result<T, PlanningStoreError> result = waitForTask(std::move(task));
    if (!result)
        return Failure{PlanningSyncError::fromStore(result.error())};
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(result).value();
}

using Step = std::function<Result<void, PlanningStoreError>(PlanningStoreState &, qsizetype)>;
// What to do with a step that failed, on the state of the steps before it: true to go on with
// the next step.
using Refusal = std::function<bool(PlanningStoreState &, qsizetype, const PlanningStoreError &)>;

// Runs `count` steps over `state` in order, as if each ran on a copy of the state that is
// kept only when the step succeeds. A step that fails may leave its state partly changed, so
// the steps run on a working copy, and only after a failure are the good steps before it
// replayed on a clean one: one copy of the state per failure rather than one per step.
void runSteps(PlanningStoreState &state, qsizetype count, const Step &step, const Refusal &refusal)
{
    qsizetype begin = 0;
    while (begin < count) {
        PlanningStoreState working = state;
        qsizetype failed = begin;
        std::optional<PlanningStoreError> error;
        for (; failed < count; ++failed) {
            if (Result<void, PlanningStoreError> done = step(working, failed); !done) {
                error = done.error();
                break;
            }
        }
        if (!error) {
            state = std::move(working);
            return;
        }
        working = state;
        for (qsizetype replayed = begin; replayed < failed; ++replayed)
            step(working, replayed);
        const bool goOn = refusal(working, failed, *error);
        state = std::move(working);
        if (!goOn)
            return;
        begin = failed + 1;
    }
}

} // namespace

Result<PlanningStoreState, PlanningSyncError> PlanningSyncStore::load()
{
    return waitForStore(m_store.load());
}

Result<void, PlanningSyncError> PlanningSyncStore::bindAccount(const QString &account)
{
    return waitForStore(m_store.bindAccount(account));
}

Result<void, PlanningSyncError> PlanningSyncStore::mirrorTimeBlocksV1()
{
    return waitForStore(m_store.mirrorTimeBlocksV1());
}

Result<QList<PlanningStoreEntry>, PlanningSyncError> PlanningSyncStore::pendingRecords()
{
    Result<QList<PlanningStoreEntry>, PlanningSyncError> pending = waitForStore(m_store.pendingRecords());
    if (!pending || m_confirmations.isEmpty())
        return pending;
    QHash<QString, qsizetype> positions;
    positions.reserve(pending->size());
    for (qsizetype position = 0; position < pending->size(); ++position)
        positions.insert(pending->at(position).name, position);
    for (const SavedRecord &record : std::as_const(m_confirmations)) {
        if (const auto position = positions.constFind(record.name); position != positions.cend())
            PlanningSyncRecords::confirmSaved((*pending)[*position], record.generation, record.systemFields);
    }
    pending->removeIf([](const PlanningStoreEntry &entry) { return !entry.dirty; });
    return pending;
}

void PlanningSyncStore::confirmKeptBack(PlanningStoreState &state) const
{
    // Every name was held when it was kept back, and the store never removes a record.
    for (const SavedRecord &record : m_confirmations) {
        if (const auto entry = state.records.find(record.name); entry != state.records.end())
            PlanningSyncRecords::confirmSaved(*entry, record.generation, record.systemFields);
    }
}

Result<void, PlanningSyncError> PlanningSyncStore::modify(const Change &change)
{
    const Result<bool, PlanningSyncError> saved =
        waitForStore(m_store.modify([this, &change](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
            confirmKeptBack(state);
            const Result<bool, PlanningStoreError> changed = change(state);
            if (changed && *changed && m_engineState)
                state.engineState = m_engineState->toJson();
            return changed;
        }));
    if (!saved)
        return Failure{saved.error()};
    if (*saved)
        dropUnwritten();
    return {};
}

Result<void, PlanningSyncError> PlanningSyncStore::flush()
{
    if (!m_engineState && m_confirmations.isEmpty())
        return {};
    return modify([](PlanningStoreState &) -> Result<bool, PlanningStoreError> { return true; });
}

void PlanningSyncStore::dropUnwritten()
{
    m_engineState.reset();
    m_confirmations.clear();
}

Result<void, PlanningSyncError> PlanningSyncStore::addKnownZone(const QString &zoneName)
{
    return modify([&zoneName](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        state.knownZones.insert(zoneName);
        return true;
    });
}

Result<void, PlanningSyncError> PlanningSyncStore::block(const QString &reason)
{
    return modify([&reason](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        state.blockedReason = reason;
        return true;
    });
}

Result<void, PlanningSyncError> PlanningSyncStore::markSaved(const QList<SavedRecord> &records)
{
    if (records.isEmpty())
        return {};
    const Result<PlanningStoreState, PlanningSyncError> state = load();
    if (!state)
        return Failure{state.error()};
    std::optional<PlanningSyncError> refused;
    for (const SavedRecord &record : records) {
        if (!state->records.contains(record.name)) {
            refused = PlanningSyncError{PlanningError::UnsupportedRecord};
            break;
        }
        m_confirmations.append(record);
    }
    if (m_confirmations.size() >= confirmationsPerWrite) {
        if (Result<void, PlanningSyncError> written = flush(); !written)
            return written;
    }
    if (refused)
        return Failure{*refused};
    return {};
}

Result<qsizetype, PlanningSyncError> PlanningSyncStore::applyFetched(const QList<PlanningCloudRecords::Fetched> &records)
{
    if (records.isEmpty())
        return qsizetype(0);
    // Marked rather than counted: the steps before a refused one run twice.
    QList<bool> setAside(records.size(), false);
    const auto quarantine = [&records, &setAside](PlanningStoreState &state, qsizetype index) {
        const PlanningCloudRecords::Fetched &record = records.at(index);
        PlanningSyncRecords::quarantineRecord(state, record.name, record.payload);
        setAside[index] = true;
    };
    const Result<void, PlanningSyncError> saved = modify([&](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        runSteps(
            state, records.size(),
            [&](PlanningStoreState &working, qsizetype index) -> Result<void, PlanningStoreError> {
                const PlanningCloudRecords::Fetched &record = records.at(index);
                if (!record.systemFields) {
                    quarantine(working, index);
                    return {};
                }
                return PlanningSyncRecords::applyFetchedRecord(working, record.name, record.type, record.payload,
                                                               *record.systemFields);
            },
            [&](PlanningStoreState &working, qsizetype index, const PlanningStoreError &) {
                // Both versions are kept aside; the stored record stays in place.
                const std::optional<QByteArray> stored = working.storedPayload(records.at(index).name);
                quarantine(working, index);
                if (stored)
                    PlanningSyncRecords::quarantineRecord(working, records.at(index).name, *stored);
                return true;
            });
        return true;
    });
    if (!saved)
        return Failure{saved.error()};
    return setAside.count(true);
}

} // namespace talvor
