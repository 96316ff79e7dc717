#include "planning/store/SelectedRecords.h"

#include <algorithm>

namespace talvor {
namespace {

bool sameEntry(const PlanningStoreEntry &a, const PlanningStoreEntry &b)
{
    return PlanningStoreEntry::sharedOrEqual(a.name, b.name) && PlanningStoreEntry::sharedOrEqual(a.type, b.type)
        && a.samePayload(b);
}

} // namespace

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
    // Both maps are walked together; where they hold the same entry it is passed on both
    // sides whatever its type, so that only where they part the types are looked at: an entry
    // not of the key's types is stepped over on its side, two of them that differ answer no.
    auto mine = m_records.cbegin();
    auto theirs = other.m_records.cbegin();
    while (mine != m_records.cend() && theirs != other.m_records.cend()) {
        if (sameEntry(*mine, *theirs)) {
            ++mine;
            ++theirs;
        } else if (!selected(*mine)) {
            ++mine;
        } else if (!selected(*theirs)) {
            ++theirs;
        } else {
            return false;
        }
    }
    return std::none_of(mine, m_records.cend(), selected) && std::none_of(theirs, other.m_records.cend(), selected);
}

} // namespace talvor
