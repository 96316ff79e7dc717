/*
 * Saves the import from indexing candidates and state anew for each unit of work, handing out
 * copies that the import may change.
 */
#include "planning/bridge/KeptImportIndexes.h"

#include <QMutexLocker>

#include <utility>

namespace talvor {

planning_import::CandidateIndex KeptImportIndexes::candidates(const QList<PlanningCandidate> &candidates)
{
    // An import that adds a candidate changes its own copy only.
    if (std::optional<planning_import::CandidateIndex> known = m_candidates.find(candidates))
        return std::move(*known);
    planning_import::CandidateIndex index = planning_import::CandidateIndex::of(candidates);
    m_candidates.remember(candidates, index);
    return index;
}

planning_import::StateIndexes KeptImportIndexes::indexesFor(const PlanningStoreState &state)
{
    std::optional<Kept> kept;
    {
        const QMutexLocker locker(&m_mutex);
        // Copied under the lock and updated outside it, so other threads do not wait for the
        // update and the kept pair stays as it was.
        kept = m_state;
    }
    if (!kept)
        return planning_import::StateIndexes::of(state);
    kept->indexes.update(kept->state, state);
    return std::move(kept->indexes);
}

void KeptImportIndexes::keep(PlanningStoreState state, planning_import::StateIndexes indexes)
{
    // Declared outside the locked block: after the swap it holds the old pair, which is destroyed
    // once the lock is released.
    std::optional<Kept> replaced = Kept {std::move(state), std::move(indexes)};
    {
        const QMutexLocker locker(&m_mutex);
        std::swap(m_state, replaced);
    }
}

} // namespace talvor
