// The store's reads: accounts and calendars, range reads and the read ahead of a start, busy
// times, reminders and look-ups by identifier.
#include "platform/eventstore/EventStore.h"

#include "core/TreeWatcher.h"
#include "platform/eventstore/internal/RecurrenceExpander.h"
#include "platform/eventstore/internal/StoreState.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace talvor {
namespace {

// The longest range answered without the per-query cap: six weeks of a month grid, and a day
// more on either side for the zones.
constexpr double maximumWholeRangeSeconds = 44 * 86400.0;

// A local item identifier: "<calendar>/<file>", with "#<recurrence>" for a detached occurrence.
struct LocalIdentifier {
    // The text before the first slash; `parse` refuses an identifier where it would be empty.
    QString calendar;
    QString fileName;
    // Empty when the identifier names the file's item itself and not one detached occurrence.
    QString recurrence;

    // Splits at the first slash, then at the last ".ics#". "work/a.ics#20240105" gives calendar
    // "work", file "a.ics" and recurrence "20240105"; "work/a.ics" leaves the recurrence empty. A
    // "#" that does not follow ".ics" stays part of the file name.
    static std::optional<LocalIdentifier> parse(const QString &text)
    {
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        // Covers both a text without a slash (-1) and one that begins with it (0).
        if (slash <= 0)
            return std::nullopt;
        LocalIdentifier result{text.left(slash), text.mid(slash + 1), {}};
        const qsizetype hash = result.fileName.lastIndexOf(QLatin1String(".ics#"), -1, Qt::CaseInsensitive);
        if (hash >= 0) {
            // The marker ".ics#" is five characters long: the recurrence begins after all five,
            // while the file name keeps the first four, its extension. The recurrence has to be
            // taken before the name is cut.
            result.recurrence = result.fileName.mid(hash + 5);
            result.fileName.truncate(hash + 4);
        }
        // The rest must name one entry directly in the calendar's folder, so a second slash, as in
        // "work/sub/a.ics", makes the identifier invalid.
        if (result.fileName.isEmpty() || result.fileName.contains(QLatin1Char('/')))
            return std::nullopt;
        return result;
    }

