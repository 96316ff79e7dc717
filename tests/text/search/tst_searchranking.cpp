/*
 * Pins the scores of single documents first, then the order that the calendar and note rankings
 * make of them. The score table shows the parts a score is built from, and the ranking tests rest
 * on the same numbers. Calendar hits are merged by id and break ties by distance from the given
 * date, while notes keep the order they came in. Both rankings leave out documents that score 0
 * and cut the list at a limit. The last tests cover queries without usable terms and the date line
 * of a hit.
 */
#include "text/search/SearchDoc.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The text begins with the title, so a word of the title is found in the text as well. The days
// count from Date(0), which the ranking tests pass as the current date; negative days lie in the
// past.
SearchDoc document(const QString &id, const QString &title, const QString &text = {}, double days = 0)
{
    return {id, title, text.isEmpty() ? title : title + u". "_s + text, Date(days * 86400), std::nullopt, false};
}

QStringList idsOf(const QList<SearchHit> &hits)
{
    QStringList ids;
    for (const SearchHit &hit : hits)
        ids.append(hit.id);
    return ids;
}

// Prepares the query once and takes the terms from the prepared form, because score() wants both:
// the whole query for phrase matches and the terms for single words.
double scoreOf(const SearchDoc &doc, const QString &query)
{
    const QString prepared = SearchDoc::prepared(query);
    return SearchDoc::score(doc, prepared, SearchDoc::queryTerms(prepared));
}

} // namespace

class SearchRankingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scores_data();
    void scores();
    void calendarRankingOrderAndLimit();
    void calendarTiesGoToTheNearerDate();
    void noteRankingKeepsTheGivenOrder();
    void noteRankingOnAPoolOfOneThread();
    void queriesWithoutTerms();
    void dateText();
};

void SearchRankingTest::scores_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<double>("score");

    // 1000 for a query that equals the whole title and 30 for its one term, which is a word of the
    // title. With two such terms, as in the next row, it makes 1000 + 30 + 30 = 1060.
    QTest::newRow("the whole title, folded") << u"Zahnärztin"_s << QString() << u"  ZAHNARZTIN "_s << 1000.0 + 30;
    QTest::newRow("worked: exact title") << u"Project Review"_s << QString() << u"project review"_s << 1060.0;
    // "project" is a title word and gives 30. "reviews" only begins with "review" and gives 18.
    // The words don't stand together as typed, so nothing is added for the phrase.
    QTest::newRow("worked: words apart") << u"Reviews of the project"_s << QString() << u"project review"_s << 48.0;
    // 90 for the phrase found in the text and 6 for each of the two terms found there: 90 + 6 + 6
    // = 102.
    QTest::newRow("worked: in the text") << u"Weekly sync"_s << u"project review notes"_s << u"project review"_s
                                         << 102.0;
    // 200 for the phrase inside the title and 30 for the word. The text holds the title too, but
    // adds nothing on top.
    QTest::newRow("inside the title") << u"Budget review"_s << QString() << u"budget"_s << 200.0 + 30;
    QTest::newRow("a title word begins with it") << u"Budgeting"_s << QString() << u"budg"_s << 200.0 + 18;
    QTest::newRow("a title word that is a prefix of the term") << u"Rev notes"_s << QString() << u"review"_s << 0.0;
    // A title word one edit away from the term gives 8, whether a letter is changed, missing or
    // extra. Two swapped letters take two such edits and give nothing.
    QTest::newRow("one letter changed") << u"Dentist"_s << QString() << u"dantist"_s << 8.0;
    QTest::newRow("one letter missing") << u"Review"_s << QString() << u"reviw"_s << 8.0;
    QTest::newRow("one letter extra") << u"Review"_s << QString() << u"revieww"_s << 8.0;
    QTest::newRow("two letters swapped") << u"Review"_s << QString() << u"reveiw"_s << 0.0;
    // "gum" is one letter from "gym", but a term of three letters gets no such tolerance.
    QTest::newRow("short terms need exact words") << u"Gym"_s << QString() << u"gum"_s << 0.0;
    QTest::newRow("short term found in the text") << u"Gym"_s << u"with gum"_s << u"gum"_s << 90.0 + 6;
    QTest::newRow("words over title and notes") << u"Call Ana"_s << u"about the invoice"_s << u"ana invoice"_s
                                                << 30.0 + 6;
    // Terms are not merged, so the one title word counts for both: 30 + 30. The phrase "budget
    // budget" is not in the title and adds nothing.
    QTest::newRow("a word twice counts twice") << u"Budget"_s << QString() << u"budget budget"_s << 60.0;
    QTest::newRow("full width and case") << u"Meeting"_s << QString() << u"ＭＥＥＴ"_s << 200.0 + 18;
    // The dash breaks the phrase, so the 200 is missing and only the two words count.
    QTest::newRow("inner punctuation must be as written") << u"Q3 - budget"_s << QString() << u"q3 budget"_s
                                                          << 30.0 + 30;
    QTest::newRow("Cyrillic with ё") << u"Встреча с Алёной"_s << QString() << u"АЛЕНОЙ"_s << 200.0 + 30;
    QTest::newRow("nothing") << u"Lunch"_s << u"with Li"_s << u"budget"_s << 0.0;
}

