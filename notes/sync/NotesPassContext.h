#pragma once

#include "core/Result.h"
#include "core/async/BlockingWait.h"
#include "notes/store/LocalNotesStore.h"
#include "notes/sync/NotesSyncError.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudDatabase.h"

#include <QString>

#include <atomic>
#include <type_traits>

namespace talvor {

template <typename T> using NotesPassOutcome = Result<T, NotesSyncFailure>;

// What both halves of one notes sync pass share: the store, the container and its private
// database, the account the pass began with and the pass's cancellation. Runs on the sync's
// own thread, where the store's calls are waited for.
class NotesPassContext {
public:
    NotesPassContext(LocalNotesStore &store, CloudContainer &container, QString accountRecordName,
                     const std::atomic<bool> &cancelled)
        : m_store(store), m_container(container), m_database(container.privateCloudDatabase()),
          m_accountRecordName(std::move(accountRecordName)), m_cancelled(cancelled)
    {
    }

    LocalNotesStore &store() { return m_store; }
    CloudDatabase &database() { return m_database; }
    const QString &accountRecordName() const { return m_accountRecordName; }

    // The cloud's OperationCancelled once the pass was cancelled.
    NotesPassOutcome<void> checkCancelled() const;
    // AccountChanged when another user is signed in now; the cloud's error when that cannot
    // be read.
    NotesPassOutcome<void> checkAccount();
    // Fetches the zone; a zone that is gone is created when `allowCreate`, else
    // CloudRecordsRemoved.
    NotesPassOutcome<void> ensureZone(const CloudZoneID &zone, bool allowCreate);

    // Waits for a store call; its error as the pass's.
    template <typename T> NotesPassOutcome<T> call(QCoro::Task<Result<T, LocalNotesStoreError>> task)
    {
        Result<T, LocalNotesStoreError> result = waitForTask(std::move(task));
        if (!result)
            return Failure{NotesSyncFailure(result.error())};
        if constexpr (std::is_void_v<T>)
            return {};
        else
            return std::move(result).value();
    }

private:
    LocalNotesStore &m_store;
    CloudContainer &m_container;
    CloudDatabase &m_database;
    const QString m_accountRecordName;
    const std::atomic<bool> &m_cancelled;
};

// Passes a failure of `expression` on to the caller.
#define TALVOR_NOTES_TRY(expression)                                                                                   \
    do {                                                                                                               \
        if (auto talvorOutcome = (expression); !talvorOutcome)                                                         \
            return Failure{talvorOutcome.error()};                                                                     \
    } while (false)

} // namespace talvor
