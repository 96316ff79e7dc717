// The cloud switch and the sync loop: when passes run, the guards around one pass, and how
// its outcome becomes the status the sidebar shows. Notes are always saved here first; the
// cloud is a mirror, and with the switch off every pass ends at its first guard.

#include "core/LocalizedText.h"
#include "notes/model/NotesViewModel.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>

#include <tuple>

namespace talvor {
namespace {

// The two waits have separate names because cancelCloudTask clears only the request; the recurring
// loop goes on through every cancel.
const QString requestWait = QStringLiteral("sync:request");
const QString loopWait = QStringLiteral("sync:loop");

} // namespace

QString NotesViewModel::CloudStatus::text() const
{
    switch (kind) {
    case Kind::Failed:
        return failure ? cloudSyncErrorMessage(*failure) : QString();
    case Kind::Message:
        return message;
    case Kind::LocalOnly:
        return localized(u"Сохранено на этом компьютере", u"Saved on this computer");
    case Kind::Syncing:
        return localized(u"Синхронизация…", u"Syncing…");
    case Kind::BlockedByOpenDocument:
        return localized(u"Сначала сохраните или разрешите конфликт открытого документа.",
                         u"Save or resolve the open document conflict first.");
    case Kind::Synced:
        return localized(u"Синхронизировано с облаком", u"Synced with the cloud");
    case Kind::SyncedWithConflictCopies:
        return localized(u"Синхронизировано. Конфликтующие правки сохранены отдельными документами.",
                         u"Synced. Conflicting edits were saved as separate documents.");
    case Kind::PendingChanges:
        return localized(u"Новые изменения сохранены на этом компьютере. Синхронизация продолжится.",
                         u"New changes are saved on this computer. Sync will continue.");
    }
    return {};
}

// Emits cloudChanged on each call, even when the new status equals the old one.
void NotesViewModel::setCloudStatus(std::optional<CloudStatus> status)
{
    m_cloudStatus = std::move(status);
    Q_EMIT cloudChanged();
}

// Only the first call has an effect; a second would otherwise begin another chain of ticks beside
// the running one.
void NotesViewModel::start()
{
    if (m_loopStarted)
        return;
    m_loopStarted = true;
    runLoopTick();
}

// Runs one pass and sets the next wait only when it has ended, so the interval counts from the end
// of a pass, not its start. With the switch off the pass returns at its guard but the loop keeps
// ticking, so turning the switch on needs no restart.
QCoro::Task<void> NotesViewModel::runLoopTick()
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<void> pass = runCloudSyncNow();
    co_await pass;
    if (self)
        m_timers.schedule(loopWait, syncLoopSeconds, [this] { runLoopTick(); });
}

void NotesViewModel::setCloudSyncEnabled(bool enabled)
{
    assign(m_cloudSyncEnabled, enabled, &NotesViewModel::cloudChanged);
    applyCloudSyncSetting();
}

void NotesViewModel::applyCloudSyncSetting()
{
    // A switch that cannot be stored still holds for this run; the defaults store reports its
    // own problem.
    std::ignore = m_defaults.set(cloudSwitchKey, m_cloudSyncEnabled);
    // Cancelling comes before the status is set. A pass still in flight notices the new ID only
    // when it resumes, and by then finds LocalOnly shown and leaves it alone.
    cancelCloudTask();
    if (m_cloudSyncEnabled)
        scheduleCloudSync();
    else
        setCloudStatus(CloudStatus::of(CloudStatus::Kind::LocalOnly));
}

// Nothing is interrupted here. A pass holds the ID it was started with and compares it after its
// waits: one started with 4 finds 5 after this call and drops itself. The timer is cancelled too,
// so a waiting request never starts.
void NotesViewModel::cancelCloudTask()
{
    ++m_cloudTaskID;
    m_timers.cancel(requestWait);
}

// Gathers bursts of requests: each call replaces the waiting one, so a single pass starts
// syncRequestSeconds after the last. While a pass runs, the request is only noted, and
// finishCloudSync comes back here for it. Notes saved by the pass's own flush arrive this way as
// well, through upsertItem.
void NotesViewModel::scheduleCloudSync()
{
    if (!m_cloudSyncEnabled)
        return;
    if (m_cloudSyncing) {
        m_cloudSyncNeedsAnotherPass = true;
        return;
    }
    cancelCloudTask();
    const quint64 task = m_cloudTaskID;
    m_timers.schedule(requestWait, syncRequestSeconds, [this, task] { runCloudSyncPass(task); });
}

// The cancel is needed in its own right: during a running pass scheduleCloudSync would only note
// the request, and the pass begun under the previous account would carry on to its end.
void NotesViewModel::cloudAccountChanged()
{
    cancelCloudTask();
    scheduleCloudSync();
}

QCoro::Task<void> NotesViewModel::runCloudSyncNow()
{
    if (m_cloudSyncing)
        co_return;
    // Replaces a waiting request and renews the ID, so the pass below starts with the current one
    // and gets past its guard.
    cancelCloudTask();
    QCoro::Task<void> pass = runCloudSyncPass(m_cloudTaskID);
    co_await pass;
}

