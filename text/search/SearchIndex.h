#pragma once

#include "text/search/SearchDoc.h"
#include "text/search/SearchTerms.h"
#include "core/Date.h"

#include <QList>
#include <QSet>
#include <QString>

namespace talvor {

// One event occurrence or reminder as the live search of the quick panel reads it.
struct SearchEntry {
    // The hit shown for it; a reminder without a due date takes the time of each search.
    SearchHit hit;
    bool dated = true;
    // An event's end; a reminder is in every window.
    Date end;
    bool isEvent = true;
    // The calendar or list it is in, so that hidden ones are left out at each search.
    QString calendarID;
    // The stored title the title search reads (empty when missing, not the one shown for it).
    QString title;
    // The title, the notes and an event's location, joined by spaces.
    QString text;
};

// The searchable fields of the calendar's items, folded and split into words once, so that a
// keystroke of the live search is a look-up in memory. Immutable once made; its searches may
// run on any thread at the same time.
class SearchIndex {
public:
    SearchIndex() = default;
    explicit SearchIndex(QList<SearchEntry> entries);

    qsizetype size() const { return m_entries.size(); }

    // The events overlapping [windowStart, windowEnd) and every reminder, outside the hidden
    // calendars, that match at least one term: by matched terms then nearness to `now`, latest
    // first, or earliest first, as the query asks.
    QList<SearchHit> fullTextHits(const SearchQuery &query, Date windowStart, Date windowEnd, Date now,
                                  const QSet<QString> &hidden) const;
    // The same items whose lower-cased title holds the lower-cased, trimmed text, nearest to
    // `now` first.
    QList<SearchHit> titleHits(QStringView text, Date windowStart, Date windowEnd, Date now,
                               const QSet<QString> &hidden) const;

private:
    struct Prepared {
        SearchEntry entry;
        SearchTermMatcher::Text text;
        QString lowerTitle;
    };
    // Calls `visit` with each item in the window outside the hidden calendars and its date.
    template<typename Visit>
    void visit(Date windowStart, Date windowEnd, Date now, const QSet<QString> &hidden, Visit visit) const;

    QList<Prepared> m_entries;
};

} // namespace talvor
