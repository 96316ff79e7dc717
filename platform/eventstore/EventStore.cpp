#include "platform/eventstore/EventStore.h"

#include "core/TreeWatcher.h"
#include "platform/eventstore/internal/BusyTimeCache.h"
#include "platform/eventstore/internal/ItemFactory.h"
#include "platform/eventstore/internal/ItemState.h"
#include "platform/eventstore/internal/ItemWriter.h"
#include "platform/eventstore/internal/RecurrenceExpander.h"
#include "platform/eventstore/internal/SeriesEdits.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <mutex>
#include <variant>

namespace talvor {
namespace {

// The longest range answered without the per-query cap: six weeks of a month grid, and a day
// more on either side for the zones.
constexpr double maximumWholeRangeSeconds = 44 * 86400.0;

quint64 nextToken()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

StoreError failure(StoreError::Code code)
{
    return StoreError{code, {}, {}};
}

// A local item identifier: "<calendar>/<file>", with "#<recurrence>" for a detached occurrence.
struct LocalIdentifier {
    QString calendar;
    QString fileName;
    QString recurrence;

    static std::optional<LocalIdentifier> parse(const QString &text)
    {
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        if (slash <= 0)
            return std::nullopt;
        LocalIdentifier result{text.left(slash), text.mid(slash + 1), {}};
        const qsizetype hash = result.fileName.lastIndexOf(QLatin1String(".ics#"), -1, Qt::CaseInsensitive);
        if (hash >= 0) {
            result.recurrence = result.fileName.mid(hash + 5);
            result.fileName.truncate(hash + 4);
        }
        if (result.fileName.isEmpty() || result.fileName.contains(QLatin1Char('/')))
            return std::nullopt;
        return result;
    }

    // The instant and day a recurrence text names.
    std::optional<std::pair<Date, std::optional<QDate>>> recurrenceId() const
    {
        if (recurrence.size() == 8) {
            const QDate day = QDate::fromString(recurrence, QStringLiteral("yyyyMMdd"));
            if (day.isValid())
                return std::make_pair(CivilZone::floating().instant(day, QTime(0, 0)), std::optional<QDate>(day));
            return std::nullopt;
        }
        QDateTime instant = QDateTime::fromString(recurrence, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        if (!instant.isValid())
            return std::nullopt;
        instant.setTimeSpec(Qt::UTC);
        return std::make_pair(Date::fromDateTime(instant), std::optional<QDate>());
    }
};

} // namespace

struct EventStore::State {
    State(const Options &options)
        : maximumPerQuery(size_t(std::max<qsizetype>(0, options.maximumOccurrencesPerQuery))),
          maximumPerFile(size_t(std::max<qsizetype>(0, options.maximumOccurrencesPerFile))),
          checkBeforeAnswering(options.checkBeforeAnswering),
          firstReadFiles(size_t(std::max<qsizetype>(1, options.firstReadFiles))),
          token(nextToken()),
          tree(StoreLayout(options.root.isEmpty() ? StoreLayout::defaultRoot() : options.root)),
          factory(token),
          clock(options.clock ? *options.clock : Clock::system()),
          writer(tree, factory, clock),
          access(options.access ? options.access : std::shared_ptr<StoreAccess>(&StoreAccess::shared(), [](StoreAccess *) {}))
    {
    }

    // Brings the view of the tree up to date, and lists the folders whose entries changed since
    // the index listed them: a look-up must not miss a file another program added meanwhile.
    void prepare()
    {
        prepareFromIndex();
        listWaitingFolders();
    }

    // The same for a look-up of calendars, but a folder the index never held a file of waits
    // for its check: the scan of its files told the types of all of them, which is all a
    // calendar takes from its files.
    void prepareCalendars()
    {
        prepareFromIndex();
        std::vector<Collection *> listed;
        for (const auto &collection : tree.collections()) {
            if (!collection->index->answersFromScan())
                listed.push_back(collection.get());
        }
        listWaitingFolders(listed);
    }

    // The same for a range read, but a folder that a read ahead left to the check scheduled
    // after it (or held back) waits for that check, which tells of what it finds through
    // `changed`.
    void prepareRangeRead()
    {
        prepareFromIndex();
        if (!checkScheduled && !checkHeldBack)
            listWaitingFolders();
    }

    void listWaitingFolders()
    {
        std::vector<Collection *> all;
        for (const auto &collection : tree.collections())
            all.push_back(collection.get());
        listWaitingFolders(all);
    }

