/*
 * Answers searches from memory: the constructor folds each entry's text and lower-cases its title
 * once, and the searches then walk the prepared entries through `visit`. That walk drops what is
 * hidden or outside the window and supplies the date to use. The two searches differ in their
 * match test and their order, and they return copies of the stored hits with that date written in.
 */
#include "text/search/SearchIndex.h"

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

double distance(Date a, Date b)
{
    // Past and future count alike: an hour ago is as near as an hour ahead.
    return std::abs(a.secondsSince(b));
}

} // namespace

SearchIndex::SearchIndex(QList<SearchEntry> entries)
{
    m_entries.reserve(entries.size());
    for (SearchEntry &entry : entries) {
        // The derived texts are read from `entry` before the append below moves it away.
        SearchTermMatcher::Text text = SearchTermMatcher::prepared(entry.text);
        QString lowerTitle = entry.title.toLower();
        m_entries.append({std::move(entry), std::move(text), std::move(lowerTitle)});
    }
}

template<typename Visit>
void SearchIndex::visit(Date windowStart, Date windowEnd, Date now, const QSet<QString> &hidden, Visit visit) const
{
    // Events first, then reminders, as the entries came.
    for (int pass = 0; pass < 2; ++pass) {
        const bool events = pass == 0;
        for (const Prepared &prepared : m_entries) {
            const SearchEntry &entry = prepared.entry;
            if (entry.isEvent != events || (!hidden.isEmpty() && hidden.contains(entry.calendarID)))
                continue;
            // An event that ends exactly at `windowStart` or begins exactly at `windowEnd` is left
            // out.
            if (events && !(entry.hit.date < windowEnd && entry.end > windowStart))
                continue;
            visit(prepared, entry.dated ? entry.hit.date : now);
        }
    }
}

QList<SearchHit> SearchIndex::fullTextHits(const SearchQuery &query, Date windowStart, Date windowEnd, Date now,
                                           const QSet<QString> &hidden) const
{
    const SearchTermMatcher matcher(query.terms);
    struct Scored {
        // Points into `m_entries`, which a search does not change, so that sorting moves small
        // records and a hit is copied only once the order is settled.
        const Prepared *item;
        Date date;
        int score;
    };
    QList<Scored> scored;
    visit(windowStart, windowEnd, now, hidden, [&](const Prepared &item, Date date) {
        if (const int score = matcher.matchedTermCount(item.text); score > 0)
            scored.append({&item, date, score});
    });
    // Stable, so that equal items keep the order of the visit, events before reminders. In mode
    // `All` two matched terms three days away go before one matched term today; a reminder without
    // a date has distance 0 and leads its score.
    std::stable_sort(scored.begin(), scored.end(), [&query, now](const Scored &a, const Scored &b) {
        switch (query.mode) {
        case SearchQuery::Mode::All:
            return a.score != b.score ? a.score > b.score : distance(a.date, now) < distance(b.date, now);
        case SearchQuery::Mode::Latest:
            return a.date > b.date;
        case SearchQuery::Mode::Earliest:
            break;
        }
        return a.date < b.date;
    });
    QList<SearchHit> hits;
    hits.reserve(scored.size());
    for (const Scored &entry : std::as_const(scored)) {
        SearchHit hit = entry.item->entry.hit;
        hit.date = entry.date;
        hits.append(std::move(hit));
    }
    return hits;
}

QList<SearchHit> SearchIndex::titleHits(QStringView text, Date windowStart, Date windowEnd, Date now,
                                        const QSet<QString> &hidden) const
{
    const QString needle = text.trimmed().toString().toLower();
    // An empty needle is contained in every title and would return the whole window.
    if (needle.isEmpty())
        return {};
    QList<SearchHit> hits;
    visit(windowStart, windowEnd, now, hidden, [&](const Prepared &item, Date date) {
        if (item.lowerTitle.contains(needle)) {
            hits.append(item.entry.hit);
            hits.last().date = date;
        }
    });
    std::stable_sort(hits.begin(), hits.end(), [now](const SearchHit &a, const SearchHit &b) {
        return distance(a.date, now) < distance(b.date, now);
    });
    return hits;
}

} // namespace talvor
