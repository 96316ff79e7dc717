/*
 * Reads and writes ReminderSchedule rows through one ObjectContext and keeps the planning journal
 * and a cached export in step with them. Writes for a single reminder go through writeRow, which
 * validates, takes a snapshot, finds or inserts the row, changes it and calls commit;
 * mergeDuplicates ends in the same commit. applySyncRecords writes a batch and saves it itself,
 * without calling the journal. exportRows feeds the snapshots and the sync calls, and its result
 * is reused while m_revision stands still and the context has no pending changes. A failed save is
 * rolled back, so its changes do not leak into the next call.
 */
#include "planning/store/ScheduleStore.h"

#include "core/LocalizedText.h"
#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

using MutationError = ScheduleMutationError;

const QString externalIDAttribute = QStringLiteral("externalID");

Result<void, MutationError> requireStableIdentifier(const QString &externalID)
{
    // Trimming serves the test alone: "  " is refused, while " a " passes and is used with its
    // spaces.
    if (externalID.trimmed().isEmpty())
        return Failure{MutationError::missingStableIdentifier()};
    return {};
}

bool isValidDuration(double seconds)
{
    // Zero is valid. isfinite is needed for infinity, which would pass the comparison; NaN fails
    // both tests.
    return std::isfinite(seconds) && seconds >= 0;
}

Result<void, MutationError> requireValidDuration(double seconds)
{
    if (!isValidDuration(seconds))
        return Failure{MutationError::invalidDuration(seconds)};
    return {};
}

Predicate withExternalID(const QString &externalID)
{
    return Predicate::equal(externalIDAttribute, externalID);
}

// The records as the planning journal sees them: one per reminder, the row its readers find
// (the first). A reminder's further rows are duplicates that block its writes until the
// repair removes them; the planning records cannot carry them.
QList<ScheduleStore::SyncRecord> onePerReminder(QList<ScheduleStore::SyncRecord> records)
{
    QSet<QString> seen;
    // Relies on the predicate running from front to back: rows A1, A2, B1 become A1, B1. The
    // export sorts stably, so A1 is the row that was fetched first.
    records.removeIf([&seen](const ScheduleStore::SyncRecord &record) {
        if (seen.contains(record.externalID))
            return true;
        seen.insert(record.externalID);
        return false;
    });
    return records;
}

} // namespace

QJsonObject ScheduleStore::SyncRecord::toJson() const
{
    QJsonObject json{{QStringLiteral("externalID"), externalID},
                     {QStringLiteral("duration"), duration},
                     {QStringLiteral("isOnCalendar"), isOnCalendar}};
    insertOptional(json, QStringLiteral("plannedStart"), plannedStart);
    return json;
}

Result<ScheduleStore::SyncRecord, JsonDecodeError> ScheduleStore::SyncRecord::fromJson(const QJsonValue &json,
                                                                                      const QString &path)
{
    JsonObjectReader reader(json, path);
    SyncRecord record;
    record.externalID = reader.string(QLatin1StringView("externalID"));
    record.plannedStart = reader.optionalDate(QLatin1StringView("plannedStart"));
    record.duration = reader.number(QLatin1StringView("duration"));
    record.isOnCalendar = reader.boolean(QLatin1StringView("isOnCalendar"));
    // The fields are read without a check after each one; the reader reports at the end whether
    // the record or an error comes back.
    return reader.result(record);
}

ScheduleStore::ScheduleStore(std::shared_ptr<ObjectContext> context, std::shared_ptr<const PersistenceStoreStatus> status,
                             SaveContext saveContext, PlanningJournal planningJournal, const Clock &clock,
                             DiagnosticsCenter &diagnostics)
    : m_context(std::move(context)), m_status(std::move(status)), m_saveContext(std::move(saveContext)),
      m_planningJournal(std::move(planningJournal)), m_clock(clock), m_diagnostics(diagnostics)
{
    if (m_context) {
        // Raising the counter on a save makes an export kept under the older number stale. The
        // lambda captures the m_revision pointer instead of the store, so a signal does not touch
        // the store object.
        QObject::connect(m_context.get(), &ObjectContext::saved, m_context.get(),
                         [revision = m_revision] { ++*revision; });
    }
}

