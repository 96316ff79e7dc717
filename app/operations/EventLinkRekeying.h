#pragma once

#include "store/deleted/PlanningRecreationReceipt.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvor {

class StoreGateway;

// One end of an object link as the re-keying sees it: the kind of object and its key.
struct LinkEnd {
    enum class Kind { Event, Reminder, Other };

    Kind kind = Kind::Other;
    QString id;

    bool operator==(const LinkEnd &) const = default;
};

// The two ends of one object link.
struct LinkEnds {
    LinkEnd source;
    LinkEnd target;

    bool operator==(const LinkEnds &) const = default;
};

// What the re-keying needs of the link store and of the model that mirrors it. The store is
// a serial store: each call is one visit to it.
class LinkKeyStore {
public:
    enum class WriteOutcome {
        // The store does not allow writes.
        NotWritable,
        // Its links or transcript note ids (each compared as a set) are no longer those of the
        // last snapshot: another change came first.
        ChangedMeanwhile,
        // The rewritten links equal the stored ones.
        NothingToWrite,
        Saved,
        SaveFailed,
    };

    virtual ~LinkKeyStore() = default;

    // Loads the store when needed and remembers its links and transcript note ids; answers the
    // ends of the links, in store order.
    virtual QCoro::Task<QList<LinkEnds>> snapshot() = 0;
    // Gives the links of the last snapshot the ends of `rewritten` (same order) and saves them
    // with the unchanged transcript note ids, journalled for the planning layer; the outcomes
    // above say when nothing is written.
    virtual QCoro::Task<WriteOutcome> write(QList<LinkEnds> rewritten) = 0;
    // The links model reads the store again.
    virtual QCoro::Task<> reloadModel() = 0;
};

// Makes object links follow items whose key changed, for a program without the planning
// layer (which otherwise follows them itself): in three passes, each a snapshot of the links,
// a rewrite on the main thread and a guarded write (nothing is written when the store
// changed in between; the next run tries again):
// 1. every completed receipt of the event identity journal, in journal order: event ends with
//    the identity before the edit get the identity after it;
// 2. event ends whose key is not an identity text (older data) get the identity of the event
//    the key still finds, when that event has a calendar and an external identifier;
// 3. every receipt of a restored item, in stored order, that still fits the store (access to
//    its kind, the old item gone, its calendar there with the same kind of account, exactly one
//    item of its kind with the new external identifier in that calendar): ends of that kind
//    move from the old key to the new one.
// Receipts are never consumed: a run over links that no longer carry old keys writes nothing.
// Reports nothing; failures leave the old keys for the next run. Main thread only.
class EventLinkRekeying {
public:
    using RecreationReceipts = std::function<QList<PlanningRecreationReceipt>()>;

    // The store and the gateway outlive every run.
    EventLinkRekeying(LinkKeyStore &links, StoreGateway &storeGateway, RecreationReceipts recreationReceipts);

    QCoro::Task<> run();

private:
    using Rewrite = std::function<void(QList<LinkEnds> &)>;

    QCoro::Task<> rewriteGuarded(Rewrite rewrite);
    QCoro::Task<> followIdentityJournal();
    QCoro::Task<> upgradeLegacyEventKeys();
    QCoro::Task<> followRecreatedItems();
    bool stillFits(const PlanningRecreationReceipt &receipt) const;

    LinkKeyStore &m_links;
    StoreGateway &m_storeGateway;
    RecreationReceipts m_recreationReceipts;
};

} // namespace talvor
