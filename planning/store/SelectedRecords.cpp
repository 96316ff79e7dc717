#include "planning/store/SelectedRecords.h"

#include <algorithm>

namespace talvor {

SelectedRecordsKey::SelectedRecordsKey(const PlanningStoreState &state, std::initializer_list<QStringView> types)
    : m_records(state.records)
{
    for (const QStringView type : types)
        m_types.append(type.toString());
}

bool SelectedRecordsKey::operator==(const SelectedRecordsKey &other) const
{
    if (m_types != other.m_types)
        return false;
    // A record map is never changed while it is shared: one map, the same records.
    if (m_records.isSharedWith(other.m_records))
        return true;
    const auto selected = [this](const PlanningStoreEntry &entry) {
        return std::any_of(m_types.cbegin(), m_types.cend(), [&entry](const QString &type) { return entry.type == type; });
    };
    auto mine = m_records.cbegin();
    auto theirs = other.m_records.cbegin();
    for (;;) {
        while (mine != m_records.cend() && !selected(*mine))
            ++mine;
        while (theirs != other.m_records.cend() && !selected(*theirs))
            ++theirs;
        if (mine == m_records.cend() || theirs == other.m_records.cend())
            return mine == m_records.cend() && theirs == other.m_records.cend();
        if (!mine->samePayload(*theirs) || mine->name != theirs->name || mine->type != theirs->type)
            return false;
        ++mine;
        ++theirs;
    }
}

} // namespace talvor
