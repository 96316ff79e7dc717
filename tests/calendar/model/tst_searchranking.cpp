/*
 * Pins the numbers and order that search ranking must produce, so a changed weight or word rule
 * shows up as a failing row. Most slots are fed by a matching `_data` slot, which Qt Test runs
 * first to build the rows that QFETCH then reads. Scoring is checked on single documents, then the
 * sorting, limit and duplicate handling of a whole search, then the separate token and term
 * matching, and last the date line of a hit. "Now" is passed in as Date(0), so results don't
 * depend on the clock.
 */
#include "calendar/model/SearchDoc.h"
#include "calendar/model/SearchTerms.h"
#include "core/TextFolding.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

namespace {

// Repeats the title at the head of the text, so a title word is findable in both fields: "Call"
// with "about the invoice" gives "Call. about the invoice". `days` counts from Date(0), the "now"
// of the searches below, and may be negative for the past.
SearchDoc document(const QString &id, const QString &title, const QString &text = {}, double days = 0)
{
    return {id, title, text.isEmpty() ? title : title + QStringLiteral(". ") + text, Date(days * 86400), std::nullopt,
            false};
}

QStringList idsOf(const QList<SearchHit> &hits)
{
    QStringList ids;
    for (const SearchHit &hit : hits)
        ids.append(hit.id);
    return ids;
}

} // namespace

class SearchRankingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scores_data();
    void scores();
    void rankingOrderAndLimit();
    void queriesWithoutWords();
    void tokens_data();
    void tokens();
    void termMatches_data();
    void termMatches();
    void dateText();
};

void SearchRankingTest::scores_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("score");

    // Scores are written as a phrase part plus a part for each query word. The phrase gives 1000
    // for the whole title, 200 inside the title and 90 in the text alone; a word gives 30 as a
    // whole title word, 18 as the start of one, 8 with a small typo and 6 in the text.
    QTest::newRow("the whole title, folded") << u"Zahnärztin"_qs << QString() << u"  ZAHNARZTIN "_qs << 1000 + 30;
    QTest::newRow("inside the title") << u"Budget review"_qs << QString() << u"budget"_qs << 200 + 30;
    // The words stand in another order than in the title, so the phrase part is missing and 30 +
    // 30 remains.
    QTest::newRow("two words of the title") << u"Budget review Q3"_qs << QString() << u"review budget"_qs << 30 + 30;
    QTest::newRow("a title word begins with it") << u"Budgeting"_qs << QString() << u"budg"_qs << 200 + 18;
    QTest::newRow("one letter changed") << u"Dentist"_qs << QString() << u"dantist"_qs << 8;
    QTest::newRow("one letter missing") << u"Dentist"_qs << QString() << u"dentst"_qs << 8;
    QTest::newRow("short words need exact matches") << u"Gym"_qs << QString() << u"gum"_qs << 0;
    QTest::newRow("only in the notes") << u"Call"_qs << u"about the invoice"_qs << u"invoice"_qs << 90 + 6;
    // No single field holds "ana invoice" as a phrase, so the words count alone: 30 for "ana" in
    // the title and 6 for "invoice" in the notes.
    QTest::newRow("words spread over title and notes") << u"Call Ana"_qs << u"about the invoice"_qs
                                                       << u"ana invoice"_qs << 30 + 6;
    QTest::newRow("full width and case") << u"Meeting"_qs << QString() << u"ＭＥＥＴ"_qs << 200 + 18;
    QTest::newRow("nothing") << u"Lunch"_qs << u"with Li"_qs << u"budget"_qs << 0;
}

void SearchRankingTest::scores()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(int, score);
    const SearchDoc doc = document(u"d"_qs, title, text);
    // The phrase must be folded and trimmed by the caller, while queryWords() takes the raw query.
    QCOMPARE(doc.score(foldedText(query, WidthFolding::Fold).trimmed(), SearchDoc::queryWords(query)), score);
}

void SearchRankingTest::rankingOrderAndLimit()
{
    const QList<SearchDoc> documents{
        document(u"far-exact"_qs, u"Standup"_qs, {}, 40),
        document(u"near-prefix"_qs, u"Standups archive"_qs, {}, 1),
        document(u"notes"_qs, u"Daily"_qs, u"standup notes"_qs, 0),
        document(u"near-exact"_qs, u"Standup"_qs, {}, -2),
        document(u"unrelated"_qs, u"Lunch"_qs),
        // A later document with the same id takes the earlier one's place.
        document(u"notes"_qs, u"Standup notes"_qs, {}, 0),
    };
    // Both exact titles score alike, so distance from now decides, and 2 days ago beats 40 days
    // ahead. The replaced "notes" document scores 200 + 30 and passes the 200 + 18 of
    // "near-prefix"; the earlier one, with the word only in its text, would come after it at 90 +
    // 6.
    QCOMPARE(idsOf(SearchDoc::search(u"standup"_qs, documents, Date(0), 10)),
             (QStringList{u"near-exact"_qs, u"far-exact"_qs, u"notes"_qs, u"near-prefix"_qs}));
    QCOMPARE(idsOf(SearchDoc::search(u"standup"_qs, documents, Date(0), 2)),
             (QStringList{u"near-exact"_qs, u"far-exact"_qs}));
    const QList<SearchHit> hits = SearchDoc::search(u"lunch"_qs, documents, Date(0), 10);
    QCOMPARE(hits, QList<SearchHit>{documents[4].hit()});
}