void SearchRankingTest::scores()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(double, score);
    QCOMPARE(scoreOf(document(u"d"_s, title, text), query), score);
}

void SearchRankingTest::calendarRankingOrderAndLimit()
{
    const QList<SearchDoc> documents{
        document(u"far-exact"_s, u"Standup"_s, {}, 40),
        document(u"near-prefix"_s, u"Standups archive"_s, {}, 1),
        document(u"notes"_s, u"Standup notes"_s, {}, 0),
        document(u"near-exact"_s, u"Standup"_s, {}, -2),
        document(u"unrelated"_s, u"Lunch"_s),
        // The last document with an id takes its place with its own, lower, score.
        document(u"notes"_s, u"Daily"_s, u"standup notes"_s, 0),
    };
    // Both exact titles score 1030, and day -2 is nearer than day 40. "Standups archive" scores
    // 200 + 18 = 218. The first "notes" document would score 230 and come before it, but the later
    // one replaces it with 90 + 6 = 96 and falls to the end.
    QCOMPARE(idsOf(SearchDoc::rankCalendarHits(u"standup"_s, documents, Date(0), 10)),
             (QStringList{u"near-exact"_s, u"far-exact"_s, u"near-prefix"_s, u"notes"_s}));
    // The limit is applied after sorting, so it keeps the best two and not the first two given.
    QCOMPARE(idsOf(SearchDoc::rankCalendarHits(u"standup"_s, documents, Date(0), 2)),
             (QStringList{u"near-exact"_s, u"far-exact"_s}));
    QCOMPARE(SearchDoc::rankCalendarHits(u"lunch"_s, documents, Date(0), 10), QList<SearchHit>{documents[4].hit()});
    QVERIFY(SearchDoc::rankCalendarHits(u"budget"_s, documents, Date(0), 10).isEmpty());
}

// With equal scores the distance counts in either direction: 2 days ahead, then 3 days back, then
// 5 days ahead.
void SearchRankingTest::calendarTiesGoToTheNearerDate()
{
    const QList<SearchDoc> documents{document(u"past"_s, u"Standup"_s, {}, -3), document(u"future"_s, u"Standup"_s, {}, 2),
                                     document(u"later"_s, u"Standup"_s, {}, 5)};
    QCOMPARE(idsOf(SearchDoc::rankCalendarHits(u"standup"_s, documents, Date(0), 10)),
             (QStringList{u"future"_s, u"past"_s, u"later"_s}));
}

