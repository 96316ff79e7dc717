/*
 * Fixes how typed text becomes search terms and how such terms are counted against a text. The
 * token tests cover folding, dropped short words and pairs of numbers that stay one term. The
 * match tests go the other way and show which spellings of a word or a number pair satisfy a term.
 * Between them stand the strict parsing of scope and mode names and the equality of queries.
 */
#include "text/search/SearchTerms.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class SearchTermsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tokens_data();
    void tokens();
    void rawValues();
    void equality();
    void termMatches_data();
    void termMatches();
};

void SearchTermsTest::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");

    QTest::newRow("blank") << u"  \n "_s << QStringList{};
    // The single letter "с" is dropped, as is the two-letter "or" further down.
    QTest::newRow("short words dropped") << u"Встреча с Олегом"_s << QStringList{u"встреча"_s, u"олегом"_s};
    QTest::newRow("folded") << u"Café ЁЛКА"_s << QStringList{u"cafe"_s, u"елка"_s};
    // The pair stays one term and does not also give "10" and "12".
    QTest::newRow("a number pair only") << u"10-12"_s << QStringList{u"10-12"_s};
    QTest::newRow("a year and a time") << u"2024 10:30"_s << QStringList{u"2024"_s, u"10:30"_s};
    // Spaces around the sign go, but the sign itself stays as typed: "3 x 4" becomes "3x4" and "9
    // - 11" becomes "9-11".
    QTest::newRow("spaces removed from pairs") << u"room 3 x 4 or 9 - 11"_s
                                               << QStringList{u"room"_s, u"3x4"_s, u"9-11"_s};
    QTest::newRow("a Cyrillic x") << u"доска 2 х 3"_s << QStringList{u"доска"_s, u"2х3"_s};
}

void SearchTermsTest::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    const SearchQuery query = searchTokens(text);
    QCOMPARE(query.terms, terms);
    // Plain words set neither a scope nor a mode, so both keep their widest value.
    QCOMPARE(query.scope, SearchQuery::Scope::Any);
    QCOMPARE(query.mode, SearchQuery::Mode::All);
}

void SearchTermsTest::rawValues()
{
    QCOMPARE(searchScope(u"past"), SearchQuery::Scope::Past);
    QCOMPARE(searchMode(u"earliest"), SearchQuery::Mode::Earliest);
    QCOMPARE(rawValue(SearchQuery::Scope::Future), u"future"_s);
    // Names are matched exactly: a capital letter, a trailing space or an empty string gives no
    // value instead of a default.
    QCOMPARE(searchScope(u"Past"), std::nullopt);
    QCOMPARE(searchScope(u"any "), std::nullopt);
    QCOMPARE(searchMode(u""), std::nullopt);
}

void SearchTermsTest::equality()
{
    // The same word in two Unicode forms, é as one character and as e with a combining accent.
    // QString would call them different, but the queries must be equal.
    const SearchQuery precomposed{{u"caf\u00e9"_s}};
    const SearchQuery decomposed{{u"cafe\u0301"_s}};
    QVERIFY(precomposed == decomposed);
    QVERIFY(!(precomposed == SearchQuery{{u"caf\u00e9"_s}, SearchQuery::Scope::Past}));
    QVERIFY(!(precomposed == SearchQuery{{u"caf\u00e9"_s, u"x"_s}}));
}

void SearchTermsTest::termMatches_data()
{
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("whole words") << QStringList{u"budget"_s, u"review"_s, u"q3"_s} << u"Q3 Budget review"_s << 3;
    QTest::newRow("a prefix of a word") << QStringList{u"rep"_s} << u"Quarterly Report"_s << 1;
    // "rep" stands inside "prep" but doesn't begin the word, and a term this short counts only at
    // the start of one.
    QTest::newRow("not inside a word below five") << QStringList{u"rep"_s} << u"prep work"_s << 0;
    QTest::newRow("long terms as substrings") << QStringList{u"report"_s} << u"quarterly reports"_s << 1;
    // "встречи" and "встреча" differ in the last letter but share the first five, "встре", which
    // is enough for a long term.
    QTest::newRow("long terms by their first five") << QStringList{u"встречи"_s} << u"Встреча в 10"_s << 1;
    QTest::newRow("short Cyrillic prefix") << QStringList{u"встр"_s} << u"Встреча"_s << 1;
    QTest::newRow("folded both ways") << QStringList{u"CAFÉ"_s} << u"cafe at noon"_s << 1;
    // A pair of numbers matches by its digits, whatever sign stands between them. The rows below
    // allow a dash with spaces, nothing at all or a word as short as "to", but not "until".
    QTest::newRow("digits with a colon") << QStringList{u"10-12"_s} << u"Room 10:12"_s << 1;
    QTest::newRow("digits with a dash and spaces") << QStringList{u"10-12"_s} << u"10 – 12"_s << 1;
    QTest::newRow("digits run together") << QStringList{u"10-12"_s} << u"1012"_s << 1;
    QTest::newRow("digits with a short word") << QStringList{u"10-12"_s} << u"10 to 12"_s << 1;
    QTest::newRow("digits too far apart") << QStringList{u"10-12"_s} << u"10 until 12"_s << 0;
    QTest::newRow("a letter and a digit, as a prefix") << QStringList{u"a1"_s} << u"a1b room"_s << 1;
    // The letter is missing from the text, so the match comes from the digits 1 and 2, with " & "
    // between them.
    QTest::newRow("letters and digits through the digits") << QStringList{u"a12"_s} << u"room 1 & 2"_s << 1;
    QTest::newRow("one character never counts") << QStringList{u"a"_s, u"7"_s} << u"a 7"_s << 0;
    QTest::newRow("punctuation never counts") << QStringList{u"--"_s, u" ! "_s} << u"-- !"_s << 0;
    // Each entry of the list is counted on its own, so a repeated term adds two although the text
    // has the word once.
    QTest::newRow("the same term twice") << QStringList{u"lunch"_s, u"lunch"_s} << u"Lunch"_s << 2;
    // Digits of other scripts form no digit pattern ("١٢" is Arabic-Indic 1 and 2).
    QTest::newRow("only ASCII digits") << QStringList{u"\u0661\u0662"_s} << u"\u0661\u0662"_s << 0;
    QTest::newRow("no terms") << QStringList{} << u"Anything"_s << 0;
}

void SearchTermsTest::termMatches()
{
    QFETCH(QStringList, terms);
    QFETCH(QString, text);
    QFETCH(int, count);
    // The count is of terms that match, not of places in the text where they do.
    QCOMPARE(matchedTermCount(terms, text), count);
}

TALVOR_TEST_MAIN(SearchTermsTest)
#include "tst_searchterms.moc"