void SearchRankingTest::queriesWithoutWords()
{
    const QList<SearchDoc> documents{document(u"a"_qs, u"A"_qs), document(u"b"_qs, u"B - C board"_qs)};
    // A query that leaves no usable word finds nothing, even "a" against a document titled exactly
    // "A".
    for (const QString &query : {QString(), u"   "_qs, u"a"_qs, u"b - c"_qs, u"- !"_qs})
        QVERIFY(SearchDoc::search(query, documents, Date(0), 10).isEmpty());
    QCOMPARE(SearchDoc::search(u"board"_qs, documents, Date(0), 10).size(), 1);
    QVERIFY(SearchDoc::search(u"board"_qs, documents, Date(0), 0).isEmpty());
}

void SearchRankingTest::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");

    QTest::newRow("long words, folded") << u"Call Ána at the Café"_qs << QStringList{u"call"_qs, u"ana"_qs, u"the"_qs, u"cafe"_qs};
    // Plain words come first and number pairs after them, with the spaces inside a pair removed,
    // so "meet" precedes "3x4". "or" is too short to be kept.
    QTest::newRow("times and sizes") << u"room 3 x 4, meet 10:30 or 9 - 11"_qs
                                     << QStringList{u"room"_qs, u"meet"_qs, u"3x4"_qs, u"10:30"_qs, u"9-11"_qs};
    QTest::newRow("a Cyrillic x") << u"доска 2 х 3"_qs << QStringList{u"доска"_qs, u"2х3"_qs};
    QTest::newRow("short words only") << u"on it, go"_qs << QStringList{};
}

void SearchRankingTest::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QCOMPARE(searchTokens(text), tokens);
}

void SearchRankingTest::termMatches_data()
{
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("whole words") << QStringList{u"budget"_qs, u"review"_qs} << u"Budget review"_qs << 2;
    QTest::newRow("long terms inside words") << QStringList{u"dentist"_qs} << u"Kinderdentistin"_qs << 1;
    // "gym" would be found inside "gymnastics" if short terms were matched like "dentist" above.
    QTest::newRow("short terms need whole words") << QStringList{u"gym"_qs} << u"gymnastics"_qs << 0;
    QTest::newRow("folded both ways") << QStringList{u"CAFÉ"_qs} << u"cafe at noon"_qs << 1;
    QTest::newRow("a time across two numbers") << QStringList{u"10:30"_qs} << u"Standup 10.30"_qs << 1;
    // A time also matches its digits run together, so 10:30 is found in "1030" as well as in
    // "10.30".
    QTest::newRow("a time as one number") << QStringList{u"10:30"_qs} << u"Standup 1030"_qs << 1;
    QTest::newRow("another time") << QStringList{u"10:30"_qs} << u"Standup 10:45"_qs << 0;
    QTest::newRow("a size") << QStringList{u"3x4"_qs} << u"Poster 3 × 4"_qs << 1;
    QTest::newRow("no terms") << QStringList{} << u"Anything"_qs << 0;
}

void SearchRankingTest::termMatches()
{
    QFETCH(QStringList, terms);
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(matchedTermCount(terms, text), count);
}

void SearchRankingTest::dateText()
{
    const SearchHit hit{u"event-x"_qs, u"X"_qs, Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 30), Qt::UTC)),
                        std::nullopt, false};
    // Berlin is one hour ahead of UTC on 5 March, before summer time, so 09:30 UTC reads 10:30.
    // The locale changes the names only: day before month and the 24-hour clock stay, even for
    // en_US.
    const CivilCalendar berlin = *CivilCalendar::inTimeZone(u"Europe/Berlin"_qs);
    QCOMPARE(hit.dateText(QLocale(u"en_US"_qs), berlin), u"Wed, 5 Mar 2025 · 10:30"_qs);
    QCOMPARE(hit.dateText(QLocale(u"ru_RU"_qs), berlin), u"ср, 5 мар. 2025 · 10:30"_qs);
}

TALVOR_TEST_MAIN(SearchRankingTest)
#include "tst_searchranking.moc"
