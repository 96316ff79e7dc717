/*
 * Checks how phrases in several languages name a day, relative to the fixture's Wednesday. Two
 * tables drive parseDay() and parseExplicitDate(), and their results are compared as civil()
 * texts, where "-" means that no day was found. relativeOffsets() calls the smaller lookups
 * directly: day words, weekday numbers, counts ahead and the next weekday. Days come out at
 * midnight, except from parseRelativeOffset(), which keeps the time of day.
 */
#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class DayPhrasesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void days_data();
    void days();
    void explicitDates_data();
    void explicitDates();
    void relativeOffsets();
};

// A weekday that is today means today, so "в среду" gives the 12th. "next week" gives the coming
// Monday, but "this week" gives today rather than the Monday already past. A month without a day
// gives its first day: "in may" is 1 May 2025, while March has already begun, so its name gives 1
// March 2026.
void DayPhrasesTest::days_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("day");

    // German "morgen" and Spanish "mañana" mean both tomorrow and morning, so the words around
    // them decide. "heute morgen" stays on the 12th and "morgen früh" is the 13th, while "am
    // morgen" and "de la mañana" name only a time of day and give none. "mañana por la mañana"
    // holds both meanings and still gives the 13th.
    const QList<std::pair<QString, QString>> rows{
        {u"послезавтра"_s, u"2025-03-14 00:00"_s},
        {u"heute morgen"_s, u"2025-03-12 00:00"_s},
        {u"morgen früh"_s, u"2025-03-13 00:00"_s},
        {u"am morgen"_s, u"-"_s},
        {u"a las 8 de la mañana"_s, u"-"_s},
        {u"mañana por la mañana"_s, u"2025-03-13 00:00"_s},
        {u"в среду"_s, u"2025-03-12 00:00"_s},
        {u"в пятницу"_s, u"2025-03-14 00:00"_s},
        {u"sunday"_s, u"2025-03-16 00:00"_s},
        {u"next monday"_s, u"2025-03-17 00:00"_s},
        {u"next week"_s, u"2025-03-17 00:00"_s},
        {u"на следующей неделе"_s, u"2025-03-17 00:00"_s},
        {u"nächste woche"_s, u"2025-03-17 00:00"_s},
        {u"this week"_s, u"2025-03-12 00:00"_s},
        {u"на этой неделе"_s, u"2025-03-12 00:00"_s},
        {u"через 3 дня"_s, u"2025-03-15 00:00"_s},
        {u"in 2 weeks"_s, u"2025-03-26 00:00"_s},
        {u"через 1 месяц"_s, u"2025-04-12 00:00"_s},
        {u"3日後"_s, u"2025-03-15 00:00"_s},
        {u"через неделю"_s, u"-"_s},
        {u"tonight"_s, u"2025-03-12 00:00"_s},
        {u"in may"_s, u"2025-05-01 00:00"_s},
        // Across the change to summer time (30 March in this zone) a day still starts at 00:00.
        {u"через 20 дней"_s, u"2025-04-01 00:00"_s},
        // Counts that no date can hold name no day.
        {u"через 99999999999999999999 дней"_s, u"-"_s},
        {u"через 9999999999999 недель"_s, u"-"_s},
        {u"in 9999999999 months"_s, u"-"_s},
        {u"купить хлеб"_s, u"-"_s},
        // Names inside other words name no day.
        {u"завтрак в кафе"_s, u"-"_s},
        {u"server maintenance"_s, u"-"_s},
        {u"купить смартфон"_s, u"-"_s},
        {u"todays news"_s, u"-"_s},
        {u"посмотреть мартовский отчёт"_s, u"2026-03-01 00:00"_s},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

void DayPhrasesTest::days()
{
    QFETCH(QString, text);
    QFETCH(QString, day);
    QCOMPARE(civil(CaptureParser().parseDay(text, captureNow())), day);
}

void DayPhrasesTest::explicitDates_data()
{
    QTest::addColumn<QString>("text");
    // True insists on a usable day number beside the month. False lets the month stand alone for
    // its first day.
    QTest::addColumn<bool>("requireDay");
    QTest::addColumn<QString>("date");

    // 5 March lies a week before the reference day, so a date without a year moves to 2026. The
    // next row writes the year, which keeps the date in the past.
    QTest::newRow("past date rolls over") << u"5 марта"_s << true << u"2026-03-05 00:00"_s;
    QTest::newRow("written year stays") << u"5 марта 2025"_s << true << u"2025-03-05 00:00"_s;
    QTest::newRow("cjk rolls over") << u"3月5日"_s << true << u"2026-03-05 00:00"_s;
    QTest::newRow("cjk with year") << u"2025年3月5日"_s << true << u"2025-03-05 00:00"_s;
    QTest::newRow("ordinal after the month") << u"may 3rd"_s << true << u"2025-05-03 00:00"_s;
    QTest::newRow("month alone, strict") << u"in may"_s << true << u"-"_s;
    QTest::newRow("ordinal before the month") << u"3rd of may"_s << true << u"-"_s;
    QTest::newRow("genitive forms") << u"5-го апреля"_s << true << u"2025-04-05 00:00"_s;
    QTest::newRow("5 de mayo") << u"5 de mayo"_s << true << u"2025-05-05 00:00"_s;
    QTest::newRow("cjk month out of range") << u"13月5日"_s << false << u"-"_s;
    // The text holds two dates, and March wins although May is written first: the search follows
    // the order of the months, not of the text. 10 March is already past, hence 2026.
    QTest::newRow("table order decides") << u"с 3 мая по 10 марта"_s << true << u"2026-03-10 00:00"_s;
    // No lenient carrying: 31 February is no date, nor is 30 February in any year.
    QTest::newRow("31 февраля") << u"31 февраля"_s << true << u"-"_s;
    // Leniency does not turn an impossible day into 1 February. Compare "45 мая" below, where 45
    // can be no day of any month and the lenient reading falls back to 1 May.
    QTest::newRow("30 февраля lenient") << u"30 февраля"_s << false << u"-"_s;
    QTest::newRow("2月30日") << u"2月30日"_s << true << u"-"_s;
    QTest::newRow("31 april with year") << u"31 april 2025"_s << true << u"-"_s;
    // 29 February exists in neither this year nor the next.
    QTest::newRow("29 февраля") << u"29 февраля"_s << true << u"-"_s;
    QTest::newRow("day 45, lenient") << u"45 мая"_s << false << u"2025-05-01 00:00"_s;
    QTest::newRow("day 45, strict") << u"45 мая"_s << true << u"-"_s;
}

void DayPhrasesTest::explicitDates()
{
    QFETCH(QString, text);
    QFETCH(bool, requireDay);
    QFETCH(QString, date);
    QCOMPARE(civil(CaptureParser().parseExplicitDate(text, captureNow(), requireDay)), date);
}

void DayPhrasesTest::relativeOffsets()
{
    const CaptureParser parser;
    QCOMPARE(CaptureParser::relativeDayOffset(u"ПОСЛЕЗАВТРА"), 2);
    QCOMPARE(CaptureParser::relativeDayOffset(u"heute"), 0);
    // None differs from 0, which means today, so callers have to test for presence and not for a
    // nonzero value.
    QCOMPARE(CaptureParser::relativeDayOffset(u"soon"), std::nullopt);
    // Weekdays count from Sunday as 1 to Saturday as 7.
    QCOMPARE(CaptureParser::weekdayNumber(u"воскресенье"), 1);
    QCOMPARE(CaptureParser::weekdayNumber(u"土曜日"), 7);
    // The time of day of now is kept by the count ahead.
    QCOMPARE(civil(parser.parseRelativeOffset(u"in two days", captureNow())), u"2025-03-14 14:20"_s);
    // 4 is Wednesday, the reference day itself: the search includes today and answers with its
    // midnight, although 14:20 has passed.
    QCOMPARE(civil(parser.nextWeekday(4, captureNow())), u"2025-03-12 00:00"_s);
}

TALVOR_TEST_MAIN(DayPhrasesTest)
#include "tst_dayphrases.moc"
