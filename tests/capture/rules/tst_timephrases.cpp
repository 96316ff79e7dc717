#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class TimePhrasesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dateTimes_data();
    void dateTimes();
    void ranges_data();
    void ranges();
    void rangeHours();
};

void TimePhrasesTest::dateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("hasTime");

    const auto row = [](const QString &text, const QString &date, bool hasTime) {
        QTest::newRow(text.toUtf8().constData()) << text << date << hasTime;
    };
    // Hours and minutes that no clock shows are no time (not clamped to 23:00 or 10:59).
    row(u"24:00"_s, u"-"_s, false);
    row(u"10:75"_s, u"-"_s, false);
    row(u"24:30"_s, u"-"_s, false);
    row(u"встреча в 25:00"_s, u"-"_s, false);
    row(u"в 99"_s, u"-"_s, false);
    row(u"at 24"_s, u"-"_s, false);
    row(u"25 pm"_s, u"-"_s, false);
    row(u"завтра в 25:00"_s, u"2025-03-13 09:00"_s, false);
    row(u"tomorrow at 13:61"_s, u"2025-03-13 09:00"_s, false);
    row(u"23:59"_s, u"2025-03-12 23:59"_s, true);
    row(u"0:00"_s, u"2025-03-12 00:00"_s, true);
    // A meridiem glued to a clock time, or dotted, is read with it: not 23:00, not 00:00.
    row(u"6:30pm"_s, u"2025-03-12 18:30"_s, true);
    row(u"8:00a.m."_s, u"2025-03-12 08:00"_s, true);
    row(u"12:30 am"_s, u"2025-03-12 00:30"_s, true);
    row(u"12 pm"_s, u"2025-03-12 12:00"_s, true);
    row(u"12 ночи"_s, u"2025-03-12 00:00"_s, true);
    row(u"12 дня"_s, u"2025-03-12 12:00"_s, true);
    row(u"7 утра"_s, u"2025-03-12 07:00"_s, true);
    row(u"в 7 вечера"_s, u"2025-03-12 19:00"_s, true);
    row(u"5 p.m."_s, u"2025-03-12 17:00"_s, true);
    row(u"в 3:30"_s, u"2025-03-12 03:30"_s, true);
    row(u"в 3"_s, u"2025-03-12 15:00"_s, true);
    row(u"at 7"_s, u"2025-03-12 19:00"_s, true);
    row(u"at 8"_s, u"2025-03-12 08:00"_s, true);
    row(u"в 12"_s, u"2025-03-12 12:00"_s, true);
    row(u"3 часа"_s, u"2025-03-12 15:00"_s, true);
    row(u"в час"_s, u"2025-03-12 13:00"_s, true);
    row(u"час дня"_s, u"2025-03-12 13:00"_s, true);
    row(u"в час ночи"_s, u"2025-03-12 01:00"_s, true);
    row(u"at 7 in the morning"_s, u"2025-03-12 07:00"_s, true);
    row(u"3 pm de la mañana"_s, u"2025-03-12 03:00"_s, true);
    row(u"at 5 in the evening"_s, u"2025-03-12 17:00"_s, true);
    // A part of the day beside a bare hour sets its half of the day.
    row(u"вечером в 8"_s, u"2025-03-12 20:00"_s, true);
    row(u"утром в 5"_s, u"2025-03-12 05:00"_s, true);
    row(u"下午3点半"_s, u"2025-03-12 15:30"_s, true);
    row(u"三点"_s, u"2025-03-12 03:00"_s, true);
    row(u"十二点十五分"_s, u"2025-03-12 12:15"_s, true);
    row(u"tonight"_s, u"2025-03-12 19:00"_s, true);
    row(u"завтра"_s, u"2025-03-13 09:00"_s, false);
    row(u"через 2 дня в 10"_s, u"2025-03-14 10:00"_s, true);
    // Hours ahead are a time from now, not an hour of the day.
    row(u"через 2 часа"_s, u"2025-03-12 16:20"_s, true);
    row(u"купить хлеб"_s, u"-"_s, false);
    // The detector's dates when no day or time word is there.
    row(u"сдать 20.03.2025"_s, u"2025-03-20 12:00"_s, true);
    // Written dates are not clock times: neither 10:03 nor 05:10.
    row(u"10.03.2025"_s, u"2025-03-10 12:00"_s, true);
    row(u"в 10.03.2025"_s, u"2025-03-10 12:00"_s, true);
    row(u"2024-05-10"_s, u"2024-05-10 12:00"_s, true);
    row(u"встреча в 10:30."_s, u"2025-03-12 10:30"_s, true);
    row(u"отчёт 20.03.2025 в 15:00"_s, u"2025-03-20 15:00"_s, true);
    // Counts between repeats and lengths are no hour; parts of the day are whole words.
    row(u"каждые 3 дня полить цветы"_s, u"-"_s, false);
    row(u"уехать на 3 дня"_s, u"-"_s, false);
    row(u"this afternoon"_s, u"2025-03-12 14:00"_s, true);
    // The day that summer time skips 02:00-03:00: a skipped time is the next that exists.
    row(u"30 марта в 2:30"_s, u"2025-03-30 03:00"_s, true);
    row(u"26 октября в 2:30"_s, u"2025-10-26 02:30"_s, true);
}

