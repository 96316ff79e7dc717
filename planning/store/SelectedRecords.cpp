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

QSet<QString> SelectedRecordsKey::differingTypes(const QMap<QString, PlanningStoreEntry> &a,
                                                 const QMap<QString, PlanningStoreEntry> &b)
{
    struct Compared {
        QMap<QString, PlanningStoreEntry> a;
        QMap<QString, PlanningStoreEntry> b;
        QSet<QString> types;
    };
    static QMutex mutex;
    static std::array<std::optional<Compared>, 2> last;
    static std::size_t next = 0;
    {
        const QMutexLocker locker(&mutex);
        for (const std::optional<Compared> &compared : last) {
            if (compared
                && ((compared->a.isSharedWith(a) && compared->b.isSharedWith(b))
                    || (compared->a.isSharedWith(b) && compared->b.isSharedWith(a))))
                return compared->types;
        }
    }
    Compared compared {a, b, {}};
    forEachDifference(a, b, sameEntry,
                      [&compared](const QString &, const PlanningStoreEntry *before, const PlanningStoreEntry *after) {
                          if (before)
                              compared.types.insert(before->type);
                          if (after)
                              compared.types.insert(after->type);
                      });
    std::optional<Compared> replaced = compared;
    {
        const QMutexLocker locker(&mutex);
        std::swap(last[next], replaced);
        next = (next + 1) % last.size();
    }
    // The replaced maps are freed here, outside the lock.
    return compared.types;
}

} // namespace talvor
