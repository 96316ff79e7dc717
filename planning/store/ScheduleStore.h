#pragma once

#include "core/Clock.h"
#include "core/JournalTicket.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/ObjectStoreError.h"
#include "planning/store/PersistenceStoreStatus.h"
#include "planning/store/ReminderSchedule.h"
#include "planning/store/ScheduleMutationError.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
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

    // One row as planning sync carries it; JSON keys "externalID", "plannedStart" (seconds
    // since 2001-01-01T00:00:00Z, omitted when absent), "duration" (seconds), "isOnCalendar".
    struct SyncRecord {
        QString externalID;
        std::optional<Date> plannedStart;
        double duration = 0;
        bool isOnCalendar = false;

        QJsonObject toJson() const;
        // "externalID", "duration" and "isOnCalendar" required; other keys ignored.
        static Result<SyncRecord, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

        bool operator==(const SyncRecord &) const = default;
    };

    // A row that planning sync cannot carry: one without an external identifier, or one whose
    // duration is negative or not finite. The export leaves it out; rewriting or removing the
    // reminder's schedule repairs it.
    struct SkippedRow {
        // None for a row without an identifier.
        std::optional<QString> externalID;
        double duration = 0;

        // Names the reminder and what repairs it; in the interface language.
        QString description() const;

        bool operator==(const SkippedRow &) const = default;
    };

    // What the export gives planning sync, and what it left out, both sorted by identifier.
    struct SyncExport {
        QList<SyncRecord> records;
        QList<SkippedRow> skipped;
    };

    // Committed after the journalled change was saved, aborted when its save failed.
    using JournalCompletion = JournalTicket;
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

    // How many saves of the store's context wrote something, by this store or any other user
    // of the context: equal figures mean the rows did not change in between.
    quint64 revision() const { return *m_revision; }

    // Fails with StoreUnavailable unless the store accepts writes.
    Result<void, MutationError> ensureWritable() const;

    // The first row of the reminder; none when there is none or reading fails. No write check.
    std::shared_ptr<ReminderSchedule> schedule(const QString &externalID);
    // The duration of every reminder that has a row, by external identifier: its first row's,
    // as `schedule` finds it; empty when reading fails. One read for a whole list. No write check.
    QHash<QString, double> durations();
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

    // Every row as a record, sorted by external identifier in code-point order, and the rows
    // that no record can carry.
    Result<SyncExport, MutationError> exportSyncRecords();
    // The records of exportSyncRecords.
    Result<QList<SyncRecord>, MutationError> syncRecords();
    // Applies the records of a planning pass when the rows still equal `baseline`; false,
    // changing nothing, when they do not. Never deletes and never calls the journal.
    Result<bool, MutationError> applySyncRecords(const QList<SyncRecord> &baseline, const QList<SyncRecord> &records);
    // The records of `records` that applySyncRecords over `baseline` writes or refuses: those
    // unlike the baseline's first row of their identifier, and those no row can carry. The
    // others it passes over, so that applying only these does the same. Any thread: a caller
    // works them out on a worker, and the main thread applies only what changes.
    static QList<SyncRecord> recordsToApply(const QList<SyncRecord> &baseline, const QList<SyncRecord> &records);

    // The reminder's one row, or none; a second row fails with DuplicateReminder.
    Result<std::shared_ptr<ReminderSchedule>, MutationError> uniqueSchedule(const QString &externalID);
    // Saves the context's changes; with a before-snapshot and a journal, journals them first.
    Result<void, MutationError> commit(const std::optional<QList<SyncRecord>> &before);

private:
    // Every row that has an identifier, and the export of all rows.
    struct Export {
        QList<std::shared_ptr<ReminderSchedule>> rows;
        SyncExport sync;
    };
    // An export read while the context held no unsaved change, and the revision it shows.
    struct SavedExport {
        quint64 revision = 0;
        Export exported;
    };

    // Reads the rows once per revision: while the context holds no unsaved change and no save
    // came in between, the last export stands.
    Result<Export, MutationError> exportRows();
    Result<Export, MutationError> readExport();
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
    // Whether a row can carry `record`, and whether applying it changes `known`, its
    // identifier's row in the baseline (none when it has none).
    static bool carriable(const SyncRecord &record);
    static bool writes(const SyncRecord *known, const SyncRecord &record);
    void recordUsage(DiagnosticOperation operation) const;

    std::shared_ptr<ObjectContext> m_context;
    // Shared with the context's save signal, which may outlive the store.
    std::shared_ptr<quint64> m_revision = std::make_shared<quint64>(0);
    std::optional<SavedExport> m_savedExport;
    std::shared_ptr<const PersistenceStoreStatus> m_status;
    SaveContext m_saveContext;
    PlanningJournal m_planningJournal;
    const Clock &m_clock;
    DiagnosticsCenter &m_diagnostics;
};

} // namespace talvor