Result<void, MutationError> ScheduleStore::ensureWritable() const
{
    // The status is asked on each call, so a mode that changes while the store lives takes effect
    // at the next write.
    if (const auto refused = m_status->modeRefusingWrites())
        return Failure{MutationError::storeUnavailable(*refused)};
    return {};
}

Result<QList<std::shared_ptr<ReminderSchedule>>, ObjectStoreError> ScheduleStore::fetch(const Predicate &predicate,
                                                                                        std::optional<int> limit)
{
    auto objects = m_context->fetch({ReminderSchedule::entityName, predicate, limit});
    if (!objects)
        return Failure{objects.error()};
    QList<std::shared_ptr<ReminderSchedule>> rows;
    rows.reserve(objects->size());
    for (const auto &object : std::as_const(*objects)) {
        // Objects of another class are left out without an error, so the list can be shorter than
        // what the context returned.
        if (auto row = std::dynamic_pointer_cast<ReminderSchedule>(object))
            rows.append(std::move(row));
    }
    return rows;
}

std::shared_ptr<ReminderSchedule> ScheduleStore::schedule(const QString &externalID)
{
    auto rows = fetch(withExternalID(externalID), 1);
    // A failed fetch and a missing row both give null. Where the difference matters,
    // uniqueSchedule reports the failure.
    return rows && !rows->isEmpty() ? rows->first() : nullptr;
}

QHash<QString, double> ScheduleStore::durations()
{
    QHash<QString, double> durations;
    auto rows = fetch(Predicate::notEqual(externalIDAttribute, {}), std::nullopt);
    // A failed fetch gives an empty hash, which looks the same as a store without schedules.
    if (!rows)
        return durations;
    durations.reserve(rows->size());
    for (const auto &row : std::as_const(*rows)) {
        const std::optional<QString> id = row->externalID();
        // The first row of a reminder wins: rows of 30 and then 60 seconds for one identifier give
        // 30.
        if (id && !id->isEmpty() && !durations.contains(*id))
            durations.insert(*id, row->duration());
    }
    return durations;
}

Result<bool, MutationError> ScheduleStore::containsSchedule(const QString &externalID)
{
    // This is a read, yet it is refused like a write. So false means that the store accepts writes
    // and has no such row, not that the rows were out of reach.
    if (auto writable = ensureWritable(); !writable)
        return Failure{writable.error()};
    if (auto stable = requireStableIdentifier(externalID); !stable)
        return Failure{stable.error()};
    // One row is enough for the answer, so duplicates also give true.
    auto rows = fetch(withExternalID(externalID), 1);
    if (!rows)
        return Failure{MutationError::unverifiable(rows.error().description())};
    return !rows->isEmpty();
}

Result<QStringList, MutationError> ScheduleStore::duplicateExternalIDs()
{
    auto rows = fetch(Predicate::notEqual(externalIDAttribute, {}), std::nullopt);
    if (!rows)
        return Failure{MutationError::unreadable(rows.error().description())};
    QHash<QString, int> counts;
    for (const auto &row : std::as_const(*rows)) {
        const QString id = row->externalID().value_or(QString());
        if (!id.isEmpty())
            ++counts[id];
    }
    QStringList duplicates;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > 1)
            duplicates.append(count.key());
    }
    // The hash has no fixed order; sorting gives the same list for the same rows.
    std::sort(duplicates.begin(), duplicates.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
    return duplicates;
}

Result<std::shared_ptr<ReminderSchedule>, MutationError> ScheduleStore::uniqueSchedule(const QString &externalID)
{
    if (auto stable = requireStableIdentifier(externalID); !stable)
        return Failure{stable.error()};
    // Two rows are enough to tell none, one and several apart without loading all duplicates.
    auto rows = fetch(withExternalID(externalID), 2);
    if (!rows)
        return Failure{MutationError::unreadable(rows.error().description())};
    if (rows->size() > 1)
        return Failure{MutationError::duplicateReminder(externalID)};
    // No row is a success holding null, so callers test the result first and the pointer after it.
    return rows->isEmpty() ? nullptr : rows->first();
}

std::shared_ptr<ReminderSchedule> ScheduleStore::insertRow(const QString &externalID)
{
    // The row is pending in the context until a save. It is null when the context gives no
    // ReminderSchedule, which callers report as entityUnavailable. The update time is left to the
    // caller.
    auto row = std::dynamic_pointer_cast<ReminderSchedule>(m_context->insert(ReminderSchedule::entityName));
    if (row) {
        row->setExternalID(externalID);
        row->setCreatedAt(m_clock.now());
    }
    return row;
}

