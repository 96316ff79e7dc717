#pragma once

#include "planning/store/MapDifferences.h"
#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace talvor {

// The records of some types of a state as the input of a kept answer: two are equal when
// those records are. Two keys of the very same record map (loads of an unchanged state share
// it) are equal at once; for others the types of the records where the two maps differ are
// worked out walking both side by side, and kept for the last pairs of maps: the kept answers
// of one build compare the same two maps for their several types. The key keeps the state's
// record map alive.
class SelectedRecordsKey {
public:
    SelectedRecordsKey(const PlanningStoreState &state, std::initializer_list<QStringView> types);

    bool operator==(const SelectedRecordsKey &other) const;

    // Tells that `after` is `before` with the records named in `names` written or removed and
    // no other changed: keys of the two then compare without walking the maps. A writer that
    // knows what it changed says so; a wrong list makes kept answers stale, and the database's
    // save, which writes only the rows of the names told, leaves changed records off disk.
    static void noteChange(const QMap<QString, PlanningStoreEntry> &before,
                           const QMap<QString, PlanningStoreEntry> &after, const QSet<QString> &names);
    // The names whose entries differ between two record maps, either side first, when a
    // writer told them for one of the last pairs (noteChange); none when not known. Maps that
    // share their data differ nowhere.
    static std::optional<QSet<QString>> toldDifferences(const QMap<QString, PlanningStoreEntry> &a,
                                                        const QMap<QString, PlanningStoreEntry> &b);
    // Whether two record maps hold the same entries: told differences answer without a walk.
    static bool sameRecords(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b);

private:
    // The types of the entries, on either side, of every name whose entries differ.
    static QSet<QString> differingTypes(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b);

    QMap<QString, PlanningStoreEntry> m_records;
    QList<QString> m_types;
};

// forEachDifference over two record maps: where a writer told their differences
// (SelectedRecordsKey::noteChange), only the names it told are looked at, in name order.
template <typename Same, typename Changed>
void forEachRecordDifference(const QMap<QString, PlanningStoreEntry> &before,
                             const QMap<QString, PlanningStoreEntry> &after, Same same, Changed changed)
{
    const std::optional<QSet<QString>> told = SelectedRecordsKey::toldDifferences(before, after);
    if (!told) {
        forEachDifference(before, after, same, changed);
        return;
    }
    QList<QString> names(told->cbegin(), told->cend());
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names)) {
        const auto old = before.constFind(name);
        const auto now = after.constFind(name);
        const PlanningStoreEntry *oldEntry = old == before.cend() ? nullptr : &*old;
        const PlanningStoreEntry *nowEntry = now == after.cend() ? nullptr : &*now;
        if ((oldEntry || nowEntry) && !(oldEntry && nowEntry && same(*oldEntry, *nowEntry)))
            changed(name, oldEntry, nowEntry);
    }
}

} // namespace talvor
