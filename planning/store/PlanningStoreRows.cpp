/*
 * Works out the rows between two states by comparing them one collection after another, in the
 * order of the collections' JSON keys. A full listing is the same comparison made against the
 * empty state.
 */
#include "planning/store/PlanningStoreRows.h"

#include "planning/store/MapDifferences.h"
#include "planning/store/SelectedRecords.h"

#include <functional>
#include <type_traits>

namespace talvor {
namespace {

using Collection = PlanningStoreState::Collection;

// The rows of one collection.
template <typename Value>
void appendChanges(QList<PlanningStoreRow> &rows, Collection collection, const QMap<QString, Value> &from,
                   const QMap<QString, Value> &to, const PlanningStoreState &state)
{
    const auto append = [&](const QString &key, const Value *, const Value *after) {
        // The JSON is looked up by key in `state`, so `state` must be the one that `to` belongs
        // to.
        rows.append({collection, key, after ? std::optional(state.memberJson(collection, key)) : std::nullopt});
    };
    if constexpr (std::is_same_v<Value, PlanningStoreEntry>)
        forEachRecordDifference(from, to, std::equal_to<Value>(), append);
    else
        forEachDifference(from, to, std::equal_to<Value>(), append);
}

void appendMarkerChanges(QList<PlanningStoreRow> &rows, const QSet<QString> &from, const QSet<QString> &to)
{
    // Equal at once when shared.
    if (from == to)
        return;
    // Markers {a, b} turned into {b, c} give c with empty bytes and then a with none: empty bytes
    // mean present, no bytes mean gone. Rows of one set come in no fixed order.
    for (const QString &marker : to) {
        if (!from.contains(marker))
            rows.append({Collection::ImportMarkers, marker, QByteArray()});
    }
    for (const QString &marker : from) {
        if (!to.contains(marker))
            rows.append({Collection::ImportMarkers, marker, std::nullopt});
    }
}

} // namespace

QList<PlanningStoreRow> changedRows(const PlanningStoreState &from, const PlanningStoreState &to)
{
    QList<PlanningStoreRow> rows;
    appendChanges(rows, Collection::Bindings, from.bindings, to.bindings, to);
    appendChanges(rows, Collection::CalendarBindings, from.calendarBindings, to.calendarBindings, to);
    // Absent markers count as an empty set here, so a change between absent and empty gives no
    // row.
    appendMarkerChanges(rows, from.importMarkers.value_or(QSet<QString>()), to.importMarkers.value_or(QSet<QString>()));
    appendChanges(rows, Collection::Quarantine, from.quarantine, to.quarantine, to);
    appendChanges(rows, Collection::Records, from.records, to.records, to);
    return rows;
}

QList<PlanningStoreRow> rowsOf(const PlanningStoreState &state)
{
    return changedRows(PlanningStoreState::empty(), state);
}

} // namespace talvor