    // The same for the folders of these collections only.
    void listWaitingFolders(const std::vector<Collection *> &only)
    {
        for (Collection *collection : only) {
            if (collection->index->waitsForListing())
                unreported = collection->index->refresh(true) || unreported;
        }
    }

    // Brings the view of the tree up to date but for those listings, as a read ahead answers
    // from the index; the first call creates a new tree.
    void prepareFromIndex()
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
        const QStringList before = tree.folders();
        unreported = tree.refresh(false, deepRefresh) || unreported;
        deepRefresh = false;
        foldersChanged = foldersChanged || tree.folders() != before;
    }

    bool allows(EntityType type) const { return access->hasFullAccess(type); }
    // Whether the program has access to every entity type `calendar` holds.
    bool allowsEvery(const StoreCalendar &calendar) const
    {
        return (!calendar.allows(EntityType::Event) || allows(EntityType::Event))
            && (!calendar.allows(EntityType::Reminder) || allows(EntityType::Reminder));
    }

    std::vector<Collection *> collections(EntityType type, const QStringList &only) const
    {
        std::vector<Collection *> result;
        for (const auto &collection : tree.collections()) {
            if ((only.isEmpty() || only.contains(collection->folder.calendar.identifier)) && collection->calendar().allows(type))
                result.push_back(collection.get());
        }
        return result;
    }

    QList<ReminderPtr> collectReminders(const QStringList &only)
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

    // Stats the files that a first look took from the index without a stat of each, and lists
    // the folders that wait for it, holding the lock only to hand them out and to take in what
    // changed. Answers whether anything did. The files a first read ahead left unread come
    // first: `restTaken` is called once range reads give them, when there were any.
    bool checkFiles(const std::function<void()> &restTaken = {})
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

    // Reads the files that the scans of a first read ahead left unread, holding the lock only
    // to hand them out and to take them in; answers whether a scan took any in.
    bool takeScanRests()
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

    bool needsCheck() const
    {
        return std::any_of(tree.collections().begin(), tree.collections().end(),
                           [](const auto &collection) { return collection->index->needsCheck(); });
    }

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
    bool takeReports(TreeWatcher &watcher)
    {
        const QSet<QString> reported = watcher.takeReported();
        for (const QString &folder : reported) {
            quiet.remove(folder);
            busy.forget(folder);
        }
        return !reported.isEmpty();
    }

    // The events of the range, as `EventStore::events` gives them; the caller holds the lock and
    // brought the view of the tree up to date.
    QList<EventPtr> readEvents(TreeWatcher &watcher, Date from, Date to, const QStringList &only);

    // What each event collection holds now, as its index's version tells.
    std::vector<quint64> eventVersions() const
    {
        std::vector<quint64> result;
        for (Collection *collection : collections(EntityType::Event, {}))
            result.push_back(collection->index->version());
        return result;
    }

    // The read `readAhead` kept, when it is of this range and nothing changed since: the files
    // of the range are looked at again as a read looks at them, but not parsed nor expanded.
    // It is taken either way.
    std::optional<QList<EventPtr>> takeReadAhead(TreeWatcher &watcher, Date from, Date to)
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

    // Checks the stamps of those of `files` not stat-ed since the watcher last told of a change
    // of their folder, and re-reads the changed ones; answers whether any changed.
    bool revalidate(CollectionIndex &index, const std::vector<IndexedFile> &files, TreeWatcher &watcher)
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

    // A file that had more occurrences in a range than a query gives, as it was then.
    void noteCapped(const QString &path, const FileStamp &stamp, size_t limit)
    {
        std::erase_if(capped, [&path](const auto &entry) { return entry.second.path == path; });
        capped.emplace_back(stamp, StoreIssue{path, QStringLiteral("more than %1 occurrences in one range; the rest are not shown").arg(limit), false});
    }

