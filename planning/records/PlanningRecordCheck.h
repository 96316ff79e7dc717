#pragma once

#include "core/Result.h"
#include "planning/records/PlanningRecordError.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The one gate every planning record passes before the planning store keeps it, whether made
// on this device or received from the cloud. Checks the incoming payload against the rules
// of its record type and its record name, reconciles it with the payload stored under that
// name (none when nothing is), and returns the bytes to store in its place: for an object
// the incoming bytes as received (they passed the canonical check), for every other type
// freshly written canonical JSON. Objects never change; locators can become revoked and
// links deleted, for good; time blocks gain revisions; any other record type goes to
// PlanningExtensions::validateRecord. Pure; on an error nothing is to be stored.
Result<QByteArray, PlanningRecordError> validatePlanningRecord(QStringView recordType, const QString &recordName,
                                                               const std::optional<QByteArray> &storedPayload,
                                                               const QByteArray &incomingPayload);

} // namespace talvor
