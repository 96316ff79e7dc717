/*
 * Checks the search index against a small fixed set of events and reminders built by the helpers
 * below. Times are counted in days from Date(0), with the search held on day 100 and a window from
 * day 0 to day 200, so each expected order can be worked out by hand. The full-text tests pass
 * typed words through searchTokens first, while the title tests hand over the typed text as it is.
 * Each test function builds its own index, and hits are compared by their titles in order.
 */
#include "text/search/SearchIndex.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

// The live search's index answers as a scan of the same items would: events in the window,
// every reminder, hidden calendars left out, ordered as the query asks.

namespace {

constexpr double day = 86400;

// Makes an event of one hour. The notes go into the searched text only, after the title, which is
// what lets the tests tell a full-text hit from a title hit.
SearchEntry event(const QString &title, double startDay, const QString &notes = {}, const QString &calendar = u"work"_s)
{
    SearchEntry entry;
    entry.hit = {u"event-"_s + title, title, Date(startDay * day), std::nullopt, false};
    entry.end = Date(startDay * day + 3600);
    entry.calendarID = calendar;
    entry.title = title;
    entry.text = notes.isEmpty() ? title : title + u' ' + notes;
    return entry;
}

// Without a due day the hit gets Date(0) as a filler and dated is false.
// undatedRemindersTakeTheSearchTime checks that the filler doesn't reach the results.
SearchEntry reminder(const QString &title, std::optional<double> dueDay)
{
    SearchEntry entry;
    entry.hit = {u"reminder-"_s + title, title, Date(dueDay.value_or(0) * day), std::nullopt, true};
    entry.dated = dueDay.has_value();
    entry.isEvent = false;
    entry.calendarID = u"list"_s;
    entry.title = title;
    entry.text = title;
    return entry;
}

const Date now(100 * day);
const Date windowStart(0);
const Date windowEnd(200 * day);

// Holds one entry for each reason to be left out or kept: day 300 lies past the window, "secret"
// is the calendar the tests hide, and the reminder of day 900 is found in spite of its date.
SearchIndex index()
{
    return SearchIndex({event(u"Встреча с Олегом"_s, 101), event(u"Budget review"_s, 90, u"Room 4, 10:30"_s),
                        event(u"Café with Léa"_s, 150), event(u"Встреча в архиве"_s, 300),
                        event(u"Secret встреча"_s, 100, {}, u"secret"_s), reminder(u"Renew passport"_s, 900),
                        reminder(u"Pay rent"_s, std::nullopt), event(u"Встречать гостей"_s, 98)});
}

QStringList hitTitles(const QList<SearchHit> &hits)
{
    QStringList found;
    for (const SearchHit &hit : hits)
        found.append(hit.title);
    return found;
}

} // namespace

class SearchIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullText_data();
    void fullText();
    void titles_data();
    void titles();
    void undatedRemindersTakeTheSearchTime();
};

void SearchIndexTest::fullText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("hits");
    // Day 101 is one day from the search and day 98 is two, which gives the order. The hidden
    // event of day 100 would otherwise come first.
    QTest::newRow("a prefix, nearest first, hidden and out of the window left out")
        << u"встре"_s << int(SearchQuery::Mode::All) << QStringList{u"Встреча с Олегом"_s, u"Встречать гостей"_s};
    QTest::newRow("a whole word inside a text") << u"review"_s << int(SearchQuery::Mode::All)
                                                << QStringList{u"Budget review"_s};
    QTest::newRow("folded") << u"CAFE lea"_s << int(SearchQuery::Mode::All) << QStringList{u"Café with Léa"_s};
    QTest::newRow("digits in the notes") << u"10:30"_s << int(SearchQuery::Mode::All)
                                         << QStringList{u"Budget review"_s};
    QTest::newRow("reminders whatever their date") << u"passport"_s << int(SearchQuery::Mode::All)
                                                   << QStringList{u"Renew passport"_s};
    // The first title matches both terms. The second matches only "встреча", as the beginning of
    // "встречать", and is still a hit.
    QTest::newRow("more terms rank first") << u"встреча олегом"_s << int(SearchQuery::Mode::All)
                                           << QStringList{u"Встреча с Олегом"_s, u"Встречать гостей"_s};
    // Day 101 comes before day 98 here, and the next row turns the two round.
    QTest::newRow("latest first") << u"встреча"_s << int(SearchQuery::Mode::Latest)
                                  << QStringList{u"Встреча с Олегом"_s, u"Встречать гостей"_s};
    QTest::newRow("earliest first") << u"встреча"_s << int(SearchQuery::Mode::Earliest)
                                    << QStringList{u"Встречать гостей"_s, u"Встреча с Олегом"_s};
    QTest::newRow("nothing") << u"zebra"_s << int(SearchQuery::Mode::All) << QStringList{};
}

void SearchIndexTest::fullText()
{
    QFETCH(QString, typed);
    QFETCH(int, mode);
    QFETCH(QStringList, hits);
    SearchQuery query = searchTokens(typed);
    // Set after searchTokens, which leaves the mode at All for plain words.
    query.mode = SearchQuery::Mode(mode);
    const QList<SearchHit> found = index().fullTextHits(query, windowStart, windowEnd, now, {u"secret"_s});
    QCOMPARE(hitTitles(found), hits);
    // The same count of terms as matching each text on its own gives.
    const SearchTermMatcher matcher(query.terms);
    // The matcher sees the title alone. "Budget review" is exempt because the row for "10:30"
    // finds it through its notes.
    for (const SearchHit &hit : found)
        QVERIFY(matcher.matchedTermCount(hit.title) > 0 || hit.title == u"Budget review");
}

void SearchIndexTest::titles_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("hits");
    // Spaces around the typed text and its case don't matter. "Room" in the next row stands only
    // in the notes, so a title search must not find it.
    QTest::newRow("inside a title, nearest first") << u" ВСТРЕЧ "_s
                                                   << QStringList{u"Встреча с Олегом"_s, u"Встречать гостей"_s};
    QTest::newRow("not the notes") << u"room"_s << QStringList{};
    QTest::newRow("blank") << u"  "_s << QStringList{};
}

void SearchIndexTest::titles()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, hits);
    QCOMPARE(hitTitles(index().titleHits(typed, windowStart, windowEnd, now, {u"secret"_s})), hits);
}

// "Pay rent" has no due day, so its hit must carry the time of the search, day 100, and not the
// filler day 0.
void SearchIndexTest::undatedRemindersTakeTheSearchTime()
{
    const QList<SearchHit> hits = index().titleHits(u"rent"_s, windowStart, windowEnd, now, {});
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.first().date, now);
}

TALVOR_TEST_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
