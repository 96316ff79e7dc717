#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/ObjectStoreError.h"
#include "planning/store/PersistenceStoreStatus.h"
#include "planning/store/ReminderSchedule.h"
#include "planning/store/ScheduleMutationError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// The planning metadata of reminders (duration, planned start, whether placed on the
// calendar): one ReminderSchedule row per reminder in the local object store, found by the
// reminder's external identifier. Three rules: nothing is written unless the store status
// allows it; a reminder with two rows cannot be written until they are merged; with planning
// sync running, every change is handed to the planning journal before it is saved. Main
// thread only.
class ScheduleStore {
public:
    using MutationError = ScheduleMutationError;

    // One row as planning sync carries it; JSON keys "externalID", "plannedStart" (omitted
    // when absent), "duration" (seconds), "isOnCalendar".
    struct SyncRecord {
        QString externalID;
        std::optional<Date> plannedStart;
        double duration = 0;
        bool isOnCalendar = false;

        bool operator==(const SyncRecord &) const = default;
    };

    // Runs after the journalled change was saved.
    using JournalCompletion = std::function<void()>;
    // Hears every change with all rows before and after it, before it is saved; a failure
    // (its description) stops the change.
    using PlanningJournal =
        std::function<Result<JournalCompletion, QString>(const QList<SyncRecord> &before, const QList<SyncRecord> &after)>;
    using SaveContext = std::function<Result<void, ObjectStoreError>()>;

    ScheduleStore(std::shared_ptr<ObjectContext> context, std::shared_ptr<const PersistenceStoreStatus> status,
                  SaveContext saveContext, PlanningJournal planningJournal = {}, const Clock &clock = Clock::system(),
                  DiagnosticsCenter &diagnostics = DiagnosticsCenter::shared());

    // Installed by the planning coordinator once planning sync starts.
    void setPlanningJournal(PlanningJournal journal) { m_planningJournal = std::move(journal); }

    // Fails with StoreUnavailable unless the store accepts writes.
    Result<void, MutationError> ensureWritable() const;

    // The first row of the reminder; none when there is none or reading fails. No write check.
    std::shared_ptr<ReminderSchedule> schedule(const QString &externalID);
    // Whether the reminder has a row. Also proves the store is writable.
    Result<bool, MutationError> containsSchedule(const QString &externalID);
    // The external identifiers that have more than one row, sorted.
    Result<QStringList, MutationError> duplicateExternalIDs();

    // Places a reminder: planned start, duration (finite, not negative) and calendar flag.
    Result<std::shared_ptr<ReminderSchedule>, MutationError> setSchedule(const QString &externalID,
                                                                         std::optional<Date> plannedStart,
                                                                         double duration, bool isOnCalendar);
    // Stores only the duration (finite, not negative).
    Result<void, MutationError> setDuration(const QString &externalID, double duration);
    // Takes the reminder off the calendar; no row: nothing happens.
    Result<void, MutationError> removeFromCalendar(const QString &externalID);
    // Deletes the reminder's row; no row: nothing happens.
    Result<void, MutationError> removeSchedule(const QString &externalID);
    // Keeps the newest row of the reminder (latest updatedAt, then latest createdAt) and
    // deletes the others; answers how many were deleted.
    Result<int, MutationError> mergeDuplicates(const QString &externalID);

    // Every row as a record, sorted by external identifier in code-point order.
    Result<QList<SyncRecord>, MutationError> syncRecords();
    // Applies the records of a planning pass when the rows still equal `baseline`; false,
    // changing nothing, when they do not. Never deletes and never calls the journal.
    Result<bool, MutationError> applySyncRecords(const QList<SyncRecord> &baseline, const QList<SyncRecord> &records);

    // The reminder's one row, or none; a second row fails with DuplicateReminder.
    Result<std::shared_ptr<ReminderSchedule>, MutationError> uniqueSchedule(const QString &externalID);
    // Saves the context's changes; with a before-snapshot and a journal, journals them first.
    Result<void, MutationError> commit(const std::optional<QList<SyncRecord>> &before);

private:
    // Every row, and its records sorted as syncRecords gives them.
    struct Export {
        QList<std::shared_ptr<ReminderSchedule>> rows;
        QList<SyncRecord> records;
    };

    Result<Export, MutationError> exportRows();
    Result<QList<std::shared_ptr<ReminderSchedule>>, ObjectStoreError> fetch(const Predicate &predicate,
                                                                             std::optional<int> limit);
    Result<std::optional<QList<SyncRecord>>, MutationError> snapshotBeforeChange();
    // How a single-row write treats a reminder without a row, and the duration it checks.
    struct RowWrite {
        bool insertMissing = false;
        std::optional<double> duration;
    };
    using RowChange = std::function<void(const std::shared_ptr<ReminderSchedule> &)>;
    // Write check, duration check, before-snapshot, unique look-up (inserting a missing row
    // when asked), the change and the commit. A missing row that is not inserted is no change.
    Result<std::shared_ptr<ReminderSchedule>, MutationError> writeRow(const QString &externalID, const RowWrite &write,
                                                                      const RowChange &change);
    std::shared_ptr<ReminderSchedule> insertRow(const QString &externalID);
    void recordUsage(DiagnosticOperation operation) const;

    std::shared_ptr<ObjectContext> m_context;
    std::shared_ptr<const PersistenceStoreStatus> m_status;
    SaveContext m_saveContext;
    PlanningJournal m_planningJournal;
    const Clock &m_clock;
    DiagnosticsCenter &m_diagnostics;
};

} // namespace talvor
