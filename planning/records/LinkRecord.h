#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor {

// An object link as the planning layer keeps it: two planning references joined under a
// relation name, the payload of a planning record of type "TalvorLinkV1" named "link-" + id.
// Never deleted outright: `deleted` marks it removed, and the mark only ever spreads.
struct LinkRecord {
    enum class Invalid {
        // `schemaVersion` is not 1.
        UnsupportedSchemaVersion,
        // A token field is not a token, the references are equal, or the time is negative.
        InvalidField,
        // Two copies of one record differ in anything but `deleted`.
        Conflict,
    };

    qint64 schemaVersion = 1;
    QString id;
    QString sourceReferenceID;
    QString targetReferenceID;
    // The system writes "related".
    QString relation;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    qint64 createdAtMilliseconds = 0;
    bool deleted = false;

    // Schema version 1; id, references and relation each a token (isValidPlanningID); the
    // references different; the time not negative. `deleted` is not checked.
    Result<void, Invalid> validate() const;

    // This record merged with another copy of it: both valid, equal in every field but
    // `deleted`, and deleted when either is.
    Result<LinkRecord, Invalid> merged(const LinkRecord &other) const;

    // All seven keys; decoding requires all seven with their JSON types and does not validate.
    QJsonObject toJson() const;
    static Result<LinkRecord, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    // Texts compare as Unicode text: canonically equivalent texts are equal.
    bool operator==(const LinkRecord &other) const;
};

} // namespace talvor
