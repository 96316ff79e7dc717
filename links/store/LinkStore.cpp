/*
 * Turns each store operation into a closure over m_core, hands it to the serial queue and awaits
 * the result. Arguments arrive by value and are moved from the coroutine frame into the closure,
 * so a waiting call doesn't depend on the caller's variables. After construction, m_core is
 * touched only inside such closures; a direct read here would race with the queue's thread.
 */
#include "links/store/LinkStore.h"

namespace talvor {

// Every call holds its result in a named variable: GCC 12 destroys temporaries of a co_await
// expression twice.

LinkStore::LinkStore(std::optional<QString> customFileURL, const Clock &clock) : m_core(std::move(customFileURL), clock)
{
}

QCoro::Task<> LinkStore::setPlanningJournal(PlanningJournal journal)
{
    QCoro::Task<> installing = m_queue.run([this, journal = std::move(journal)] { m_core.setPlanningJournal(journal); });
    co_await installing;
}

QCoro::Task<bool> LinkStore::loadIfNeeded()
{
    QCoro::Task<bool> loading = m_queue.run([this] { return m_core.loadIfNeeded(); });
    const bool allowsWrites = co_await loading;
    co_return allowsWrites;
}

QCoro::Task<LinkStore::Snapshot> LinkStore::snapshot()
{
    QCoro::Task<Snapshot> taking = m_queue.run([this] { return m_core.snapshot(); });
    Snapshot snapshot = co_await taking;
    co_return snapshot;
}

QCoro::Task<LinkStore::State> LinkStore::state()
{
    QCoro::Task<State> taking = m_queue.run([this] {
        // The snapshot must come first, because it may trigger the load that sets the issue and
        // raises the revision. Read before it, a first call could pair loaded links with revision
        // 0.
        Snapshot snapshot = m_core.snapshot();
        return State{std::move(snapshot), m_core.storageIssue(), m_core.revision()};
    });
    State state = co_await taking;
    co_return state;
}

QCoro::Task<std::optional<LocalStoreIssue>> LinkStore::storageIssue()
{
    // This doesn't trigger a load, so before the first loading call the answer is empty even if
    // the file is unusable. The closure returns by value, so the issue is copied on the store's
    // thread.
    QCoro::Task<std::optional<LocalStoreIssue>> reading = m_queue.run([this] { return m_core.storageIssue(); });
    std::optional<LocalStoreIssue> issue = co_await reading;
    co_return issue;
}

QCoro::Task<bool> LinkStore::add(ObjectLink link)
{
    QCoro::Task<bool> adding = m_queue.run([this, link = std::move(link)] { return m_core.add(link); });
    const bool written = co_await adding;
    co_return written;
}

QCoro::Task<bool> LinkStore::removeLink(QString id)
{
    QCoro::Task<bool> removing = m_queue.run([this, id = std::move(id)] { return m_core.removeLink(id); });
    const bool written = co_await removing;
    co_return written;
}

QCoro::Task<bool> LinkStore::removeLinks(LinkObjectType type, QString id)
{
    QCoro::Task<bool> removing = m_queue.run([this, type, id = std::move(id)] { return m_core.removeLinks(type, id); });
    const bool written = co_await removing;
    co_return written;
}

QCoro::Task<bool> LinkStore::addTranscriptNoteID(QString noteID)
{
    QCoro::Task<bool> adding =
        m_queue.run([this, noteID = std::move(noteID)] { return m_core.addTranscriptNoteID(noteID); });
    const bool written = co_await adding;
    co_return written;
}

QCoro::Task<bool> LinkStore::replaceIfUnchanged(Snapshot expected, qint64 version, Snapshot replacement)
{
    // Callers pass an earlier snapshot as `expected`. If an add() ran after that snapshot and
    // changed the links, the comparison fails, the result is false and the added link stays.
    QCoro::Task<bool> replacing = m_queue.run([this, expected = std::move(expected), version,
                                               replacement = std::move(replacement)] {
        return m_core.replaceIfUnchanged(expected, version, replacement);
    });
    const bool replaced = co_await replacing;
    co_return replaced;
}

QCoro::Task<Result<bool, PlanningApplyError>> LinkStore::applyPlanning(CommittedEntriesQuery committedEntries,
                                                                       Snapshot expected, qint64 version,
                                                                       Snapshot replacement)
{
    // The query runs inside this turn, so it must not block on another call to this store: that
    // call could not start until the query returned.
    QCoro::Task<Result<bool, PlanningApplyError>> applying =
        m_queue.run([this, committedEntries = std::move(committedEntries), expected = std::move(expected), version,
                     replacement = std::move(replacement)] {
            return m_core.applyPlanning(committedEntries, expected, version, replacement);
        });
    Result<bool, PlanningApplyError> applied = co_await applying;
    co_return applied;
}

} // namespace talvor
