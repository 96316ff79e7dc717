/*
 * Decides whether two record maps agree on the record types a kept answer depends on, doing as
 * little comparing as it can. A key first checks its type list, then whether both maps share their
 * data, and only then asks which types differ. That answer comes from a small process-wide memory
 * of recent map pairs, filled either by a writer through noteChange or by a full walk in
 * differingTypes. Names are remembered only when a writer told them, so toldDifferences and
 * sameRecords gain from noteChange but not from an earlier walk. For the types to be ready,
 * noteChange has to run before the first comparison of the new pair.
 */
#include "planning/store/SelectedRecords.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace talvor {
namespace {

// Narrower than the entries' own ==, which noteChange uses for names: an entry can be told as
// differing by name while its type counts as unchanged.
bool sameEntry(const PlanningStoreEntry &a, const PlanningStoreEntry &b)
{
    return PlanningStoreEntry::sharedOrEqual(a.name, b.name) && PlanningStoreEntry::sharedOrEqual(a.type, b.type)
        && a.samePayload(b);
}

} // namespace

// Types are copied into owned strings, so the key does not depend on the caller's views staying
// alive.
SelectedRecordsKey::SelectedRecordsKey(const PlanningStoreState &state, std::initializer_list<QStringView> types)
    : m_records(state.records)
{
    for (const QStringView type : types)
        m_types.append(type.toString());
}

bool SelectedRecordsKey::operator==(const SelectedRecordsKey &other) const
{
    // Order counts here: keys built with the same types in a different order are unequal.
    if (m_types != other.m_types)
        return false;
    // A record map is never changed while it is shared: one map, the same records.
    if (m_records.isSharedWith(other.m_records))
        return true;
    const QSet<QString> differing = differingTypes(m_records, other.m_records);
    // Differences in other types do not matter: if only records of type "a" changed, a key for "b"
    // still compares equal.
    return std::none_of(m_types.cbegin(), m_types.cend(), [&differing](const QString &type) { return differing.contains(type); });
}

namespace {

// What was found to differ between the last pairs of record maps, either side first: the
// types, and the names where a writer told them (none where the maps were walked).
struct Differences {
    QSet<QString> types;
    // An empty set and none are different answers: empty means no name differs, none means the
    // names are unknown.
    std::optional<QSet<QString>> names;
};

class RecentComparisons {
public:
    static RecentComparisons &shared()
    {
        static RecentComparisons comparisons;
        return comparisons;
    }

    std::optional<Differences> find(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b)
    {
        // Either order matches, because the differing types and names are the same in both
        // directions. The stored copies keep the maps' data alive, so the sharing test cannot
        // mistake a new map for a freed one.
        const QMutexLocker locker(&m_mutex);
        for (const std::optional<Compared> &compared : m_last) {
            if (compared
                && ((compared->a.isSharedWith(a) && compared->b.isSharedWith(b))
                    || (compared->a.isSharedWith(b) && compared->b.isSharedWith(a))))
                return compared->differences;
        }
        return std::nullopt;
    }

    void keep(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b,
              Differences differences)
    {
        // Built before locking, so the lock covers only the swap; the displaced pair leaves in
        // this variable and is released after unlocking.
        std::optional<Compared> replaced = Compared {a, b, std::move(differences)};
        {
            const QMutexLocker locker(&m_mutex);
            std::swap(m_last[m_next], replaced);
            // With two slots the index runs 0, 1, 0, so a third pair displaces the first.
            m_next = (m_next + 1) % m_last.size();
        }
        // The replaced maps are often the last holders of a state of thousands of records,
        // whose freeing would hold up the writer that told of its change: a worker frees them.
        if (replaced)
            QThreadPool::globalInstance()->start([held = std::make_shared<Compared>(std::move(*replaced))] {});
    }

private:
    struct Compared {
        QMap<QString, PlanningStoreEntry> a;
        QMap<QString, PlanningStoreEntry> b;
        Differences differences;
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
    // A pair known only from a walk has no names and goes on, since the writer can still supply
    // them.
    if (const std::optional<Differences> known = RecentComparisons::shared().find(before, after); known && known->names)
        return;
    QSet<QString> types;
    QSet<QString> differing;
    for (const QString &name : names) {
        const auto old = before.constFind(name);
        const auto current = after.constFind(name);
        const bool hasOld = old != before.cend();
        const bool hasCurrent = current != after.cend();
        if (!hasOld && !hasCurrent)
            continue;
        // Told as differing in any field, so that every reader finds what it compares.
        if (!(hasOld && hasCurrent && *old == *current))
            differing.insert(name);
        if (hasOld && hasCurrent && sameEntry(*old, *current))
            continue;
        // Both sides count: a record going from type "a" to "b" alters the records of both.
        if (hasOld)
            types.insert(old->type);
        if (hasCurrent)
            types.insert(current->type);
    }
    RecentComparisons::shared().keep(before, after, {std::move(types), std::move(differing)});
}

std::optional<QSet<QString>> SelectedRecordsKey::toldDifferences(const QMap<QString, PlanningStoreEntry> &a,
                                                                 const QMap<QString, PlanningStoreEntry> &b)
{
    // An empty set rather than none, so that sameRecords answers true without comparing entries.
    if (a.isSharedWith(b))
        return QSet<QString>();
    if (std::optional<Differences> known = RecentComparisons::shared().find(a, b))
        return std::move(known->names);
    return std::nullopt;
}

bool SelectedRecordsKey::sameRecords(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b)
{
    if (const std::optional<QSet<QString>> told = toldDifferences(a, b))
        return told->isEmpty();
    return a == b;
}

QSet<QString> SelectedRecordsKey::differingTypes(const QMap<QString, PlanningStoreEntry> &a,
                                                 const QMap<QString, PlanningStoreEntry> &b)
{
    if (std::optional<Differences> known = RecentComparisons::shared().find(a, b))
        return std::move(known->types);
    QSet<QString> types;
    forEachDifference(a, b, sameEntry,
                      [&types](const QString &, const PlanningStoreEntry *before, const PlanningStoreEntry *after) {
                          if (before)
                              types.insert(before->type);
                          if (after)
                              types.insert(after->type);
                      });
    // Names stay none because sameEntry may pass over differences that == sees; an empty set would
    // make sameRecords report equality.
    RecentComparisons::shared().keep(a, b, {types, std::nullopt});
    return types;
}

} // namespace talvor
