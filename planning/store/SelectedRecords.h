#pragma once

#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <mutex>

namespace talvor {

// One record as a function of the records of some types reads it: what such a function's
// kept answers are compared by (see LastResult and SelectedRecordsKey).
struct SelectedRecord {
    QString name;
    QString type;
    QByteArray payload;

    bool operator==(const SelectedRecord &) const = default;
};

// The records of some types of a state as the input of a kept answer. Two are equal when
// those records are; the records are picked out only when the two do not hold the very same
// record map (loads of an unchanged state share it), and then once for the key and its copies.
// The key keeps the state's record map alive. Safe to compare from any thread.
class SelectedRecordsKey {
public:
    SelectedRecordsKey(const PlanningStoreState &state, std::initializer_list<QStringView> types);

    bool operator==(const SelectedRecordsKey &other) const;

private:
    const QList<SelectedRecord> &selected() const;

    struct Selection {
        std::once_flag picked;
        QList<SelectedRecord> records;
    };

    QMap<QString, PlanningStoreEntry> m_records;
    QList<QString> m_types;
    std::shared_ptr<Selection> m_selection = std::make_shared<Selection>();
};

} // namespace talvor
