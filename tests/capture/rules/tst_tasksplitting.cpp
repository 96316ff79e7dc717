/*
 * Pins down three decisions of CaptureParser: where a text is cut into tasks, whether a piece is a
 * reminder or an event, and which words count as cues. They are static and take no current time,
 * so the expected values hold on any day. Cutting leans on the cues: in these rows a cut stays
 * when both pieces carry a date or time, and otherwise the text is joined again.
 */
#include "capture/rules/CaptureParser.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class TaskSplittingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splits_data();
    void splits();
    void kinds_data();
    void kinds();
    void cueWords();
};

void TaskSplittingTest::splits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QStringList>("segments");

    const auto row = [](const char *name, const QString &text, bool dated, const QStringList &segments) {
        QTest::newRow(name) << text << dated << segments;
    };
    // The connective goes with the cut, and so does the comma before it: "а потом" ends up in
    // neither piece.
    row("a connective between two cued pieces", u"Завтра в 10 встреча, а потом в 15 созвон"_s, false,
        {u"Завтра в 10 встреча"_s, u"в 15 созвон"_s});
    // A text that stays whole comes back as it was, outer spaces included.
    row("only the first piece has a cue", u" Call mom tomorrow then buy milk "_s, false,
        {u" Call mom tomorrow then buy milk "_s});
    row("a decimal point does not cut", u"Встреча в 10.30"_s, false, {u"Встреча в 10.30"_s});
    // The cut comes from "Потом", not from the full stop, which stays with the first piece.
    row("a full stop after a digit does not cut", u"Встреча в 10. Потом обед в 13"_s, false,
        {u"Встреча в 10."_s, u"обед в 13"_s});
    row("an ASCII comma alone", u"Купить хлеб, молоко"_s, false, {u"Купить хлеб, молоко"_s});
    row("a CJK comma, merged back", u"面包，牛奶"_s, false, {u"面包，牛奶"_s});
    row("a dated conjunction", u"Buy bread today and on Monday pay rent"_s, true,
        {u"Buy bread today"_s, u"on Monday pay rent"_s});
    // Same text as the row above with the flag off, so here the flag alone decides the cut. The
    // next row is cut without it, because its second piece also says "remind me".
    row("no dated conjunction without the mode", u"Buy bread today and on Monday pay rent"_s, false,
        {u"Buy bread today and on Monday pay rent"_s});
    row("and before a weekday and remind", u"Call Anna tomorrow and on Friday remind me to send the report"_s, false,
        {u"Call Anna tomorrow"_s, u"on Friday remind me to send the report"_s});
    row("merged when the first piece has no cue", u"Call Anna and on Friday remind me to send the report"_s, false,
        {u"Call Anna and on Friday remind me to send the report"_s});
    row("no separator", u"  купить хлеб  "_s, true, {u"  купить хлеб  "_s});
    row("the full stops of a.m. and p.m. do not cut", u"Standup at 9:30 a.m. then lunch at 1 p.m."_s, false,
        {u"Standup at 9:30 a.m."_s, u"lunch at 1 p.m."_s});
}

void TaskSplittingTest::splits()
{
    QFETCH(QString, text);
    QFETCH(bool, dated);
    QFETCH(QStringList, segments);
    QCOMPARE(CaptureParser::splitIntoTasks(text, dated), segments);
}

void TaskSplittingTest::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<bool>("hasRange");
    QTest::addColumn<bool>("reminder");

    // Both flags are handed in by the caller, not read from the text: "созвон с 10 до 11" passes
    // hasTime false and hasRange true. False in the last column means an event.
    QTest::newRow("a cue beats a time") << u"напомни завтра в 10 позвонить врачу"_s << true << false << true;
    QTest::newRow("a range is an event") << u"созвон с 10 до 11"_s << false << true << false;
    QTest::newRow("need to with a time") << u"need to call the bank at 5"_s << true << false << false;
    QTest::newRow("need to without a time") << u"need to renew the passport"_s << false << false << true;
    QTest::newRow("a time alone is a reminder") << u"завтра в 10 стоматолог"_s << true << false << true;
    QTest::newRow("an event word") << u"Meeting with Li"_s << false << false << false;
    QTest::newRow("preparing a meeting") << u"подготовить встречу"_s << false << false << true;
    QTest::newRow("add a task") << u"add a task call Li"_s << false << false << true;
}

void TaskSplittingTest::kinds()
{
    QFETCH(QString, text);
    QFETCH(bool, hasTime);
    QFETCH(bool, hasRange);
    QFETCH(bool, reminder);
    QCOMPARE(CaptureParser::isReminder(text, hasTime, hasRange), reminder);
}

void TaskSplittingTest::cueWords()
{
    const QStringList &words = CaptureParser::captureCueWords();
    // The count and the three positions fix the order too: a word inserted before index 26 shifts
    // "встреч", and the last word sits at index 69.
    QCOMPARE(words.size(), 70);
    QCOMPARE(words.first(), u"напомн"_s);
    QCOMPARE(words[26], u"встреч"_s);
    QCOMPARE(words.last(), u"通話"_s);
    // Case does not matter and a bare "в 5" is enough, while "через неделю" is no cue.
    QVERIFY(CaptureParser::hasDateOrTimeCue(u"IN TWO DAYS"));
    QVERIFY(CaptureParser::hasDateOrTimeCue(u"в 5"));
    QVERIFY(!CaptureParser::hasDateOrTimeCue(u"через неделю"));
}

TALVOR_TEST_MAIN(TaskSplittingTest)
#include "tst_tasksplitting.moc"
