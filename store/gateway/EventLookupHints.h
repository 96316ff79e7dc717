#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace talvor {

// Where the calendar store last showed the event of each identity text: its native
// identifier and its start, kept in "event-lookup-hints-v1.json" to help resolve identities
// again. Loaded once and kept in memory; changes are saved at most once a second (the first
// at once, later ones when the second is up) and by `flush` or the destructor, at quit. The
// saves are encoded and written durably on a writer thread of their own, one after the other,
// so a record never waits for the disk; `flush` waits for every save begun. Any problem with
// the file switches saving off for the rest of the run and leaves the file as it is; no caller
// ever sees a failure. Called from the main thread only; `readAhead` moves the first load off
// it.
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
    // Reads and checks the file on the writer thread, for the first load to take (it waits
    // for a read under way). Does nothing once the state is loaded.
    void readAhead();
    // False once the file was unusable or a save failed (a failed save is known here once
    // the writer has finished it).
    bool allowsWrites() const;
    // Saves a change that waits for its second now and waits until every save is on disk.
    void flush();
    // Waits until every save begun is on disk; what waits for its second stays waiting.
    void waitForSaves();
    bool hasUnsavedChanges() const { return m_unsaved; }

    // The check of the file on disk before it is overwritten: it decodes, with version 1.
    static bool validateFormat(const QByteArray &bytes);

private:
    // What a load found: the state to keep and whether it may be saved over the file.
    struct Loaded {
        State state;
        bool allowsWrites = false;
    };

    std::optional<QString> location() const;
    static Loaded read(const std::optional<QString> &path);
    // Saves now when the last save is a second old, else when the second is up.
    void saveSoon();
    void save();

    std::optional<QString> m_file;
    const Clock &m_clock;
    std::optional<State> m_cached;
    // The hints of every identity of `m_cached` together.
    qsizetype m_hintCount = 0;
    // Held by a read ahead while it reads, and by the first load while it takes the read.
    std::mutex m_readLock;
    std::optional<Loaded> m_readAhead;
    bool m_loadBegun = false;
    bool m_allowsWrites = true;
    bool m_unsaved = false;
    std::optional<Date> m_lastSave;
    QTimer m_saveTimer;
    // Set by the writer when a save fails.
    std::shared_ptr<std::atomic<bool>> m_writeFailed = std::make_shared<std::atomic<bool>>(false);
    // One thread, so the saves reach the disk in the order they were made.
    QThreadPool m_writer;
};

} // namespace talvor