    // The capped files that are still as they were.
    std::vector<StoreIssue> cappedIssues()
    {
        std::erase_if(capped, [](const auto &entry) { return FileStamp::of(entry.second.path) != entry.first; });
        std::vector<StoreIssue> result;
        for (const auto &entry : capped)
            result.push_back(entry.second);
        return result;
    }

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
    ItemWriter writer;
    std::shared_ptr<StoreAccess> access;
    std::vector<std::function<Result<void, StoreError>()>> pending;
    bool opened = false;
    bool deepRefresh = false;
    // Whether the watcher watches every folder of the tree.
    std::atomic<bool> watched = false;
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

EventStore::EventStore(QObject *parent) : EventStore(Options(), parent) {}

EventStore::EventStore(Options options, QObject *parent)
    : QObject(parent), d(std::make_shared<State>(options)), m_watcher(new TreeWatcher(options.changeDelayMilliseconds, this))
{
    d->storeWatcher = m_watcher;
    connect(m_watcher, &TreeWatcher::changed, this, &EventStore::onTreeChanged);
    if (!m_watcher->unavailableReason().isEmpty())
        qCWarning(eventStoreLog, "Calendar store: changes of other programs are not watched: %s",
                  qUtf8Printable(m_watcher->unavailableReason()));
}

EventStore::~EventStore()
{
    d->closing = true;
    d->checking.waitForFinished();
    std::lock_guard guard(d->lock);
    d->storeWatcher = nullptr;
}

QString EventStore::root() const
{
    return d->tree.layout().root();
}

AuthorizationStatus EventStore::authorizationStatus(EntityType type) const
{
    return d->access->status(type);
}

QCoro::Task<bool> EventStore::requestFullAccess(EntityType type)
{
    std::shared_ptr<StoreAccess> access = d->access;
    QCoro::Task<bool> asking = access->request(type);
    const bool granted = co_await asking;
    co_return granted;
}

StoreAccess &EventStore::access() const
{
    return *d->access;
}

void EventStore::settle()
{
    QStringList folders;
    bool report = false;
    bool check = false;
    {
        std::lock_guard guard(d->lock);
        report = d->ownChange || d->unreported;
        if (d->foldersChanged) {
            d->foldersChanged = false;
            folders = d->tree.folders();
            folders.prepend(d->tree.layout().root());
        }
        check = !d->checkScheduled && !d->checkHeldBack && d->needsCheck();
        d->checkScheduled = d->checkScheduled || check;
    }
    TreeWatcher *watcher = m_watcher;
    QMetaObject::invokeMethod(
        watcher,
        [this, watcher, folders, report, check, state = d] {
            if (!folders.isEmpty())
                state->watched = watcher->watch(folders);
            if (report)
                watcher->notify();
            // Once the folders are watched, so that no change falls between the check and the
            // watch, and once the caller is back in its event loop (after a view's first paint).
            if (check) {
                QMetaObject::invokeMethod(
                    watcher,
                    [this, watcher, state] {
                        // What a first read ahead left unread is told of as soon as it is
                        // taken in, before the rest of the check; the store waits for the
                        // check when it goes.
                        state->checking = QtConcurrent::run([this, state] {
                            return state->checkFiles([this] { QMetaObject::invokeMethod(this, [this] { onTreeChanged({}); }, Qt::QueuedConnection); });
                        });
                        state->checking.then(watcher, [watcher](bool changed) {
                            if (changed)
                                watcher->notify();
                        });
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::AutoConnection);
}

void EventStore::afterOwnChange()
{
    {
        std::lock_guard guard(d->lock);
        d->ownChange = true;
        ++d->revision;
    }
    settle();
}

void EventStore::onTreeChanged(const QStringList &folders)
{
    bool changedNow = false;
    {
        std::lock_guard guard(d->lock);
        if (!d->opened)
            return;
        const QStringList before = d->tree.folders();
        changedNow = d->tree.refresh(false, false);
        // The folder stamp does not tell apart a change of ours and one of another program made
        // in the same moment, nor tell of a file written in place; a folder the watcher saw
        // change is listed again, and is news even when another store indexed it first.
        for (const auto &collection : d->tree.collections()) {
            if (folders.contains(collection->folder.path)) {
                collection->index->refresh(true);
                changedNow = true;
            }
        }
        changedNow = std::exchange(d->unreported, false) || changedNow;
        // Our own commits were counted when they were made.
        if (changedNow)
            ++d->revision;
        changedNow = std::exchange(d->ownChange, false) || changedNow;
        d->foldersChanged = d->foldersChanged || d->tree.folders() != before;
    }
    settle();
    if (changedNow)
        Q_EMIT changed();
}

quint64 EventStore::revision() const
{
    return d->revision;
}

QList<StoreSource> EventStore::sources()
{
    QList<StoreSource> result;
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(EntityType::Event) && !d->allows(EntityType::Reminder))
            return result;
        d->prepare();
        for (const SourceFolder &source : d->tree.sources())
            result.append(source.source);
    }
    settle();
    return result;
}

QList<StoreCalendar> EventStore::calendars(EntityType type)
{
    QList<StoreCalendar> result;
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(type))
            return result;
        d->prepareCalendars();
        for (Collection *collection : d->collections(type, {}))
            result.append(collection->calendar());
    }
    settle();
    return result;
}

std::optional<StoreCalendar> EventStore::calendar(const QString &identifier)
{
    const auto settleAfter = qScopeGuard([this] { settle(); });
    std::lock_guard guard(d->lock);
    d->prepareCalendars();
    const Collection *collection = d->tree.collection(identifier);
    if (!collection)
        return std::nullopt;
    const bool visible = (collection->calendar().allows(EntityType::Event) && d->allows(EntityType::Event))
        || (collection->calendar().allows(EntityType::Reminder) && d->allows(EntityType::Reminder));
    if (!visible)
        return std::nullopt;
    return collection->calendar();
}

std::optional<StoreCalendar> EventStore::defaultCalendar(EntityType type)
{
    const auto settleAfter = qScopeGuard([this] { settle(); });
    std::lock_guard guard(d->lock);
    if (!d->allows(type))
        return std::nullopt;
    d->prepare();
    const StoreDefaults defaults = d->tree.layout().defaults();
    const QString chosen = type == EntityType::Event ? defaults.eventCalendar : defaults.reminderList;
    const Collection *fallback = nullptr;
    for (Collection *collection : d->collections(type, {})) {
        if (!collection->calendar().allowsContentModifications)
            continue;
        if (collection->calendar().identifier == chosen)
            return collection->calendar();
        if (!fallback)
            fallback = collection;
    }
    if (!fallback)
        return std::nullopt;
    return fallback->calendar();
}

Result<void, StoreError> EventStore::setDefaultCalendar(EntityType type, const QString &identifier)
{
    std::lock_guard guard(d->lock);
    if (!d->allows(type))
        return Failure{failure(StoreError::Code::AccessDenied)};
    d->prepare();
    const Collection *collection = d->tree.collection(identifier);
    if (!collection || !collection->calendar().allows(type))
        return Failure{failure(StoreError::Code::NoCalendar)};
    // The other type's choice is kept, so a file that cannot be read now is not replaced.
    auto defaults = d->tree.layout().readDefaults();
    if (!defaults)
        return Failure{defaults.error()};
    (type == EntityType::Event ? defaults->eventCalendar : defaults->reminderList) = identifier;
    return d->tree.layout().writeDefaults(*defaults);
}

void EventStore::refreshSources()
{
    {
        std::lock_guard guard(d->lock);
        if (!d->opened)
            return;
        d->tree.refresh(true, false);
        d->foldersChanged = true;
    }
    settle();
}

template <typename Visit>
void EventStore::State::eachOccurrence(TreeWatcher &watcher, Date from, Date to, const QStringList &only, const QSet<QString> &leftOut, Visit visit)
{
    takeReports(watcher);
    // A view's range (a week, a month grid) is answered whole; only longer reads are capped.
    const size_t queryLimit = to.secondsSince(from) <= maximumWholeRangeSeconds ? std::numeric_limits<size_t>::max() : maximumPerQuery;
    size_t found = 0;
    for (Collection *collection : collections(EntityType::Event, only)) {
        if (!leftOut.contains(collection->folder.calendar.identifier))
            eachOccurrenceIn(*collection, watcher, from, to, queryLimit, found, visit);
    }
}

template <typename Visit>
bool EventStore::State::eachOccurrenceIn(Collection &collection, TreeWatcher &watcher, Date from, Date to, size_t queryLimit,
                                         size_t &found, Visit visit)
{
    bool cut = false;
    std::vector<IndexedFile> files = collection.index->filesOverlapping(from, to);
    // Another program may have rewritten a file in place; look again at the ones used but
    // those stat-ed since the watcher last told of a change in the folder.
    if (revalidate(*collection.index, files, watcher)) {
        unreported = true;
        files = collection.index->filesOverlapping(from, to);
    }
    for (const IndexedFile &file : files) {
        const FileRecordPtr record = collection.index->record(file);
        if (!record)
            continue;
        if (found >= queryLimit) {
            // The cap cut the query before this file: say so, naming it.
            if (record->items.end() != std::find_if(record->items.begin(), record->items.end(),
                                                    [](const ParsedItem &item) { return item.type == EntityType::Event; })) {
                noteCapped(collection.index->filePath(record->fileName), record->stamp, queryLimit);
                cut = true;
            }
            continue;
        }
        // A file (a few series a second apart, say) gives at most its share of the query.
        const size_t limit = std::min(maximumPerFile, queryLimit - found);
        size_t fromFile = 0;
        bool truncated = false;
        for (const ParsedItem &item : record->items) {
            if (item.type != EntityType::Event || truncated)
                continue;
            for (const Occurrence &occurrence : RecurrenceExpander::occurrences(item, from, to, limit - fromFile, &truncated)) {
                visit(collection, *record, item, occurrence);
                ++fromFile;
            }
        }
        found += fromFile;
        if (truncated) {
            noteCapped(collection.index->filePath(record->fileName), record->stamp, limit);
            cut = true;
        }
    }
    return cut;
}

void EventStore::State::collectBusyTimes(TreeWatcher &watcher, Date from, Date to, const QSet<QString> &leftOut,
                                         std::vector<BusyTimeCache::Span> &result)
{
    prepareRangeRead();
    takeReports(watcher);
    const auto timedInto = [](std::vector<BusyTimeCache::Span> &spans) {
        return [&spans](const Collection &, const FileRecord &, const ParsedItem &, const Occurrence &occurrence) {
            if (!occurrence.data->fields.allDay)
                spans.emplace_back(occurrence.start, occurrence.end);
        };
    };
    const std::optional<std::pair<Date, Date>> kept = BusyTimeCache::keptRange(from, to, maximumWholeRangeSeconds);
    const size_t queryLimit = kept ? std::numeric_limits<size_t>::max() : maximumPerQuery;
    size_t found = 0;
    for (Collection *collection : collections(EntityType::Event, {})) {
        if (leftOut.contains(collection->folder.calendar.identifier))
            continue;
        CollectionIndex &index = *collection->index;
        // Watched before its files are looked at, so that a change after that is told.
        if (!kept || !watcher.watches(index.path())) {
            eachOccurrenceIn(*collection, watcher, from, to, queryLimit, found, timedInto(result));
            continue;
        }
        if (busy.appendOverlapping(index.path(), index.version(), from, to, result))
            continue;
        std::vector<BusyTimeCache::Span> spans;
        if (eachOccurrenceIn(*collection, watcher, kept->first, kept->second, queryLimit, found, timedInto(spans))) {
            // A file's cap cut the wider range: what it gives is not that of the range asked.
            busy.forget(index.path());
            eachOccurrenceIn(*collection, watcher, from, to, queryLimit, found, timedInto(result));
            continue;
        }
        std::copy_if(spans.begin(), spans.end(), std::back_inserter(result),
                     [from, to](const BusyTimeCache::Span &span) { return RecurrenceExpander::overlaps(span.first, span.second, from, to); });
        // A file that could not be read is tried again at the next query.
        if (index.hasUnreadable())
            busy.forget(index.path());
        else
            busy.keep(index.path(), index.version(), kept->first, kept->second, std::move(spans));
    }
}

QList<EventPtr> EventStore::State::readEvents(TreeWatcher &watcher, Date from, Date to, const QStringList &only)
{
    struct Found {
        EventPtr event;
        Date start;
        QString uid;
        Date occurrence;
    };
    std::vector<Found> found;
    eachOccurrence(watcher, from, to, only, {},
                   [&](const Collection &collection, const FileRecord &record, const ParsedItem &item, const Occurrence &occurrence) {
                       EventPtr event = factory.occurrence(collection, record, item, occurrence);
                       const Date original = event->occurrenceDate().value_or(occurrence.start);
                       found.push_back(Found{std::move(event), occurrence.start, item.uid, original});
                   });
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.uid != b.uid)
            return a.uid < b.uid;
        return a.occurrence < b.occurrence;
    });
    QList<EventPtr> result;
    result.reserve(qsizetype(found.size()));
    for (Found &entry : found)
        result.append(std::move(entry.event));
    return result;
}

