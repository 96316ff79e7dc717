#pragma once

#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace talvor {

// One record as a function of the records of some types reads it: what such a function's
// kept answers are compared by (see LastResult).
struct SelectedRecord {
    QString name;
    QString type;
    QByteArray payload;

    bool operator==(const SelectedRecord &) const = default;
};

// The records of `types` in the state's order.
QList<SelectedRecord> selectedRecords(const PlanningStoreState &state, std::initializer_list<QStringView> types);

} // namespace talvor
