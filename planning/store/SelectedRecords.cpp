#include "planning/store/SelectedRecords.h"

#include <algorithm>

namespace talvor {
namespace {

// The records of `types` in the map's order.
QList<SelectedRecord> recordsOfTypes(const QMap<QString, PlanningStoreEntry> &records, const QList<QString> &types)
{
    QList<SelectedRecord> selected;
    for (const PlanningStoreEntry &entry : records) {
        if (std::any_of(types.begin(), types.end(), [&entry](const QString &type) { return entry.type == type; }))
            selected.append({entry.name, entry.type, entry.payload});
    }
    return selected;
}

QList<QString> typeList(std::initializer_list<QStringView> types)
{
    QList<QString> list;
    for (const QStringView type : types)
        list.append(type.toString());
    return list;
}

} // namespace

SelectedRecordsKey::SelectedRecordsKey(const PlanningStoreState &state, std::initializer_list<QStringView> types)
    : m_records(state.records), m_types(typeList(types))
{
}

bool SelectedRecordsKey::operator==(const SelectedRecordsKey &other) const
{
    if (m_types != other.m_types)
        return false;
    // A record map is never changed while it is shared: one map, the same records.
    return m_records.isSharedWith(other.m_records) || selected() == other.selected();
}

const QList<SelectedRecord> &SelectedRecordsKey::selected() const
{
    Selection &selection = *m_selection;
    std::call_once(selection.picked, [this, &selection] { selection.records = recordsOfTypes(m_records, m_types); });
    return selection.records;
}

} // namespace talvor
