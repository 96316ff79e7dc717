#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "planning/store/PlanningSource.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QString>

namespace talvor {

// Ties the local calendars and reminder lists to the calendar references of the planning
// state. On failure the state may hold earlier changes and must be dropped.

// Binds `source` to its calendar reference (the smallest one bound to its id, else a new
// "calendar-" + UUID), registers the calendar object when it has none, and describes the
// source unless an equal descriptor exists. Returns the reference.
Result<QString, PlanningStoreError> registerSource(PlanningStoreState &state, const PlanningSource &source, const Clock &clock);

// Confirms that `source` is the calendar `calendarReference` of a source descriptor with the
// source's provider class and entity type: registers the source, aliases its own reference
// to the chosen one and binds the chosen one. PlanningError::UnsupportedRecord when no
// descriptor supports the choice.
Result<void, PlanningStoreError> confirmSourceDescriptor(PlanningStoreState &state, const QString &calendarReference,
                                                         const PlanningSource &source, const Clock &clock);

// Whole milliseconds since 1970 of `clock`'s now, the fraction cut off.
qint64 currentMilliseconds(const Clock &clock);

// Registers a calendar object for `calendarReference` titled `title` unless the state has an
// object record of that reference.
Result<void, PlanningStoreError> registerCalendarObject(PlanningStoreState &state, const QString &calendarReference,
                                                        const QString &title, const Clock &clock);

} // namespace talvor
