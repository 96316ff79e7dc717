#pragma once

#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace talvor {

// The records of some types of a state as the input of a kept answer: two are equal when
// those records are. Two keys of the very same record map (loads of an unchanged state share
// it) are equal at once; others walk both maps side by side. The key keeps the state's record
// map alive.
class SelectedRecordsKey {
public:
    SelectedRecordsKey(const PlanningStoreState &state, std::initializer_list<QStringView> types);

    bool operator==(const SelectedRecordsKey &other) const;

private:
    QMap<QString, PlanningStoreEntry> m_records;
    QList<QString> m_types;
};

} // namespace talvor
