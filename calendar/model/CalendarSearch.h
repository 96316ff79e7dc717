#pragma once

#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "core/TimeSpan.h"
#include "planning/item/PlannedItem.h"
#include "text/search/SearchDoc.h"
#include "text/search/SearchIndex.h"
#include "text/search/SearchTerms.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class AppSettings;
class DiagnosticsCenter;
class StoreGateway;

// The quick panel's searches over the calendar store: the ranked search of the items nearest
// in time, and the live full-text and title searches over an index of five years back to two
// ahead that is read off the main thread and again after each change of the store. Events and
// reminders outside the hidden calendars; every search is empty unless both calendar and
// reminder access are full. Main thread.
class CalendarSearch : public QObject {
    Q_OBJECT

public:
    // What the searches read through the calendar's screen model.
    struct Reads {
        // Every reminder; none when the model went away while they were read.
        std::function<QCoro::Task<std::optional<QList<ReminderPtr>>>()> reminders;
        // A reminder's due date in the calendar's zone.
        std::function<std::optional<Date>(const Reminder &reminder)> dueDate;
    };

    CalendarSearch(StoreGateway &storeGateway, AppSettings &settings, DiagnosticsCenter &diagnostics, const Clock &clock,
                   const CivilCalendar &calendar, Reads reads, QObject *parent = nullptr);
    // Waits for a read of the index that is under way.
    ~CalendarSearch() override;

    // The best 50 of the 400 items nearest in time within two years either way, else the
    // full-text search over its terms, else the title search.
    QCoro::Task<QList<SearchHit>> search(QString query);
    // Items matching any of the terms, by `scope` (events within two years either way, five
    // years back or two years ahead; reminders whatever their date), ordered by `mode`.
    QCoro::Task<QList<SearchHit>> searchFullText(SearchQuery query);
    // Events within a year either way and reminders whose title contains the text, nearest
    // in time first.
    QCoro::Task<QList<SearchHit>> searchTitles(QString query);
    // Starts reading the index of the full-text and title searches when it is not current, so
    // that the first key typed waits less; nothing without full access.
    void prepareLiveSearch();

private:
    // What the searches read: the events of a window and every reminder, outside the hidden
    // calendars.
    struct SearchSources {
        QList<EventPtr> events;
        QList<ReminderPtr> reminders;
    };
    using SearchVisit = std::function<void(const PlannedItem &item, Date date)>;

    // None when the search went away while the reminders were read.
    QCoro::Task<std::optional<SearchSources>> searchSources(TimeSpan window);
    // Visits the events that overlap the window, then every reminder, each with its date: an
    // event's start, a reminder's due date or else now.
    void visitSearchable(const SearchSources &sources, TimeSpan window, const SearchVisit &visit) const;
    // The documents of the 400 items nearest in time to now.
    QList<SearchDoc> searchDocuments(const SearchSources &sources) const;
    // The live index; a search that follows a change waits for the read it started; none when
    // the search went away meanwhile.
    QCoro::Task<std::shared_ptr<const SearchIndex>> liveSearchIndex();
    void startSearchIndexRead();
    QCoro::Task<> readSearchIndex(std::shared_ptr<QPromise<std::shared_ptr<const SearchIndex>>> promise,
                                  quint64 changes);
    bool searchIndexIsCurrent(Date now) const;

    StoreGateway &m_storeGateway;
    AppSettings &m_settings;
    DiagnosticsCenter &m_diagnostics;
    const Clock &m_clock;
    const CivilCalendar &m_calendar;
    Reads m_reads;
    // Changes of the store and of reminder access seen so far.
    quint64 m_storeChanges = 0;
    // The index, the store changes and the moment it was read at; the read under way with
    // the changes and revision it started at.
    std::shared_ptr<const SearchIndex> m_searchIndex;
    quint64 m_searchIndexChanges = 0;
    quint64 m_searchIndexRevision = 0;
    Date m_searchIndexRead;
    std::optional<QFuture<std::shared_ptr<const SearchIndex>>> m_searchIndexReading;
    quint64 m_searchIndexReadingChanges = 0;
    quint64 m_searchIndexReadingRevision = 0;
    QFuture<std::shared_ptr<const SearchIndex>> m_searchIndexWork;
    bool m_searchIndexReadQueued = false;
};

// "#RRGGBB" of a colour in sRGB, each component rounded to 0...255; none for an invalid colour.
std::optional<QString> calendarColorHex(const QColor &color);

} // namespace talvor
