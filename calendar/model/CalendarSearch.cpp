// The quick-search panel's searches over the calendar store.

#include "calendar/model/CalendarViewModel.h"

#include "diagnostics/DiagnosticsCenter.h"
#include "platform/eventstore/CalendarQColor.h"
#include "settings/AppSettings.h"
#include "store/eventkit/EventKitService.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr qsizetype rankedDocuments = 400;
constexpr int rankedHits = 50;
constexpr int monthsPerYear = 12;

// The window of events around `now`: `before` years back to `after` years ahead.
TimeSpan yearsAround(const CivilCalendar &calendar, Date now, int before, int after)
{
    return {calendar.addingMonths(now, -before * monthsPerYear).value_or(now),
            calendar.addingMonths(now, after * monthsPerYear).value_or(now)};
}

// The event window of a full-text search.
TimeSpan scopeWindow(const CivilCalendar &calendar, Date now, SearchQuery::Scope scope)
{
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

} // namespace

QCoro::Task<std::optional<CalendarViewModel::SearchSources>> CalendarViewModel::searchSources(TimeSpan window)
{
    SearchSources sources;
    QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    // A month at a time: the store answers a view's range whole, where one read of years would
    // be cut at its cap and leave whole series out.
    for (Date month = window.start; month < window.end;) {
        const Date monthEnd = std::min(m_calendar.addingMonths(month, 1).value_or(window.end), window.end);
        if (!(month < monthEnd))
            break;
        for (EventPtr &event : m_eventKit.events(month, monthEnd)) {
            // One that runs into this month from the last was read with it.
            if (month != window.start && event->startDate().value_or(month) < month)
                continue;
            if (!isHidden(*event, hidden))
                sources.events.append(std::move(event));
        }
        month = monthEnd;
    }
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return std::nullopt;
    QList<ReminderPtr> reminders = std::move(*fetched);
    hidden = m_settings.hiddenCalendarIDs();
    reminders.removeIf([this, &hidden](const ReminderPtr &reminder) { return isHidden(*reminder, hidden); });
    sources.reminders = std::move(reminders);
    co_return sources;
}

void CalendarViewModel::visitSearchable(const SearchSources &sources, TimeSpan window, const SearchVisit &visit) const
{
    const Date now = m_clock.now();
    for (const EventPtr &event : sources.events) {
        const Date start = event->startDate().value_or(now);
        if (start < window.end && event->endDate().value_or(start) > window.start)
            visit(PlannedItem::event(event), start);
    }
    for (const ReminderPtr &reminder : sources.reminders) {
        const Date date = dueDate(*reminder).value_or(now);
        visit(PlannedItem::reminder(reminder, date, 0), date);
    }
}

QList<SearchDoc> CalendarViewModel::searchDocuments(const SearchSources &sources) const
{
    const Date now = m_clock.now();
    struct Candidate {
        PlannedItem item;
        Date date;
    };
    QList<Candidate> nearest;
    visitSearchable(sources, yearsAround(m_calendar, now, 2, 2),
                    [&nearest](const PlannedItem &item, Date date) { nearest.append({item, date}); });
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

QList<SearchHit> CalendarViewModel::fullTextHits(const SearchQuery &query, const SearchSources &sources,
                                                 TimeSpan window) const
{
    const Date now = m_clock.now();
    const SearchTermMatcher matcher(query.terms);
    struct Scored {
        SearchHit hit;
        int score;
    };
    QList<Scored> scored;
    visitSearchable(sources, window, [&](const PlannedItem &item, Date date) {
        if (const int score = matcher.matchedTermCount(searchedText(*item.calendarItem(), u" "_s)); score > 0)
            scored.append({hitOf(item, date), score});
    });
    std::stable_sort(scored.begin(), scored.end(), [&query, now](const Scored &a, const Scored &b) {
        switch (query.mode) {
        case SearchQuery::Mode::All:
            return a.score != b.score ? a.score > b.score : distance(a.hit.date, now) < distance(b.hit.date, now);
        case SearchQuery::Mode::Latest:
            return a.hit.date > b.hit.date;
        case SearchQuery::Mode::Earliest:
            break;
        }
        return a.hit.date < b.hit.date;
    });
    QList<SearchHit> hits;
    hits.reserve(scored.size());
    for (const Scored &entry : std::as_const(scored))
        hits.append(entry.hit);
    return hits;
}

QList<SearchHit> CalendarViewModel::titleHits(const QString &query, const SearchSources &sources) const
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return {};
    const Date now = m_clock.now();
    QList<SearchHit> hits;
    // A missing title is matched as an empty one, not as the "Untitled" shown for it.
    visitSearchable(sources, yearsAround(m_calendar, now, 1, 1), [&](const PlannedItem &item, Date date) {
        if (item.calendarItem()->title().toLower().contains(needle))
            hits.append(hitOf(item, date));
    });
    std::stable_sort(hits.begin(), hits.end(), [now](const SearchHit &a, const SearchHit &b) {
        return distance(a.date, now) < distance(b.date, now);
    });
    return hits;
}

