/*
 * Answers searches over events and reminders in two ways. The ranked search reads its sources
 * anew, ranks the documents nearest to now on a worker thread and, when that finds nothing, turns
 * to full text and then to titles. Those two share an index that is built in the background and
 * kept between searches. A change counter and the store's revision tell whether the index still
 * matches the store, and reads for the same state are joined. Results travel through futures, so a
 * caller may be suspended while the store changes or this object is destroyed.
 */
#include "calendar/model/CalendarSearch.h"

#include "core/FormatString.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/eventstore/CalendarQColor.h"
#include "preferences/AppSettings.h"
#include "store/gateway/StoreGateway.h"

#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Ranking works on this many documents at most, whatever the size of the calendar; the ones
// furthest from now are dropped first.
constexpr qsizetype rankedDocuments = 400;
// How far the live search's index reaches beyond the widest window of a search, and so how
// long it serves before it is read again.
constexpr int indexMarginMonths = 1;
constexpr int rankedHits = 50;
constexpr int monthsPerYear = 12;

// The window of events around `now`: `before` years back to `after` years ahead.
TimeSpan yearsAround(const CivilCalendar &calendar, Date now, int before, int after)
{
    // Each side falls back by itself: if the calendar cannot go back far enough, the window starts
    // at `now` but keeps its end.
    return {calendar.addingMonths(now, -before * monthsPerYear).value_or(now),
            calendar.addingMonths(now, after * monthsPerYear).value_or(now)};
}

// The event window of a full-text search.
TimeSpan scopeWindow(const CivilCalendar &calendar, Date now, SearchQuery::Scope scope)
{
    // Any has no return of its own and leaves the switch for the window of two years either way
    // below it. A scope reaching further than five years back or two ahead would need indexWindow
    // widened as well.
    switch (scope) {
    case SearchQuery::Scope::Any:
        break;
    case SearchQuery::Scope::Past:
        return {yearsAround(calendar, now, 5, 0).start, now};
    case SearchQuery::Scope::Future:
        return {now, yearsAround(calendar, now, 0, 2).end};
    }
    return yearsAround(calendar, now, 2, 2);
}

// The title, the notes and an event's location that are there, joined by `separator`.
QString searchedText(const CalendarItem &item, const QString &separator)
{
    QStringList parts{item.title(), item.notes().value_or(QString())};
    if (item.entityType() == EntityType::Event)
        parts.append(item.location().value_or(QString()));
    // Without this an item with no notes would get a separator with nothing beside it.
    parts.removeIf([](const QString &part) { return part.isEmpty(); });
    return parts.join(separator);
}

SearchHit hitOf(const PlannedItem &item, Date date)
{
    const std::optional<StoreCalendar> &calendar = item.calendarItem()->calendar();
    return {item.id(), item.title(), date, calendar ? calendarColorHex(qColor(calendar->color)) : std::nullopt,
            item.asReminder() != nullptr};
}

double distance(Date a, Date b)
{
    return std::abs(a.secondsSince(b));
}

// The widest window any search reads: five years back to two ahead, with the index's margin.
TimeSpan indexWindow(const CivilCalendar &calendar, Date now)
{
    // The margin lets the index serve while now moves on. Read on 10 March, it reaches to 10 April
    // two years ahead, so a search on 9 April still finds its whole window inside.
    const TimeSpan widest{yearsAround(calendar, now, 5, 0).start, yearsAround(calendar, now, 0, 2).end};
    return {calendar.addingMonths(widest.start, -indexMarginMonths).value_or(widest.start),
            calendar.addingMonths(widest.end, indexMarginMonths).value_or(widest.end)};
}

// Without a date the hit holds a default Date, so `dated` has to be looked at before the date is
// used. Without an end the entry ends where it starts, as reminders do.
SearchEntry entryOf(const PlannedItem &item, std::optional<Date> date, std::optional<Date> end)
{
    const CalendarItemPtr stored = item.calendarItem();
    SearchEntry entry;
    entry.hit = hitOf(item, date.value_or(Date()));
    entry.dated = date.has_value();
    entry.isEvent = item.asReminder() == nullptr;
    entry.end = end.value_or(entry.hit.date);
    entry.calendarID = stored->calendar() ? stored->calendar()->identifier : QString();
    entry.title = stored->title();
    entry.text = searchedText(*stored, u" "_s);
    return entry;
}

