/*
 * Checks text comparison at three levels: folded, where case and diacritics (and width on request)
 * don't count; canonical, where only different encodings of the same characters are equal; and
 * plain order by code point. Folded searches must report ranges in the original text, though
 * folding can shorten or lengthen it. The functions are also checked against each other, such as
 * foldedContains with foldedOccurrences, and the code point order with the byte order of UTF-8.
 */
#include "core/TextFolding.h"
#include "tests/support/TestMain.h"

#include <algorithm>

using namespace talvor;

Q_DECLARE_METATYPE(talvor::WidthFolding)
Q_DECLARE_METATYPE(QList<talvor::TextRange>)

namespace QTest {
// Lets a failed QCOMPARE print the ranges, for example as [0,2][2,2]. QTest frees the returned
// text with delete[], which is why it comes from qstrdup.
template <>
inline char *toString(const QList<talvor::TextRange> &ranges)
{
    QByteArray text;
    for (const talvor::TextRange &range : ranges)
        text += '[' + QByteArray::number(range.start) + ',' + QByteArray::number(range.length) + ']';
    return qstrdup(text.constData());
}
} // namespace QTest

namespace {
// Code points above U+FFFF take two UTF-16 units in a QString, so the result has size 2.
QString astral(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}
} // namespace

class TextFoldingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldsCaseAndDiacritics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<WidthFolding>("width");
        QTest::addColumn<QString>("expected");

        const auto keep = WidthFolding::Keep;
        const auto fold = WidthFolding::Fold;
        QTest::newRow("ASCII") << u"Hello, World 42"_qs << keep << u"hello, world 42"_qs;
        QTest::newRow("Cyrillic case") << u"Позвонить"_qs << keep << u"позвонить"_qs;
        // ё decomposes into е and a combining diaeresis, and dropping the mark leaves е. й turns
        // into и in the same way.
        QTest::newRow("yo") << u"счёт Ёж"_qs << keep << u"счет еж"_qs;
        QTest::newRow("short i") << u"Йогурт"_qs << keep << u"иогурт"_qs;
        QTest::newRow("Latin accents") << u"ÉCOLE Crème Brûlée"_qs << keep << u"ecole creme brulee"_qs;
        QTest::newRow("decomposed accent") << u"e\u0301te\u0301"_qs << keep << u"ete"_qs;
        // Full case folding turns one letter into two here, so folded and original positions no
        // longer line up.
        QTest::newRow("full case folding") << u"Straße"_qs << keep << u"strasse"_qs;
        // U+0130 folds to i followed by a combining dot, which is then dropped as a mark.
        QTest::newRow("dotted capital I") << u"\u0130stanbul"_qs << keep << u"istanbul"_qs;
        // The final sigma ς folds to σ as well, so a word matches whether or not the letter stands
        // at its end.
        QTest::newRow("Greek final sigma") << u"ΟΔΟΣ ὁδός"_qs << keep << u"οδοσ οδοσ"_qs;
        QTest::newRow("CJK untouched") << u"日本語 中文"_qs << keep << u"日本語 中文"_qs;
        QTest::newRow("astral untouched") << astral(U'\U0001F600') + u"A"_qs << keep << astral(U'\U0001F600') + u"a"_qs;
        QTest::newRow("full width kept") << u"ＡＢＣ"_qs << keep << u"ａｂｃ"_qs;
        QTest::newRow("full width folded") << u"ＡＢＣ１"_qs << fold << u"abc1"_qs;
        QTest::newRow("half-width katakana") << u"\uFF76\uFF80\uFF76\uFF85"_qs << fold << u"カタカナ"_qs;
        QTest::newRow("ideographic space") << u"a\u3000b"_qs << fold << u"a b"_qs;
        QTest::newRow("empty") << QString() << fold << QString();
    }

    void foldsCaseAndDiacritics()
    {
        QFETCH(QString, text);
        QFETCH(WidthFolding, width);
        QFETCH(QString, expected);
        QCOMPARE(foldedText(text, width), expected);
    }

    void comparesFolded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("contained");

        QTest::newRow("same folded") << u"Crème Brûlée"_qs << u"CREME BRULEE"_qs << true << true;
        QTest::newRow("part") << u"Позвонить маме"_qs << u"МАМЕ"_qs << false << true;
        QTest::newRow("yo in query") << u"Расчет"_qs << u"счёт"_qs << false << true;
        QTest::newRow("absent") << u"Встреча"_qs << u"звонок"_qs << false << false;
        QTest::newRow("empty query") << u"text"_qs << QString() << false << false;
        // The query folds to nothing and is then treated like an empty one, which is found
        // nowhere.
        QTest::newRow("only marks") << u"e\u0301"_qs << u"\u0301"_qs << false << false;
    }

    void comparesFolded()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, equal);
        QFETCH(bool, contained);
        QCOMPARE(foldedEquals(text, query), equal);
        QCOMPARE(foldedContains(text, query), contained);
        QCOMPARE(!foldedOccurrences(text, query).isEmpty(), contained);
    }

    void findsOccurrencesInOriginalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<WidthFolding>("width");
        QTest::addColumn<QList<TextRange>>("expected");

        const auto keep = WidthFolding::Keep;
        QTest::newRow("every occurrence") << u"Ёлка и ёж"_qs << u"е"_qs << keep << QList<TextRange>{{0, 1}, {7, 1}};
        // The search goes on after the end of a match: the hit at 0 covers two letters, so the
        // next starts at 2 and not at 1.
        QTest::newRow("not overlapping") << u"aaaa"_qs << u"AA"_qs << keep << QList<TextRange>{{0, 2}, {2, 2}};
        QTest::newRow("covers combining mark") << u"e\u0301clair"_qs << u"E"_qs << keep << QList<TextRange>{{0, 2}};
        // The folded match `cafe a` has six characters, but the range covers seven units since the
        // combining accent inside it belongs to the original text.
        QTest::newRow("mark in the middle") << u"cafe\u0301 au lait"_qs << u"cafe a"_qs << keep << QList<TextRange>{{0, 7}};
        // `strasse` has `ss` at 4 and 5, and both letters come from the single ß at index 4, hence
        // a length of 1.
        QTest::newRow("folds to two letters") << u"Straße"_qs << u"ss"_qs << keep << QList<TextRange>{{4, 1}};
        // The folded text `ssss` holds four hits, two from each ß. Hits within the same original
        // letter are reported once.
        QTest::newRow("part of folded letter once") << u"ßß"_qs << u"s"_qs << keep << QList<TextRange>{{0, 1}, {1, 1}};
        // The emoji takes units 0 and 1 and `a` takes 2, so `b` is at 3: ranges count UTF-16
        // units, not characters.
        QTest::newRow("after astral") << astral(U'\U0001F600') + u"ab"_qs << u"B"_qs << keep << QList<TextRange>{{3, 1}};
        QTest::newRow("width") << u"ＡＢＣ"_qs << u"b"_qs << WidthFolding::Fold << QList<TextRange>{{1, 1}};
        QTest::newRow("width kept") << u"ＡＢＣ"_qs << u"b"_qs << keep << QList<TextRange>{};
        QTest::newRow("none") << u"abc"_qs << u"x"_qs << keep << QList<TextRange>{};
    }

    void findsOccurrencesInOriginalText()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(WidthFolding, width);
        QFETCH(QList<TextRange>, expected);
        QCOMPARE(foldedOccurrences(text, query, width), expected);
    }

    void comparesCanonically_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");

        QTest::newRow("precomposed and decomposed") << u"caf\u00E9"_qs << u"cafe\u0301"_qs << true;
        QTest::newRow("angstrom sign") << u"\u212B"_qs << u"\u00C5"_qs << true;
        // The two marks have different combining classes, so normalisation puts them into one
        // fixed order whichever came first.
        QTest::newRow("mark order") << u"a\u0323\u0307"_qs << u"a\u0307\u0323"_qs << true;
        QTest::newRow("Hangul jamo") << u"\u1100\u1161"_qs << u"\uAC00"_qs << true;
        QTest::newRow("accent matters") << u"caf\u00E9"_qs << u"cafe"_qs << false;
        QTest::newRow("case matters") << u"Ä"_qs << u"ä"_qs << false;
        // The ligature U+FB01 has only a compatibility mapping to `fi`, which canonical comparison
        // ignores.
        QTest::newRow("compatibility is not canonical") << u"\uFB01"_qs << u"fi"_qs << false;
    }

    void comparesCanonically()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(canonicallyEqual(a, b), equal);
        QCOMPARE(canonicallyEqual(b, a), equal);
        QCOMPARE(nfc(a) == nfc(b), equal);
    }

    void containsCanonically_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("contained");

        QTest::newRow("decomposed query") << u"Caf\u00E9 Noir"_qs << u"Cafe\u0301"_qs << true;
        QTest::newRow("precomposed query") << u"cafe\u0301"_qs << u"\u00E9"_qs << true;
        // Decomposed, the text does begin with the letters of `cafe`, but the match would end
        // between e and its accent and cut a character apart.
        QTest::newRow("base letter inside accented") << u"caf\u00E9"_qs << u"cafe"_qs << false;
        QTest::newRow("base before lone mark") << u"q\u0307x"_qs << u"q"_qs << false;
        QTest::newRow("mark alone") << u"cafe\u0301"_qs << u"\u0301"_qs << false;
        // The first q is refused because of its mark, and the search must carry on to the bare q
        // at the end.
        QTest::newRow("later whole match") << u"q\u0307 q"_qs << u"q"_qs << true;
        QTest::newRow("case counts") << u"Anna"_qs << u"anna"_qs << false;
        QTest::newRow("empty query") << u"abc"_qs << QString() << false;
    }

    void containsCanonically()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, contained);
        QCOMPARE(canonicallyContains(text, query), contained);
    }

    void ordersByCodePoint_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");

        QTest::newRow("letters") << u"a"_qs << u"b"_qs << -1;
        QTest::newRow("prefix first") << u"ab"_qs << u"a"_qs << 1;
        QTest::newRow("empty first") << QString() << u"a"_qs << -1;
        QTest::newRow("upper before lower") << u"Z"_qs << u"a"_qs << -1;
        // U+1F600 starts with the surrogate D83D, which is below FFFD. Comparing UTF-16 units
        // would therefore put the emoji first; comparing code points puts it last.
        QTest::newRow("BMP end before astral") << u"\uFFFD"_qs << astral(U'\U0001F600') << -1;
        QTest::newRow("private use before astral") << u"\uE000"_qs << astral(U'\U00010000') << -1;
        QTest::newRow("astral order") << astral(U'\U0001F601') << astral(U'\U0001F600') << 1;
        QTest::newRow("equal") << u"ё"_qs << u"ё"_qs << 0;
    }

    void ordersByCodePoint()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const std::strong_ordering result = codePointCompare(a, b);
        // A std::strong_ordering can't go into an int column, so it is reduced to -1, 0 or 1.
        QCOMPARE(result < 0 ? -1 : result > 0 ? 1 : 0, order);
        QCOMPARE(codePointLess(a, b), order < 0);
    }

    void codePointOrderIsUtf8ByteOrder()
    {
        // The samples sit around the surrogate range, D7FF below it and E000 and FFFF above,
        // together with code points beyond FFFF, where unit order and code point order part. They
        // are all different, so the sorted order is unique even though std::sort isn't stable.
        QStringList texts{u"z"_qs, u"\uFFFF"_qs, astral(U'\U00010400'), u"\uD7FF"_qs, u"\uE000a"_qs, u"\u00E9"_qs,
                          astral(U'\U0010FFFF'), u"\uE000"_qs, QString(), u"A"_qs};
        QStringList byUtf8 = texts;
        std::sort(byUtf8.begin(), byUtf8.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        std::sort(texts.begin(), texts.end(), codePointLess);
        QCOMPARE(texts, byUtf8);
    }
};

TALVOR_TEST_MAIN(TextFoldingTest)
#include "tst_textfolding.moc"