void SearchRankingTest::noteRankingKeepsTheGivenOrder()
{
    const QList<SearchDoc> notes{document(u"n1"_s, u"Garden plan"_s), document(u"n2"_s, u"Plan"_s),
                                 document(u"n3"_s, u"Travel plan"_s), document(u"n1"_s, u"Plan B"_s),
                                 document(u"n4"_s, u"Recipes"_s)};
    // Equal scores keep the given order; ids are not merged.
    QCOMPARE(SearchDoc::rankNoteIDs(u"plan"_s, notes, 60),
             (QStringList{u"n2"_s, u"n1"_s, u"n3"_s, u"n1"_s}));
    QCOMPARE(SearchDoc::rankNoteIDs(u"plan"_s, notes, 2), (QStringList{u"n2"_s, u"n1"_s}));
}

// The notes search runs as a task of the global pool; with a single pool thread (one CPU) its
// ranking must not wait for pool work that can never start.
void SearchRankingTest::noteRankingOnAPoolOfOneThread()
{
    QList<SearchDoc> notes;
    for (int index = 0; index < 1000; ++index)
        notes.append(document(u"n%1"_s.arg(index), index % 7 == 0 ? u"Garden plan %1"_s.arg(index) : u"Recipe"_s));
    const QStringList expected = SearchDoc::rankNoteIDs(u"plan"_s, notes, 500);
    // The multiples of 7 from 0 to 994 number 143, well below the limit of 500, so the limit cuts
    // nothing.
    QCOMPARE(expected.size(), 143);

    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // Restores the global pool on any way out, since a failing QVERIFY or QCOMPARE returns from
    // the function early.
    const auto restore = qScopeGuard([pool, threads] { pool->setMaxThreadCount(threads); });
    QFuture<QStringList> ranking = QtConcurrent::run([&notes] { return SearchDoc::rankNoteIDs(u"plan"_s, notes, 500); });
    // The bounded wait turns a ranking that blocks itself into a failure after 10 seconds.
    QVERIFY(QTest::qWaitFor([&ranking] { return ranking.isFinished(); }, 10000));
    QCOMPARE(ranking.result(), expected);
}

void SearchRankingTest::queriesWithoutTerms()
{
    const QList<SearchDoc> documents{document(u"a"_s, u"A"_s), document(u"b"_s, u"B - C board"_s)};
    // "a" equals a title and "b - c" stands in another, yet single characters make no terms, and
    // without terms there are no hits. "board" below shows that the same documents can be found.
    for (const QString &query : {QString(), u"   "_s, u"a"_s, u"b - c"_s, u"- !"_s}) {
        QVERIFY(SearchDoc::rankCalendarHits(query, documents, Date(0), 10).isEmpty());
        QVERIFY(SearchDoc::rankNoteIDs(query, documents, 10).isEmpty());
    }
    QCOMPARE(SearchDoc::rankCalendarHits(u"board"_s, documents, Date(0), 10).size(), 1);
    QVERIFY(SearchDoc::rankCalendarHits(u"board"_s, documents, Date(0), 0).isEmpty());
}

void SearchRankingTest::dateText()
{
    // 9:30 UTC in March is 10:30 in Berlin, one hour ahead in winter time. The locale changes the
    // names of day and month but not their order.
    const SearchHit hit{u"event-x"_s, u"X"_s, Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 30), Qt::UTC)),
                        std::nullopt, false};
    const CivilCalendar berlin = *CivilCalendar::inTimeZone(u"Europe/Berlin"_s);
    QCOMPARE(hit.dateText(QLocale(u"en_US"_s), berlin), u"Wed, 5 Mar 2025 · 10:30"_s);
    QCOMPARE(hit.dateText(QLocale(u"ru_RU"_s), berlin), u"ср, 5 мар. 2025 · 10:30"_s);
}

TALVOR_TEST_MAIN(SearchRankingTest)
#include "tst_searchranking.moc"