// The index entries of the events overlapping the window, read a month at a time as a view
// reads them; runs off the main thread.
QList<SearchEntry> eventEntries(EventStore &store, const CivilCalendar &calendar, TimeSpan window)
{
    // Runs on a worker thread, so it works only with its arguments and touches no member of the
    // search object.
    QList<SearchEntry> entries;
    // The pieces adjoin, each starting where the last one ended, and the final one is cut at the
    // window's end. If the calendar gives a month end that does not lie later, the loop stops
    // instead of turning forever.
    for (Date month = window.start; month < window.end;) {
        const Date monthEnd = std::min(calendar.addingMonths(month, 1).value_or(window.end), window.end);
        if (!(month < monthEnd))
            break;
        for (const EventPtr &event : store.events(month, monthEnd)) {
            // One that runs into this month from the last was read with it.
            if (month != window.start && event->startDate().value_or(month) < month)
                continue;
            const std::optional<Date> start = event->startDate();
            entries.append(entryOf(PlannedItem::event(event), start,
                                   start ? std::optional<Date>(event->endDate().value_or(*start)) : std::nullopt));
        }
        month = monthEnd;
    }
    return entries;
}

// Most users hide no calendar: an item's calendar is looked up only when some are.
bool isHidden(const CalendarItem &item, const QSet<QString> &hidden)
{
    return !hidden.isEmpty() && item.calendar() && hidden.contains(item.calendar()->identifier);
}

} // namespace

CalendarSearch::CalendarSearch(StoreGateway &storeGateway, AppSettings &settings, DiagnosticsCenter &diagnostics,
                               const Clock &clock, const CivilCalendar &calendar, Reads reads, QObject *parent)
    : QObject(parent),
      m_storeGateway(storeGateway),
      m_settings(settings),
      m_diagnostics(diagnostics),
      m_clock(clock),
      m_calendar(calendar),
      m_reads(std::move(reads))
{
    // Connected before the handler that reads the index again. Qt calls slots in the order of
    // connection, so the counter has already moved on when that handler runs. A change of reminder
    // access only counts and queues no read.
    const auto counted = [this] { ++m_storeChanges; };
    connect(&m_storeGateway.store(), &EventStore::changed, this, counted);
    connect(&m_storeGateway, &StoreGateway::reminderAccessChanged, this, counted);
    // Once there is an index, each change reads it again at once (a burst of changes once),
    // so that the search after a change waits little or not at all.
    const auto readSearchIndexAgain = [this] {
        // Until a first index exists, changes cost nothing here; prepareLiveSearch or a search
        // makes the first one.
        if (!m_searchIndex || m_searchIndexReadQueued)
            return;
        m_searchIndexReadQueued = true;
        // A timer of zero fires once control is back in the event loop, so ten changes in a row
        // lead to one read. With `this` as context, the call is dropped if the object is destroyed
        // first. The flag is cleared before the read, so a change that comes later can queue
        // another.
        QTimer::singleShot(0, this, [this] {
            m_searchIndexReadQueued = false;
            startSearchIndexRead();
        });
    };
    connect(&m_storeGateway.store(), &EventStore::changed, this, readSearchIndexAgain);
}

// The worker holds a reference to the event store, so the work last started is waited for before
// the object goes.
CalendarSearch::~CalendarSearch()
{
    m_searchIndexWork.waitForFinished();
}

// Collects what the ranked search looks through. The events are read at once on the calling
// thread, the reminders awaited afterwards; if those cannot be read, the whole result is missing
// and not just half of it.
QCoro::Task<std::optional<CalendarSearch::SearchSources>> CalendarSearch::searchSources(TimeSpan window)
{
    SearchSources sources;
    QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    // A month at a time: the store answers a view's range whole, where one read of years would
    // be cut at its cap and leave whole series out.
    for (Date month = window.start; month < window.end;) {
        const Date monthEnd = std::min(m_calendar.addingMonths(month, 1).value_or(window.end), window.end);
        if (!(month < monthEnd))
            break;
        for (EventPtr &event : m_storeGateway.events(month, monthEnd)) {
            // One that runs into this month from the last was read with it.
            if (month != window.start && event->startDate().value_or(month) < month)
                continue;
            if (!isHidden(*event, hidden))
                sources.events.append(std::move(event));
        }
        month = monthEnd;
    }
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = m_reads.reminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return std::nullopt;
    QList<ReminderPtr> reminders = std::move(*fetched);
    // Read again, as the user may have hidden or shown a calendar during the wait.
    hidden = m_settings.hiddenCalendarIDs();
    reminders.removeIf([&hidden](const ReminderPtr &reminder) { return isHidden(*reminder, hidden); });
    sources.reminders = std::move(reminders);
    co_return sources;
}

