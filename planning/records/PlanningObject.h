#pragma once

#include "core/Result.h"
#include "core/json/CanonicalObjectWriter.h"
#include "core/json/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace talvor {

// The registration of one planning reference (record type "TalvorObjectV1", record name
// "object-" + referenceID): what kind of object it is, the note document it stands for, when
// it was registered and the title it had then. Never changes once written.
struct PlanningObject {
    // What was known of the object when it was registered.
    struct Snapshot {
        // Any text, possibly empty.
        QString title;

        bool operator==(const Snapshot &other) const;
    };

    qint64 schemaVersion = 1;
    // A planning identifier.
    QString referenceID;
    // A planning identifier, one of the texts of planningObjectType.
    QString objectType;
    // The note document; when present, referenceID is "note-" + documentID. Absent for
    // other objects, and then left out of the JSON object.
    std::optional<QString> documentID;
    // Milliseconds since 1970-01-01 00:00 UTC, not negative.
    qint64 createdAtMilliseconds = 0;
    Snapshot snapshot;

    // "object-" + referenceID.
    QString recordName() const;

    QJsonObject toJson() const;
    // The canonical JSON of toJson(), written directly.
    void writeCanonicalJson(CanonicalJsonText &out) const;
    static Result<PlanningObject, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    // Every field equal; texts compare as Unicode text (canonically equivalent texts are equal).
    bool operator==(const PlanningObject &other) const;
};

} // namespace talvor