Result<std::optional<QList<ScheduleStore::SyncRecord>>, MutationError> ScheduleStore::snapshotBeforeChange()
{
    // An empty optional means that there is no journal, and commit then skips that step. With a
    // journal and no rows the result is an empty list, which the journal does get to see.
    if (!m_planningJournal)
        return std::optional<QList<SyncRecord>>();
    auto records = syncRecords();
    if (!records)
        return Failure{records.error()};
    return std::optional(onePerReminder(std::move(records).value()));
}

Result<std::shared_ptr<ReminderSchedule>, MutationError>
ScheduleStore::writeRow(const QString &externalID, const RowWrite &write, const RowChange &change)
{
    if (auto writable = ensureWritable(); !writable)
        return Failure{writable.error()};
    if (write.duration) {
        if (auto valid = requireValidDuration(*write.duration); !valid)
            return Failure{valid.error()};
    }
    // Taken before the row is inserted or changed: a fetch sees pending changes, so a later
    // snapshot would already contain the new values and the journal would find no difference.
    auto before = snapshotBeforeChange();
    if (!before)
        return Failure{before.error()};
    auto row = uniqueSchedule(externalID);
    if (!row)
        return row;
    if (!*row && write.insertMissing) {
        *row = insertRow(externalID);
        if (!*row)
            return Failure{MutationError::entityUnavailable()};
    }
    // With no row and no permission to insert, the call succeeds with null and saves nothing.
    // Taking an unknown reminder off the calendar is therefore no error.
    if (!*row)
        return row;
    change(*row);
    // If this fails, the rollback also removes a row inserted above.
    if (auto committed = commit(*before); !committed)
        return Failure{committed.error()};
    return row;
}

Result<std::shared_ptr<ReminderSchedule>, MutationError> ScheduleStore::setSchedule(const QString &externalID,
                                                                                    std::optional<Date> plannedStart,
                                                                                    double duration, bool isOnCalendar)
{
    // The duration is passed along as well as captured, so that writeRow refuses a bad one before
    // it touches the context.
    auto row = writeRow(externalID, {true, duration}, [&](const std::shared_ptr<ReminderSchedule> &schedule) {
        // The start is stored as given even when isOnCalendar is false; applySyncRecords clears it
        // in that case.
        schedule->setPlannedStart(plannedStart);
        schedule->setDuration(duration);
        schedule->setOnCalendar(isOnCalendar);
        schedule->setUpdatedAt(m_clock.now());
    });
    if (row)
        recordUsage(isOnCalendar ? DiagnosticOperation::ScheduleItem : DiagnosticOperation::EditItem);
    return row;
}

Result<void, MutationError> ScheduleStore::setDuration(const QString &externalID, double duration)
{
    // A row inserted here keeps the entity's defaults for the rest: off the calendar and without a
    // start.
    auto row = writeRow(externalID, {true, duration}, [&](const std::shared_ptr<ReminderSchedule> &schedule) {
        schedule->setDuration(duration);
        schedule->setUpdatedAt(m_clock.now());
    });
    if (!row)
        return Failure{row.error()};
    recordUsage(DiagnosticOperation::EditItem);
    return {};
}

Result<void, MutationError> ScheduleStore::removeFromCalendar(const QString &externalID)
{
    // No duration is passed, so an invalid one already stored does not stop the call. The planned
    // start stays in the row; just the flag is cleared.
    auto row = writeRow(externalID, {false, std::nullopt}, [&](const std::shared_ptr<ReminderSchedule> &schedule) {
        schedule->setOnCalendar(false);
        schedule->setUpdatedAt(m_clock.now());
    });
    if (!row)
        return Failure{row.error()};
    return {};
}

Result<void, MutationError> ScheduleStore::removeSchedule(const QString &externalID)
{
    // The row handed back has been deleted by then, so the result is used for its error alone.
    auto row = writeRow(externalID, {false, std::nullopt}, [&](const std::shared_ptr<ReminderSchedule> &schedule) {
        m_context->deleteObject(schedule);
    });
    if (!row)
        return Failure{row.error()};
    return {};
}

