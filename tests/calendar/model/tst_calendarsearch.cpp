/*
 * Runs the calendar's searches against a store of known items and a fixed clock, and checks what
 * they find, in which order and how far from today they reach. Three ways in are compared: the
 * main search, the full text search with a scope and an order, and the title search. Each test
 * builds its own SearchScreen, so changes to the store, the access rights or the view don't reach
 * the next test. The later tests cover hidden calendars, changes to the store, denied access and
 * jumping to a hit.
 */
#include "localization/Localization.h"
#include "platform/eventstore/CalendarQColor.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Mode = CalendarViewModel::Mode;
using SearchHit = CalendarViewModel::SearchHit;

// Cut to three hits by default. A single expected line therefore still proves that there was no
// second hit, unless the caller passes a count of 1.
QStringList hitLines(const QList<SearchHit> &hits, qsizetype count = 3)
{
    QStringList lines;
    for (const SearchHit &hit : hits.mid(0, count))
        lines.append(QStringLiteral("%1 %2%3")
                         .arg(hit.title, hit.date.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                              hit.isReminder ? QStringLiteral(" reminder") : QString()));
    return lines;
}

// The clock stands on Saturday 1 March 2025, 13:00 in Berlin. The store holds a daily stand-up
// over four years, two years either way, and items near and far from today.
struct SearchScreen : CalendarScreen {
    // Initialized after the base, whose tree it needs, and before the constructor body, which
    // hides this calendar by its identifier.
    StoreCalendar secret = tree.addCalendar(QStringLiteral("Secret"));

    SearchScreen()
    {
        settings.setHiddenCalendarIDs({secret.identifier});
        // The times carry a zone, so the stand-up stays at 9:00 through clock changes. UNTIL lies
        // after 9:00 on 28 February 2027, which makes that day the last of 1461 occurrences.
        tree.put(tree.calendar(), QStringLiteral("standup.ics"),
                 GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:standup\nDTSTAMP:20250301T120000Z\n"
                                                              "DTSTART;TZID=Europe/Berlin:20230301T090000\n"
                                                              "DTEND;TZID=Europe/Berlin:20230301T091500\n"
                                                              "RRULE:FREQ=DAILY;UNTIL=20270228T235959Z\n"
                                                              "SUMMARY:Standup\nDESCRIPTION:daily sync\nEND:VEVENT")}));
        putEvent(QStringLiteral("Budget review"), talvor::test::local(2025, 3, 20, 10), talvor::test::local(2025, 3, 20, 11), std::nullopt,
                 QStringLiteral("LOCATION:Room 4\n"));
        putEvent(QStringLiteral("Quarterly offsite"), talvor::test::local(2026, 9, 15, 9), talvor::test::local(2026, 9, 15, 17));
        putEvent(QStringLiteral("Dentist appointment"), talvor::test::local(2022, 6, 1, 8), talvor::test::local(2022, 6, 1, 9));
        putEvent(QStringLiteral("Work on it"), talvor::test::local(2025, 12, 1, 9), talvor::test::local(2025, 12, 1, 10));
        // Shares the word "budget" with the review, so a search that ignored the hidden calendar
        // would return two hits.
        putEvent(QStringLiteral("Secret budget"), talvor::test::local(2025, 3, 3, 9), talvor::test::local(2025, 3, 3, 10), secret);
        // Has no SUMMARY, to test items without a title. 10:00 UTC is 11:00 in Berlin in early
        // March.
        tree.put(tree.calendar(), QStringLiteral("untitled.ics"),
                 GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:untitled\nDTSTAMP:20250301T120000Z\n"
                                                              "DTSTART:20250303T100000Z\nDTEND:20250303T110000Z\n"
                                                              "END:VEVENT")}));
        // One reminder without a date, one four years ahead and one almost four years back, the
        // last two outside the range in which events are found.
        putReminder(QStringLiteral("Pay rent"), std::nullopt);
        putReminder(QStringLiteral("Renew passport"), talvor::test::local(2029, 5, 1, 9));
        putReminder(QStringLiteral("Call mom"), talvor::test::local(2021, 5, 1, 18), std::nullopt, false,
                    QStringLiteral("DESCRIPTION:about the 10:30 train\n"));
    }

    // These wrappers wait for the task to finish, so the tests can compare results directly.
    QList<SearchHit> search(const QString &query) { return waitForTask(model.search(query)); }
    QList<SearchHit> fullText(const QStringList &terms, SearchQuery::Scope scope,
                              SearchQuery::Mode mode = SearchQuery::Mode::All)
    {
        return waitForTask(model.searchFullText({terms, scope, mode}));
    }
    QList<SearchHit> titles(const QString &query) { return waitForTask(model.searchTitles(query)); }
};

} // namespace

class CalendarSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. The language is shared by the whole process, and the expected
    // "Untitled" is its English text.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void rankingFindsNearItems();
    void farItemsComeFromTheFullTextSearch();
    void queriesWithoutTermsGoToTheTitles();
    void fullTextScopesAndOrders();
    void titleSearch();
    void searchReadsEverySeriesOfItsWindow();
    void hiddenCalendarsAreNeverSearched();
    void liveSearchFollowsTheStore();
    void noSearchWithoutBothAccesses();
    void revealingAHit();
};

void CalendarSearchTest::rankingFindsNearItems()
{
    SearchScreen screen;
    const QList<SearchHit> hits = screen.search(u"budget"_qs);
    QCOMPARE(hitLines(hits), QStringList{u"Budget review 2025-03-20 10:00"_qs});
    // The hit carries the colour of the calendar that holds the event, as a hex string.
    QCOMPARE(hits.first().colorHex, calendarColorHex(qColor(screen.tree.calendar().color)));
    QVERIFY(hits.first().id.startsWith(u"event-tvevent1:"_qs));
    // Exactly one entry for the one search made so far.
    QCOMPARE(screen.diagnostics.ran(), QStringList{u"feature search/search_query/success timed"_qs});

    // The nearest of the 400 nearest first among equals; at most 50.
    const QList<SearchHit> standups = screen.search(u"standup"_qs);
    // The series has far more occurrences than the limit. At 13:00 today's stand-up is 4 hours
    // away, tomorrow's 20 and yesterday's 28, hence today before tomorrow.
    QCOMPARE(standups.size(), 50);
    QCOMPARE(hitLines(standups, 2), (QStringList{u"Standup 2025-03-01 09:00"_qs, u"Standup 2025-03-02 09:00"_qs}));
    // Undated reminders stand at the time of the search.
    QCOMPARE(hitLines(screen.search(u"rent"_qs)), QStringList{u"Pay rent 2025-03-01 13:00 reminder"_qs});
}

void CalendarSearchTest::farItemsComeFromTheFullTextSearch()
{
    SearchScreen screen;
    // Eighteen months ahead, so the hit comes from the second, wider search. The entry checked
    // next says failure although the user gets a result.
    QCOMPARE(hitLines(screen.search(u"offsite"_qs)), QStringList{u"Quarterly offsite 2026-09-15 09:00"_qs});
    QCOMPARE(screen.diagnostics.ran(), QStringList{u"feature search/search_query/failure timed"_qs});
    // Reminders whatever their date, by their notes too.
    QCOMPARE(hitLines(screen.search(u"passport"_qs)), QStringList{u"Renew passport 2029-05-01 09:00 reminder"_qs});
    // The words stand in the other order in the notes and not in the title, so neither a phrase
    // match nor a title match would find this.
    QCOMPARE(hitLines(screen.search(u"train 10:30"_qs)), QStringList{u"Call mom 2021-05-01 18:00 reminder"_qs});
    // Beyond two years the main search finds nothing.
    QVERIFY(screen.search(u"dentist"_qs).isEmpty());
}

void CalendarSearchTest::queriesWithoutTermsGoToTheTitles()
{
    SearchScreen screen;
    // The query holds no word that the term search would use, so it is matched as a piece of a
    // title. The event is nine months ahead, inside the year that the title search covers.
    QCOMPARE(hitLines(screen.search(u"on it"_qs)), QStringList{u"Work on it 2025-12-01 09:00"_qs});
}

