#include "planning/store/PlanningStoreRows.h"

namespace talvor {
namespace {

using Collection = PlanningStoreState::Collection;

// The rows of one collection; QMap keeps both sides in the same key order.
template <typename Value>
void appendChanges(QList<PlanningStoreRow> &rows, Collection collection, const QMap<QString, Value> &from,
                   const QMap<QString, Value> &to, const PlanningStoreState &state)
{
    if (from.isSharedWith(to))
        return;
    auto before = from.cbegin();
    auto after = to.cbegin();
    while (before != from.cend() || after != to.cend()) {
        if (after == to.cend() || (before != from.cend() && before.key() < after.key())) {
            rows.append({collection, before.key(), std::nullopt});
            ++before;
        } else if (before == from.cend() || after.key() < before.key()) {
            rows.append({collection, after.key(), state.memberJson(collection, after.key())});
            ++after;
        } else {
            if (!(before.value() == after.value()))
                rows.append({collection, after.key(), state.memberJson(collection, after.key())});
            ++before;
            ++after;
        }
    }
}

void appendMarkerChanges(QList<PlanningStoreRow> &rows, const QSet<QString> &from, const QSet<QString> &to)
{
    // Equal at once when shared.
    if (from == to)
        return;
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
