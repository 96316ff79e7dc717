/*
 * Gates that a sync half runs before it goes on with the cloud or the local store. Each returns an
 * empty success or a failure, which TALVOR_NOTES_TRY hands up to end the calling method.
 */
#include "notes/sync/NotesPassContext.h"

namespace talvor {

NotesPassOutcome<void> NotesPassContext::checkCancelled() const
{
    if (m_cancelled.load())
        return Failure{NotesSyncFailure(CloudError::make(CloudErrorCode::OperationCancelled, QStringLiteral("notes sync cancelled")))};
    return {};
}

NotesPassOutcome<void> NotesPassContext::checkAccount()
{
    Result<CloudRecordID, CloudError> user = m_container.userRecordID();
    if (!user)
        return Failure{NotesSyncFailure(user.error())};
    if (user->recordName != m_accountRecordName)
        return Failure{NotesSyncFailure(NotesSyncError::AccountChanged)};
    return {};
}

NotesPassOutcome<void> NotesPassContext::ensureZone(const CloudZoneID &zone, bool allowCreate)
{
    Result<CloudRecordZone, CloudError> fetched = m_database.fetchZone(zone);
    if (fetched)
        return {};
    const CloudErrorCode code = fetched.error().code;
    // Only these three codes mean that the zone is absent. Another error, such as a lost
    // connection, proves nothing about the zone and goes back unchanged, so that it never leads to
    // creating one.
    if (code != CloudErrorCode::ZoneNotFound && code != CloudErrorCode::UnknownItem &&
        code != CloudErrorCode::UserDeletedZone)
        return Failure{NotesSyncFailure(fetched.error())};
    if (!allowCreate)
        return Failure{NotesSyncFailure(NotesSyncError::CloudRecordsRemoved)};
    Result<CloudRecordZone, CloudError> saved = m_database.saveZone(CloudRecordZone{zone});
    if (!saved)
        return Failure{NotesSyncFailure(saved.error())};
    return {};
}

} // namespace talvor
