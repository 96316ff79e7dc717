#include "calendar/model/DaySummaries.h"
#include "reminders/model/ReminderFilter.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Runs in a zone whose clocks skip from 00:00 to 01:00 on SKIPPED_MIDNIGHT (see CMakeLists.txt):
// that day begins at 01:00 and ends at the next midnight, 23 hours later.

using namespace talvor;
using namespace talvor::test;

namespace {

const QDate changeDay = QDate::fromString(QStringLiteral(SKIPPED_MIDNIGHT), Qt::ISODate);

// Wall-clock time on the day `offset` days after the change.
Date at(int offset, int hour, int minute = 0)
{
    const QDate day = changeDay.addDays(offset);
    return local(day.year(), day.month(), day.day(), hour, minute);
}

} // namespace

class SkippedMidnightTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(at(0, 1).secondsSince(at(-1, 23)) == 3600); }
    void visibleDaysStartAtEachDaysStart();
    void dayItemsEndAtTheNextMidnight();
    void todayEndsAtTheNextMidnight();
};

void SkippedMidnightTest::visibleDaysStartAtEachDaysStart()
{
    CalendarScreen screen;
    screen.model.setDayCount(3);
    screen.model.setMode(CalendarViewModel::Mode::Days);
    screen.model.setAnchorDate(at(0, 12));
    QCOMPARE(screen.model.visibleDays(), (QList<Date>{at(0, 1), at(1, 0), at(2, 0)}));
    QCOMPARE(screen.model.rangeEnd(), at(3, 0));

    // The same days reached by steps, from either side, which share the days they keep.
    for (const int from : {-2, 2}) {
        screen.model.setAnchorDate(at(from, 12));
        (void)screen.model.visibleDays();
        screen.model.shiftDays(-from / 2);
        (void)screen.model.visibleDays();
        screen.model.shiftDays(-from / 2);
        QCOMPARE(screen.model.visibleDays(), (QList<Date>{at(0, 1), at(1, 0), at(2, 0)}));
    }
}

void SkippedMidnightTest::dayItemsEndAtTheNextMidnight()
{
    CalendarScreen screen;
    screen.putEvent(QStringLiteral("first hour"), at(0, 1, 30), at(0, 2));
    screen.putEvent(QStringLiteral("late"), at(0, 23, 15), at(0, 23, 45));
    screen.putEvent(QStringLiteral("next morning"), at(1, 0, 15), at(1, 0, 45));
    const QStringList theDay{QStringLiteral("first hour"), QStringLiteral("late")};

    // The tray panel and the widget read the day's items this way.
    QCOMPARE(titlesOf(screen.dayItems(at(0, 12), false)), theDay);
    QCOMPARE(titlesOf(screen.dayItems(at(1, 12), false)), QStringList{QStringLiteral("next morning")});

    // The day columns of the canvas, and the day summary.
    screen.model.setDayCount(2);
    screen.model.setMode(CalendarViewModel::Mode::Days);
    screen.model.setAnchorDate(at(0, 12));
    screen.reload();
    QCOMPARE(titlesOf(screen.model.dayColumnItems(at(0, 12))), theDay);
    QCOMPARE(titlesOf(summarizeDay(screen.model.items(), at(0, 12), screen.model.calendar(), at(5, 12)).timedItems), theDay);
}

void SkippedMidnightTest::todayEndsAtTheNextMidnight()
{
    const CivilCalendar calendar;
    const ReminderDueWindow window(at(0, 12), calendar);
    const auto dueAt = [](Date due) {
        auto reminder = std::make_shared<Reminder>();
        reminder->setDueDateComponents(DateComponents::floatingMinute(due));
        return reminder;
    };
    QVERIFY(window.passes(ReminderFilter::Today, *dueAt(at(0, 1, 30))));
    QVERIFY(window.passes(ReminderFilter::Today, *dueAt(at(0, 23, 30))));
    QVERIFY(!window.passes(ReminderFilter::Today, *dueAt(at(1, 0, 30))));
    QVERIFY(window.passes(ReminderFilter::Overdue, *dueAt(at(-1, 23, 30))));
}

TALVOR_TEST_MAIN(SkippedMidnightTest)
#include "tst_skippedmidnight.moc"