void EventStore::checkIfAsked()
{
    if (!d->checkBeforeAnswering)
        return;
    bool unchecked = false;
    {
        std::lock_guard guard(d->lock);
        d->prepareFromIndex();
        unchecked = d->needsCheck();
    }
    // Outside the store's lock, which the check takes after its own.
    if (unchecked)
        d->checkFiles();
}

QList<EventPtr> EventStore::events(Date from, Date to, const QStringList &calendarIdentifiers)
{
    checkIfAsked();
    QList<EventPtr> result;
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(EntityType::Event) || !(from < to))
            return {};
        std::optional<QList<EventPtr>> kept;
        if (calendarIdentifiers.isEmpty())
            kept = d->takeReadAhead(*m_watcher, from, to);
        if (kept) {
            result = std::move(*kept);
        } else {
            d->prepareRangeRead();
            result = d->readEvents(*m_watcher, from, to, calendarIdentifiers);
        }
    }
    settle();
    return result;
}

void EventStore::readAhead(Date from, Date to)
{
    {
        std::lock_guard guard(d->lock);
        d->ahead.reset();
        if (!d->allows(EntityType::Event) || !(from < to))
            return;
        d->prepareFromIndex();
        std::vector<CollectionIndex *> indexes;
        for (const auto &collection : d->tree.collections()) {
            collection->index->readsFirst(from, to);
            indexes.push_back(collection->index.get());
        }
        CollectionIndex::scanTogether(indexes, d->firstReadFiles);
        QList<EventPtr> events = d->readEvents(*m_watcher, from, to, {});
        d->ahead = State::ReadAhead{from, to, d->eventVersions(), std::move(events)};
    }
    settle();
}

