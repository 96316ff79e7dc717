#pragma once

#include "core/Result.h"
#include "links/storage/RecoverableJSONFile.h"
#include "planning/bridge/LocalPlanningJournalError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <optional>

namespace talvor {

// The journal's domains: the reminder schedules, the object links and the order of the
// reminder lists.
namespace LocalPlanningDomains {
inline constexpr QStringView schedules = u"schedules";
inline constexpr QStringView links = u"links";
inline constexpr QStringView order = u"order";
} // namespace LocalPlanningDomains

// The write-ahead journal of local planning changes ("mac-journal-v1.json"). Before a local
// store writes a change it begins a pending entry with the domain's payload before and after
// the change; once the write succeeded the entry is marked committed; the planning bridge
// replays committed entries into the planning store and removes them. Reconciliation settles
// pending entries that a stopped program left behind against what the store holds.
//
// Every operation holds the journal's lock for its whole load, change and save, reads the
// file whole and saves it only when it changed something; the entries are not kept in memory,
// only the order in which this journal began those still pending (see `mark`). Safe to
// call from any thread. The lock is not recursive and no operation calls another one; an
// operation re-entered on the thread that holds the lock (from the write seam) fails with
// InvalidState instead of waiting for itself.
class LocalPlanningJournal {
public:
    static constexpr QStringView fileName = u"mac-journal-v1.json";

    struct Entry {
        // Upper-case UUID text from begin; read back in the letter case of the file.
        QString id;
        QString domain;
        QByteArray before;
        QByteArray after;
        bool committed = false;
        // The replay's extra data (the schedule context of a "schedules" entry).
        std::optional<QByteArray> context;

        bool operator==(const Entry &) const = default;
    };

    using Error = LocalPlanningJournalError;
    // How many entries this journal had begun when it was taken.
    using Mark = quint64;

    // Touches no file. `write` replaces the durable write of the journal and its backup.
    explicit LocalPlanningJournal(QString path,
                                RecoverableJSONFile::DurableWrite write = RecoverableJSONFile::writeDurably);
    LocalPlanningJournal(const LocalPlanningJournal &) = delete;
    LocalPlanningJournal &operator=(const LocalPlanningJournal &) = delete;

    const QString &path() const { return m_path; }

    // Appends a pending entry and returns its id once saved; Conflict, writing nothing, when
    // the domain has a pending entry.
    Result<QString, Error> begin(const QString &domain, const QByteArray &before, const QByteArray &after,
                                 const std::optional<QByteArray> &context);
    // Commits the first entry with `id`, whatever its domain or state.
    Result<void, Error> markCommitted(const QString &id);
    // Taken before a store's payloads are read for a settlement: an entry begun after it is
    // one whose write those payloads may not show yet, and is left to its writer.
    Mark mark() const { return m_begun.load(); }
    // Settles the pending entries of `domain` against the store's `current` payload: one whose
    // after payload it is becomes committed, one whose before payload it is is dropped, any
    // other fails with Conflict and nothing is saved. Saves otherwise, when it changed an entry.
    Result<void, Error> commit(const QString &domain, const QByteArray &current);
    // A domain and the store's current payload of it.
    struct Settlement {
        QString domain;
        QByteArray current;
    };
    // Settles several domains, in order, as commit does each, in one load and at most one save:
    // the file holds whole domains. The first conflict ends it; what the domains before it
    // changed is saved. Entries this journal began after `readAt` are left as they are.
    Result<void, Error> commit(const QList<Settlement> &settlements, std::optional<Mark> readAt = std::nullopt);
    // The committed entries in file order.
    Result<QList<Entry>, Error> committedEntries();
    // Removes every entry equal to `entry` in every field; MissingEntry when there is none.
    Result<void, Error> remove(const Entry &entry);
    // Removes `entry` as remove does, after writing it as a journal of its own into the
    // quarantine folder beside the journal; returns the copy's path.
    Result<QString, Error> setAside(const Entry &entry);
    // Replaces a journal that cannot be used (damaged without a usable backup, of a newer
    // format) by an empty one, after keeping the file and its backup in the quarantine folder.
    // What its committed entries held is in the local stores already; the next pass settles
    // against them. Storage when a copy or the new file cannot be written.
    Result<void, Error> startFresh();
    // Called, inside the operation that found it, when a journal damaged without a usable
    // backup was replaced by an empty one (the file kept in quarantine, at the path given);
    // set before the journal is used.
    void onReplacedDamaged(std::function<void(const QString &quarantined)> replaced) { m_replaced = std::move(replaced); }

private:
    template <typename Operation> auto locked(Operation operation) -> decltype(operation());

    // Both run under the lock.
    Result<QList<Entry>, Error> load();
    Result<void, Error> save(const QList<Entry> &entries);
    // Writes an empty journal and its backup.
    Result<void, Error> writeEmpty();

    // The last file content decoded and what it decoded to: the same bytes are not decoded
    // again, nor checked again once found to be the journal's own encoding. Under the lock.
    struct LastRead {
        QByteArray bytes;
        qint64 version = 2;
        QList<Entry> entries;
        bool ownEncoding = false;
    };
    std::optional<LastRead> m_lastRead;

    const QString m_path;
    const RecoverableJSONFile::DurableWrite m_write;
    QMutex m_lock;
    // The thread inside an operation, if any.
    std::atomic<void *> m_holder = nullptr;
    // Entries begun so far; changed under the lock.
    std::atomic<Mark> m_begun = 0;
    // The pending entries this journal began, by id, with the count of entries begun when each
    // was; under the lock.
    QHash<QString, Mark> m_begunPending;
    std::function<void(const QString &)> m_replaced;
};

} // namespace talvor
