#pragma once

#include "app/planning/PlanningCoordinatorInputs.h"
#include "planning/store/PlanningSource.h"
#include "platform/eventstore/StoreTypes.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QList>
#include <QLocale>
#include <QStringList>
#include <QtGlobal>

namespace talvor {

// What a planning pass starts from, as the stores' change counts and the small values it
// reads whole. A pass is a function of these: one that starts from the inputs a completed
// pass started from finds nothing to do, provided nothing outside them changed. The calendar
// tree is represented by the number of changes its store reported.
struct PlanningPassInputs {
    quint64 eventStoreChanges = 0;
    AuthorizationStatus eventAccess = AuthorizationStatus::NotDetermined;
    AuthorizationStatus reminderAccess = AuthorizationStatus::NotDetermined;
    QList<PlanningSource> sources;
    quint64 linksRevision = 0;
    quint64 schedulesRevision = 0;
    QStringList listOrder;
    quint64 planningRevision = 0;
    QList<EventIdentityJournal::Receipt> identityReceipts;
    QList<PlanningNote> notes;
    PlanningNotesRecovery notesRecovery;
    QList<PlanningContact> contacts;
    PlanningVisibleRange visibleRange;
    QLocale locale;

    bool operator==(const PlanningPassInputs &) const = default;
};

} // namespace talvor