    // The instant and day a recurrence text names.
    std::optional<std::pair<Date, std::optional<QDate>>> recurrenceId() const
    {
        // Eight characters can only be a day, such as "20240105"; it becomes midnight in the
        // floating zone, and the day is handed back beside the instant. Any other length has to be
        // a full UTC time, such as "20240105T090000Z", which comes back without a day.
        if (recurrence.size() == 8) {
            const QDate day = QDate::fromString(recurrence, QStringLiteral("yyyyMMdd"));
            if (day.isValid())
                return std::make_pair(CivilZone::floating().instant(day, QTime(0, 0)), std::optional<QDate>(day));
            return std::nullopt;
        }
        QDateTime instant = QDateTime::fromString(recurrence, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        if (!instant.isValid())
            return std::nullopt;
        // The "Z" is matched as a plain letter in the format, so the parsed value counts as local
        // time until here. This relabels the same clock reading as UTC without shifting it.
        instant.setTimeSpec(Qt::UTC);
        return std::make_pair(Date::fromDateTime(instant), std::optional<QDate>());
    }
};

} // namespace

QList<StoreSource> EventStore::sources()
{
    QList<StoreSource> result;
    {
        // The block ends the lock before `settle`, which takes `watching` first and this lock
        // after it; calling it with the lock held would turn that order round.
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
    // Declared before the lock guard and so destroyed after it: `settle` runs on each way out of
    // the method, once the lock is free. Swapping the two lines would run it with the lock still
    // held. The other look-ups below rely on the same order.
    const auto settleAfter = qScopeGuard([this] { settle(); });
    std::lock_guard guard(d->lock);
    d->prepareCalendars();
    const Collection *collection = d->tree.collection(identifier);
    if (!collection)
        return std::nullopt;
    // A calendar is shown when it accepts at least one type the program has access to; one for
    // events only stays hidden from a program that may read reminders only.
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
        // Tested before the chosen identifier, so a chosen calendar that has become read-only is
        // passed over and the fallback is used instead.
        if (!collection->calendar().allowsContentModifications)
            continue;
        if (collection->calendar().identifier == chosen)
            return collection->calendar();
        // Only the first writable collection is remembered, and the loop goes on because the
        // chosen one may come later.
        if (!fallback)
            fallback = collection;
    }
    if (!fallback)
        return std::nullopt;
    return fallback->calendar();
}

void EventStore::refreshSources()
{
    {
        std::lock_guard guard(d->lock);
        if (!d->opened)
            return;
        d->tree.refresh(true, false);
        // Makes the `settle` below hand the tree's folders, as they are after the refresh, to the
        // watcher.
        d->foldersChanged = true;
    }
    settle();
}

// Runs `visit` on the occurrences of the wanted calendars, with the store's lock held by the
// caller. A month grid of 42 days is 3,628,800 seconds, under the bound of 3,801,600, and has no
// query limit; 60 days are 5,184,000 seconds and are held to `maximumPerQuery`.
template <typename Visit>
void EventStore::State::eachOccurrence(TreeWatcher &watcher, Date from, Date to, const QStringList &only, const QSet<QString> &leftOut, Visit visit)
{
    takeReports(watcher);
    // A view's range (a week, a month grid) is answered whole; only longer reads are capped.
    const size_t queryLimit = to.secondsSince(from) <= maximumWholeRangeSeconds ? std::numeric_limits<size_t>::max() : maximumPerQuery;
    // Shared by all collections of the query, so that the limit counts their occurrences together
    // and not per calendar.
    size_t found = 0;
    for (Collection *collection : collections(EntityType::Event, only)) {
        if (!leftOut.contains(collection->folder.calendar.identifier))
            eachOccurrenceIn(*collection, watcher, from, to, queryLimit, found, visit);
    }
}

// Visits the collection's event occurrences in the range and adds their number to `found`. Answers
// true when a limit left something out, which tells the caller that what it got is not the whole
// range.
template <typename Visit>
bool EventStore::State::eachOccurrenceIn(Collection &collection, TreeWatcher &watcher, Date from, Date to, size_t queryLimit,
                                         size_t &found, Visit visit)
{
    bool cut = false;
    std::vector<IndexedFile> files = collection.index->filesOverlapping(from, to);
    // Another program may have rewritten a file in place; look again at the ones used but
    // those stat-ed since the watcher last told of a change in the folder.
    if (revalidate(*collection.index, files, watcher)) {
        // Picked up by the next `settle`, which then has the watcher report the change; the query
        // is asked again because a rewritten file may have moved into the range or out of it.
        unreported = true;
        files = collection.index->filesOverlapping(from, to);
    }
    for (const IndexedFile &file : files) {
        const FileRecordPtr record = collection.index->record(file);
        if (!record)
            continue;
        // The loop does not stop at the limit: it goes through the remaining files so that each
        // one holding an event is named among the issues. Files with reminders only lost nothing
        // and are not named.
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
        // Counts over all items of the file, which share one limit. With 18,000 found of 25,000
        // and 10,000 allowed per file, the limit is 7,000; if the first series gives 3,000, the
        // next may give 4,000.
        size_t fromFile = 0;
        bool truncated = false;
        for (const ParsedItem &item : record->items) {
            // Once one series was cut, the file's later events are left out too.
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

// Adds the timed spans of each calendar to `result`. For a short range and a watched folder it
// expands a wider range once, keeps those spans and filters them; otherwise it expands just the
// range asked. Unlike `readEvents`, it prepares the range read itself. The caller holds the
// store's lock.
void EventStore::State::collectBusyTimes(TreeWatcher &watcher, Date from, Date to, const QSet<QString> &leftOut,
                                         std::vector<BusyTimeCache::Span> &result)
{
    prepareRangeRead();
    takeReports(watcher);
    // The visitor holds a reference to the vector it fills, so it must not outlive it; it is used
    // up within each call below.
    const auto timedInto = [](std::vector<BusyTimeCache::Span> &spans) {
        return [&spans](const Collection &, const FileRecord &, const ParsedItem &, const Occurrence &occurrence) {
            if (!occurrence.data->fields.allDay)
                spans.emplace_back(occurrence.start, occurrence.end);
        };
    };
    const std::optional<std::pair<Date, Date>> kept = BusyTimeCache::keptRange(from, to, maximumWholeRangeSeconds);
    // With a range to keep there is no query limit, so only a file's own limit can cut the
    // expansion below.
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
        // Spans kept for this version of the index answer the calendar without looking at its
        // files.
        if (busy.appendOverlapping(index.path(), index.version(), from, to, result))
            continue;
        // Collected apart from `result`, since they cover the wider range and may have to be
        // thrown away.
        std::vector<BusyTimeCache::Span> spans;
        if (eachOccurrenceIn(*collection, watcher, kept->first, kept->second, queryLimit, found, timedInto(spans))) {
            // A file's cap cut the wider range: what it gives is not that of the range asked.
            busy.forget(index.path());
            // The spans of the first pass are dropped. `found` has already counted them, which
            // does no harm here because the query limit is the largest number there is.
            eachOccurrenceIn(*collection, watcher, from, to, queryLimit, found, timedInto(result));
            continue;
        }
        // Only what overlaps the range asked is given: for a question about 10:00 to 12:00, a
        // meeting at 14:00 the same day is kept but not returned. This copy has to come before the
        // spans are moved into the cache.
        std::copy_if(spans.begin(), spans.end(), std::back_inserter(result),
                     [from, to](const BusyTimeCache::Span &span) { return RecurrenceExpander::overlaps(span.first, span.second, from, to); });
        // A file that could not be read is tried again at the next query.
        if (index.hasUnreadable())
            busy.forget(index.path());
        else
            busy.keep(index.path(), index.version(), kept->first, kept->second, std::move(spans));
    }
}

// Makes the event objects in the order the files are visited, then sorts them across calendars.
// The caller must have prepared the tree and hold the lock; `events` and `readAhead` prepare it
// differently.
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
                       // Read before the event is moved into the list. It separates occurrences of
                       // one series that start together: if the one of 5 January was moved to 6
                       // January 09:00, where another already stands, the one of the 5th comes
                       // first.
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

QList<EventPtr> EventStore::events(Date from, Date to, const QStringList &calendarIdentifiers)
{
    // Has to come before the lock below, because it takes the lock itself.
    checkIfAsked();
    QList<EventPtr> result;
    {
        std::lock_guard guard(d->lock);
        // An empty or reversed range gives nothing, without preparing the tree.
        if (!d->allows(EntityType::Event) || !(from < to))
            return {};
        std::optional<QList<EventPtr>> kept;
        // `readAhead` reads every calendar, so its result fits only a query that names none.
        if (calendarIdentifiers.isEmpty())
            kept = d->takeReadAhead(*m_watcher, from, to);
        // Tests whether there was a kept result, not whether it holds events: an empty list read
        // ahead is a full answer.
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
        // Comes before the checks, so that an earlier result is gone even when this call reads
        // nothing.
        d->ahead.reset();
        if (!d->allows(EntityType::Event) || !(from < to))
            return;
        d->prepareFromIndex();
        std::vector<CollectionIndex *> indexes;
        for (const auto &collection : d->tree.collections()) {
            // Each index is told the range before the common scan below, which works on all of
            // them.
            collection->index->readsFirst(from, to);
            indexes.push_back(collection->index.get());
        }
        CollectionIndex::scanTogether(indexes, d->firstReadFiles);
        QList<EventPtr> events = d->readEvents(*m_watcher, from, to, {});
        // The versions are taken after the read and under the same lock, since `readEvents` may
        // itself take in files that were rewritten.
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
    // The worker holds the state itself and not the store, so the state lives until the read ends
    // even if the store object goes first.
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
    // The call stands on the left so that it runs even when `unreported` is already true; the
    // right side keeps an earlier change from being forgotten.
    d->unreported = collection->index->revalidate({parsed->fileName}) || d->unreported;
    const FileRecordPtr record = collection->index->record(parsed->fileName);
    // Must come before `front()` below, which needs a record with at least one item.
    if (!record || record->isSkipped())
        return nullptr;
    // A local identifier names a file, and the file's first item stands for it.
    const ParsedItem &item = record->items.front();
    if (!d->allows(item.type))
        return nullptr;
    if (parsed->recurrence.isEmpty())
        return d->factory.item(*collection, *record, item);
    const auto recurrenceId = parsed->recurrenceId();
    if (!recurrenceId || item.type != EntityType::Event)
        return nullptr;
    // Only an occurrence with a component of its own in the file is found here; the identifier of
    // a plain occurrence of the series gives null.
    const ComponentData *override = item.override(recurrenceId->first);
    return override ? d->factory.occurrence(*collection, *record, item, *override->recurrenceId) : nullptr;
}

EventPtr EventStore::event(const QString &eventIdentifier)
{
    const std::optional<LocalIdentifier> parsed = LocalIdentifier::parse(eventIdentifier);
    // An identifier with a recurrence is refused here; `calendarItem` is the way to a detached
    // occurrence.
    if (!parsed || !parsed->recurrence.isEmpty())
        return nullptr;
    CalendarItemPtr item = calendarItem(eventIdentifier);
    if (!item || item->entityType() != EntityType::Event)
        return nullptr;
    // The cast is unchecked and relies on the entity type tested just above.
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
        // Files are checked before their records are read, so that one rewritten without this UID
        // no longer gives an item.
        if (collection->index->revalidate(collection->index->filesWithUid(externalIdentifier)))
            d->unreported = true;
        for (const FileRecordPtr &record : collection->index->recordsWithUid(externalIdentifier)) {
            for (const ParsedItem &item : record->items) {
                // A file may hold items of several UIDs, and access may cover only one entity
                // type, so each item is tested and not just its file.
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
    // An empty UID names no item, here as in `calendarItems`.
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
    // Brings the tree up to date first, so that its issues are those of the files as they are now
    // known.
    d->prepare();
    for (StoreIssue &issue : d->tree.issues())
        result.append(std::move(issue));
    // The files whose occurrences a limit cut, as noted by `eachOccurrenceIn`, follow the tree's
    // own issues.
    for (StoreIssue &issue : d->cappedIssues())
        result.append(std::move(issue));
    return result;
}

} // namespace talvor