void TimePhrasesTest::dateTimes()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    QFETCH(bool, hasTime);
    const DateAndTime found = CaptureParser().parseDateTime(text, captureNow());
    QCOMPARE(civil(found.date), date);
    QCOMPARE(found.hasTime, hasTime);
}

void TimePhrasesTest::ranges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("range");

    const QList<std::pair<QString, QString>> rows{
        {u"с 10 до 12"_s, u"10:00-12:00"_s},
        {u"from 3 to 5"_s, u"15:00-17:00"_s},
        {u"from 3 to 5 am"_s, u"03:00-05:00"_s},
        {u"from 3 to 5 pm"_s, u"15:00-17:00"_s},
        {u"с двух до пяти"_s, u"14:00-17:00"_s},
        {u"с пятнадцати до семнадцати"_s, u"17:00-19:00"_s},
        {u"10:00–11:30"_s, u"10:00-11:30"_s},
        {u"11-1"_s, u"11:00-13:00"_s},
        {u"3:30-5"_s, u"03:30-17:00"_s},
        {u"9-11"_s, u"09:00-11:00"_s},
        {u"с 10 до 9"_s, u"10:00-11:00"_s},
        {u"10点到12点"_s, u"10:00-12:00"_s},
        {u"3点到5点"_s, u"03:00-05:00"_s},
        {u"10時から9時まで"_s, u"10:00-11:00"_s},
        {u"встреча 10 - 12."_s, u"10:00-12:00"_s},
        // Dates are no ranges.
        {u"2024-05-10"_s, u"-"_s},
        {u"отчёт 05-10-2024"_s, u"-"_s},
        {u"10.03-2025"_s, u"-"_s},
        {u"купить хлеб"_s, u"-"_s},
        // Hours and minutes that no clock shows make no range.
        {u"с 25 до 27"_s, u"-"_s},
        {u"10:75-11"_s, u"-"_s},
        {u"from 9 to 24"_s, u"-"_s},
        // Numbers that count things make no range.
        {u"прочитать 1-2 главы"_s, u"-"_s},
        {u"read pages 10-20"_s, u"-"_s},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

void TimePhrasesTest::ranges()
{
    QFETCH(QString, text);
    QFETCH(QString, range);
    const std::optional<TimeRange> found = CaptureParser().parseTimeRange(text, at(2025, 3, 12));
    const QString read = found ? civil(found->start).sliced(11) + u'-' + civil(found->end).sliced(11) : u"-"_s;
    QCOMPARE(read, range);
    if (found) {
        QVERIFY(captureCalendar().isSameDay(found->start, at(2025, 3, 12)));
        QVERIFY(found->end > found->start);
    }
}

void TimePhrasesTest::rangeHours()
{
    QCOMPARE(CaptureParser::rangeHourValue(u"пятнадцати"), 5);
    QCOMPARE(CaptureParser::rangeHourValue(u"07"), 7);
    QCOMPARE(CaptureParser::rangeHourValue(u"x"), std::nullopt);
    QCOMPARE(CaptureParser::rangeHour(12, false, u"AM"), 0);
    QCOMPARE(CaptureParser::rangeHour(3, true, u""), 3);
    QCOMPARE(CaptureParser::rangeHour(3, false, u""), 15);
}

TALVOR_TEST_MAIN(TimePhrasesTest)
#include "tst_timephrases.moc"
