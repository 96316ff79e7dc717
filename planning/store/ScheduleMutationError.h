#pragma once

#include "planning/store/PersistenceStoreStatus.h"

#include <QString>

namespace talvor {

// Why the schedule store refused or failed a call.
struct ScheduleMutationError {
    enum class Kind {
        // The store's mode does not allow writing (`mode`).
        StoreUnavailable,
        // The reminder `detail` has more than one row.
        DuplicateReminder,
        // Reading or saving failed; `detail` says how.
        PersistenceFailed,
        // The reminder has no usable external identifier.
        MissingStableIdentifier,
        // The duration `detail` is negative, infinite or not a number.
        InvalidDuration,
    };

    Kind kind = Kind::PersistenceFailed;
    PersistenceStoreStatus::Mode mode = PersistenceStoreStatus::Mode::Loading;
    QString detail;

    static ScheduleMutationError storeUnavailable(PersistenceStoreStatus::Mode mode) { return {Kind::StoreUnavailable, mode, {}}; }
    static ScheduleMutationError duplicateReminder(QString externalID) { return {Kind::DuplicateReminder, {}, std::move(externalID)}; }
    static ScheduleMutationError persistenceFailed(QString detail) { return {Kind::PersistenceFailed, {}, std::move(detail)}; }
    static ScheduleMutationError missingStableIdentifier() { return {Kind::MissingStableIdentifier, {}, {}}; }
    static ScheduleMutationError invalidDuration(double seconds);
    // PersistenceFailed for rows that could not be read, or counted, because of `cause`.
    static ScheduleMutationError unreadable(const QString &cause);
    static ScheduleMutationError unverifiable(const QString &cause);
    // PersistenceFailed for a store whose model lacks the ReminderSchedule entity.
    static ScheduleMutationError entityUnavailable();

    // In the interface language, read when asked.
    QString description() const;

    bool operator==(const ScheduleMutationError &) const = default;
};

} // namespace talvor
