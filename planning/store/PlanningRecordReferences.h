#pragma once

#include "core/Result.h"
#include "planning/store/PlanningStoreError.h"

#include <QByteArray>
#include <QStringList>
#include <QStringView>

namespace talvor {

// The planning reference ids a record payload names, by record type. Payloads are read with
// the canonical check, links with the plain JSON decoder and the link rules.
struct PlanningRecordReferences {
    // The objects the record is about: a quarantined one among them holds the record back
    // from upload. An object record names no subject here (its own name decides).
    QStringList subjects;
    // Further ids a batch import touches: an object's own reference, a locator's calendar.
    QStringList context;

    // Every id of both lists.
    QStringList all() const { return subjects + context; }

    // Nothing for a record type without references.
    static Result<PlanningRecordReferences, PlanningStoreError> of(QStringView recordType, const QByteArray &payload);
};

} // namespace talvor
