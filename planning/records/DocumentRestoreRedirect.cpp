/*
 * Describes how a document ID leads to the copy restored from an archive. The archive ID fixes
 * both the restored document's ID and the record name, so validate() can recompute the former and
 * compare. Decoding fills in the fields without these checks.
 */
#include "planning/records/DocumentRestoreRedirect.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"
#include "planning/records/PlanningTextRules.h"
#include "core/Sha256.h"

using namespace Qt::StringLiterals;

namespace talvor::PlanningExtensions {

QString restoredDocumentIDForArchive(const QString &archiveID)
{
    // Used by validate() too, so a change to this prefix would make redirects stored with the old
    // one invalid.
    return u"restored-"_s + archiveID;
}

Result<void, Invalid> DocumentRestoreRedirect::validate() const
{
    // The restored ID needs no identifier check of its own: it equals "restored-" plus 64 hex
    // digits, 73 allowed characters. The last condition refuses a redirect that leads back to its
    // own document. A revoked redirect passes like any other.
    if (schemaVersion != 1 || !isValidPlanningID(originalDocumentID) || !isSha256Hex(archiveID)
        || restoredDocumentID != restoredDocumentIDForArchive(archiveID)
        || originalDocumentID == restoredDocumentID)
        return Failure{Invalid::InvalidRecord};
    return {};
}

QString DocumentRestoreRedirect::recordName() const
{
    // Built from the archive alone, so two redirects for the same archive share one record name.
    return u"documentRestore-"_s + archiveID;
}

QJsonObject DocumentRestoreRedirect::toJson() const
{
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"originalDocumentID"_s, originalDocumentID},
        {u"archiveID"_s, archiveID},
        {u"restoredDocumentID"_s, restoredDocumentID},
        {u"revoked"_s, revoked},
    };
}

Result<DocumentRestoreRedirect, JsonDecodeError> DocumentRestoreRedirect::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    DocumentRestoreRedirect redirect;
    redirect.schemaVersion = reader.integer("schemaVersion"_L1);
    redirect.originalDocumentID = reader.string("originalDocumentID"_L1);
    redirect.archiveID = reader.string("archiveID"_L1);
    redirect.restoredDocumentID = reader.string("restoredDocumentID"_L1);
    redirect.revoked = reader.boolean("revoked"_L1);
    return reader.result(redirect);
}

bool DocumentRestoreRedirect::operator==(const DocumentRestoreRedirect &other) const
{
    return schemaVersion == other.schemaVersion && canonicallyEqual(originalDocumentID, other.originalDocumentID)
           && canonicallyEqual(archiveID, other.archiveID) && canonicallyEqual(restoredDocumentID, other.restoredDocumentID)
           && revoked == other.revoked;
}

} // namespace talvor::PlanningExtensions
