#pragma once

#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/internal/BusyTimeCache.h"
#include "platform/eventstore/internal/FileLandings.h"
#include "platform/eventstore/internal/ItemFactory.h"
#include "platform/eventstore/internal/ItemWriter.h"
#include "platform/eventstore/internal/TreeIndex.h"

#include <QFuture>
#include <QHash>
#include <QSet>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace talvor {

// What a store knows of its tree and has yet to do: the index of the tree, the writes held
// back for `commit`, the changes not told of yet, and the check of the files a first look took
// from the index. Shared with the workers that read and check for the store, which may outlive
// it; every use holds `lock` (the check takes `checkLock` before it).
struct EventStore::State {
    explicit State(const Options &options);

    // Brings the view of the tree up to date, and lists the folders whose entries changed since
    // the index listed them: a look-up must not miss a file another program added meanwhile.
    void prepare();

    // The same for a look-up of calendars, but a folder the index never held a file of waits
    // for its check: the scan of its files told the types of all of them, which is all a
    // calendar takes from its files.
    void prepareCalendars();

    // The same for a range read, but a folder that a read ahead left to the check scheduled
    // after it (or held back) waits for that check, which tells of what it finds through
    // `changed`.
    void prepareRangeRead();

    // The same before a write: the rewrites under way land first, so that it reads the files
    // as they will be, and are taken in.
    void prepareWrite();

    void listWaitingFolders();

    // The same for the folders of these collections only.
    void listWaitingFolders(const std::vector<Collection *> &only);

    // Brings the view of the tree up to date but for those listings, as a read ahead answers
    // from the index; the first call creates a new tree.
    void prepareFromIndex();

    bool allows(EntityType type) const { return access->hasFullAccess(type); }
    // Whether the program has access to every entity type `calendar` holds.
    bool allowsEvery(const StoreCalendar &calendar) const;

    std::vector<Collection *> collections(EntityType type, const QStringList &only) const;

    QList<ReminderPtr> collectReminders(const QStringList &only);

    // Stats the files that a first look took from the index without a stat of each, and lists
    // the folders that wait for it, holding the lock only to hand them out and to take in what
    // changed. Answers whether anything did. The files a first read ahead left unread come
    // first: `restTaken` is called once range reads give them, when there were any.
    bool checkFiles(const std::function<void()> &restTaken = {});

    // Reads the files that the scans of a first read ahead left unread, holding the lock only
    // to hand them out and to take them in; answers whether a scan took any in.
    bool takeScanRests();

    bool needsCheck() const;

    // Listings of collection folders, by folder, made without holding the lock.
    using Listings = std::vector<std::pair<QString, CollectionIndex::FolderListing>>;
    // Takes in a change the watcher told of: the accounts and collections as they are now, and
    // the listings of the folders it named, made since `landings` had changed the disk
    // `changesBefore` times. Answers whether `changed` tells of something, counted in the
    // revision unless it is our own commits'; the caller holds the lock. A listing made while a
    // save's file was landing, or that one of our writes or landings came after, would take
    // our own write for another program's: its folders are listed again once the landings are
    // in (`relistsAfterLandings`).
    bool takeTreeChange(const Listings &listings, quint64 changesBefore);
    // The folders to list again now that no landing is under way; none while one is.
    QStringList relistsAfterLandings();

    // Hands `visit` the collection, record, item and occurrence of every event occurrence
    // overlapping [from, to), of the calendars `only` names (all when empty) but those left
    // out, within the caps of a query; the caller holds the lock.
    template <typename Visit>
    void eachOccurrence(TreeWatcher &watcher, Date from, Date to, const QStringList &only, const QSet<QString> &leftOut, Visit visit);
    // Those of one collection, at most `queryLimit` with the `found` before; answers whether a
    // cap cut a file's.
    template <typename Visit>
    bool eachOccurrenceIn(Collection &collection, TreeWatcher &watcher, Date from, Date to, size_t queryLimit, size_t &found, Visit visit);
    // The start and end of the timed occurrences that `eachOccurrence` gives, but of the
    // calendars left out. A watched collection's are kept for a range of whole days around a
    // range short enough to be read whole, until the watcher tells of a change in its folder
    // or its index changes.
    void collectBusyTimes(TreeWatcher &watcher, Date from, Date to, const QSet<QString> &leftOut, std::vector<BusyTimeCache::Span> &result);

