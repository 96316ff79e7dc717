#pragma once

#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// One member of a collection of the planning state as the planning database keeps it: its
// canonical JSON, or none for a member that is gone.
struct PlanningStoreRow {
    PlanningStoreState::Collection collection;
    QString key;
    std::optional<QByteArray> json;

    bool operator==(const PlanningStoreRow &) const = default;
};

// The rows that turn `from` into `to`: the members added or changed with their new JSON, the
// members gone without. A collection the two states share is passed over at once; the others
// are walked side by side in key order, so the cost is one comparison per member and one
// encoding per row returned; of record maps whose differences a writer told, only the
// records told are looked at.
QList<PlanningStoreRow> changedRows(const PlanningStoreState &from, const PlanningStoreState &to);

// A row for every member of `state`.
QList<PlanningStoreRow> rowsOf(const PlanningStoreState &state);

} // namespace talvor