QList<std::pair<Date, Date>> EventStore::busyTimes(Date from, Date to, const QSet<QString> &leftOutCalendars)
{
    std::vector<BusyTimeCache::Span> spans;
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(EntityType::Event) || !(from < to))
            return {};
        d->collectBusyTimes(*m_watcher, from, to, leftOutCalendars, spans);
    }
    settle();
    return QList<std::pair<Date, Date>>(spans.begin(), spans.end());
}

QCoro::Task<QList<ReminderPtr>> EventStore::reminders(QStringList calendarIdentifiers)
{
    if (!d->allows(EntityType::Reminder))
        co_return QList<ReminderPtr>();
    std::shared_ptr<State> state = d;
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QFuture<QList<ReminderPtr>> fetch = QtConcurrent::run([state, calendarIdentifiers] { return state->collectReminders(calendarIdentifiers); });
    QList<ReminderPtr> reminders = co_await fetch;
    co_return reminders;
}

CalendarItemPtr EventStore::calendarItem(const QString &identifier)
{
    const auto settleAfter = qScopeGuard([this] { settle(); });
    const std::optional<LocalIdentifier> parsed = LocalIdentifier::parse(identifier);
    if (!parsed)
        return nullptr;
    std::lock_guard guard(d->lock);
    d->prepare();
    Collection *collection = d->tree.collection(parsed->calendar);
    if (!collection)
        return nullptr;
    d->unreported = collection->index->revalidate({parsed->fileName}) || d->unreported;
    const FileRecordPtr record = collection->index->record(parsed->fileName);
    if (!record || record->isSkipped())
        return nullptr;
    const ParsedItem &item = record->items.front();
    if (!d->allows(item.type))
        return nullptr;
    if (parsed->recurrence.isEmpty())
        return d->factory.item(*collection, *record, item);
    const auto recurrenceId = parsed->recurrenceId();
    if (!recurrenceId || item.type != EntityType::Event)
        return nullptr;
    const ComponentData *override = item.override(recurrenceId->first);
    return override ? d->factory.occurrence(*collection, *record, item, *override->recurrenceId) : nullptr;
}