void CalendarSearchTest::fullTextScopesAndOrders()
{
    SearchScreen screen;
    // June 2022 is more than two years back. Any doesn't reach that far, Future looks the other
    // way, and only Past finds it.
    QVERIFY(screen.fullText({u"dentist"_qs}, SearchQuery::Scope::Any).isEmpty());
    QVERIFY(screen.fullText({u"dentist"_qs}, SearchQuery::Scope::Future).isEmpty());
    QCOMPARE(hitLines(screen.fullText({u"dentist"_qs}, SearchQuery::Scope::Past)),
             QStringList{u"Dentist appointment 2022-06-01 08:00"_qs});
    // No terms means no hits, not all items of the scope.
    QVERIFY(screen.fullText({}, SearchQuery::Scope::Past).isEmpty());

    // More matched terms first, then nearest.
    QCOMPARE(hitLines(screen.fullText({u"daily"_qs, u"standup"_qs, u"budget"_qs}, SearchQuery::Scope::Any), 2),
             (QStringList{u"Standup 2025-03-01 09:00"_qs, u"Standup 2025-03-02 09:00"_qs}));
    // No limit: the 729 stand-ups of the next two years and the review.
    const QList<SearchHit> all = screen.fullText({u"standup"_qs, u"budget"_qs}, SearchQuery::Scope::Future);
    // 1 March 2025 to 28 February 2027 are 730 days. Today's stand-up at 9:00 is over by 13:00,
    // which leaves 729, and the review adds one.
    QCOMPARE(all.size(), 729 + 1);
    // Latest and Earliest order by date alone, not by distance from today, so the two ends of the
    // series come first.
    QCOMPARE(hitLines(screen.fullText({u"standup"_qs}, SearchQuery::Scope::Future, SearchQuery::Mode::Latest), 1),
             QStringList{u"Standup 2027-02-28 09:00"_qs});
    QCOMPARE(hitLines(screen.fullText({u"standup"_qs}, SearchQuery::Scope::Past, SearchQuery::Mode::Earliest), 1),
             QStringList{u"Standup 2023-03-01 09:00"_qs});
}

void CalendarSearchTest::titleSearch()
{
    SearchScreen screen;
    // Case and surrounding white space, including the line break, don't matter.
    QCOMPARE(hitLines(screen.titles(u"  BUDGET \n"_qs)), QStringList{u"Budget review 2025-03-20 10:00"_qs});
    // A year either way for events; reminders whatever their date.
    QVERIFY(screen.titles(u"offsite"_qs).isEmpty());
    QCOMPARE(hitLines(screen.titles(u"passport"_qs)), QStringList{u"Renew passport 2029-05-01 09:00 reminder"_qs});
    // A missing title shows as "Untitled" but is searched as an empty one.
    QVERIFY(screen.titles(u"untitled"_qs).isEmpty());
    // The main search goes by the title as shown, so here the word does match.
    QCOMPARE(hitLines(screen.search(u"untitled"_qs)), QStringList{u"Untitled 2025-03-03 11:00"_qs});
    // A blank query gives nothing; taken as an empty piece of text it would match each title.
    QVERIFY(screen.titles(u"   "_qs).isEmpty());
}

void CalendarSearchTest::searchReadsEverySeriesOfItsWindow()
{
    SearchScreen screen;
    // Twenty more daily series over the four years: more occurrences than one read may give.
    // The one to find starts last, and a read of the years at once would leave it out.
    for (int i = 0; i <= 20; ++i) {
        // The uid also names the file, so it has to differ for each series or one would replace
        // another.
        const QString uid = QStringLiteral("series-%1").arg(i);
        // The last series begins on 2 March 2023 and the others on the 1st. With 20 times 1461 and
        // once 1460, the loop adds 30,680 occurrences.
        screen.tree.put(screen.tree.calendar(), uid + QStringLiteral(".ics"),
                        GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\n"
                                                                     "DTSTART;TZID=Europe/Berlin:2023030%2T070000\n"
                                                                     "DTEND;TZID=Europe/Berlin:2023030%2T071500\n"
                                                                     "RRULE:FREQ=DAILY;UNTIL=20270228T235959Z\n"
                                                                     "SUMMARY:%3\nEND:VEVENT")
                                                          .arg(uid, i == 20 ? QStringLiteral("2") : QStringLiteral("1"),
                                                               i == 20 ? QStringLiteral("Zebra crossing") : uid)}));
    }
    // Only asks whether the series is found at all, as a read that was cut short would lose it
    // completely.
    QVERIFY(!screen.fullText({u"zebra"_qs}, SearchQuery::Scope::Any).isEmpty());
    QVERIFY(!screen.titles(u"zebra"_qs).isEmpty());
}

