#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace talvor {

// The travel time of events: whole minutes (at least 1) per event external identifier, kept
// as one dictionary under "talvorTravelTimes" in the user-defaults store and written back
// whole on every change. Main thread only.
class TravelTimeStore : public QObject {
    Q_OBJECT

public:
    using MinutesMap = QMap<QString, qint64>;
    Q_PROPERTY(MinutesMap map READ map NOTIFY mapChanged)

    static inline const QString defaultsKey = QStringLiteral("talvorTravelTimes");

    // Reads the table from `defaults`; an entry whose value is not a whole number of at
    // least 1 minute is dropped, the others are kept.
    explicit TravelTimeStore(UserDefaults &defaults, QObject *parent = nullptr);

    // The instance of the program, over the standard user-defaults store, created on first use.
    static TravelTimeStore &shared();

    MinutesMap map() const { return m_map; }

    // The minutes stored for the event; none for no key or no entry.
    std::optional<qint64> minutes(const std::optional<QString> &key) const;

    // Stores the minutes of one event, or removes them for none or fewer than 1, writes the
    // whole table and reads it back. True when the store now holds what was asked: without a
    // key (or an empty one) only for none or 0, as nothing can be attached. False, with the
    // table unchanged here, when the write failed or read back differently.
    bool setMinutes(std::optional<qint64> minutes, const std::optional<QString> &key);

Q_SIGNALS:
    void mapChanged();

private:
    static MinutesMap read(const UserDefaults &defaults);

    UserDefaults &m_defaults;
    MinutesMap m_map;
};

} // namespace talvor
