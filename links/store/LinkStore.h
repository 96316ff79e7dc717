#pragma once

#include "core/async/SerialQueue.h"
#include "links/store/LinkStoreCore.h"

#include <QCoro/QCoroTask>

namespace talvor {

// The serial store of the object links: every call runs on the store's own thread, one at a
// time and whole, so that compound calls (replaceIfUnchanged, applyPlanning) compare and
// write in one turn. Awaiting callers resume on their own thread. See LinkStoreCore for the
// rules of each call.
class LinkStore {
public:
    using Snapshot = LinkStoreCore::Snapshot;
    using PlanningJournal = LinkStoreCore::PlanningJournal;
    using CommittedEntriesQuery = LinkStoreCore::CommittedEntriesQuery;

    // A snapshot with the storage issue and the revision of the same turn.
    struct State {
        Snapshot snapshot;
        std::optional<LocalStoreIssue> storageIssue;
        quint64 revision = 0;
    };

    // `customFileURL` replaces "object-links.json" in the data folder; `clock` outlives the store.
    explicit LinkStore(std::optional<QString> customFileURL = std::nullopt, const Clock &clock = Clock::system());

    // The hook runs on the store's thread, inside the turn of the change it records.
    QCoro::Task<> setPlanningJournal(PlanningJournal journal);

    QCoro::Task<bool> loadIfNeeded();
    QCoro::Task<Snapshot> snapshot();
    QCoro::Task<State> state();
    QCoro::Task<std::optional<LocalStoreIssue>> storageIssue();

    QCoro::Task<bool> add(ObjectLink link);
    QCoro::Task<bool> removeLink(QString id);
    QCoro::Task<bool> removeLinks(LinkObjectType type, QString id);
    QCoro::Task<bool> addTranscriptNoteID(QString noteID);

    QCoro::Task<bool> replaceIfUnchanged(Snapshot expected, qint64 version, Snapshot replacement);
    // The query runs on the store's thread.
    QCoro::Task<Result<bool, PlanningApplyError>> applyPlanning(CommittedEntriesQuery committedEntries,
                                                                Snapshot expected, qint64 version,
                                                                Snapshot replacement);

private:
    LinkStoreCore m_core;
    // Last, so that queued calls finish before the core goes.
    SerialQueue m_queue;
};

} // namespace talvor