void CalendarSearchTest::hiddenCalendarsAreNeverSearched()
{
    SearchScreen screen;
    // Each of the three searches is asked, since each could miss the filter on its own.
    QVERIFY(screen.search(u"secret"_qs).isEmpty());
    QVERIFY(screen.fullText({u"secret"_qs}, SearchQuery::Scope::Any).isEmpty());
    QVERIFY(screen.titles(u"secret"_qs).isEmpty());
    QCOMPARE(hitLines(screen.search(u"budget"_qs)), QStringList{u"Budget review 2025-03-20 10:00"_qs});
}

// The live search answers from its index, which the store's change signal renews: an event
// saved or removed after a search is found or gone at the next one.
void CalendarSearchTest::liveSearchFollowsTheStore()
{
    SearchScreen screen;
    // Searching before the save matters: otherwise an index first filled by the later search would
    // contain the event anyway, and the test would not show that it is renewed.
    QVERIFY(screen.fullText({u"zeppelin"_qs}, SearchQuery::Scope::Any).isEmpty());
    // The store behind the screen itself, so that its change signal is the one the model gets.
    EventStore &store = screen.storeGateway.store();
    const EventPtr event = store.newEvent();
    event->setCalendar(*store.defaultCalendar(EntityType::Event));
    event->setTitle(u"Zeppelin tour"_qs);
    event->setStartDate(talvor::test::local(2025, 3, 5, 10));
    event->setEndDate(talvor::test::local(2025, 3, 5, 12));
    QVERIFY(store.saveEvent(event, Span::ThisEvent).hasValue());
    QCOMPARE(hitLines(screen.fullText({u"zeppelin"_qs}, SearchQuery::Scope::Any)),
             QStringList{u"Zeppelin tour 2025-03-05 10:00"_qs});
    // Part of a word is enough for the title search.
    QCOMPARE(hitLines(screen.titles(u"zeppel"_qs)), QStringList{u"Zeppelin tour 2025-03-05 10:00"_qs});
    // Both searches are asked again afterwards, because an entry left in the index would still
    // show the removed event.
    QVERIFY(store.removeEvent(event, Span::ThisEvent).hasValue());
    QVERIFY(screen.fullText({u"zeppelin"_qs}, SearchQuery::Scope::Any).isEmpty());
    QVERIFY(screen.titles(u"zeppel"_qs).isEmpty());
}

void CalendarSearchTest::noSearchWithoutBothAccesses()
{
    SearchScreen screen;
    // Only reminders are denied. The review is an event, so finding nothing shows that one missing
    // permission stops the whole search.
    QVERIFY(screen.tree.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied).hasValue());
    // Makes the gateway take up the status that was just changed beneath it.
    screen.storeGateway.refreshAccess();
    QVERIFY(screen.search(u"budget"_qs).isEmpty());
    QVERIFY(screen.fullText({u"budget"_qs}, SearchQuery::Scope::Any).isEmpty());
    QVERIFY(screen.titles(u"budget"_qs).isEmpty());
    // A search that was not allowed leaves no entry, not even one for a failure.
    QVERIFY(screen.diagnostics.ran().isEmpty());
}

void CalendarSearchTest::revealingAHit()
{
    SearchScreen screen;
    screen.model.setMode(Mode::Month);
    screen.model.setDayCount(3);
    // Set again so that the month is shown whatever setting the count did to the mode, with the
    // count of three still kept.
    screen.model.setMode(Mode::Month);
    const SearchHit hit = screen.search(u"budget"_qs).first();
    // Waited for, because the items checked at the end are those of the newly shown days.
    waitForTask(screen.model.revealSearchHit(hit));
    // Revealing leaves the month for day columns and takes the earlier count of three, not a
    // default.
    QCOMPARE(screen.model.mode(), Mode::Days);
    QCOMPARE(screen.model.dayCount(), 3);
    // The anchor takes the hit's full date, 10:00 included, not just its day.
    QCOMPARE(screen.model.anchorDate(), hit.date);
    QCOMPARE(screen.model.selectedID(), std::optional(hit.id));
    // Selecting the id is not enough: the item itself has to be among those loaded for the new
    // range.
    QVERIFY(std::any_of(screen.model.items().begin(), screen.model.items().end(),
                        [&hit](const PlannedItem &item) { return item.id() == hit.id; }));
}

TALVOR_TEST_MAIN(CalendarSearchTest)
#include "tst_calendarsearch.moc"
