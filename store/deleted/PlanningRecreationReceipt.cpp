/*
 * Checks that the fields of a re-creation receipt fit together, and turns a receipt into JSON and
 * back. The three steps are separate: `toJson` writes whatever the receipt holds, and `fromJson`
 * reads the fields without calling `validate`, so code that needs a consistent receipt has to
 * validate it itself.
 */
#include "store/deleted/PlanningRecreationReceipt.h"

#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"
#include "store/gateway/EventLinkIdentity.h"

#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Applied to the absolute value and exclusive: a planned start must lie strictly between -1e12 and
// 1e12 seconds.
constexpr double plannedStartLimitSeconds = 1e12;

Failure<DomainError> invalid(int code)
{
    return Failure{DomainError{u"InvalidPlanningRecreationReceipt"_s, code}};
}

bool linkKeyFits(const PlanningRecreationReceipt &receipt, const std::optional<QString> &key, const QString &externalID)
{
    // A missing key fits any receipt, so an event may come without link keys.
    if (!key)
        return true;
    if (receipt.kind != DeletedItem::Kind::Event)
        return false;
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::fromEncoded(*key);
    // Both keys are held against the one `calendarID`, each with its own external identifier; an
    // old and a new key naming different calendars can therefore not both pass.
    return identity && identity->calendarID == receipt.calendarID && identity->externalID == externalID;
}

} // namespace

Result<void, DomainError> PlanningRecreationReceipt::validate() const
{
    if (!linkKeyFits(*this, oldEventLinkKey, oldExternalID) || !linkKeyFits(*this, newEventLinkKey, newExternalID))
        return invalid(2);
    const bool plannedStartFits = !plannedStart
        || (std::isfinite(plannedStart->unixSeconds()) && std::fabs(plannedStart->unixSeconds()) < plannedStartLimitSeconds);
    // Zero is an allowed duration; `isfinite` has already refused NaN, which `duration < 0` alone
    // would let through. An item on the calendar needs a planned start, but a planned start
    // without `isOnCalendar` is accepted.
    const bool fieldsFit = !oldExternalID.isEmpty() && !newExternalID.isEmpty() && oldExternalID != newExternalID
        && !calendarID.isEmpty() && !providerClass.isEmpty() && std::isfinite(duration) && !(duration < 0)
        && (!isOnCalendar || plannedStart) && plannedStartFits;
    if (!fieldsFit)
        return invalid(1);
    return {};
}

QJsonObject PlanningRecreationReceipt::toJson() const
{
    QJsonObject object{
        {"id"_L1, uuidText(id)},
        {"kind"_L1, DeletedItem::rawValue(kind)},
        {"oldExternalID"_L1, oldExternalID},
        {"newExternalID"_L1, newExternalID},
        {"calendarID"_L1, calendarID},
        {"providerClass"_L1, providerClass},
        {"duration"_L1, duration},
        {"isOnCalendar"_L1, isOnCalendar},
    };
    insertOptional(object, "plannedStart"_L1, plannedStart);
    insertOptional(object, "oldEventLinkKey"_L1, oldEventLinkKey);
    insertOptional(object, "newEventLinkKey"_L1, newEventLinkKey);
    return object;
}

Result<PlanningRecreationReceipt, JsonDecodeError> PlanningRecreationReceipt::fromJson(const QJsonValue &value,
                                                                                      const QString &path)
{
    // The reads return plain values, not errors; `reader.result` at the end decides between the
    // filled receipt and the decoding failure.
    JsonObjectReader reader(value, path);
    PlanningRecreationReceipt receipt;
    receipt.id = reader.uuid("id"_L1);
    receipt.kind = DeletedItem::readKind(reader, "kind"_L1);
    receipt.oldExternalID = reader.string("oldExternalID"_L1);
    receipt.newExternalID = reader.string("newExternalID"_L1);
    receipt.calendarID = reader.string("calendarID"_L1);
    receipt.providerClass = reader.string("providerClass"_L1);
    receipt.plannedStart = reader.optionalDate("plannedStart"_L1);
    receipt.duration = reader.number("duration"_L1);
    receipt.isOnCalendar = reader.boolean("isOnCalendar"_L1);
    receipt.oldEventLinkKey = reader.optionalString("oldEventLinkKey"_L1);
    receipt.newEventLinkKey = reader.optionalString("newEventLinkKey"_L1);
    return reader.result(receipt);
}

} // namespace talvor