// Calls `visit` for the events first and then the reminders. Only events are tested against the
// window; reminders are passed on whatever their date. An item without a date is given the present
// one and so counts as very near.
void CalendarSearch::visitSearchable(const SearchSources &sources, TimeSpan window, const SearchVisit &visit) const
{
    const Date now = m_clock.now();
    for (const EventPtr &event : sources.events) {
        // An event without an end is taken as a moment at its start. One that merely touches the
        // window, ending exactly where it begins, is left out.
        const Date start = event->startDate().value_or(now);
        if (start < window.end && event->endDate().value_or(start) > window.start)
            visit(PlannedItem::event(event), start);
    }
    for (const ReminderPtr &reminder : sources.reminders) {
        const Date date = m_reads.dueDate(*reminder).value_or(now);
        visit(PlannedItem::reminder(reminder, date, 0), date);
    }
}

QList<SearchDoc> CalendarSearch::searchDocuments(const SearchSources &sources) const
{
    const Date now = m_clock.now();
    struct Candidate {
        PlannedItem item;
        Date date;
    };
    QList<Candidate> nearest;
    visitSearchable(sources, yearsAround(m_calendar, now, 2, 2),
                    [&nearest](const PlannedItem &item, Date date) { nearest.append({item, date}); });
    // The distance ignores direction, so an hour ago and an hour ahead are equal; the stable sort
    // then keeps the order of the visit, events before reminders. Sorting has to come before the
    // cut, or items close to now could be lost.
    std::stable_sort(nearest.begin(), nearest.end(), [now](const Candidate &a, const Candidate &b) {
        return distance(a.date, now) < distance(b.date, now);
    });
    if (nearest.size() > rankedDocuments)
        nearest.erase(nearest.begin() + rankedDocuments, nearest.end());

    QList<SearchDoc> documents;
    documents.reserve(nearest.size());
    for (const Candidate &candidate : std::as_const(nearest)) {
        const SearchHit hit = hitOf(candidate.item, candidate.date);
        documents.append({hit.id, hit.title, searchedText(*candidate.item.calendarItem(), u". "_s), hit.date,
                          hit.colorHex, hit.isReminder});
    }
    return documents;
}

QCoro::Task<QList<SearchHit>> CalendarSearch::search(QString query)
{
    if (!m_storeGateway.hasFullAccess())
        co_return QList<SearchHit>();
    const TimeSpan window = yearsAround(m_calendar, m_clock.now(), 2, 2);
    const QPointer<CalendarSearch> self(this);
    QCoro::Task<std::optional<SearchSources>> reading = searchSources(window);
    // The sources own their events and reminders, so they stay usable through the steps that
    // follow.
    const std::optional<SearchSources> sources = co_await reading;
    if (!sources)
        co_return QList<SearchHit>();

    // Serves both as the moment the ranking measures from and as the start of the recorded time,
    // which thus includes building the documents but not reading the sources.
    const Date start = m_clock.now();
    // The documents are built here, on the calling thread, while the lambda is being made. The
    // worker gets only copies and no `this`, so it can finish even if the object has gone.
    QFuture<QList<SearchHit>> ranking = QtConcurrent::run(
        [query, documents = searchDocuments(*sources), start] {
            return SearchDoc::rankCalendarHits(query, documents, start, rankedHits);
        });
    const QList<SearchHit> hits = co_await ranking;
    if (!self)
        co_return QList<SearchHit>();
    // Recorded before the fallbacks, so the outcome speaks for the ranking alone: an empty ranking
    // counts as a failure even if full text finds something next.
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::Search, DiagnosticOperation::SearchQuery,
                                    hits.isEmpty() ? DiagnosticOutcome::Failure : DiagnosticOutcome::Success,
                                    m_clock.now().secondsSince(start));
    if (!hits.isEmpty())
        co_return hits;
    // The full-text fallback reads the live search's index over the same window.
    if (const SearchQuery fullText = searchTokens(query); !fullText.terms.isEmpty()) {
        QCoro::Task<QList<SearchHit>> matching = searchFullText(fullText);
        QList<SearchHit> found = co_await matching;
        // With the object gone, the result is returned as it is, because the title search below
        // would use its members.
        if (!self || !found.isEmpty())
            co_return found;
    }
    // The title search reads its own year either way.
    QCoro::Task<QList<SearchHit>> titles = searchTitles(query);
    co_return co_await titles;
}

