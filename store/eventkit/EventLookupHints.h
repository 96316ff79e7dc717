#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <utility>

namespace talvor {

// Where the calendar store last showed the event of each identity text: its native
// identifier and its start, kept in "event-lookup-hints-v1.json" to help resolve identities
// again. Loaded once and kept in memory; changes are saved at most once a second (the first
// at once, later ones when the second is up) and by `flush` or the destructor, at quit. Any
// problem with the file switches saving off for the rest of the run and leaves the file as it
// is; no caller ever sees a failure. Main thread only.
class EventLookupHints {
public:
    static constexpr qsizetype maximumHints = 2048;

    struct Hint {
        std::optional<QString> nativeIdentifier;
        Date start;

        bool operator==(const Hint &) const = default;
    };

    struct State {
        int version = 1;
        QMap<QString, QList<Hint>> values;
        // Every key of `values` once, by the last change of its list, oldest first.
        QStringList order;

        bool operator==(const State &) const = default;
    };

    using Sighting = std::pair<QString, Hint>;

    static constexpr double saveIntervalSeconds = 1;

    // `file` replaces "event-lookup-hints-v1.json" in the data folder; `clock` spaces the saves.
    explicit EventLookupHints(std::optional<QString> file = std::nullopt, const Clock &clock = Clock::system());
    // Saves what is not saved yet.
    ~EventLookupHints();
    EventLookupHints(const EventLookupHints &) = delete;
    EventLookupHints &operator=(const EventLookupHints &) = delete;

    // Merges the sightings in order: a hint with a known native identifier replaces the one
    // with that identifier, any other new hint is appended; an identity holds at most 2048
    // hints, and all identities together too, the least recently changed going first.
    void record(const QList<Sighting> &sightings);
    QList<Hint> hints(const QString &identity);
    const State &loadState();
    bool allowsWrites() const { return m_allowsWrites; }
    // Saves a change that waits for its second now.
    void flush();
    bool hasUnsavedChanges() const { return m_unsaved; }

    // The check of the file on disk before it is overwritten: it decodes, with version 1.
    static bool validateFormat(const QByteArray &bytes);

private:
    std::optional<QString> location();
    void block();
    // Saves now when the last save is a second old, else when the second is up.
    void saveSoon();
    void save();

    std::optional<QString> m_file;
    const Clock &m_clock;
    std::optional<State> m_cached;
    bool m_allowsWrites = true;
    bool m_unsaved = false;
    std::optional<Date> m_lastSave;
    QTimer m_saveTimer;
};

} // namespace talvor
