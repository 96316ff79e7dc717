/*
 * Tests the text rules that work without a model, and the reading of a model's task list. The
 * table-driven tests each have a data function that supplies rows and a test of the same name that
 * runs once per row. They cover picking action sentences, parsing a JSON array out of an answer,
 * cutting text into pieces, and condensing a text to its most telling sentences. Most expected
 * values are exact strings, so a change in trimming or punctuation shows up here.
 */
#include "ai/analysis/ActionItems.h"
#include "ai/analysis/TaskListJSON.h"
#include "ai/analysis/TranscriptProcessing.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class TestActionItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sentencesWithAnActionAndNoNegationAreItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("Russian action") << u"Надо отправить отчёт до пятницы."_s
                                        << QStringList{u"Надо отправить отчёт до пятницы."_s};
        QTest::newRow("action word negated by уже") << u"Отчёт уже отправлен."_s << QStringList();
        QTest::newRow("meeting with a date") << u"Meeting with Anna tomorrow at 10:30."_s
                                             << QStringList{u"Meeting with Anna tomorrow at 10:30."_s};
        QTest::newRow("meeting without a date") << u"Meeting notes"_s << QStringList();
        QTest::newRow("should not") << u"We should not change the plan."_s << QStringList();
        // Repeats are found without regard to case, and the first spelling is the one kept.
        QTest::newRow("same sentence twice, other case")
            << u"Send the invoice.\nsend the invoice."_s << QStringList{u"Send the invoice."_s};
        // The full stop counts towards the length: "Fix." has four characters and passes, "Do."
        // has three and gives nothing.
        QTest::newRow("four characters") << u"Fix."_s << QStringList{u"Fix."_s};
        QTest::newRow("three characters") << u"Do."_s << QStringList();
        QTest::newRow("two sentences on a line")
            << u"We must fix the build. The weather is nice. Prepare the slides!"_s
            << QStringList{u"We must fix the build."_s, u"Prepare the slides!"_s};
        // The line break ends the first piece, so "We need" is judged alone and gives nothing,
        // while "to fix it" passes on its own.
        QTest::newRow("a sentence over a line break is two pieces")
            << u"We need\nto fix it"_s << QStringList{u"to fix it"_s};
        // "mustard" contains "must" and "prepared" contains "prepare", but neither counts as the
        // action word inside it.
        QTest::newRow("whole words only") << u"The mustard was prepared."_s << QStringList();
        // Here an inflected Russian form counts, unlike the English "prepared" in the row above.
        QTest::newRow("a stem alternative") << u"Мы подготовили план"_s << QStringList{u"Мы подготовили план"_s};
        // Japanese is written without spaces between words, so the action word has to be found
        // inside the running text.
        QTest::newRow("Japanese anywhere") << u"資料を作成します"_s << QStringList{u"資料を作成します"_s};
        // The sentence says that things are already prepared; the word for "already" rules it out,
        // as in the Russian row.
        QTest::newRow("Chinese negation") << u"已经准备好了"_s << QStringList();
        QTest::newRow("German") << u"Wir müssen den Bericht schicken"_s
                                << QStringList{u"Wir müssen den Bericht schicken"_s};
        QTest::newRow("no punctuation, no newline") << u"please submit the form by noon"_s
                                                    << QStringList{u"please submit the form by noon"_s};
        QTest::newRow("empty") << QString() << QStringList();
    }
    void sentencesWithAnActionAndNoNegationAreItems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(fallbackActionItems(text), items);
    }

    void aCancelledSearchStopsAfterTheCurrentSentence()
    {
        auto cancel = std::make_shared<CancelFlag>();
        cancel->cancel();
        // The flag is set before the call, yet the first sentence of each line is still returned.
        // Cancelling ends the line being searched after its current sentence, and the next line
        // again gives one sentence before it stops.
        QCOMPARE(fallbackActionItems(u"Fix it. Send it.\nSubmit it. Prepare it."_s, cancel),
                 (QStringList{u"Fix it."_s, u"Submit it."_s}));
    }

    void aTaskListIsTheArrayOfStringsInTheAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<std::optional<QStringList>>("tasks");
        using List = std::optional<QStringList>;
        QTest::newRow("plain") << u"[\"a\",\"b\"]"_s << List(QStringList{u"a"_s, u"b"_s});
        // The entries are trimmed, the blank one is dropped and the repeated "a" stays: removing
        // duplicates is not the parser's work.
        QTest::newRow("prose around") << u"Here:\n[\" a \", \"\", \"a\"]\nDone."_s << List(QStringList{u"a"_s, u"a"_s});
        QTest::newRow("code fence") << u"```json\n[\"x\"]\n```"_s << List(QStringList{u"x"_s});
        // An empty list is a valid answer and differs from none, which the rows below expect when
        // no list can be read.
        QTest::newRow("empty array") << u"[]"_s << List(QStringList());
        QTest::newRow("] before [") << u"] nothing ["_s << List();
        QTest::newRow("no brackets") << u"nothing to do"_s << List();
        // One entry that is not a string rejects the whole list; the good "a" is not rescued.
        QTest::newRow("a number") << u"[\"a\", 3]"_s << List();
        QTest::newRow("null") << u"[null]"_s << List();
        QTest::newRow("malformed") << u"[\"a\",]"_s << List();
    }
    void aTaskListIsTheArrayOfStringsInTheAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(std::optional<QStringList>, tasks);
        QCOMPARE(parseTaskListJSON(answer), tasks);
    }

    void piecesEndAtASentenceOrASpaceInTheSecondHalf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("empty") << QString() << 10 << QStringList();
        QTest::newRow("fits") << u"short"_s << 10 << QStringList{u"short"_s};
        // The first ten characters are "abcdef. gh". The cut falls after the full stop, at seven,
        // although the space after it would allow eight: a sentence end wins over a later space.
        // The space then opens the next piece.
        QTest::newRow("after a full stop") << u"abcdef. ghij klm"_s << 10 << QStringList{u"abcdef."_s, u" ghij klm"_s};
        // Without a sentence end the cut falls after the space, the sixth character; the ten
        // characters left fit in one piece.
        QTest::newRow("after a space") << u"abcde fghijklmno"_s << 10 << QStringList{u"abcde "_s, u"fghijklmno"_s};
        // The stop and the space are characters three and four of ten, too early for a cut, so the
        // piece runs to the full ten.
        QTest::newRow("a stop in the first half does not count")
            << u"ab. cdefghijklmn"_s << 10 << QStringList{u"ab. cdefgh"_s, u"ijklmn"_s};
        QTest::newRow("at the maximum") << u"abcdefghijkl"_s << 5 << QStringList{u"abcde"_s, u"fghij"_s, u"kl"_s};
        // Each emoji takes two UTF-16 code units, so three of them are six units but count as
        // three. Counting units would cut a surrogate pair in half.
        QTest::newRow("characters, not code units") << u"👍👍👍👍"_s << 3 << QStringList{u"👍👍👍"_s, u"👍"_s};
        QTest::newRow("a CR LF pair ends a line as a line feed does")
            << u"abcdefg\r\nhijk"_s << 10 << QStringList{u"abcdefg\r\n"_s, u"hijk"_s};
        // "abcd" and the line end count as five characters, and the cut follows them rather than
        // taking "e" as the sixth.
        QTest::newRow("a CR LF pair is one character")
            << u"abcd\r\nefghijklmnop"_s << 6 << QStringList{u"abcd\r\n"_s, u"efghij"_s, u"klmnop"_s};
    }
    void piecesEndAtASentenceOrASpaceInTheSecondHalf()
    {
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(QStringList, pieces);
        const QStringList made = TranscriptProcessing::chunks(text, maximum);
        QCOMPARE(made, pieces);
        // Joining the pieces must give back the text exactly, so the cutting may not trim, drop or
        // repeat a character.
        QCOMPARE(made.join(QString()), text);
    }

    void condensingKeepsAtMostEightSentencesInOrder()
    {
        QStringList sentences;
        // Ten sentences of each kind alternate. Both kinds repeat their words, but a budget
        // sentence holds more repeated words than a weather one, so all eight places go to budget
        // sentences.
        for (int i = 0; i < 20; ++i)
            sentences.append(i % 2 ? u"The budget review moves to Friday number %1."_s.arg(i)
                                   : u"Weather chatter %1."_s.arg(i));
        const QString condensed = TranscriptProcessing::condense(sentences.join(u' '));
        const QStringList kept = condensed.split(u'\n');
        QCOMPARE(kept.size(), 8);
        for (const QString &sentence : kept)
            QVERIFY2(sentence.startsWith(u"\u2022 The budget review"_s), qPrintable(sentence));
        QCOMPARE(TranscriptProcessing::condense(QString()), QString());
        // Up to 20 characters a text stays as it is; from 21 it is bullet lines.
        QCOMPARE(TranscriptProcessing::condense(u"Two short ones. Fin."_s), u"Two short ones. Fin."_s);
        QCOMPARE(TranscriptProcessing::condense(u"Two short ones. Fine."_s), u"\u2022 Two short ones.\n\u2022 Fine."_s);
    }

    void condensingRanksSentencesByRepeatedContentWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // Nine short sentences: the one without a repeated content word is left out, also
        // when it comes first; short words ("fox" in English) and words said once never count.
        QTest::newRow("english") << u"Fox fox fox. Alpha ships. Alpha sails. Alpha docks. Alpha waits. Alpha rests. "
                                    u"Alpha turns. Alpha leaves. Alpha rows."_s
                                 << u"Fox fox fox."_s;
        // A two-character Japanese noun said more than once is a keyword.
        QTest::newRow("japanese") << u"今日は晴れ。会議は十時。会議は長い。会議は終わり。会議は大事。会議は明日。"
                                     u"会議は短い。会議は後で。会議は二回。"_s
                                  << u"今日は晴れ。"_s;
    }
    void condensingRanksSentencesByRepeatedContentWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        const QStringList lines = TranscriptProcessing::condense(text).split(u'\n');
        // Nine sentences into eight lines leave out exactly one. The column `kept` holds that
        // sentence, and the next check makes sure that no line carries it.
        QCOMPARE(lines.size(), 8);
        QVERIFY(!lines.contains(u"\u2022 "_s + kept));
    }

    void condensingKeepsEveryPieceApart()
    {
        // Paragraphs with fewer than nine sentences keep them all, in order, one per line.
        QCOMPARE(TranscriptProcessing::condense(u"First point here.\nSecond point.\r\nThird one!"_s),
                 u"\u2022 First point here.\n\u2022 Second point.\n\u2022 Third one!"_s);
        // Two pieces of 6000 characters at most: two blocks with an empty line between them.
        QString text;
        // The sentence with its space is 29 characters long, so the loop ends at 242 repeats, or
        // 7018 characters: too many for one piece of 6000 and few enough for two.
        while (text.size() < 7000)
            text += u"Alpha team reports progress. "_s;
        const QStringList blocks = TranscriptProcessing::condense(text).split(u"\n\n"_s);
        QCOMPARE(blocks.size(), 2);
        for (const QString &block : blocks)
            QVERIFY(block.startsWith(u"\u2022 Alpha team reports progress."_s));
    }
};

// The test class is declared in a source file, so the moc output for its Q_OBJECT is included
// after it.
TALVOR_TEST_MAIN(TestActionItems)
#include "tst_actionitems.moc"
