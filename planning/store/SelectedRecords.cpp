#include "planning/store/SelectedRecords.h"

#include "planning/store/MapDifferences.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <optional>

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
    const QSet<QString> differing = differingTypes(m_records, other.m_records);
    return std::none_of(m_types.cbegin(), m_types.cend(), [&differing](const QString &type) { return differing.contains(type); });
}

namespace {

// The types found to differ between the last pairs of record maps, either side first.
class RecentComparisons {
public:
    static RecentComparisons &shared()
    {
        static RecentComparisons comparisons;
        return comparisons;
    }

    std::optional<QSet<QString>> find(const QMap<QString, PlanningStoreEntry> &a,
                                      const QMap<QString, PlanningStoreEntry> &b)
    {
        const QMutexLocker locker(&m_mutex);
        for (const std::optional<Compared> &compared : m_last) {
            if (compared
                && ((compared->a.isSharedWith(a) && compared->b.isSharedWith(b))
                    || (compared->a.isSharedWith(b) && compared->b.isSharedWith(a))))
                return compared->types;
        }
        return std::nullopt;
    }

    void keep(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b,
              const QSet<QString> &types)
    {
        std::optional<Compared> replaced = Compared {a, b, types};
        {
            const QMutexLocker locker(&m_mutex);
            std::swap(m_last[m_next], replaced);
            m_next = (m_next + 1) % m_last.size();
        }
        // The replaced maps are freed here, outside the lock.
    }

private:
    struct Compared {
        QMap<QString, PlanningStoreEntry> a;
        QMap<QString, PlanningStoreEntry> b;
        QSet<QString> types;
    };

    QMutex m_mutex;
    std::array<std::optional<Compared>, 2> m_last;
    std::size_t m_next = 0;
};

} // namespace

void SelectedRecordsKey::noteChange(const QMap<QString, PlanningStoreEntry> &before,
                                    const QMap<QString, PlanningStoreEntry> &after, const QSet<QString> &names)
{
    if (before.isSharedWith(after))
        return;
    QSet<QString> types;
    for (const QString &name : names) {
        const auto old = before.constFind(name);
        const auto current = after.constFind(name);
        const bool hasOld = old != before.cend();
        const bool hasCurrent = current != after.cend();
        if (hasOld && hasCurrent && sameEntry(*old, *current))
            continue;
        if (hasOld)
            types.insert(old->type);
        if (hasCurrent)
            types.insert(current->type);
    }
    RecentComparisons::shared().keep(before, after, types);
}

QSet<QString> SelectedRecordsKey::differingTypes(const QMap<QString, PlanningStoreEntry> &a,
                                                 const QMap<QString, PlanningStoreEntry> &b)
{
    if (std::optional<QSet<QString>> known = RecentComparisons::shared().find(a, b))
        return std::move(*known);
    QSet<QString> types;
    forEachDifference(a, b, sameEntry,
                      [&types](const QString &, const PlanningStoreEntry *before, const PlanningStoreEntry *after) {
                          if (before)
                              types.insert(before->type);
                          if (after)
                              types.insert(after->type);
                      });
    RecentComparisons::shared().keep(a, b, types);
    return types;
}

} // namespace talvor
