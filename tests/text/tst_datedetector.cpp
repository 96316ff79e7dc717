/*
 * Checks which date DateDetector finds first in English and Russian text, and that impossible or
 * oversized numbers give none. Each row pairs a text with the expected date, and firstDate() runs
 * it against one fixed moment. Both sides meet as strings, so a missing date is compared like any
 * other result.
 */
#include "text/DateDetector.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

const CivilCalendar calendar;

// Formats down to the minute, so seconds take no part in the comparison; no date becomes "-",
// which rows use to expect a rejection.
QString civil(std::optional<Date> date)
{
    if (!date)
        return u"-"_s;
    const CivilComponents c = calendar.components(*date);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
}

} // namespace

class DateDetectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstDate_data();
    void firstDate();
};

void DateDetectorTest::firstDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");

    QTest::newRow("ISO date at noon") << u"deploy 2025-03-20"_s << u"2025-03-20 12:00"_s;
    QTest::newRow("ISO date and time") << u"2025-03-20 14:30 review"_s << u"2025-03-20 14:30"_s;
    QTest::newRow("day first") << u"отчёт 20.03.2025"_s << u"2025-03-20 12:00"_s;
    QTest::newRow("day first, short year, time") << u"сдать 05/04/25 в 9:15"_s << u"2025-04-05 09:15"_s;
    QTest::newRow("days ahead keep the time") << u"in 3 days"_s << u"2025-03-15 14:20"_s;
    QTest::newRow("a week ahead") << u"In a week"_s << u"2025-03-19 14:20"_s;
    QTest::newRow("Russian weeks ahead") << u"через 2 недели"_s << u"2025-03-26 14:20"_s;
    // A calendar month, not 30 days: 12 March gives 12 April, where 30 days would give 11 April.
    QTest::newRow("Russian month ahead") << u"через месяц"_s << u"2025-04-12 14:20"_s;
    QTest::newRow("next week") << u"next week"_s << u"2025-03-19 14:20"_s;
    QTest::newRow("next month in Russian") << u"в следующем месяце"_s << u"2025-04-12 14:20"_s;
    QTest::newRow("the first in the text wins") << u"in 2 days, not 2025-01-01"_s << u"2025-03-14 14:20"_s;
    QTest::newRow("no 31 February") << u"31.02.2025"_s << u"-"_s;
    QTest::newRow("no month 13") << u"2025-13-01"_s << u"-"_s;
    // The bad hour discards the whole match instead of leaving the date at noon.
    QTest::newRow("no hour 25") << u"2025-03-20 25:00"_s << u"-"_s;
    QTest::newRow("a date inside a longer number") << u"12025-03-20"_s << u"-"_s;
    QTest::newRow("a count beyond the calendar") << u"in 999999999 days"_s << u"-"_s;
    QTest::newRow("nothing") << u"buy milk"_s << u"-"_s;
}

void DateDetectorTest::firstDate()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    // Relative rows count from this moment, so changing it shifts their expected values.
    const Date now = *calendar.date(2025, 3, 12, 14, 20);
    QCOMPARE(civil(DateDetector(calendar).firstDate(text, now)), date);
}

TALVOR_TEST_MAIN(DateDetectorTest)
#include "tst_datedetector.moc"
