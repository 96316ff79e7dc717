#pragma once

#include "planning/bridge/ImportIndexes.h"
#include "planning/store/LastResult.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QMutex>

#include <optional>

namespace talvor {

// The import indexes of the last unit of work a bridge applied, kept with the state and the
// candidates they describe: the next unit, mostly over that state with one change and the same
// candidates, takes them brought up to date by what differs instead of reading everything
// again. Safe to use from any thread.
class KeptImportIndexes {
public:
    // The index of `candidates`: the kept one when they equal those it was made of.
    planning_import::CandidateIndex candidates(const QList<PlanningCandidate> &candidates);
    // The indexes of `state`: the kept ones updated from the state they describe to this one.
    planning_import::StateIndexes indexesFor(const PlanningStoreState &state);
    // Keeps `indexes` as those of `state`.
    void keep(PlanningStoreState state, planning_import::StateIndexes indexes);

private:
    struct Kept {
        PlanningStoreState state;
        planning_import::StateIndexes indexes;
    };

    QMutex m_mutex;
    LastResult<QList<PlanningCandidate>, planning_import::CandidateIndex> m_candidates;
    std::optional<Kept> m_state;
};

} // namespace talvor