Result<int, MutationError> ScheduleStore::mergeDuplicates(const QString &externalID)
{
    if (auto writable = ensureWritable(); !writable)
        return Failure{writable.error()};
    auto before = snapshotBeforeChange();
    if (!before)
        return Failure{before.error()};
    if (auto stable = requireStableIdentifier(externalID); !stable)
        return Failure{stable.error()};
    auto rows = fetch(withExternalID(externalID), std::nullopt);
    if (!rows)
        return Failure{MutationError::unreadable(rows.error().description())};
    // Nothing to merge: the call ends without a save or a journal entry.
    if (rows->size() < 2)
        return 0;
    // Newest first; a missing date is the distant past (std::optional orders none first).
    std::stable_sort(rows->begin(), rows->end(), [](const auto &a, const auto &b) {
        // Rows updated at 30, none and 50 come out as 50, 30, none. Equal update times are decided
        // by the creation time, and rows equal in both keep their fetched order.
        if (a->updatedAt() != b->updatedAt())
            return a->updatedAt() > b->updatedAt();
        return a->createdAt() > b->createdAt();
    });
    // The first row survives with its own values; nothing is copied from the rows deleted here.
    // Three rows give a result of 2.
    for (qsizetype i = 1; i < rows->size(); ++i)
        m_context->deleteObject(rows->at(i));
    if (auto committed = commit(*before); !committed)
        return Failure{committed.error()};
    return int(rows->size() - 1);
}

Result<ScheduleStore::Export, MutationError> ScheduleStore::exportRows()
{
    if (auto writable = ensureWritable(); !writable)
        return Failure{writable.error()};
    // A fetch sees the context's unsaved changes, which no revision counts: with any pending,
    // the rows are read afresh and the result is not kept.
    if (m_context && m_context->hasChanges())
        return readExport();
    // An equal number means that the context has not signalled a save since the export was read.
    if (m_savedExport && m_savedExport->revision == *m_revision)
        return m_savedExport->exported;
    // Noted before the read, so a save during it would leave the kept export with an older number
    // and have it read again.
    const quint64 revision = *m_revision;
    auto exported = readExport();
    if (exported)
        m_savedExport = SavedExport{revision, *exported};
    return exported;
}

Result<ScheduleStore::Export, MutationError> ScheduleStore::readExport()
{
    auto rows = fetch({}, std::nullopt);
    if (!rows)
        return Failure{MutationError::persistenceFailed(rows.error().description())};
    Export exported;
    exported.rows.reserve(rows->size());
    exported.sync.records.reserve(rows->size());
    for (auto &row : *rows) {
        std::optional<QString> id = row->externalID();
        // An empty identifier counts as none, so that the tests below have one case to handle.
        if (id && id->isEmpty())
            id.reset();
        // A row "a" of 600 seconds goes to the records and the rows, "a" of -5 to the skipped list
        // and the rows, and a row without identifier to the skipped list alone.
        if (!id || !isValidDuration(row->duration()))
            exported.sync.skipped.append(SkippedRow{id, row->duration()});
        else
            exported.sync.records.append(SyncRecord{*id, row->plannedStart(), row->duration(), row->isOnCalendar()});
        // A damaged row stays reachable by its identifier, so that a write can repair it.
        if (id)
            exported.rows.append(std::move(row));
    }
    // applySyncRecords searches this list by halves with the same comparison, so the two orders
    // must stay alike. The stable sort keeps duplicates as they were fetched.
    std::stable_sort(exported.sync.records.begin(), exported.sync.records.end(),
                     [](const SyncRecord &a, const SyncRecord &b) { return codePointLess(a.externalID, b.externalID); });
    std::stable_sort(exported.sync.skipped.begin(), exported.sync.skipped.end(), [](const SkippedRow &a, const SkippedRow &b) {
        // Rows without an identifier come first. Two of them compare as equal, which a sort needs
        // for a consistent order.
        if (!a.externalID || !b.externalID)
            return !a.externalID && b.externalID;
        return codePointLess(*a.externalID, *b.externalID);
    });
    return exported;
}

Result<ScheduleStore::SyncExport, MutationError> ScheduleStore::exportSyncRecords()
{
    auto exported = exportRows();
    if (!exported)
        return Failure{exported.error()};
    return std::move(exported->sync);
}

