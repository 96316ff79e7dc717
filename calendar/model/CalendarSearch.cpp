// The quick-search panel's searches over the calendar store.

#include "calendar/model/CalendarViewModel.h"

#include "app/core/AppSettings.h"
#include "diagnostics/DiagnosticsCenter.h"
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

constexpr int rankedDocuments = 400;
constexpr int rankedHits = 50;
constexpr int monthsPerYear = 12;

// The window of events around `now`: `before` years back to `after` years ahead.
TimeSpan yearsAround(const CivilCalendar &calendar, Date now, int before, int after)
{
    return {calendar.addingMonths(now, -before * monthsPerYear).value_or(now),
            calendar.addingMonths(now, after * monthsPerYear).value_or(now)};
}

// The texts that are there, in order, joined by `separator`.
QString joined(const QStringList &texts, const QString &separator)
{
    QStringList present;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(present), [](const QString &text) { return !text.isEmpty(); });
    return present.join(separator);
}

QString searchedText(const CalendarItem &item, const QString &separator)
{
    QStringList parts{item.title(), item.notes().value_or(QString())};
    if (item.entityType() == EntityType::Event)
        parts.append(item.location().value_or(QString()));
    return joined(parts, separator);
}

SearchHit hitOf(const PlannedItem &item, Date date)
{
    const std::optional<StoreCalendar> &calendar = item.calendarItem()->calendar();
    return {item.id(), item.title(), date, calendar ? calendarColorHex(calendar->color) : std::nullopt,
            item.asReminder() != nullptr};
}

double distance(Date a, Date b)
{
    return std::abs(a.secondsSince(b));
}

void sortByNearness(QList<SearchHit> &hits, Date now)
{
    std::stable_sort(hits.begin(), hits.end(),
                     [now](const SearchHit &a, const SearchHit &b) { return distance(a.date, now) < distance(b.date, now); });
}

} // namespace

QCoro::Task<bool> CalendarViewModel::visitSearchable(TimeSpan window, SearchVisit visit)
{
    const Date now = m_clock.now();
    const QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    for (const EventPtr &event : m_eventKit.events(window.start, window.end)) {
        if (!isHidden(*event, hidden))
            visit(PlannedItem::event(event), event->startDate().value_or(now));
    }
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<QList<ReminderPtr>> fetch = m_eventKit.allReminders();
    const QList<ReminderPtr> reminders = co_await fetch;
    if (!self)
        co_return false;
    for (const ReminderPtr &reminder : reminders) {
        if (!isHidden(*reminder, hidden)) {
            const Date date = dueDate(*reminder).value_or(now);
            visit(PlannedItem::reminder(reminder, date, 0), date);
        }
    }
    co_return true;
}

QCoro::Task<QList<SearchDoc>> CalendarViewModel::searchDocuments()
{
    const Date now = m_clock.now();
    QList<SearchDoc> documents;
    const auto add = [&documents](const PlannedItem &item, Date date) {
        const SearchHit hit = hitOf(item, date);
        documents.append({hit.id, hit.title, searchedText(*item.calendarItem(), u". "_s), hit.date, hit.colorHex,
                          hit.isReminder});
    };
    QCoro::Task<bool> visiting = visitSearchable(yearsAround(m_calendar, now, 2, 2), add);
    const bool visited = co_await visiting;
    if (!visited)
        co_return QList<SearchDoc>();
    std::stable_sort(documents.begin(), documents.end(), [now](const SearchDoc &a, const SearchDoc &b) {
        return distance(a.date, now) < distance(b.date, now);
    });
    if (documents.size() > rankedDocuments)
        documents.resize(rankedDocuments);
    co_return documents;
}

QCoro::Task<QList<SearchHit>> CalendarViewModel::search(QString query)
{
    if (!hasFullAccess())
        co_return QList<SearchHit>();
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<QList<SearchDoc>> building = searchDocuments();
    const QList<SearchDoc> documents = co_await building;
    if (!self)
        co_return QList<SearchHit>();

    const Date start = m_clock.now();
    QFuture<QList<SearchHit>> ranking =
        QtConcurrent::run([query, documents, start] { return SearchDoc::search(query, documents, start, rankedHits); });
    const QList<SearchHit> hits = co_await ranking;
    if (!self)
        co_return QList<SearchHit>();
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::Search, DiagnosticOperation::SearchQuery,
                                    hits.isEmpty() ? DiagnosticOutcome::Failure : DiagnosticOutcome::Success,
                                    m_clock.now().secondsSince(start));
    if (!hits.isEmpty())
        co_return hits;

    if (const QStringList terms = searchTokens(query); !terms.isEmpty()) {
        QCoro::Task<QList<SearchHit>> fullText = searchFullText({terms, SearchQuery::Scope::Any, SearchQuery::Mode::All});
        const QList<SearchHit> found = co_await fullText;
        if (!found.isEmpty() || !self)
            co_return found;
    }
    QCoro::Task<QList<SearchHit>> titles = searchTitles(query);
    const QList<SearchHit> found = co_await titles;
    co_return found;
}

QCoro::Task<QList<SearchHit>> CalendarViewModel::searchFullText(SearchQuery query)
{
    if (!hasFullAccess() || query.terms.isEmpty())
        co_return QList<SearchHit>();
    const Date now = m_clock.now();
    TimeSpan window = yearsAround(m_calendar, now, 2, 2);
    if (query.scope == SearchQuery::Scope::Past)
        window = {yearsAround(m_calendar, now, 5, 0).start, now};
    else if (query.scope == SearchQuery::Scope::Future)
        window = {now, yearsAround(m_calendar, now, 0, 2).end};

    const SearchTermMatcher matcher(query.terms);
    struct Scored {
        SearchHit hit;
        int score;
    };
    QList<Scored> scored;
    const auto add = [&](const PlannedItem &item, Date date) {
        if (const int score = matcher.matchedTermCount(searchedText(*item.calendarItem(), u" "_s)); score > 0)
            scored.append({hitOf(item, date), score});
    };
    QCoro::Task<bool> visiting = visitSearchable(window, add);
    const bool visited = co_await visiting;
    if (!visited)
        co_return QList<SearchHit>();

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
    co_return hits;
}

QCoro::Task<QList<SearchHit>> CalendarViewModel::searchTitles(QString query)
{
    const QString needle = query.trimmed().toLower();
    if (!hasFullAccess() || needle.isEmpty())
        co_return QList<SearchHit>();
    const Date now = m_clock.now();
    const TimeSpan window = yearsAround(m_calendar, now, 1, 1);
    QList<SearchHit> hits;
    // A missing title is matched as an empty one, not as the "Untitled" shown for it.
    const auto add = [&](const PlannedItem &item, Date date) {
        if (item.calendarItem()->title().toLower().contains(needle))
            hits.append(hitOf(item, date));
    };
    QCoro::Task<bool> visiting = visitSearchable(window, add);
    const bool visited = co_await visiting;
    if (!visited)
        co_return QList<SearchHit>();
    sortByNearness(hits, now);
    co_return hits;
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
