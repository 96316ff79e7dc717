#pragma once

#include "app/planning/PlanningCoordinatorError.h"

#include <QString>

namespace talvor {

// The texts of planning sync's status, in the interface language.

// A failed pass. A cloud failure reads by the cloud's error code (no connection, signed out,
// a newer version, storage full), as planning's own message when it carries one, else as the
// general cloud failure; a failure on this computer says that the local sync failed and why.
QString planningSyncFailureText(const PlanningCoordinatorError &error);

// Local changes that the cloud does not have yet.
QString planningSyncWaitingText();

// Local changes that could not be imported and were set aside in the quarantine folder.
QString planningSyncSetAsideText();

} // namespace talvor
