#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "store/deleted/DeletedItem.h"
#include "store/gateway/DomainError.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

// The proof that a deleted item was re-created under a new external identifier (and, for an
// event, a new link identity), which the planning layer and the object links follow from the
// old item to the new one. It belongs to the undo record whose kind, original external
// identifier and calendar it repeats.
struct PlanningRecreationReceipt {
    QUuid id;
    DeletedItem::Kind kind = DeletedItem::Kind::Reminder;
    QString oldExternalID;
    QString newExternalID;
    QString calendarID;
    // "local", "exchange", "caldav", "subscribed" or "other".
    QString providerClass;
    std::optional<Date> plannedStart;
    double duration = 0;
    bool isOnCalendar = false;
    std::optional<QString> oldEventLinkKey;
    std::optional<QString> newEventLinkKey;

    // Fails "InvalidPlanningRecreationReceipt" with code 2 for a link key that does not fit the
    // receipt (on a reminder, not an identity text, another calendar or external identifier),
    // checked first, and code 1 for every other broken field.
    Result<void, DomainError> validate() const;

    QJsonObject toJson() const;
    static Result<PlanningRecreationReceipt, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path = {});

    bool operator==(const PlanningRecreationReceipt &) const = default;
};

} // namespace talvor
