#pragma once

#include "core/Result.h"
#include "planning/store/PlanningRecordReferences.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/store/PlanningStoreError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace talvor {

// The references of stored records, each read once per payload: the pending check asks for
// those of every dirty record on each batch of an upload, while only the few records changed
// since the last batch have new ones. A payload that cannot be read is not remembered.
class PlanningReferenceCache {
public:
    Result<PlanningRecordReferences, PlanningStoreError> of(const PlanningStoreEntry &entry);

private:
    struct Read {
        QString type;
        QByteArray payload;
        PlanningRecordReferences references;
    };
    QHash<QString, Read> m_byName;
};

} // namespace talvor