Result<QList<ScheduleStore::SyncRecord>, MutationError> ScheduleStore::syncRecords()
{
    auto exported = exportRows();
    if (!exported)
        return Failure{exported.error()};
    // Moves out of this call's own result; the cached export keeps its copy.
    return std::move(exported->sync.records);
}

QString ScheduleStore::SkippedRow::description() const
{
    if (!externalID)
        return localized(u"Строка расписания без идентификатора напоминания повреждена и не передаётся при синхронизации "
                         u"планирования.",
                         u"A schedule row without a reminder identifier is damaged and is left out of planning sync.");
    return localizedFormat(u"Расписание напоминания %1$@ повреждено (длительность %2$@ с) и не передаётся при "
                           u"синхронизации планирования. Задайте длительность заново или удалите расписание.",
                           u"The schedule of reminder %1$@ is damaged (a duration of %2$@ s) and is left out of "
                           u"planning sync. Set its duration again or remove its schedule.",
                           {*externalID, QString::number(duration)});
}

Result<void, MutationError> ScheduleStore::commit(const std::optional<QList<SyncRecord>> &before)
{
    // Without pending changes neither the journal nor the save is called, and the commit counts as
    // done.
    if (!m_context->hasChanges())
        return {};
    // The rollback drops everything pending in the context, including changes made there before
    // this call.
    const auto failed = [this](const QString &detail) {
        m_context->rollback();
        return Failure{MutationError::persistenceFailed(detail)};
    };
    JournalCompletion completion;
    std::optional<Export> after;
    if (before && m_planningJournal) {
        // The change is still pending, so exportRows skips its cache and reads the new values.
        auto exported = exportRows();
        if (!exported)
            return failed(exported.error().description());
        // The journal is told before the save, so its refusal can still undo the change. It gets a
        // reduced copy; the full export is kept for the cache, duplicates included.
        auto journalled = m_planningJournal(*before, onePerReminder(exported->sync.records));
        if (!journalled)
            return failed(journalled.error());
        completion = std::move(journalled).value();
        after = std::move(exported).value();
    }
    if (auto saved = m_saveContext(); !saved) {
        // The journal keeps no open entry for a change that was never written.
        completion.aborted();
        return failed(saved.error().description());
    }
    // The rows the journal heard are the rows just saved: the export of the new revision.
    if (after && !m_context->hasChanges())
        m_savedExport = SavedExport{*m_revision, std::move(*after)};
    // Told last, once the save has succeeded, so that the journal does not confirm rows that were
    // not stored.
    completion.committed();
    return {};
}

QList<ScheduleStore::SyncRecord> ScheduleStore::recordsToApply(const QList<SyncRecord> &baseline,
                                                              const QList<SyncRecord> &records)
{
    QHash<QString, const SyncRecord *> baselineByID;
    baselineByID.reserve(baseline.size());
    // The hash holds pointers into the baseline, which must stay unchanged while it is used. The
    // first record of an identifier wins, as in onePerReminder.
    for (const SyncRecord &record : baseline) {
        if (!baselineByID.contains(record.externalID))
            baselineByID.insert(record.externalID, &record);
    }
    QList<SyncRecord> toApply;
    for (const SyncRecord &record : records) {
        // A record that cannot be carried is passed on, so that applySyncRecords refuses it with
        // an error instead of it vanishing here. An identifier missing from the hash gives a null
        // pointer, which writes() takes as a new row.
        if (!carriable(record) || writes(baselineByID.value(record.externalID), record))
            toApply.append(record);
    }
    return toApply;
}

bool ScheduleStore::carriable(const SyncRecord &record)
{
    return requireStableIdentifier(record.externalID) && requireValidDuration(record.duration);
}

bool ScheduleStore::writes(const SyncRecord *known, const SyncRecord &record)
{
    // A record off the calendar has no start.
    const bool placed = record.isOnCalendar && record.plannedStart;
    // The flag is compared with the placement, so a record on the calendar without a start counts
    // as off it.
    if (!known || known->duration != record.duration || known->isOnCalendar != placed)
        return true;
    // Starts matter just for a placed record. If both sides are off the calendar with 1800
    // seconds, the result is false even when the known row still has a start.
    return placed && (!known->plannedStart || !(*known->plannedStart == *record.plannedStart));
}

