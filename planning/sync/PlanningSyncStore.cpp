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
    return waitForStore(m_store.pendingRecords());
}

Result<void, PlanningSyncError> PlanningSyncStore::modify(const Change &change)
{
    const std::optional<QByteArray> &engineState = m_engineState;
    const Result<bool, PlanningSyncError> saved = waitForStore(
        m_store.modify([&change, &engineState](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
            const Result<bool, PlanningStoreError> changed = change(state);
            if (changed && *changed && engineState)
                state.engineState = *engineState;
            return changed;
        }));
    if (!saved)
        return Failure{saved.error()};
    if (*saved)
        m_engineState.reset();
    return {};
}

Result<void, PlanningSyncError> PlanningSyncStore::flushEngineState()
{
    if (!m_engineState)
        return {};
    return modify([](PlanningStoreState &) -> Result<bool, PlanningStoreError> { return true; });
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
    std::optional<PlanningSyncError> refused;
    const Result<void, PlanningSyncError> saved = modify([&](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        runSteps(
            state, records.size(),
            [&records](PlanningStoreState &working, qsizetype index) {
                const SavedRecord &record = records.at(index);
                return PlanningSyncRecords::markSaved(working, record.name, record.generation, record.systemFields);
            },
            [&refused](PlanningStoreState &, qsizetype, const PlanningStoreError &error) {
                refused = PlanningSyncError::fromStore(error);
                return false;
            });
        return true;
    });
    if (!saved)
        return saved;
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
