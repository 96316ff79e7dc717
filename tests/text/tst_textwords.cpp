/*
 * Checks that splitIntoWords() cuts text into runs of letters, digits and combining marks, in text
 * order and with case and accents left as written.
 */
#include "text/TextWords.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class TextWordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
};

void TextWordsTest::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("punctuation and digits") << u"Встреча с Анной, 10:30!"_s
                                            << QStringList{u"Встреча"_s, u"с"_s, u"Анной"_s, u"10"_s, u"30"_s};
    // Underscores separate words here, unlike in a regular expression's \w, and one-letter pieces
    // are kept.
    QTest::newRow("apostrophes, hyphens, underscores") << u"don't re-do a_b"_s
                                                       << QStringList{u"don"_s, u"t"_s, u"re"_s, u"do"_s, u"a"_s, u"b"_s};
    // The accent is a code point of its own after "e"; treated as a separator, it would leave
    // "cafe" without it.
    QTest::newRow("combining marks stay in their word") << u"cafe\u0301 ok"_s << QStringList{u"cafe\u0301"_s, u"ok"_s};
    QTest::newRow("CJK letters") << u"明日 会議"_s << QStringList{u"明日"_s, u"会議"_s};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("punctuation only") << u" ,.!? — "_s << QStringList{};
}

void TextWordsTest::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QStringList found;
    // Collected in the order found and not sorted, so a word out of place or repeated fails the
    // row.
    for (const TextWord &word : splitIntoWords(text))
        found.append(word.text);
    QCOMPARE(found, words);
}

TALVOR_TEST_MAIN(TextWordsTest)
#include "tst_textwords.moc"