// The ID is compared on entry, after the flush and after the sync. Once m_cloudSyncing is set,
// every way out has to go through finishCloudSync, except where the model itself is gone;
// otherwise all later passes would stop at the first guard.
QCoro::Task<void> NotesViewModel::runCloudSyncPass(quint64 task)
{
    QPointer<NotesViewModel> self(this);
    if (!m_cloudSyncEnabled || m_cloudSyncing || task != m_cloudTaskID)
        co_return;
    if (!m_cloudEntitled) {
        CloudStatus status = CloudStatus::of(CloudStatus::Kind::Failed);
        status.failure = NotesSyncError::UnavailableInThisBuild;
        setCloudStatus(std::move(status));
        co_return;
    }
    // Has to be read before Syncing replaces it, because a dropped pass puts this status back.
    m_statusBeforePass = m_cloudStatus;
    assign(m_cloudSyncing, true, &NotesViewModel::cloudChanged);
    setCloudStatus(CloudStatus::of(CloudStatus::Kind::Syncing));

    // A dropped pass shows again what was shown before it, unless whoever dropped it showed
    // something of its own (the switch shows "saved on this computer").
    auto dropped = [this] {
        if (m_cloudStatus && m_cloudStatus->kind == CloudStatus::Kind::Syncing)
            setCloudStatus(m_statusBeforePass);
        finishCloudSync();
    };

    // Pending edits go to the store first, since the sync works from the store. If even one note
    // cannot be written, the pass stops before the cloud is contacted.
    QCoro::Task<bool> flushing = flushAllPendingEdits();
    const bool flushed = co_await flushing;
    if (!self)
        co_return;
    if (!flushed) {
        setCloudStatus(CloudStatus::of(CloudStatus::Kind::BlockedByOpenDocument));
        finishCloudSync();
        co_return;
    }
    if (task != m_cloudTaskID) {
        dropped();
        co_return;
    }
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> syncing = m_cloud.sync(m_store);
    auto outcome = co_await syncing;
    if (!self)
        co_return;
    if (task != m_cloudTaskID) {
        dropped();
        co_return;
    }
    if (!outcome) {
        CloudStatus status = CloudStatus::of(CloudStatus::Kind::Failed);
        status.failure = outcome.error();
        setCloudStatus(std::move(status));
        finishCloudSync();
        co_return;
    }
    const NotesCloudPassResult result = std::move(outcome).value();
    // A text supplied by the pass outranks the counts. Without one, 2 conflict copies give
    // SyncedWithConflictCopies and 0 gives Synced.
    if (result.statusText) {
        CloudStatus status = CloudStatus::of(CloudStatus::Kind::Message);
        status.message = *result.statusText;
        setCloudStatus(std::move(status));
    } else {
        setCloudStatus(CloudStatus::of(result.conflictCopies != 0 ? CloudStatus::Kind::SyncedWithConflictCopies
                                                                  : CloudStatus::Kind::Synced));
    }

    QCoro::Task<void> trash = refreshTrash();
    co_await trash;
    if (!self)
        co_return;
    // Decides whether the open note must be opened again. If it is shown at revision 7 and the
    // store still has 7, a plain reload of the lists is enough and the editor is not disturbed; if
    // the store has 8, reloadKeepingSelection opens it anew. The selection is compared again
    // because it may change while the store is read.
    bool openNoteUnchanged = false;
    if (const std::optional<QString> selected = m_selectedNoteID) {
        QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> reading = m_store.note(*selected);
        auto document = co_await reading;
        if (!self)
            co_return;
        openNoteUnchanged = document && m_selectedNoteID == selected && m_selectedRevision &&
                            *m_selectedRevision == document->revision;
    }
    QCoro::Task<void> refreshing = openNoteUnchanged ? reload() : reloadKeepingSelection();
    co_await refreshing;
    if (!self)
        co_return;

    // Copied before the waits, so the search repeated on the rebuilt index uses the text that
    // stood at this point.
    const QString query = m_notesSearchQuery;
    QCoro::Task<void> resetting = resetSearchIndex();
    co_await resetting;
    if (!self)
        co_return;
    warmSearchIndex();
    if (!query.isEmpty()) {
        QCoro::Task<void> searching = search(query);
        co_await searching;
        if (!self)
            co_return;
    }
    // Must precede finishCloudSync, which clears the flag. A message from the pass stays visible
    // instead.
    if (m_cloudSyncNeedsAnotherPass && !result.statusText)
        setCloudStatus(CloudStatus::of(CloudStatus::Kind::PendingChanges));
    finishCloudSync();
}

void NotesViewModel::finishCloudSync()
{
    // Cleared before the request is repeated: with it still true, scheduleCloudSync would just set
    // the flag again and no pass would follow.
    assign(m_cloudSyncing, false, &NotesViewModel::cloudChanged);
    if (!m_cloudSyncNeedsAnotherPass)
        return;
    m_cloudSyncNeedsAnotherPass = false;
    // Also after a pass that was dropped: an account change that dropped it asked for this
    // one, and the switch turned off leaves scheduleCloudSync without effect.
    scheduleCloudSync();
}

} // namespace talvor