Result<bool, MutationError> ScheduleStore::applySyncRecords(const QList<SyncRecord> &baseline,
                                                            const QList<SyncRecord> &records)
{
    // exportRows also refuses a store that does not accept writes, so there is no separate check
    // here.
    auto exported = exportRows();
    if (!exported)
        return Failure{exported.error()};
    // False tells the caller that the rows have moved on since the baseline was taken; nothing has
    // been changed. Order and duplicates count, so the baseline has to be the full exported list.
    if (exported->sync.records != baseline)
        return false;
    // A record that would leave a row no export can carry is refused before anything changes.
    for (const SyncRecord &record : records) {
        if (auto stable = requireStableIdentifier(record.externalID); !stable)
            return Failure{stable.error()};
        if (auto valid = requireValidDuration(record.duration); !valid)
            return Failure{valid.error()};
    }

    // The baseline is the export, sorted by identifier: a record's row in it is the first of
    // its identifier.
    const QList<SyncRecord> &sorted = exported->sync.records;
    const auto baselineRow = [&sorted](const QString &externalID) -> const SyncRecord * {
        const auto found = std::lower_bound(sorted.cbegin(), sorted.cend(), externalID,
                                            [](const SyncRecord &row, const QString &id) { return codePointLess(row.externalID, id); });
        // The search stops at the first identifier not below the wanted one: looking for "b" among
        // "a" and "c" lands on "c", hence the second test.
        return found != sorted.cend() && found->externalID == externalID ? &*found : nullptr;
    };
    QList<const SyncRecord *> written;
    QSet<QString> writtenIDs;
    for (const SyncRecord &record : records) {
        // A row with an invalid duration is missing from the sorted records, so a record for it
        // counts as new and is written.
        if (writes(baselineRow(record.externalID), record)) {
            written.append(&record);
            writtenIDs.insert(record.externalID);
        }
    }
    QHash<QString, QList<std::shared_ptr<ReminderSchedule>>> rowsByID;
    if (!written.isEmpty()) {
        // These rows include the damaged ones, so a record repairs its existing row instead of
        // adding a second. The export keeps rows without an identifier out of this list, which the
        // dereference depends on.
        for (const auto &row : std::as_const(exported->rows)) {
            if (writtenIDs.contains(*row->externalID()))
                rowsByID[*row->externalID()].append(row);
        }
    }

    // Read once, so that all rows of the batch get the same update time.
    const Date now = m_clock.now();
    for (const SyncRecord *record : std::as_const(written)) {
        const std::optional<Date> start = record->isOnCalendar ? record->plannedStart : std::nullopt;
        QList<std::shared_ptr<ReminderSchedule>> &rows = rowsByID[record->externalID];
        if (rows.size() > 1) {
            // Also drops what earlier records of this batch have changed: the batch is applied as
            // a whole or not at all.
            m_context->rollback();
            return Failure{MutationError::duplicateReminder(record->externalID)};
        }
        if (rows.isEmpty()) {
            auto inserted = insertRow(record->externalID);
            if (!inserted) {
                m_context->rollback();
                return Failure{MutationError::entityUnavailable()};
            }
            // Joins the map, so a second record with the same identifier writes to this row
            // instead of inserting another; the later record's values stay.
            rows.append(std::move(inserted));
        }
        ReminderSchedule &row = *rows.first();
        row.setPlannedStart(start);
        row.setDuration(record->duration);
        // Follows the start instead of the record's flag, the same rule as in writes(). Storing
        // the flag as given would make a record without a start look changed at each sync.
        row.setOnCalendar(start.has_value());
        row.setUpdatedAt(now);
    }
    // When no record needed writing, the call still returns true, without a save.
    if (m_context->hasChanges()) {
        if (auto saved = m_saveContext(); !saved) {
            m_context->rollback();
            return Failure{MutationError::persistenceFailed(saved.error().description())};
        }
    }
    return true;
}

void ScheduleStore::recordUsage(DiagnosticOperation operation) const
{
    // setSchedule and setDuration call this after their write has succeeded, hence the fixed
    // outcome.
    m_diagnostics.recordFeatureUsedLater(DiagnosticFeature::Reminders, operation, DiagnosticOutcome::Success);
}

} // namespace talvor
