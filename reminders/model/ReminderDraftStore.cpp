/*
 * Passes each call on the draft file to one serial queue as a small job and returns a task for its
 * answer. After construction the file object is touched only inside those jobs, so its lazy load
 * and its maps need no lock. Arguments are taken by value and moved into the job, which may run
 * after the caller has gone on.
 */
#include "reminders/model/ReminderDraftStore.h"

namespace talvor {

ReminderDraftStore::ReminderDraftStore(ReminderDraftFile::Options options) : m_file(std::move(options)) {}

ReminderDraftStore &ReminderDraftStore::shared()
{
    // Built by the first caller, which C++ guarantees to happen once even with several threads,
    // and with default options.
    static ReminderDraftStore store;
    return store;
}

QCoro::Task<bool> ReminderDraftStore::loadIfNeeded()
{
    return m_queue.run([this] { return m_file.loadIfNeeded(); });
}

QCoro::Task<QList<RecoveredReminderDraft>> ReminderDraftStore::loadedDrafts()
{
    return m_queue.run([this] { return m_file.drafts().values(); });
}

QCoro::Task<std::optional<LocalStoreIssue>> ReminderDraftStore::storageIssue()
{
    // The lambda returns by value, so the caller gets a copy and not a reference into the file
    // object.
    return m_queue.run([this] { return m_file.storageIssue(); });
}

QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> ReminderDraftStore::upsert(RecoveredReminderDraft draft)
{
    return m_queue.run([this, draft = std::move(draft)] { return m_file.upsert(draft); });
}

QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> ReminderDraftStore::remove(QString key)
{
    return m_queue.run([this, key = std::move(key)] { return m_file.remove(key); });
}

QCoro::Task<Result<bool, ReminderDraftStore::SaveFailure>> ReminderDraftStore::removeIfUnchanged(RecoveredReminderDraft draft)
{
    return m_queue.run([this, draft = std::move(draft)] { return m_file.removeIfUnchanged(draft); });
}

QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> ReminderDraftStore::removeAll()
{
    return m_queue.run([this] { return m_file.removeAll(); });
}

QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> ReminderDraftStore::flush()
{
    return m_queue.run([this] { return m_file.flush(); });
}

} // namespace talvor
