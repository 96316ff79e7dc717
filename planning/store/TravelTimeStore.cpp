/*
 * Keeps the minutes map in memory as a copy of one user-defaults dictionary: it is read at
 * construction, lookups are answered from memory, and a change goes to the defaults first and
 * reaches memory and the signal only after it reads back the same.
 */
#include "planning/store/TravelTimeStore.h"

namespace talvor {

TravelTimeStore::TravelTimeStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_map(read(defaults))
{
}

TravelTimeStore &TravelTimeStore::shared()
{
    static TravelTimeStore store(UserDefaults::standard());
    return store;
}

TravelTimeStore::MinutesMap TravelTimeStore::read(const UserDefaults &defaults)
{
    MinutesMap map;
    const std::optional<DefaultsValue> stored = defaults.object(defaultsKey);
    const std::optional<DefaultsValue::Dictionary> table = stored ? stored->dictionary() : std::nullopt;
    if (!table)
        return map;
    for (auto entry = table->cbegin(); entry != table->cend(); ++entry) {
        // An entry dropped here also leaves the stored dictionary with the next write, which is
        // made from m_map alone.
        const std::optional<qint64> minutes = entry.value().integer();
        if (minutes && *minutes >= 1)
            map.insert(entry.key(), *minutes);
    }
    return map;
}

std::optional<qint64> TravelTimeStore::minutes(const std::optional<QString> &key) const
{
    if (!key)
        return std::nullopt;
    const auto found = m_map.constFind(*key);
    return found == m_map.cend() ? std::nullopt : std::optional(*found);
}

bool TravelTimeStore::setMinutes(std::optional<qint64> minutes, const std::optional<QString> &key)
{
    // Without a key, -5 is refused, whereas with a key it removes the entry as 0 does.
    if (!key || key->isEmpty())
        return !minutes || *minutes == 0;
    MinutesMap next = m_map;
    if (!minutes || *minutes < 1)
        next.remove(*key);
    else
        next.insert(*key, *minutes);

    DefaultsValue::Dictionary table;
    for (auto entry = next.cbegin(); entry != next.cend(); ++entry)
        table.insert(entry.key(), entry.value());
    // A change the file did not take lasts only until the program quits, so it is not stored.
    if (!m_defaults.set(defaultsKey, table) || read(m_defaults) != next)
        return false;
    // Writing the same minutes again still succeeds but emits no signal.
    if (next != m_map) {
        m_map = std::move(next);
        Q_EMIT mapChanged();
    }
    return true;
}

} // namespace talvor
