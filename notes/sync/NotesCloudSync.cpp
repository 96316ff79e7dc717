/*
 * Runs one sync pass at a time on a serial queue and settles the preconditions before any document
 * moves. A pass needs the entitlement, an open container, an available account and the user's
 * identity, in that order, and the first one that fails ends it. The store is then bound to that
 * account, and the documents half runs with the trash half handed to it.
 */
#include "notes/sync/NotesCloudSync.h"

#include "core/Sha256.h"
#include "notes/sync/NotesCloudRecord.h"
#include "notes/sync/NotesDocumentsSync.h"
#include "notes/sync/NotesPassContext.h"
#include "notes/sync/NotesTrashSync.h"

namespace talvor {

// Both zone names come from m_options, which is declared before them and so is initialised first.
NotesCloudSync::NotesCloudSync(Options options)
    : m_options(std::move(options)),
      m_zoneID(NotesCloudRecord::zone(NotesCloudRecord::documentsZoneName, m_options.verification)),
      m_trashZoneID(NotesCloudRecord::zone(NotesCloudRecord::trashZoneName, m_options.verification))
{
}

NotesCloudSync::~NotesCloudSync()
{
    cancel();
}

QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> NotesCloudSync::sync(LocalNotesStore &store)
{
    m_cancelled.store(false);
    // The lambda holds the store by reference, so the store must stay alive until the pass has
    // been awaited.
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> pass =
        m_queue.run([this, &store] { return runPass(store); });
    co_return co_await pass;
}

Result<NotesCloudPassResult, NotesSyncFailure> NotesCloudSync::runPass(LocalNotesStore &store)
{
    if (!m_options.entitled)
        return Failure{NotesSyncFailure(NotesSyncError::UnavailableInThisBuild)};
    // The container is kept for later passes. A failed opening leaves the pointer null, so the
    // next pass tries again.
    if (!m_container) {
        if (!m_options.openCloud)
            return Failure{NotesSyncFailure(NotesSyncError::UnavailableInThisBuild)};
        Result<std::unique_ptr<CloudContainer>, CloudError> opened = m_options.openCloud();
        if (!opened)
            return Failure{NotesSyncFailure(opened.error())};
        m_container = std::move(opened).value();
    }
    Result<CloudAccountStatus, CloudError> status = m_container->accountStatus();
    if (!status)
        return Failure{NotesSyncFailure(status.error())};
    // Without an account the notes stay here, and the status says that no account is set up.
    if (*status == CloudAccountStatus::NoAccount)
        return Failure{NotesSyncFailure(CloudError::make(CloudErrorCode::NotAuthenticated, QStringLiteral("no account")))};
    if (*status != CloudAccountStatus::Available)
        return Failure{NotesSyncFailure(NotesSyncError::CalDAVUnavailable)};
    Result<CloudRecordID, CloudError> user = m_container->userRecordID();
    if (!user)
        return Failure{NotesSyncFailure(user.error())};
    NotesPassContext context(store, *m_container, user->recordName, m_cancelled);
    // The store gets a SHA-256 of the user's record name, not the name itself. Binding comes
    // before both halves, so a failure here ends the pass before documents are read or written.
    TALVOR_NOTES_TRY(context.call(store.bindCloudAccount(sha256Hex(user->recordName.toUtf8()))));
    NotesTrashSync trash(context, m_trashZoneID, *m_options.clock);
    NotesDocumentsSync documents(context, m_zoneID, trash, *m_options.clock);
    return documents.run();
}

} // namespace talvor
