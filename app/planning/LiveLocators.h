#pragma once

#include "core/Result.h"
#include "planning/records/PlanningLocator.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// A locator of a planning state that is not revoked, with the canonical id of its reference
// and the local calendar its calendar reference is bound to once the aliases agree.
struct LiveLocator {
    QString canonicalReference;
    PlanningLocator::Payload payload;
    // None when the calendar reference is not bound.
    std::optional<QString> calendarID;

    bool operator==(const LiveLocator &) const = default;
};

// The live locators of `state` in record order, every record decoded once. Touches no store,
// so a pass runs it on a worker thread. Fails when the aliases or a locator record do not
// decode. The answer for the records asked about last is kept.
Result<QList<LiveLocator>, PlanningStoreError> liveLocators(const PlanningStoreState &state);

} // namespace talvor