QCoro::Task<QList<SearchHit>> CalendarViewModel::search(QString query)
{
    if (!hasFullAccess())
        co_return QList<SearchHit>();
    // The full-text fallback reads what the ranking read.
    const TimeSpan window = yearsAround(m_calendar, m_clock.now(), 2, 2);
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<std::optional<SearchSources>> reading = searchSources(window);
    const std::optional<SearchSources> sources = co_await reading;
    if (!sources)
        co_return QList<SearchHit>();

    const Date start = m_clock.now();
    QFuture<QList<SearchHit>> ranking = QtConcurrent::run(
        [query, documents = searchDocuments(*sources), start] {
            return SearchDoc::rankCalendarHits(query, documents, start, rankedHits);
        });
    const QList<SearchHit> hits = co_await ranking;
    if (!self)
        co_return QList<SearchHit>();
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::Search, DiagnosticOperation::SearchQuery,
                                    hits.isEmpty() ? DiagnosticOutcome::Failure : DiagnosticOutcome::Success,
                                    m_clock.now().secondsSince(start));
    if (!hits.isEmpty())
        co_return hits;
    if (const SearchQuery fullText = searchTokens(query); !fullText.terms.isEmpty()) {
        if (QList<SearchHit> found = fullTextHits(fullText, *sources, window);
            !found.isEmpty())
            co_return found;
    }
    // The title search reads its own year either way.
    QCoro::Task<QList<SearchHit>> titles = searchTitles(query);
    co_return co_await titles;
}

QCoro::Task<QList<SearchHit>> CalendarViewModel::searchFullText(SearchQuery query)
{
    if (!hasFullAccess() || query.terms.isEmpty())
        co_return QList<SearchHit>();
    const TimeSpan window = scopeWindow(m_calendar, m_clock.now(), query.scope);
    QCoro::Task<std::optional<SearchSources>> reading = searchSources(window);
    const std::optional<SearchSources> sources = co_await reading;
    co_return sources ? fullTextHits(query, *sources, window) : QList<SearchHit>();
}

QCoro::Task<QList<SearchHit>> CalendarViewModel::searchTitles(QString query)
{
    if (!hasFullAccess() || query.trimmed().isEmpty())
        co_return QList<SearchHit>();
    QCoro::Task<std::optional<SearchSources>> reading = searchSources(yearsAround(m_calendar, m_clock.now(), 1, 1));
    const std::optional<SearchSources> sources = co_await reading;
    co_return sources ? titleHits(query, *sources) : QList<SearchHit>();
}

QCoro::Task<> CalendarViewModel::revealSearchHit(SearchHit hit)
{
    setAnchorDate(hit.date);
    if (m_mode == Mode::Week || m_mode == Mode::Month)
        setMode(Mode::Days);
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<> reloading = reload();
    co_await reloading;
    if (self)
        setSelectedID(hit.id);
}

} // namespace talvor
