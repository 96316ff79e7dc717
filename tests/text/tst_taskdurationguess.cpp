/*
 * Checks how a task's title is cut into folded words and how a duration in seconds is guessed from
 * it. The guess rows show the order of sources: past tasks that share a word come first, then
 * keywords in the title, then the caller's fallback. Each guess is compared together with its
 * source, so a right length reached by the wrong route still fails.
 */
#include "text/TaskDurationGuess.h"
#include "text/TextWords.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

Q_DECLARE_METATYPE(QList<talvor::DurationExample>)
Q_DECLARE_METATYPE(talvor::DurationGuessSource)

class TaskDurationGuessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void guesses_data();
    void guesses();
};

void TaskDurationGuessTest::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("folded, short pieces dropped")
        << u"Call mom re: REPORT"_qs << QStringList {u"call"_qs, u"mom"_qs, u"report"_qs};
    // Folding turns "ё" into "е", so both spellings of a word give the same token.
    QTest::newRow("diacritics go") << u"Оплатить счёт, приём"_qs
                                   << QStringList {u"оплатить"_qs, u"счет"_qs, u"прием"_qs};
    QTest::newRow("numbers are words") << u"Q3 2025/plan"_qs << QStringList {u"2025"_qs, u"plan"_qs};
    // "\u0915\u093F" is one character of two code points, a spacing mark that folding keeps.
    QTest::newRow("characters are counted, not code units")
        << u"\u0915\u093Fa \u0915\u093Fab"_qs << QStringList {u"\u0915\u093Fab"_qs};
    // Each of these letters takes two UTF-16 units, yet the word counts as three characters and
    // stays; "x" is one and goes.
    QTest::newRow("letters beyond the basic plane") << u"𝐀𝐁𝐂 x"_qs << QStringList {u"𝐀𝐁𝐂"_qs};
    QTest::newRow("nothing of three characters") << u"Go !! ok"_qs << QStringList {};
}

void TaskDurationGuessTest::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The order of the tokens is not part of the check, so both lists are sorted before they are
    // compared.
    QStringList words = durationGuessTokens(text).values();
    words.sort();
    expected.sort();
    QCOMPARE(words, expected);
}

void TaskDurationGuessTest::guesses_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<DurationExample>>("history");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<DurationGuessSource>("source");

    const QList<DurationExample> none;
    // Must equal the literal that guesses() passes as the fallback; it differs from every keyword
    // length used in the rows.
    const double fallback = 1234;
    QTest::newRow("call") << u"Позвонить маме"_qs << none << 900.0 << DurationGuessSource::Keyword;
    QTest::newRow("calls before documents")
        << u"Call mom re: report"_qs << none << 900.0 << DurationGuessSource::Keyword;
    QTest::newRow("meetings before documents")
        << u"Team sync / report"_qs << none << 3600.0 << DurationGuessSource::Keyword;
    QTest::newRow("folded bill") << u"Оплатить счёт"_qs << none << 900.0 << DurationGuessSource::Keyword;
    QTest::newRow("mail with a short i") << u"Ответ на имейл"_qs << none << 900.0 << DurationGuessSource::Keyword;
    QTest::newRow("reading") << u"Почитать статью"_qs << none << 2700.0 << DurationGuessSource::Keyword;
    QTest::newRow("appointment") << u"Приём у врача"_qs << none << 3600.0 << DurationGuessSource::Keyword;
    QTest::newRow("slides") << u"Slides for Friday"_qs << none << 5400.0 << DurationGuessSource::Keyword;
    // "Go" is in both titles, but at two characters it is no token, so the example cannot match.
    QTest::newRow("no word at all, history or not")
        << u"Go !!"_qs << QList<DurationExample> {{u"Go home"_qs, 600}} << fallback << DurationGuessSource::Fallback;
    QTest::newRow("nothing known") << u"Plant tomatoes"_qs << none << fallback << DurationGuessSource::Fallback;

    // Two examples share "report", so the median is (1800 + 3600) / 2 = 2700; if "Gym" counted
    // too, it would be 3600.
    const QList<DurationExample> reports {
        {u"Weekly report"_qs, 3600}, {u"Report for boss"_qs, 1800}, {u"Gym"_qs, 3600}};
    QTest::newRow("median of an even count")
        << u"report outline"_qs << reports << 2700.0 << DurationGuessSource::History;
    // "design review" shares two words and counts twice: the median of 1200, 1200, 3000 is 1200.
    // Counted once each, the examples would give 2100.
    QTest::newRow("an example counts once per shared word")
        << u"design review notes"_qs << QList<DurationExample> {{u"design review"_qs, 1200}, {u"notes"_qs, 3000}}
        << 1200.0 << DurationGuessSource::History;
    QTest::newRow("history before keywords") << u"Call the bank"_qs << QList<DurationExample> {{u"Bank visit"_qs, 2400}}
                                             << 2400.0 << DurationGuessSource::History;
    // Both examples share "bank", but lengths of zero or less are dropped, which leaves no history
    // and lets the keyword "call" decide.
    QTest::newRow("examples without a length are ignored")
        << u"Call the bank"_qs << QList<DurationExample> {{u"Bank visit"_qs, 0}, {u"bank"_qs, -60}} << 900.0
        << DurationGuessSource::Keyword;
}

void TaskDurationGuessTest::guesses()
{
    QFETCH(QString, title);
    QFETCH(QList<DurationExample>, history);
    QFETCH(double, seconds);
    QFETCH(DurationGuessSource, source);
    QCOMPARE(guessTaskDuration(title, history, 1234), (DurationGuess {seconds, source}));
}

TALVOR_TEST_MAIN(TaskDurationGuessTest)
#include "tst_taskdurationguess.moc"
