#include "planning/sync/PlanningSyncStore.h"

#include "planning/store/PlanningSyncRecords.h"
#include "core/async/BlockingWait.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <variant>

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
        // These steps succeeded on the same state before.
        for (qsizetype replayed = begin; replayed < failed; ++replayed)
            std::ignore = step(working, replayed);
        const bool goOn = refusal(working, failed, *error);
        state = std::move(working);
        if (!goOn)
            return;
        begin = failed + 1;
    }
}

// Hands `records` to `state` in order, each as PlanningStore::quarantineRecord (a record
// without system fields) or PlanningStore::applyFetchedRecord would; one the store cannot use
// is set aside together with the payload stored under its name. Returns how many were set aside.
qsizetype applyFetchedTo(PlanningStoreState &state, const QList<PlanningCloudRecords::Fetched> &records)
{
    // Marked rather than counted: the steps before a refused one run twice.
    QList<bool> setAside(records.size(), false);
    const auto quarantine = [&records, &setAside](PlanningStoreState &working, qsizetype index) {
        const PlanningCloudRecords::Fetched &record = records.at(index);
        PlanningSyncRecords::quarantineRecord(working, record.name, record.payload);
        setAside[index] = true;
    };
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
    return setAside.count(true);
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
    const bool keepsFetched = std::any_of(m_keptBack.cbegin(), m_keptBack.cend(),
                                          [](const KeptBack &step) { return std::holds_alternative<Fetched>(step); });
    if (keepsFetched) {
        if (Result<void, PlanningSyncError> written = flush(); !written)
            return Failure{written.error()};
    }
    Result<QList<PlanningStoreEntry>, PlanningSyncError> pending = waitForStore(m_store.pendingRecords());
    if (!pending || m_keptBack.isEmpty())
        return pending;
    // Only confirmations are kept back now.
    QHash<QString, qsizetype> positions;
    positions.reserve(pending->size());
    for (qsizetype position = 0; position < pending->size(); ++position)
        positions.insert(pending->at(position).name, position);
    for (const KeptBack &step : std::as_const(m_keptBack)) {
        const SavedRecord &record = std::get<SavedRecord>(step);
        if (const auto position = positions.constFind(record.name); position != positions.cend())
            PlanningSyncRecords::confirmSaved((*pending)[*position], record.generation, record.systemFields);
    }
    pending->removeIf([](const PlanningStoreEntry &entry) { return !entry.dirty; });
    return pending;
}

void PlanningSyncStore::replayKeptBack(PlanningStoreState &state) const
{
    // Consecutive fetched records go in together: one copy of the state for all of them.
    QList<Fetched> fetched;
    const auto applyFetched = [&state, &fetched] {
        if (!fetched.isEmpty())
            applyFetchedTo(state, fetched);
        fetched.clear();
    };
    for (const KeptBack &step : m_keptBack) {
        if (const Fetched *record = std::get_if<Fetched>(&step)) {
            fetched.append(*record);
            continue;
        }
        applyFetched();
        // Every name was held when it was kept back, and the store never removes a record.
        const SavedRecord &saved = std::get<SavedRecord>(step);
        if (const auto entry = state.records.find(saved.name); entry != state.records.end())
            PlanningSyncRecords::confirmSaved(*entry, saved.generation, saved.systemFields);
    }
    applyFetched();
}

Result<void, PlanningSyncError> PlanningSyncStore::modify(const Change &change)
{
    const Result<bool, PlanningSyncError> saved =
        waitForStore(m_store.modify([this, &change](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
            replayKeptBack(state);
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
    if (!m_engineState && m_keptBack.isEmpty())
        return {};
    return modify([](PlanningStoreState &) -> Result<bool, PlanningStoreError> { return true; });
}

Result<void, PlanningSyncError> PlanningSyncStore::flushWhenFull()
{
    if (m_keptBack.size() < keptBackRecords && m_keptBackBytes < keptBackBytes)
        return {};
    return flush();
}

void PlanningSyncStore::dropUnwritten()
{
    m_engineState.reset();
    m_keptBack.clear();
    m_keptBackBytes = 0;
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
        m_keptBack.append(record);
    }
    if (Result<void, PlanningSyncError> written = flushWhenFull(); !written)
        return written;
    if (refused)
        return Failure{*refused};
    return {};
}

Result<qsizetype, PlanningSyncError> PlanningSyncStore::applyFetched(const QList<Fetched> &records)
{
    if (records.isEmpty())
        return qsizetype(0);
    qsizetype setAside = 0;
    const Result<void, PlanningSyncError> saved = modify([&](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        setAside = applyFetchedTo(state, records);
        return true;
    });
    if (!saved)
        return Failure{saved.error()};
    return setAside;
}

Result<void, PlanningSyncError> PlanningSyncStore::keepFetched(const QList<Fetched> &records)
{
    for (const Fetched &record : records) {
        m_keptBack.append(record);
        m_keptBackBytes += record.payload.size();
    }
    return flushWhenFull();
}

} // namespace talvor
