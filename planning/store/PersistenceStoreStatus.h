#pragma once

#include "links/storage/LocalStoreIssue.h"

#include <QMutex>
#include <QString>

#include <optional>

namespace talvor {

// Which database the local object store works on, decided once when it opens and read by the
// schedule store before every write. Safe to read from any thread.
class PersistenceStoreStatus {
public:
    enum class Mode {
        // Until the first load attempt finished.
        Loading,
        // The main database is open.
        Primary,
        // The separate recovery database is open.
        Recovery,
        // A store in memory: the emergency store, or an explicit in-memory open.
        MemoryOnly,
        // No store could be loaded.
        Unavailable,
    };

    struct Snapshot {
        Mode mode = Mode::Loading;
        // Why the program is not on its main database (English).
        std::optional<QString> message;
        // The database file that was loaded.
        std::optional<QString> activeStorePath;
        // The folder that holds copies of damaged database files made in this launch.
        std::optional<QString> preservedFilesPath;
        // What the interface tells the user when schedule data was set aside.
        std::optional<LocalStoreIssue> issue;

        bool operator==(const Snapshot &) const = default;
    };

    // `allowsExplicitInMemoryWrites` is true only for a store opened in memory on purpose.
    explicit PersistenceStoreStatus(bool allowsExplicitInMemoryWrites)
        : m_allowsExplicitInMemoryWrites(allowsExplicitInMemoryWrites)
    {
    }

    bool allowsExplicitInMemoryWrites() const { return m_allowsExplicitInMemoryWrites; }
    Snapshot snapshot() const;
    Mode mode() const;
    // Replaces the whole snapshot in one step.
    void store(Snapshot snapshot);

    // The mode, when it refuses writes: every mode but primary and recovery, and memory only
    // unless explicit in-memory writes are allowed. None when writes are allowed.
    std::optional<Mode> modeRefusingWrites() const;

private:
    const bool m_allowsExplicitInMemoryWrites;
    mutable QMutex m_lock;
    Snapshot m_value;
};

} // namespace talvor
