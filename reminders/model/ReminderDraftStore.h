#pragma once

#include "core/async/SerialQueue.h"
#include "reminders/model/ReminderDraftFile.h"

#include <QCoroTask>

namespace talvor {

// The durable copies of unsaved inline reminder edits: a serial store over "reminder-drafts.json"
// that owns its ReminderDraftFile and runs one call at a time, in the order the calls were
// made, on its own thread. Callers await the answers on their thread, which needs an event loop.
class ReminderDraftStore {
public:
    using SaveFailure = ReminderDraftFile::SaveFailure;

    explicit ReminderDraftStore(ReminderDraftFile::Options options = {});
    ReminderDraftStore(const ReminderDraftStore &) = delete;
    ReminderDraftStore &operator=(const ReminderDraftStore &) = delete;

    // The program's one store over the data folder, created on first use.
    static ReminderDraftStore &shared();

    // Loads on the first call of any kind; answers whether writes are allowed.
    QCoro::Task<bool> loadIfNeeded();
    // Every stored draft, in no particular order.
    QCoro::Task<QList<RecoveredReminderDraft>> loadedDrafts();
    // The problem the load met, if any.
    QCoro::Task<std::optional<LocalStoreIssue>> storageIssue();

    QCoro::Task<Result<void, SaveFailure>> upsert(RecoveredReminderDraft draft);
    QCoro::Task<Result<void, SaveFailure>> remove(QString key);
    QCoro::Task<Result<bool, SaveFailure>> removeIfUnchanged(RecoveredReminderDraft draft);
    QCoro::Task<Result<void, SaveFailure>> removeAll();

    // For the quit guard: finishes after every call made before it, writing the drafts again
    // when the last write failed. A success means the file holds every draft accepted so far.
    QCoro::Task<Result<void, SaveFailure>> flush();

private:
    // Declared before the queue, which waits for its calls when it goes.
    ReminderDraftFile m_file;
    SerialQueue m_queue;
};

} // namespace talvor
