#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace talvor::PlanningExtensions {

// An identity edge between two planning references. Kind "sameObject" (record type
// "TalvorIdentityAliasV1", name "alias-" + id): both denote one object. Kind "restoredAs"
// (record type "TalvorRestoreRedirectV1", name "redirect-" + id): the `from` object was
// re-created as the `to` object. Write-once, except that it can be revoked for good.
struct IdentityEdge {
    qint64 schemaVersion = 1;
    // UUID text.
    QString id;
    // "sameObject" or "restoredAs".
    QString kind;
    // Planning identifiers, different; for "sameObject" `from` sorts strictly first.
    QString fromReferenceID;
    QString toReferenceID;
    // "reminder", "event", "contact" or "calendar"; only "reminder" and "event" for
    // "restoredAs" and for the proof "exactLocalObject".
    QString objectType;
    // Why the edge holds: "userConfirmed" for either kind, "exactLocalObject" for
    // "sameObject", "localRecreation" for "restoredAs".
    QString proof;
    // UUID text of the operation that made the edge.
    QString operationID;
    bool revoked = false;

    Result<void, Invalid> validate() const;
    // By kind; none for a kind that is neither.
    std::optional<QString> recordName() const;

    QJsonObject toJson() const;
    static Result<IdentityEdge, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const IdentityEdge &other) const;

private:
    // The rules of the kind: the order of the references, the proof and the object type.
    bool isProven() const;
};

} // namespace talvor::PlanningExtensions
