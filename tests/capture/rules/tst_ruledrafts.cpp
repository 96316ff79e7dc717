/*
 * Checks how CaptureParser turns typed text into drafts: the cleaned title, the kind, the start
 * and the end. The table tests take their rows from the _data slot of the same name and run once
 * per row, while the others call the parser in line. The moment that counts as now is passed in,
 * as captureNow() or a date built in the test, so expected times do not depend on the day of the
 * run. civil() turns a date into text for the comparison.
 */
#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class RuleDraftsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titles_data();
    void titles();
    void dateOnlyTexts();
    void quarterHours_data();
    void quarterHours();
    void linesAndSegments();
    void listLines();
};

void RuleDraftsTest::titles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // Clean-up drops the words for the day and time, lead-ins such as "и ну," and a greeting with
    // its request, folds repeated commas into one and capitalises the first letter. The last row
    // has nothing left; QString() compares equal to an empty string, so null and empty both pass.
    const QList<std::pair<QString, QString>> rows{
        {u"Finish the slides by Tuesday"_s, u"Finish the slides"_s},
        {u"Call with Maya next Tuesday at two for twenty minutes"_s, u"Call with Maya"_s},
        {u"Нужно обсудить бюджет до пятницы"_s, u"Нужно обсудить бюджет"_s},
        {u"встреча завтра в десять"_s, u"Встреча"_s},
        {u"и ну, купить хлеб"_s, u"Купить хлеб"_s},
        {u"Привет! Напомни мне завтра в 9 утра позвонить маме"_s, u"Позвонить маме"_s},
        {u"отчёт ,, , бюджет"_s, u"Отчёт, бюджет"_s},
        {u"каждый понедельник в 10:00 планёрка"_s, u"Планёрка"_s},
        {u"dentist 2025-03-20"_s, u"Dentist"_s},
        {u"отчёт 10.03.2025."_s, u"Отчёт"_s},
        {u"завтра в 10"_s, QString()},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

void RuleDraftsTest::titles()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(CaptureParser::cleanTitle(text), title);
}

void RuleDraftsTest::dateOnlyTexts()
{
    QVERIFY(CaptureParser::isDateOnlyText(u"Завтра в 10"));
    QVERIFY(CaptureParser::isDateOnlyText(u"tomorrow"));
    QVERIFY(!CaptureParser::isDateOnlyText(u"встреча завтра"));
    QVERIFY(!CaptureParser::isDateOnlyText(u"позвонить завтра"));
}

void RuleDraftsTest::quarterHours_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("start");

    // The text names no time, so the start is now, rounded to the nearest quarter hour. The middle
    // between 10:00 and 10:15 lies at 7 min 30 s: 10:07:00 goes down, 10:07:30 already goes up.
    QTest::newRow("down") << 7 << 0 << u"2025-03-12 10:00"_s;
    QTest::newRow("half way goes up") << 7 << 30 << u"2025-03-12 10:15"_s;
    QTest::newRow("up") << 8 << 0 << u"2025-03-12 10:15"_s;
}

void RuleDraftsTest::quarterHours()
{
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(QString, start);
    const Date now = *captureCalendar().date(2025, 3, 12, 10, minute, second);
    const QList<CaptureDraft> drafts = CaptureParser().ruleDrafts(u"Обед с командой"_s, now);
    QCOMPARE(drafts.size(), 1);
    QCOMPARE(drafts[0].kind, DraftKind::Event);
    QCOMPARE(civil(drafts[0].start), start);
    // An event with no stated length lasts one hour, 3600 seconds.
    QCOMPARE(drafts[0].end->secondsSince(*drafts[0].start), 3600.0);
}

void RuleDraftsTest::linesAndSegments()
{
    const CaptureParser parser;
    // Two lines are two segments without the splitter; blank lines are dropped.
    QList<CaptureDraft> drafts = parser.ruleDrafts(u"купить хлеб\n \nпозвонить маме\n"_s, captureNow());
    QCOMPARE(drafts.size(), 2);
    QCOMPARE(drafts[1].title, u"Позвонить маме"_s);
    // A carriage return and line feed is one character: one line for the splitter.
    drafts = parser.ruleDrafts(u"купить хлеб\r\nпозвонить маме"_s, captureNow());
    QCOMPARE(drafts.size(), 1);
    // Blank text gives nothing; a title the clean-up empties falls back to the segment.
    QVERIFY(parser.ruleDrafts(u" \n\t "_s, captureNow()).isEmpty());
    drafts = parser.ruleDrafts(u"Завтра в 10"_s, captureNow());
    QCOMPARE(drafts[0].title, u"Завтра в 10"_s);
    QCOMPARE(civil(drafts[0].start), u"2025-03-13 10:00"_s);
    // A reminder with a day and no time is due at 09:00 of it.
    drafts = parser.ruleDrafts(u"купить подарок в пятницу"_s, captureNow());
    QCOMPARE(drafts[0].kind, DraftKind::Reminder);
    QCOMPARE(civil(drafts[0].start), u"2025-03-14 09:00"_s);
    QCOMPARE(drafts[0].end, std::nullopt);
    QVERIFY(drafts[0].notes.isEmpty());
    QCOMPARE(drafts[0].calendarID, std::nullopt);
}

void RuleDraftsTest::listLines()
{
    const QList<CaptureDraft> drafts = CaptureParser().draftsFromListLines(
        {u"1) Купить молоко"_s, u"☐ Call"_s, u"- ab"_s, u"•  "_s, u"12. ☑ Отчёт к пятнице"_s}, captureNow());
    // Five lines give three drafts. List markers are removed first, also two in a row as in "12.
    // ☑", and the lines left with "ab" or with nothing are dropped.
    QCOMPARE(drafts.size(), 3);
    QCOMPARE(drafts[0].title, u"Купить молоко"_s);
    QCOMPARE(drafts[1].title, u"Call"_s);
    QCOMPARE(drafts[2].title, u"Отчёт"_s);
    QCOMPARE(civil(drafts[2].start), u"2025-03-14 09:00"_s);
    QVERIFY(CaptureParser().draftsFromListLines({}, captureNow()).isEmpty());
}

TALVOR_TEST_MAIN(RuleDraftsTest)
#include "tst_ruledrafts.moc"