EventPtr EventStore::event(const QString &eventIdentifier)
{
    const std::optional<LocalIdentifier> parsed = LocalIdentifier::parse(eventIdentifier);
    if (!parsed || !parsed->recurrence.isEmpty())
        return nullptr;
    CalendarItemPtr item = calendarItem(eventIdentifier);
    if (!item || item->entityType() != EntityType::Event)
        return nullptr;
    return std::static_pointer_cast<Event>(item);
}

QList<CalendarItemPtr> EventStore::calendarItems(const QString &externalIdentifier)
{
    const auto settleAfter = qScopeGuard([this] { settle(); });
    QList<CalendarItemPtr> result;
    if (externalIdentifier.isEmpty())
        return result;
    std::lock_guard guard(d->lock);
    d->prepare();
    for (const auto &collection : d->tree.collections()) {
        if (collection->index->revalidate(collection->index->filesWithUid(externalIdentifier)))
            d->unreported = true;
        for (const FileRecordPtr &record : collection->index->recordsWithUid(externalIdentifier)) {
            for (const ParsedItem &item : record->items) {
                if (item.uid == externalIdentifier && d->allows(item.type))
                    result.append(d->factory.item(*collection, *record, item));
            }
        }
    }
    return result;
}

QSet<QString> EventStore::heldExternalIdentifiers(const QSet<QString> &externalIdentifiers)
{
    const auto settleAfter = qScopeGuard([this] { settle(); });
    QSet<QString> held;
    QSet<QString> wanted = externalIdentifiers;
    wanted.remove(QString());
    if (wanted.isEmpty())
        return held;
    std::lock_guard guard(d->lock);
    d->prepare();
    d->takeReports(*m_watcher);
    for (const auto &collection : d->tree.collections()) {
        CollectionIndex &index = *collection->index;
        std::vector<IndexedFile> files = index.filesWithUids(wanted);
        // A file that changed may hold other UIDs now: the index is asked again after it.
        if (d->revalidate(index, files, *m_watcher)) {
            d->unreported = true;
            files = index.filesWithUids(wanted);
        }
        for (const IndexedFile &file : files) {
            const FileRecordPtr record = index.record(file);
            if (!record)
                continue;
            for (const ParsedItem &item : record->items) {
                if (wanted.contains(item.uid) && d->allows(item.type))
                    held.insert(item.uid);
            }
        }
    }
    return held;
}

