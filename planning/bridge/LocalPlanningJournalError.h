#pragma once

#include <QString>

#include <optional>

namespace talvor {

// Why an operation of the planning journal failed.
struct LocalPlanningJournalError {
    enum class Kind {
        // The journal file cannot be used: unreadable without a usable backup, of a format this
        // program does not read, or not equal to its own re-encoding. Also an entry of an
        // unknown domain and an unusable migration backup.
        InvalidState,
        // The domain already has a pending entry, or a pending entry matches neither the
        // before nor the after state of its store.
        Conflict,
        // The entry to mark or remove is not in the journal.
        MissingEntry,
        // The file could not be read or written; `detail` says why.
        Storage,
    };

    Kind kind = Kind::InvalidState;
    // What went wrong, in English, for diagnostics.
    QString detail;
    // The file concerned (a quarantine copy, the backup or the journal itself), if any.
    std::optional<QString> path;

    // In the interface language.
    QString description() const;

    bool operator==(const LocalPlanningJournalError &) const = default;
};

} // namespace talvor
