/*
 * Keeps one snapshot behind a mutex: writers swap it whole and readers copy it out under the lock,
 * so the fields of a copy belong together.
 */
#include "planning/store/PersistenceStoreStatus.h"

namespace talvor {

PersistenceStoreStatus::Snapshot PersistenceStoreStatus::snapshot() const
{
    QMutexLocker locker(&m_lock);
    return m_value;
}

PersistenceStoreStatus::Mode PersistenceStoreStatus::mode() const
{
    QMutexLocker locker(&m_lock);
    return m_value.mode;
}

void PersistenceStoreStatus::store(Snapshot snapshot)
{
    QMutexLocker locker(&m_lock);
    m_value = std::move(snapshot);
}

std::optional<PersistenceStoreStatus::Mode> PersistenceStoreStatus::modeRefusingWrites() const
{
    QMutexLocker locker(&m_lock);
    switch (m_value.mode) {
    case Mode::Primary:
    case Mode::Recovery:
        return std::nullopt;
    case Mode::MemoryOnly:
        // An emergency store in memory has this mode too; only the flag tells it from one opened
        // in memory on purpose.
        if (m_allowsExplicitInMemoryWrites)
            return std::nullopt;
        break;
    case Mode::Loading:
    case Mode::Unavailable:
        break;
    }
    return m_value.mode;
}

} // namespace talvor
