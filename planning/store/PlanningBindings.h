#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QMap>
#include <QString>

namespace talvor {

// Bindings of planning objects to local items beside the batch import. On failure the state
// may hold earlier changes and must be dropped.

// Adds or follows the bindings a projection resolved: a binding is set where none is held
// and replaced where the store still holds what the caller read (`previousBindings`); one
// that changed since is left alone. None is removed. Whether anything changed.
bool updateBindings(PlanningStoreState &state, const QMap<QString, PlanningCandidate> &newBindings,
                    const QMap<QString, PlanningCandidate> &previousBindings);

// Binds the planning object `reference` to the candidate the user chose, and records what
// lets the choice travel: aliases to the objects bound to the same item, the calendar binding
// of the item's calendar, one live store locator, a document hint or contact locator.
// PlanningError::UnsupportedRecord when the object is unknown or of another kind.
Result<void, PlanningStoreError> confirmCandidate(PlanningStoreState &state, const QString &reference,
                                                  const PlanningCandidate &candidate, const Clock &clock);

// Locates the object `reference` at the calendar item `candidate` with an "eventKit" locator,
// revoking its other live locators, unless it is located there already. Nothing for a
// candidate without a calendar or an external id.
Result<void, PlanningStoreError> recordStoreLocator(PlanningStoreState &state, const QString &reference,
                                                       const PlanningCandidate &candidate, const Clock &clock);

} // namespace talvor
