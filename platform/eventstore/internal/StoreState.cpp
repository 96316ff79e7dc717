#include "platform/eventstore/internal/StoreState.h"

#include "core/TreeWatcher.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <algorithm>
#include <variant>

namespace talvor {
namespace {

quint64 nextToken()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// The system's calls, the writer's writes and removals of files going through `landings`.
FileCalls landingCalls(FileLandings &landings)
{
    FileCalls calls = FileCalls::system();
    calls.write = [&landings](const QString &path, const QByteArray &bytes) { return landings.write(path, bytes); };
    calls.unlink = [&landings](const QString &path) { return landings.unlink(path); };
    calls.syncFolder = [&landings](const QString &folder) { return landings.syncFolder(folder); };
    return calls;
}

} // namespace

EventStore::State::State(const Options &options)
    : maximumPerQuery(size_t(std::max<qsizetype>(0, options.maximumOccurrencesPerQuery))),
      maximumPerFile(size_t(std::max<qsizetype>(0, options.maximumOccurrencesPerFile))),
      checkBeforeAnswering(options.checkBeforeAnswering),
      firstReadFiles(size_t(std::max<qsizetype>(1, options.firstReadFiles))),
      token(nextToken()),
      tree(StoreLayout(options.root.isEmpty() ? StoreLayout::defaultRoot() : options.root)),
      factory(token),
      clock(options.clock ? *options.clock : Clock::system()),
      landings(FileCalls::system()),
      writer(tree, factory, clock, landingCalls(landings)),
      access(options.access ? options.access : std::shared_ptr<StoreAccess>(&StoreAccess::shared(), [](StoreAccess *) {}))
{
}

void EventStore::State::prepare()
{
    prepareFromIndex();
    listWaitingFolders();
}

void EventStore::State::prepareWrite()
{
    landings.takeEnded(tree, true);
    prepare();
}

void EventStore::State::prepareCalendars()
{
    prepareFromIndex();
    std::vector<Collection *> listed;
    for (const auto &collection : tree.collections()) {
        if (!collection->index->answersFromScan())
            listed.push_back(collection.get());
    }
    listWaitingFolders(listed);
}

void EventStore::State::prepareRangeRead()
{
    prepareFromIndex();
    if (!checkScheduled && !checkHeldBack)
        listWaitingFolders();
}

void EventStore::State::listWaitingFolders()
{
    std::vector<Collection *> all;
    for (const auto &collection : tree.collections())
        all.push_back(collection.get());
    listWaitingFolders(all);
}

void EventStore::State::listWaitingFolders(const std::vector<Collection *> &only)
{
    for (Collection *collection : only) {
        if (collection->index->waitsForListing())
            unreported = collection->index->refresh(true) || unreported;
    }
}

void EventStore::State::prepareFromIndex()
{
    if (!opened) {
        if (auto created = tree.layout().ensureCreated(); !created)
            qCWarning(eventStoreLog, "Calendar store: %s", qPrintable(created.error().description()));
        tree.refresh(true, false);
        opened = true;
        deepRefresh = false;
        foldersChanged = true;
        return;
    }
    // What landed since is taken in first, without waiting for what is under way. While a
    // save's file lands, its temporary file changes the folder's stamp: the folders are looked
    // at again once it is in (the watcher's report of that folder waits for it as well).
    landings.takeEnded(tree, false);
    if (landings.busy())
        return;
    const QStringList before = tree.folders();
    unreported = tree.refresh(false, deepRefresh) || unreported;
    deepRefresh = false;
    foldersChanged = foldersChanged || tree.folders() != before;
}

bool EventStore::State::takeTreeChange(const Listings &listings, quint64 changesBefore)
{
    landings.takeEnded(tree, false);
    // Counted after the landings that ended are taken in: a listing made before them found
    // their temporary files, or the files as they were.
    const bool landing = landings.busy() || landings.changes() != changesBefore;
    const QStringList before = tree.folders();
    // A temporary file under way changes its folder's stamp too: the tree is looked at again
    // with the listings after the landings.
    const auto relistAfterLandings = [this](const QString &folder) {
        if (!relistedAfterLandings.contains(folder))
            relistedAfterLandings.append(folder);
    };
    bool changedNow = false;
    if (landings.busy())
        relistAfterLandings(tree.layout().root());
    else
        changedNow = tree.refresh(false, false);
    // The folder stamp does not tell apart a change of ours and one of another program made in
    // the same moment, nor tell of a file written in place; a folder the watcher saw change is
    // listed again. It is news when the listing found what this store did not know, or another
    // store indexed the folder's files first; our own writes it knows.
    for (const auto &[folder, listing] : listings) {
        if (landing) {
            relistAfterLandings(folder);
            continue;
        }
        for (const auto &collection : tree.collections()) {
            if (collection->folder.path == folder && collection->index->relist(listing))
                changedNow = true;
        }
    }
    changedNow = std::exchange(unreported, false) || changedNow;
    // Our own commits were counted when they were made.
    if (changedNow)
        ++revision;
    changedNow = std::exchange(ownChange, false) || changedNow;
    foldersChanged = foldersChanged || tree.folders() != before;
    return changedNow;
}

QStringList EventStore::State::relistsAfterLandings()
{
    landings.takeEnded(tree, false);
    return landings.busy() ? QStringList() : std::exchange(relistedAfterLandings, {});
}

bool EventStore::State::allowsEvery(const StoreCalendar &calendar) const
{
    return (!calendar.allows(EntityType::Event) || allows(EntityType::Event))
        && (!calendar.allows(EntityType::Reminder) || allows(EntityType::Reminder));
}

std::vector<Collection *> EventStore::State::collections(EntityType type, const QStringList &only) const
{
    std::vector<Collection *> result;
    for (const auto &collection : tree.collections()) {
        if ((only.isEmpty() || only.contains(collection->folder.calendar.identifier)) && collection->calendar().allows(type))
            result.push_back(collection.get());
    }
    return result;
}

QList<ReminderPtr> EventStore::State::collectReminders(const QStringList &only)
{
    std::lock_guard guard(lock);
    QList<ReminderPtr> result;
    if (!allows(EntityType::Reminder))
        return result;
    // The folders of events alone wait for their listing still.
    prepareFromIndex();
    const std::vector<Collection *> lists = collections(EntityType::Reminder, only);
    listWaitingFolders(lists);
    // Gone with the store; a fetch that outlives it stats every file.
    if (storeWatcher)
        takeReports(*storeWatcher);
    for (Collection *collection : lists) {
        // The index knows the files that hold tasks; another program may have rewritten
        // one in place, so those are looked at again (but those the watcher saw no change
        // of since they were).
        std::vector<IndexedFile> files = collection->index->filesHolding(EntityType::Reminder);
        if (storeWatcher ? revalidate(*collection->index, files, *storeWatcher) : collection->index->revalidate(files)) {
            unreported = true;
            files = collection->index->filesHolding(EntityType::Reminder);
        }
        for (const IndexedFile &file : files) {
            const FileRecordPtr record = collection->index->record(file);
            if (!record)
                continue;
            for (const ParsedItem &item : record->items) {
                if (item.type == EntityType::Reminder)
                    result.append(std::static_pointer_cast<Reminder>(factory.item(*collection, *record, item)));
            }
        }
    }
    return result;
}

bool EventStore::State::checkFiles(const std::function<void()> &restTaken)
{
    std::lock_guard checking(checkLock);
    if (takeScanRests() && restTaken)
        restTaken();
    // By folder: the indexed stamps of its files, or none when it is to be listed.
    std::vector<std::pair<QString, std::optional<CollectionIndex::Stamps>>> handedOut;
    // The folders the index held no file of, whose listing reads every file.
    QSet<QString> unindexed;
    {
        std::lock_guard guard(lock);
        for (const auto &collection : tree.collections()) {
            CollectionIndex &index = *collection->index;
            if (!index.needsCheck())
                continue;
            if (index.answersFromScan())
                unindexed.insert(index.path());
            if (index.waitsForListing())
                handedOut.emplace_back(index.path(), std::nullopt);
            else if (auto stamps = index.indexedStamps())
                handedOut.emplace_back(index.path(), std::move(*stamps));
            else
                unreported = index.refresh(true) || unreported;
        }
    }
    std::vector<std::variant<std::vector<QString>, CollectionIndex::FolderListing>> found;
    // A store that goes leaves what the check found for the next one, and lists no more.
    for (const auto &[path, stamps] : handedOut) {
        if (closing)
            return false;
        if (stamps)
            found.emplace_back(CollectionIndex::changedFiles(path, *stamps));
        else
            found.emplace_back(CollectionIndex::listFolder(path));
        if (unindexed.contains(path))
            CollectionIndex::readListed(path, std::get<CollectionIndex::FolderListing>(found.back()), tree.layout().calls(), closing);
    }
    if (closing)
        return false;
    std::lock_guard guard(lock);
    checkScheduled = false;
    bool any = false;
    for (size_t i = 0; i < handedOut.size(); ++i) {
        for (const auto &collection : tree.collections()) {
            CollectionIndex &index = *collection->index;
            // A look-up may have listed the folder in the meantime.
            if (index.path() != handedOut[i].first || !index.needsCheck())
                continue;
            // A folder handed out for listing takes in that listing, the others their stamps.
            if (const auto *listing = std::get_if<CollectionIndex::FolderListing>(&found[i]))
                any = index.checkListing(*listing) || any;
            else
                any = index.checkFiles(std::get<std::vector<QString>>(found[i])) || any;
        }
    }
    unreported = unreported || any;
    return any;
}

bool EventStore::State::takeScanRests()
{
    std::vector<std::pair<QString, CollectionIndex::ScanRest>> rests;
    {
        std::lock_guard guard(lock);
        for (const auto &collection : tree.collections()) {
            if (std::optional<CollectionIndex::ScanRest> rest = collection->index->scanRest())
                rests.emplace_back(collection->index->path(), std::move(*rest));
        }
    }
    for (auto &[path, rest] : rests) {
        if (closing)
            return false;
        CollectionIndex::readScanRest(path, rest, tree.layout().calls(), closing);
    }
    if (closing)
        return false;
    std::lock_guard guard(lock);
    bool any = false;
    for (const auto &[path, rest] : rests) {
        for (const auto &collection : tree.collections()) {
            if (collection->index->path() == path)
                any = collection->index->takeScanRest(rest) || any;
        }
    }
    unreported = unreported || any;
    return any;
}

bool EventStore::State::needsCheck() const
{
    return std::any_of(tree.collections().begin(), tree.collections().end(),
                       [](const auto &collection) { return collection->index->needsCheck(); });
}

bool EventStore::State::takeReports(TreeWatcher &watcher)
{
    const QSet<QString> reported = watcher.takeReported();
    for (const QString &folder : reported) {
        quiet.remove(folder);
        busy.forget(folder);
    }
    return !reported.isEmpty();
}

std::vector<quint64> EventStore::State::eventVersions() const
{
    std::vector<quint64> result;
    for (Collection *collection : collections(EntityType::Event, {}))
        result.push_back(collection->index->version());
    return result;
}

std::optional<QList<EventPtr>> EventStore::State::takeReadAhead(TreeWatcher &watcher, Date from, Date to)
{
    if (!ahead || ahead->from != from || ahead->to != to)
        return std::nullopt;
    ReadAhead kept = std::move(*ahead);
    ahead.reset();
    prepareFromIndex();
    bool moved = takeReports(watcher);
    for (Collection *collection : collections(EntityType::Event, {})) {
        if (revalidate(*collection->index, collection->index->filesOverlapping(from, to), watcher)) {
            unreported = true;
            moved = true;
        }
    }
    if (moved || eventVersions() != kept.versions)
        return std::nullopt;
    return std::move(kept.events);
}

bool EventStore::State::revalidate(CollectionIndex &index, const std::vector<IndexedFile> &files, TreeWatcher &watcher)
{
    // Watched before the stats, so that a change after them is told.
    if (!watcher.watches(index.path()))
        return index.revalidate(files);
    QSet<QString> &known = quiet[index.path()];
    std::vector<IndexedFile> unknown;
    for (const IndexedFile &file : files) {
        if (!known.contains(file.name))
            unknown.push_back(file);
    }
    if (unknown.empty())
        return false;
    if (index.revalidate(unknown))
        return true;
    if (!index.hasUnreadable()) {
        for (const IndexedFile &file : unknown)
            known.insert(file.name);
    }
    return false;
}

void EventStore::State::noteCapped(const QString &path, const FileStamp &stamp, size_t limit)
{
    std::erase_if(capped, [&path](const auto &entry) { return entry.second.path == path; });
    capped.emplace_back(stamp, StoreIssue{path, QStringLiteral("more than %1 occurrences in one range; the rest are not shown").arg(limit), false});
}

std::vector<StoreIssue> EventStore::State::cappedIssues()
{
    std::erase_if(capped, [](const auto &entry) { return FileStamp::of(entry.second.path) != entry.first; });
    std::vector<StoreIssue> result;
    for (const auto &entry : capped)
        result.push_back(entry.second);
    return result;
}

} // namespace talvor
