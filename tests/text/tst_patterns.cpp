#include "text/CaptureText.h"
#include "text/Patterns.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class PatternsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstMatchGroups();
    void patternsThatDoNotCompileNeverMatch();
    void allMatchesAndReplacement();
    void manyPatterns();
    void caseAndUnicode();
    void textConventions();
};

void PatternsTest::firstMatchGroups()
{
    const std::optional<QStringList> groups = firstMatch(u"(\\d+)(?:\\s*(am|pm))?(x)?", u"at 7 PM");
    QVERIFY(groups);
    QCOMPARE(*groups, (QStringList{u"7 PM"_s, u"7"_s, u"PM"_s, QString()}));
    // A group that took no part is empty, never missing.
    const std::optional<QStringList> partial = firstMatch(u"(\\d+)(?:\\s*(am|pm))?", u"at 7");
    QCOMPARE(*partial, (QStringList{u"7"_s, u"7"_s, QString()}));
    QCOMPARE(firstMatch(u"(\\d+)", u"no digits"), std::nullopt);
    // Offsets are UTF-16: text after a character outside the BMP is sliced right.
    QCOMPARE(firstMatch(u"(\\d+)", u"😀 12")->at(1), u"12"_s);
}

void PatternsTest::patternsThatDoNotCompileNeverMatch()
{
    for (const QString &broken : {u"(unclosed"_s, u"[z-a]"_s, u"*"_s}) {
        for (int twice = 0; twice < 2; ++twice) { // the second time from the cache
            QCOMPARE(firstMatch(broken, u"(unclosed * z"), std::nullopt);
            QVERIFY(!patternMatches(broken, u"(unclosed * z"));
            QVERIFY(allMatches(broken, u"(unclosed").isEmpty());
            QCOMPARE(matchSpans(broken, u"x"), std::nullopt);
            QCOMPARE(replacingMatches(broken, u"keep me", u"!"), u"keep me"_s);
        }
    }
}

void PatternsTest::allMatchesAndReplacement()
{
    QCOMPARE(allMatches(u"\\d{1,2}\\s*[-:]\\s*\\d{1,2}", u"10 - 12 and 3:4, 5"), (QStringList{u"10 - 12"_s, u"3:4"_s}));
    QCOMPARE(*matchSpans(u"a", u"banana"), (QList<MatchSpan>{{1, 2}, {3, 4}, {5, 6}}));
    // The replacement is literal: "$1" and "\" are not group references.
    QCOMPARE(replacingMatches(u"(\\d+)", u"at 10 or 11", u"$1\\"), u"at $1\\ or $1\\"_s);
    // Empty matches do not loop.
    QCOMPARE(replacingMatches(u"x*", u"ab", u"-"), u"-a-b-"_s);
}

void PatternsTest::manyPatterns()
{
    // Patterns built from typed text (a search term's digits) do not grow the cache without
    // end; each still matches after the cache has started again.
    for (int i = 0; i < 2500; ++i) {
        const QString digits = QString::number(i);
        QVERIFY(patternMatches(digits.split(QString(), Qt::SkipEmptyParts).join(u"[^0-9]{0,4}"_s), u"#"_s + digits));
    }
    QVERIFY(patternMatches(u"1[^0-9]{0,4}2", u"1-2"));
}

void PatternsTest::caseAndUnicode()
{
    QVERIFY(patternMatches(u"встреч", u"ВСТРЕЧА"));
    QVERIFY(!patternMatches(u"встреч", u"ВСТРЕЧА", PatternCase::Sensitive));
    QVERIFY(patternMatches(u"\\bпятниц\\w*\\b", u"в пятницу"));
    QVERIFY(patternMatches(u"^\\w+$", u"Ёлка"));
}

void PatternsTest::textConventions()
{
    QCOMPARE(lowercased(u"ВСТРЕЧА Ёж İstanbul ÜBER"), u"встреча ёж i̇stanbul über"_s);
    QCOMPARE(trimmedWhitespace(u" \t\n text \r\n"), u"text"_s);
    QCOMPARE(trimmedWhitespaceAnd(u" -- Встреча!, . ", u",.—-!"), u"Встреча"_s);
    QCOMPARE(characterCount(u"e\u0301te"), 3);
    QCOMPARE(leadingCharacters(u"e\u0301tudes", 2), u"e\u0301t"_s);
    QCOMPARE(leadingCharacters(u"ab", 5), u"ab"_s);
    QCOMPARE(uppercasingFirstCharacter(u"ёлка в 10"), u"Ёлка в 10"_s);
    QCOMPARE(uppercasingFirstCharacter(u""), QString());
    QCOMPARE(lineFeedPieces(u"a\n\nb\r\nc\n"), (QList<QStringView>{u"a", u"b\r\nc"}));
}

TALVOR_TEST_MAIN(PatternsTest)
#include "tst_patterns.moc"