QList<StoreIssue> EventStore::issues()
{
    const auto settleAfter = qScopeGuard([this] { settle(); });
    std::lock_guard guard(d->lock);
    QList<StoreIssue> result;
    if (!d->allows(EntityType::Event) && !d->allows(EntityType::Reminder))
        return result;
    d->prepare();
    for (StoreIssue &issue : d->tree.issues())
        result.append(std::move(issue));
    for (StoreIssue &issue : d->cappedIssues())
        result.append(std::move(issue));
    return result;
}

EventPtr EventStore::newEvent() const
{
    auto event = std::make_shared<Event>();
    ItemState::address(*event).storeToken = d->token;
    return event;
}

ReminderPtr EventStore::newReminder() const
{
    auto reminder = std::make_shared<Reminder>();
    ItemState::address(*reminder).storeToken = d->token;
    return reminder;
}

Result<void, StoreError> EventStore::write(const CalendarItem *item, EntityType type, bool commitNow,
                                           std::function<Result<void, StoreError>()> operation)
{
    if (!item || item->entityType() != type)
        return Failure{failure(StoreError::Code::InternalFailure)};
    if (!d->allows(type))
        return Failure{failure(StoreError::Code::AccessDenied)};
    const quint64 token = ItemState::address(*item).storeToken;
    if (token != 0 && token != d->token)
        return Failure{failure(StoreError::Code::ObjectOfAnotherStore)};
    {
        std::lock_guard guard(d->lock);
        if (!commitNow) {
            d->pending.push_back(std::move(operation));
            return {};
        }
        d->prepare();
        if (auto done = operation(); !done)
            return done;
    }
    afterOwnChange();
    return {};
}

Result<void, StoreError> EventStore::saveEvent(const EventPtr &event, Span span, bool commitNow)
{
    State *state = d.get();
    return write(event.get(), EntityType::Event, commitNow, [state, event, span] { return state->writer.saveEvent(*event, span); });
}

Result<void, StoreError> EventStore::removeEvent(const EventPtr &event, Span span, bool commitNow)
{
    State *state = d.get();
    return write(event.get(), EntityType::Event, commitNow, [state, event, span] { return state->writer.removeEvent(*event, span); });
}

Result<void, StoreError> EventStore::saveReminder(const ReminderPtr &reminder, bool commitNow)
{
    State *state = d.get();
    return write(reminder.get(), EntityType::Reminder, commitNow, [state, reminder] { return state->writer.saveReminder(*reminder); });
}

Result<void, StoreError> EventStore::removeReminder(const ReminderPtr &reminder, bool commitNow)
{
    State *state = d.get();
    return write(reminder.get(), EntityType::Reminder, commitNow, [state, reminder] { return state->writer.removeReminder(*reminder); });
}

