/*
 * Checks which days a CalendarPeriod shows in each mode, where its range ends and how far a step
 * moves its anchor. A table covers clamped counts, month grids, a clock change and steps too large
 * to carry out, each row running through one common test. A second test covers the return values
 * of the setters.
 */
#include "calendar/model/CalendarPeriod.h"
#include "core/CivilCalendar.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <climits>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Mode = CalendarPeriod::Mode;

// The two regions differ in the first day of the week, which decides where a month's grid begins.
const CivilCalendar mondayFirst(QLocale(u"de_DE"_s));
const CivilCalendar sundayFirst(QLocale(u"en_US"_s));

// Qt gives the weekday in English here whatever the system language, so the rows can spell it out.
QString day(Date date)
{
    return date.toDateTime().toLocalTime().toString(u"ddd dd.MM HH:mm"_s);
}

// The count goes through the setter, so a row can pass one out of range and see it clamped.
CalendarPeriod period(Mode mode, int dayCount, Date anchor)
{
    CalendarPeriod period(anchor);
    period.setDayCount(dayCount);
    period.setMode(mode);
    return period;
}

} // namespace

class CalendarPeriodTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void daysRangeAndStep_data();
    void daysRangeAndStep();
    void settersTellWhetherTheyChanged();
};

// Each row: the period, the region whose weeks it is shown in, what it shows and where a step
// of `periods` moves its anchor.
void CalendarPeriodTest::daysRangeAndStep_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<bool>("sundays");
    QTest::addColumn<Date>("anchor");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("first");
    QTest::addColumn<Date>("rangeEnd");
    QTest::addColumn<int>("periods");
    QTest::addColumn<Date>("stepped");

    // Two steps of four columns are eight days, 10 to 18 March. The anchor keeps its 15:30 while
    // the shown days begin at midnight.
    QTest::newRow("day columns step by their count")
        << Mode::Days << 4 << false << local(2025, 3, 10, 15, 30) << 4 << u"Mon 10.03 00:00"_s << local(2025, 3, 14)
        << 2 << local(2025, 3, 18, 15, 30);
    // 40 becomes 6, and the step uses the clamped value as well: six days back from 10 March is 4
    // March.
    QTest::newRow("a count beyond the columns is clamped")
        << Mode::Days << 40 << false << local(2025, 3, 10, 8) << 6 << u"Mon 10.03 00:00"_s << local(2025, 3, 16) << -1
        << local(2025, 3, 4, 8);
    // The week begins on the anchor's day, not on Monday, and ignores the count of 3. One of its
    // days has 23 hours, so adding seven times 24 hours would miss both midnight and 9:00.
    QTest::newRow("a week from a Thursday over the clock change")
        << Mode::Week << 3 << false << local(2025, 3, 27, 9) << 7 << u"Thu 27.03 00:00"_s << local(2025, 4, 3) << 1
        << local(2025, 4, 3, 9);
    // Six full weeks, 42 days, so the grid runs from 24 February up to 7 April. February has no
    // 31st, so the step back lands on the 28th.
    QTest::newRow("a month in Monday weeks")
        << Mode::Month << 2 << false << local(2025, 3, 31, 10) << 42 << u"Mon 24.02 00:00"_s << local(2025, 4, 7)
        << -1 << local(2025, 2, 28, 10);
    QTest::newRow("the same month in Sunday weeks")
        << Mode::Month << 2 << true << local(2025, 3, 31, 10) << 42 << u"Sun 23.02 00:00"_s << local(2025, 4, 6) << 1
        << local(2025, 4, 30, 10);
    // 715,827,882 steps of 6 days come to 4,294,967,292. Wrapped to 32 bits that is -4, which
    // would move the anchor to a plausible 6 March.
    QTest::newRow("a step past the calendar's reach keeps the anchor")
        << Mode::Days << 6 << false << local(2025, 3, 10) << 6 << u"Mon 10.03 00:00"_s << local(2025, 3, 16)
        << INT_MAX / 3 << local(2025, 3, 10);
    QTest::newRow("weeks that would overflow the day count keep the anchor")
        << Mode::Week << 1 << false << local(2025, 3, 10) << 7 << u"Mon 10.03 00:00"_s << local(2025, 3, 17) << INT_MIN
        << local(2025, 3, 10);
}

void CalendarPeriodTest::daysRangeAndStep()
{
    QFETCH(Mode, mode);
    QFETCH(int, dayCount);
    QFETCH(bool, sundays);
    QFETCH(Date, anchor);
    QFETCH(int, days);
    QFETCH(QString, first);
    QFETCH(Date, rangeEnd);
    QFETCH(int, periods);
    QFETCH(Date, stepped);

    const CivilCalendar &calendar = sundays ? sundayFirst : mondayFirst;
    const CalendarPeriod shown = period(mode, dayCount, anchor);
    const QList<Date> visible = shown.visibleDays(calendar);
    // Has to precede first(), which needs a list that isn't empty; a wrong size ends the test
    // here.
    QCOMPARE(visible.size(), days);
    QCOMPARE(day(visible.first()), first);
    QCOMPARE(shown.rangeStart(calendar), visible.first());
    QCOMPARE(shown.rangeEnd(calendar), rangeEnd);
    QCOMPARE(shown.steppedAnchor(periods, calendar), stepped);
    // Asked again, the kept days are the same.
    QCOMPARE(shown.visibleDays(calendar), visible);
}

// The model notifies only on what these report, so a wrong answer is a lost or a spurious
// change signal.
void CalendarPeriodTest::settersTellWhetherTheyChanged()
{
    CalendarPeriod shown(local(2025, 3, 10));
    QCOMPARE(shown.mode(), Mode::Week);
    QCOMPARE(shown.dayCount(), 1);
    QVERIFY(!shown.setMode(Mode::Week));
    QVERIFY(shown.setMode(Mode::Month));
    QVERIFY(!shown.setAnchor(local(2025, 3, 10)));
    // One second is a change, even though the shown days stay the same.
    QVERIFY(shown.setAnchor(local(2025, 3, 10, 0, 0, 1)));
    // 0 is clamped to 1, the count already set, so nothing changed.
    QVERIFY(!shown.setDayCount(0));
    // 9 is clamped to the maximum. That differs from 1, but setting the maximum afterwards changes
    // nothing.
    QVERIFY(shown.setDayCount(9));
    QVERIFY(!shown.setDayCount(CalendarPeriod::maximumDayCount));
    QCOMPARE(shown.dayCount(), CalendarPeriod::maximumDayCount);
    // Setting the count has left the mode alone.
    QCOMPARE(shown.mode(), Mode::Month);
}

TALVOR_TEST_MAIN(CalendarPeriodTest)
#include "tst_calendarperiod.moc"
