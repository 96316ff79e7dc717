#pragma once

#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>

#include <initializer_list>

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
    // knows what it changed says so; a wrong list makes kept answers stale.
    static void noteChange(const QMap<QString, PlanningStoreEntry> &before,
                           const QMap<QString, PlanningStoreEntry> &after, const QSet<QString> &names);

private:
    // The types of the entries, on either side, of every name whose entries differ.
    static QSet<QString> differingTypes(const QMap<QString, PlanningStoreEntry> &a, const QMap<QString, PlanningStoreEntry> &b);

    QMap<QString, PlanningStoreEntry> m_records;
    QList<QString> m_types;
};

} // namespace talvor
