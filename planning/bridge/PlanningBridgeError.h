#pragma once

#include "links/storage/RecoverableJSONFile.h"
#include "planning/bridge/LocalPlanningJournalError.h"
#include "planning/store/PlanningStoreError.h"
#include "store/gateway/DomainError.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QString>

#include <variant>

namespace talvor {

// Why an operation of the planning import or the planning bridge failed: an error of the
// planning records or the planning store (decoding, a refused record, the database), a
// refused receipt (DomainError) or identity edit, the journal, or the migration backup file.
struct PlanningBridgeError {
    using Cause = std::variant<PlanningStoreError, DomainError, EventIdentityJournal::Error, LocalPlanningJournalError,
                               RecoverableJSONFile::SaveFailure>;

    Cause cause;

    // Whether the cause is `error` of the planning records.
    bool is(PlanningError error) const;
    // The journal's failure, if that is the cause.
    std::optional<LocalPlanningJournalError::Kind> journalFailure() const;
    // Whether the error is about the unit of work itself (content the planning records
    // refuse, or records the planning store set aside in its way) rather than about the
    // storage it was read from or written to: retrying it would fail the same way.
    bool refusesContent() const;

    // In the interface language.
    QString description() const;
};

} // namespace talvor