// All four tests are needed: the counter catches changes that were signalled, the revision those
// not yet signalled, and the last two catch an index older than its margin or one dated in the
// future after the clock was set back.
bool CalendarSearch::searchIndexIsCurrent(Date now) const
{
    // The store's own commits count at once, before its change signal comes.
    return m_searchIndex && m_searchIndexChanges == m_storeChanges &&
           m_searchIndexRevision == m_storeGateway.store().revision() &&
           now < m_calendar.addingMonths(m_searchIndexRead, indexMarginMonths).value_or(m_searchIndexRead) &&
           !(now < m_searchIndexRead);
}

void CalendarSearch::startSearchIndexRead()
{
    // A read begun for the same counter and revision is shared: its future stays in the member,
    // and callers await that one.
    if (m_searchIndexReading && m_searchIndexReadingChanges == m_storeChanges &&
        m_searchIndexReadingRevision == m_storeGateway.store().revision())
        return;
    auto promise = std::make_shared<QPromise<std::shared_ptr<const SearchIndex>>>();
    promise->start();
    // The future, counter and revision are stored before the read begins, since the coroutine runs
    // at once up to its first wait and others may ask for the index in the meantime.
    m_searchIndexReading = promise->future();
    m_searchIndexReadingChanges = m_storeChanges;
    m_searchIndexReadingRevision = m_storeGateway.store().revision();
    // The task itself is let go; its result reaches the waiting callers through the promise, which
    // the coroutine keeps alive by sharing it.
    std::ignore = readSearchIndex(std::move(promise), m_storeChanges);
}

QCoro::Task<> CalendarSearch::readSearchIndex(std::shared_ptr<QPromise<std::shared_ptr<const SearchIndex>>> promise,
                                                 quint64 changes)
{
    const QPointer<CalendarSearch> self(this);
    const Date now = m_clock.now();
    // Noted before anything is read. A commit during the read then leaves the index marked with
    // the older revision, so it counts as out of date and not as current.
    const quint64 revision = m_storeGateway.store().revision();
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = m_reads.reminders();
    const std::optional<QList<ReminderPtr>> reminders = co_await fetch;
    // The promise is finished with an empty index here as well, or callers awaiting its future
    // would stay suspended. An index from an earlier read remains in place.
    if (!self || !reminders) {
        promise->addResult(std::shared_ptr<const SearchIndex>());
        promise->finish();
        co_return;
    }
    QList<SearchEntry> reminderEntries;
    reminderEntries.reserve(reminders->size());
    for (const ReminderPtr &reminder : *reminders) {
        const std::optional<Date> due = m_reads.dueDate(*reminder);
        // The item needs some date to be formed and gets `now`, but the entry is given the real
        // due date, so an undated reminder is still marked as undated.
        reminderEntries.append(entryOf(PlannedItem::reminder(reminder, due.value_or(now), 0), due, std::nullopt));
    }
    // The events are read and the whole index prepared off the main thread; only the
    // finished index comes back.
    m_searchIndexWork = QtConcurrent::run(
        [&store = m_storeGateway.store(), calendar = m_calendar, window = indexWindow(m_calendar, now),
         reminderEntries = std::move(reminderEntries)]() mutable {
            // The reminders were turned into entries on the main thread and are moved in here;
            // only the events are read from the store on the worker.
            QList<SearchEntry> entries = eventEntries(store, calendar, window);
            entries += std::move(reminderEntries);
            return std::make_shared<const SearchIndex>(std::move(entries));
        });
    // A copy, because a later read can replace the member while this one is still being awaited.
    QFuture<std::shared_ptr<const SearchIndex>> work = m_searchIndexWork;
    const std::shared_ptr<const SearchIndex> index = co_await work;
    // Reads may finish out of order. If the one begun at counter 5 is done before the one begun at
    // 4, the later arrival fails 4 >= 5 and does not replace the newer index. Its own callers
    // still receive it through the promise.
    if (self && changes >= m_searchIndexChanges) {
        m_searchIndex = index;
        m_searchIndexChanges = changes;
        m_searchIndexRevision = revision;
        m_searchIndexRead = now;
    }
    promise->addResult(index);
    promise->finish();
}