Result<QByteArray, StoreError> EventStore::itemText(const CalendarItem &item)
{
    if (!d->allows(item.entityType()))
        return Failure{failure(StoreError::Code::AccessDenied)};
    if (ItemState::address(item).storeToken != d->token)
        return Failure{failure(StoreError::Code::ObjectOfAnotherStore)};
    std::lock_guard guard(d->lock);
    d->prepare();
    return d->writer.itemText(item);
}

Result<void, StoreError> EventStore::restoreItemText(const CalendarItemPtr &item, const QByteArray &text)
{
    if (!item || !item->isNew())
        return Failure{failure(StoreError::Code::InternalFailure)};
    State *state = d.get();
    return write(item.get(), item->entityType(), true, [state, item, text] { return state->writer.restoreText(*item, text); });
}

Result<void, StoreError> EventStore::commit()
{
    Result<void, StoreError> outcome;
    bool wrote = false;
    {
        std::lock_guard guard(d->lock);
        std::vector<std::function<Result<void, StoreError>()>> operations = std::move(d->pending);
        d->pending.clear();
        d->prepare();
        for (auto &operation : operations) {
            outcome = operation();
            if (!outcome)
                break;
            wrote = true;
        }
    }
    if (wrote)
        afterOwnChange();
    return outcome;
}

bool EventStore::checkFiles()
{
    const bool changed = d->checkFiles();
    settle();
    return changed;
}

void EventStore::holdBackCheck()
{
    std::lock_guard guard(d->lock);
    d->checkHeldBack = true;
}

void EventStore::releaseCheck()
{
    {
        std::lock_guard guard(d->lock);
        d->checkHeldBack = false;
    }
    settle();
}

void EventStore::reset()
{
    std::lock_guard guard(d->lock);
    d->pending.clear();
    d->ahead.reset();
    // While every folder is watched, the watcher tells of changes made outside the queries'
    // own checks (each query looks at the stamps of the files it reads); a relist of the
    // whole tree is left for when it cannot.
    d->deepRefresh = !d->watched;
}

Result<void, StoreError> EventStore::saveCalendar(StoreCalendar &calendar)
{
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(EntityType::Event) && !d->allows(EntityType::Reminder))
            return Failure{failure(StoreError::Code::AccessDenied)};
        d->prepare();
        QString identifier = calendar.identifier;
        if (identifier.isEmpty()) {
            if (!calendar.allowedEntityTypes)
                return Failure{failure(StoreError::Code::NoCalendar)};
            if (!d->allowsEvery(calendar))
                return Failure{failure(StoreError::Code::AccessDenied)};
            const SourceFolder *source = d->tree.source(calendar.source.identifier);
            if (!source)
                return Failure{failure(StoreError::Code::CalendarHasNoSource)};
            if (source->source.type == SourceType::Subscribed || source->source.type == SourceType::Birthdays)
                return Failure{failure(StoreError::Code::CalendarReadOnly)};
            auto created = d->tree.layout().createCollection(calendar, *source);
            if (!created)
                return Failure{created.error()};
            identifier = created->calendar.identifier;
        } else {
            // The types are those of the stored calendar, whatever the caller's copy says.
            const Collection *collection = d->tree.collection(identifier);
            if (!collection)
                return Failure{failure(StoreError::Code::NoCalendar)};
            if (!d->allowsEvery(collection->calendar()))
                return Failure{failure(StoreError::Code::AccessDenied)};
            if (auto written = d->tree.layout().writeMetadata(collection->folder, calendar); !written)
                return written;
        }
        d->tree.refresh(true, false);
        d->foldersChanged = true;
        if (const Collection *collection = d->tree.collection(identifier))
            calendar = collection->calendar();
    }
    afterOwnChange();
    return {};
}

Result<void, StoreError> EventStore::removeCalendar(const StoreCalendar &calendar)
{
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(EntityType::Event) && !d->allows(EntityType::Reminder))
            return Failure{failure(StoreError::Code::AccessDenied)};
        d->prepare();
        const Collection *collection = d->tree.collection(calendar.identifier);
        if (!collection)
            return Failure{failure(StoreError::Code::NoCalendar)};
        if (!d->allowsEvery(collection->calendar()))
            return Failure{failure(StoreError::Code::AccessDenied)};
        if (auto removed = d->tree.layout().removeCollection(collection->folder, d->clock.now()); !removed)
            return removed;
        d->tree.refresh(true, false);
        d->foldersChanged = true;
    }
    afterOwnChange();
    return {};
}

} // namespace talvor
