#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor::PlanningExtensions {

// A deleted note document and the note restored from its trash archive (record type
// "TalvorDocumentRestoreRedirectV1", record name "documentRestore-" + archiveID).
// Write-once, except that it can be revoked for good.
struct DocumentRestoreRedirect {
    qint64 schemaVersion = 1;
    // Planning identifier of the deleted document.
    QString originalDocumentID;
    // Lower-case digest: the id of the trash archive that held the document.
    QString archiveID;
    // "restored-" + archiveID, and not the original document.
    QString restoredDocumentID;
    bool revoked = false;

    Result<void, Invalid> validate() const;
    QString recordName() const;

    QJsonObject toJson() const;
    static Result<DocumentRestoreRedirect, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const DocumentRestoreRedirect &other) const;
};

// The document a note restored from the trash archive `archiveID` becomes.
QString restoredDocumentIDForArchive(const QString &archiveID);

} // namespace talvor::PlanningExtensions