// Gives the kept index if it is current and otherwise waits for a read. The result can be null,
// when the object has gone or no read has succeeded yet, so callers must test it.
QCoro::Task<std::shared_ptr<const SearchIndex>> CalendarSearch::liveSearchIndex()
{
    const QPointer<CalendarSearch> self(this);
    // A change of the store during a read starts one more read; the one after that is used
    // whatever happens meanwhile.
    for (int round = 0; round < 2; ++round) {
        // A copy: the task moves from what it is given to return.
        if (searchIndexIsCurrent(m_clock.now()))
            co_return std::shared_ptr<const SearchIndex>(m_searchIndex);
        startSearchIndexRead();
        // Copied out of the member, which another start may overwrite during the wait.
        QFuture<std::shared_ptr<const SearchIndex>> reading = *m_searchIndexReading;
        co_await reading;
        if (!self)
            co_return std::shared_ptr<const SearchIndex>();
    }
    // With a read begun at counter 7 and a change to 8 meanwhile, the second round reads for 8,
    // and its index is used even if the counter is at 9 by now. The limit keeps a store that
    // changes all the time from holding up a search without end.
    co_return std::shared_ptr<const SearchIndex>(m_searchIndex);
}

// Starts the read without waiting for it, so that a search made soon after finds the index ready
// or joins the read under way.
void CalendarSearch::prepareLiveSearch()
{
    if (m_storeGateway.hasFullAccess() && !searchIndexIsCurrent(m_clock.now()))
        startSearchIndexRead();
}

QCoro::Task<QList<SearchHit>> CalendarSearch::searchFullText(SearchQuery query)
{
    if (!m_storeGateway.hasFullAccess() || query.terms.isEmpty())
        co_return QList<SearchHit>();
    QCoro::Task<std::shared_ptr<const SearchIndex>> indexing = liveSearchIndex();
    const std::shared_ptr<const SearchIndex> index = co_await indexing;
    if (!index)
        co_return QList<SearchHit>();
    // Taken after the wait for the index, so the window and the order of hits go by the moment the
    // lookup starts.
    const Date now = m_clock.now();
    const TimeSpan window = scopeWindow(m_calendar, now, query.scope);
    // The lambda shares ownership of the index, so a new read can replace the member while the
    // worker is still looking. Hidden calendars are given with each lookup because the index holds
    // the entries of all calendars; hiding one therefore needs no new read.
    QFuture<QList<SearchHit>> looking =
        QtConcurrent::run([index, query = std::move(query), window, now, hidden = m_settings.hiddenCalendarIDs()] {
            return index->fullTextHits(query, window.start, window.end, now, hidden);
        });
    co_return co_await looking;
}

// Takes the text as typed, where the full-text search takes parsed terms; text of nothing but
// spaces gives no hits and does not wait for an index.
QCoro::Task<QList<SearchHit>> CalendarSearch::searchTitles(QString query)
{
    if (!m_storeGateway.hasFullAccess() || query.trimmed().isEmpty())
        co_return QList<SearchHit>();
    QCoro::Task<std::shared_ptr<const SearchIndex>> indexing = liveSearchIndex();
    const std::shared_ptr<const SearchIndex> index = co_await indexing;
    if (!index)
        co_return QList<SearchHit>();
    const Date now = m_clock.now();
    // One year either way lies well within the index's window, so both kinds of search can use the
    // same index.
    const TimeSpan window = yearsAround(m_calendar, now, 1, 1);
    QFuture<QList<SearchHit>> looking =
        QtConcurrent::run([index, query = std::move(query), window, now, hidden = m_settings.hiddenCalendarIDs()] {
            return index->titleHits(query, window.start, window.end, now, hidden);
        });
    co_return co_await looking;
}

// Gives no value for an invalid colour, so a hit can tell a missing colour from black.
std::optional<QString> calendarColorHex(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    // A colour may be held in another model, such as HSV; converting it first makes the three
    // components below meaningful.
    const QColor rgb = color.toRgb();
    // Scales 0 to 1 onto 0 to 255 and rounds: 0.2 becomes 51, written as 33, so full red with 0.2
    // green and no blue reads #FF3300.
    const auto component = [](float value) -> FormatArgument { return qint64(std::round(double(value) * 255)); };
    return formatString(u"#%02X%02X%02X"_s, {component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF())},
                        QLocale::c());
}

} // namespace talvor
