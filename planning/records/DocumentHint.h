#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor::PlanningExtensions {

// A planning reference that names a note document (record type "TalvorDocumentHintV1",
// record name "documentHint-" + id). Never changes once stored.
struct DocumentHint {
    qint64 schemaVersion = 1;
    // UUID text.
    QString id;
    // "note-" + documentID, a planning identifier.
    QString referenceID;
    // Planning identifier of the note document.
    QString documentID;
    // "note" or "transcript".
    QString kind;

    Result<void, Invalid> validate() const;
    QString recordName() const;

    QJsonObject toJson() const;
    static Result<DocumentHint, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const DocumentHint &other) const;
};

} // namespace talvor::PlanningExtensions