    // Forgets what is known of the folders that reported something to `watcher` since the
    // last call; answers whether any did.
    bool takeReports(TreeWatcher &watcher);

    // The events of the range, as `EventStore::events` gives them; the caller holds the lock and
    // brought the view of the tree up to date.
    QList<EventPtr> readEvents(TreeWatcher &watcher, Date from, Date to, const QStringList &only);

    // What each event collection holds now, as its index's version tells.
    std::vector<quint64> eventVersions() const;

    // The read `readAhead` kept, when it is of this range and nothing changed since: the files
    // of the range are looked at again as a read looks at them, but not parsed nor expanded.
    // It is taken either way.
    std::optional<QList<EventPtr>> takeReadAhead(TreeWatcher &watcher, Date from, Date to);

    // Checks the stamps of those of `files` not stat-ed since the watcher last told of a change
    // of their folder, and re-reads the changed ones; answers whether any changed.
    bool revalidate(CollectionIndex &index, const std::vector<IndexedFile> &files, TreeWatcher &watcher);

    // A file that had more occurrences in a range than a query gives, as it was then.
    void noteCapped(const QString &path, const FileStamp &stamp, size_t limit);

    // The capped files that are still as they were.
    std::vector<StoreIssue> cappedIssues();

    // A range read ahead of its first `events`, with the versions of the collections it read.
    struct ReadAhead {
        Date from;
        Date to;
        std::vector<quint64> versions;
        QList<EventPtr> events;
    };

    const size_t maximumPerQuery;
    const size_t maximumPerFile;
    const bool checkBeforeAnswering;
    const size_t firstReadFiles;
    std::optional<ReadAhead> ahead;
    std::vector<std::pair<FileStamp, StoreIssue>> capped;
    std::recursive_mutex lock;
    // The store's watcher, for the reads on workers; cleared under the lock when the store goes.
    TreeWatcher *storeWatcher = nullptr;
    // Held by the one check of unread files that runs at a time, before `lock`.
    std::mutex checkLock;
    bool checkScheduled = false;
    // Whether that check waits for `releaseCheck`.
    bool checkHeldBack = false;
    quint64 token;
    TreeIndex tree;
    ItemFactory factory;
    const Clock &clock;
    // Where the writer's changes of a save that does not wait for the disk go.
    FileLandings landings;
    // Ends once the last awaited save made so far is staged: each is staged after the one
    // before it, so that they land in the order they were made (used on the store's thread).
    QFuture<void> stagedTurn;
    QStringList relistedAfterLandings;
    // The listings of folders the watcher told of, taken in one after another, the last of
    // them, and how many the store's thread waits for (used on that thread only).
    SerialQueue relists;
    QFuture<bool> relisting;
    int relistsUnderWay = 0;
    ItemWriter writer;
    std::shared_ptr<StoreAccess> access;
    std::vector<std::function<Result<void, StoreError>()>> pending;
    bool opened = false;
    bool deepRefresh = false;
    // Whether the watcher watches every folder of the tree.
    std::atomic<bool> watched = false;
    // Held from taking the tree's folders to watching them, so that the watcher is given the
    // lists in the order they were taken.
    std::mutex watching;
    // The check of unread files under way, in the store's thread; the store waits for it when
    // it goes, and tells it to end early.
    QFuture<bool> checking;
    std::atomic<bool> closing = false;
    bool foldersChanged = false;
    // By watched collection folder, the files found as indexed since the watcher last told of
    // a change there.
    QHash<QString, QSet<QString>> quiet;
    BusyTimeCache busy;
    // A change of the tree that `changed` has not told of yet: our own writes, or what a
    // read found that another program did.
    bool ownChange = false;
    bool unreported = false;
    // Counts the changes: each commit of ours at once, another program's when the watcher
    // tells of it.
    std::atomic<quint64> revision = 0;
};

} // namespace talvor
