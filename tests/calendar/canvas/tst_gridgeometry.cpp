/*
 * Checks the arithmetic that links window positions, instants and rectangles on the calendar grid,
 * without drawing anything. Hours are 56 px high, so a column of 24 hours is 1344 px, and
 * positions snap to quarter hours of 14 px. The tests go from points to times (snapping and hit
 * testing), from times to rectangles (blocks, the drag frame and the preview), and on to the
 * whole-pixel widths of the day columns. Days on which Berlin changes its clocks appear
 * throughout, since a day there is not always 24 hours long.
 */
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/CreateDrag.h"
#include "calendar/canvas/DayColumnLayout.h"
#include "calendar/canvas/DayColumnWidths.h"
#include "calendar/canvas/GridHitTest.h"
#include "calendar/canvas/NewEventTarget.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <map>
#include <numeric>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::GridGeometry)
Q_DECLARE_METATYPE(talvor::PlannedItem)

namespace {

// The German locale matters for the last test, which relies on a week that begins on Monday.
const CivilCalendar calendar(QLocale(u"de_DE"_s));

// Wednesday 12 March 2025 and the six days after it.
QList<Date> week()
{
    QList<Date> days;
    // Each day is built from its date and not by adding 24 hours, so every entry is a local
    // midnight.
    for (int day = 12; day < 19; ++day)
        days.append(local(2025, 3, day));
    return days;
}

// The grid of the tests: 750 wide at window x 100, the hours visible from window y 200 for
// 600 px, scrolled so that 08:00 is at the top.
GridGeometry scrolledGrid()
{
    // The content starts 448 px above the visible part, and 448 / 56 = 8 hours. Of its 750 px the
    // ruler takes 50, which leaves seven columns of 100 px.
    return GridGeometry{QRectF(100, 200, 750, 600), QRectF(100, 200 - 448, 750, 1344)};
}

QString hhmm(Date date)
{
    // The day stands in front of the time so that midnight at the end of a day ("13 00:00") cannot
    // be mistaken for the one at its start.
    return date.toDateTime().toLocalTime().toString(u"dd HH:mm"_s);
}

} // namespace

class GridGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapping_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("snapped");
        // 07:07:29 is 399.7 px, 07:07:30 is 399.7 + 1/64 px.
        QTest::newRow("07:07:29 rounds down") << (7 * 3600 + 7 * 60 + 29) / 3600.0 * 56 << u"12 07:00"_s;
        QTest::newRow("07:07:30 rounds up") << (7 * 3600 + 7 * 60 + 30) / 3600.0 * 56 << u"12 07:15"_s;
        // 09:00 is at 504 px and the next quarter at 518. Halfway is 511, which goes up, while
        // 510.9 still goes down.
        QTest::newRow("y 511 is 09:07:30") << 511.0 << u"12 09:15"_s;
        QTest::newRow("y 510.9") << 510.9 << u"12 09:00"_s;
        QTest::newRow("23:55 is the next day's midnight") << (23 + 55 / 60.0) * 56 << u"13 00:00"_s;
        // Positions are not held inside the column: 28 px above the top is half an hour before
        // midnight.
        QTest::newRow("above the column is the day before") << -28.0 << u"11 23:30"_s;
    }

    void snapping()
    {
        QFETCH(double, y);
        QFETCH(QString, snapped);
        QCOMPARE(hhmm(CanvasScale::snappedInstantAt(y, local(2025, 3, 12))), snapped);
    }

    void hitTest_data()
    {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not measured yet") << GridGeometry{} << QPointF(300, 300) << QString();
        QTest::newRow("above the hours (header rows)") << scrolledGrid() << QPointF(300, 199) << QString();
        // The visible part runs from y 200 to 800 and takes in its top edge but not its bottom
        // edge, as the next row shows.
        QTest::newRow("bottom edge excluded") << scrolledGrid() << QPointF(300, 800) << QString();
        QTest::newRow("top edge is 08:00") << scrolledGrid() << QPointF(300, 200) << u"13 08:00"_s;
        // The ruler covers x 100 to 150, and a point over it falls to the first column. 28 px
        // below 08:00 is half an hour later.
        QTest::newRow("over the ruler: first day") << scrolledGrid() << QPointF(110, 228) << u"12 08:30"_s;
        // 149 less the ruler's 50 is 99, the last whole pixel of the first column. One pixel more
        // gives 100 and starts the second.
        QTest::newRow("149 right of the content: first column") << scrolledGrid() << QPointF(249, 200)
                                                                  << u"12 08:00"_s;
        QTest::newRow("150 right of the content: second column") << scrolledGrid() << QPointF(250, 200)
                                                                   << u"13 08:00"_s;
        // The visible part is 50 px wider than the content, which ends at x 850. A point at 870 is
        // held to the last day and is not a miss.
        QTest::newRow("right of the last column: last day")
            << GridGeometry{QRectF(100, 200, 800, 600), QRectF(100, -248, 750, 1344)} << QPointF(870, 200)
            << u"18 08:00"_s;
        // A content width of 50 is used up by the ruler, so there is no column to hit.
        QTest::newRow("no room for columns")
            << GridGeometry{QRectF(100, 200, 750, 600), QRectF(100, -248, 50, 1344)} << QPointF(120, 300) << QString();
    }

    void hitTest()
    {
        QFETCH(GridGeometry, geometry);
        QFETCH(QPointF, point);
        QFETCH(QString, expected);
        const std::optional<DayAndTime> hit = dayAndTime(point, geometry, week(), calendar);
        if (expected.isEmpty()) {
            QVERIFY(!hit);
            return;
        }
        QVERIFY(hit);
        QCOMPARE(hhmm(hit->time), expected);
        // The day has to be an exact start of day, whatever time was hit.
        QCOMPARE(hit->day, calendar.startOfDay(hit->day));
        QCOMPARE(hhmm(hit->day).left(2), expected.left(2));
        // Even a point that hits gives nothing when the grid has no days.
        QVERIFY(!dayAndTime(point, geometry, {}, calendar));
    }

    void nearMidnightTheDayStaysTheColumns()
    {
        const GridGeometry unscrolled{QRectF(100, 200, 750, 1344), QRectF(100, 200, 750, 1344)};
        // 23:55 snaps to midnight, so the time lands on the 13th. The day is still the 12th
        // because it comes from the column and not from the time.
        const auto hit = dayAndTime(QPointF(200, 200 + (23 + 55 / 60.0) * 56), unscrolled, week(), calendar);
        QVERIFY(hit);
        QCOMPARE(hhmm(hit->day), u"12 00:00"_s);
        QCOMPARE(hhmm(hit->time), u"13 00:00"_s);
    }

    void leftOfGrid()
    {
        // The left edge itself belongs to the grid, and the y value plays no part in the answer.
        QVERIFY(!isLeftOfGrid(QPointF(100, 5), 100));
        QVERIFY(isLeftOfGrid(QPointF(99.9, 5000), 100));
    }

    // Berlin moves its clocks on 30 March 2025 (23 hours) and 26 October 2025 (25 hours).
    void daysWhenTheClocksChange_data()
    {
        QTest::addColumn<Date>("day");
        QTest::addColumn<double>("hours");
        QTest::addColumn<double>("yOfThreeOClock");
        // Positions count the hours that have passed since midnight, not those the clock shows.
        // 03:00 is two hours into this day, or 112 px, and four hours into the autumn one, or 224
        // px.
        QTest::newRow("spring forward") << local(2025, 3, 30) << 23.0 << 2 * 56.0;
        QTest::newRow("fall back") << local(2025, 10, 26) << 25.0 << 4 * 56.0;
        QTest::newRow("ordinary") << local(2025, 3, 12) << 24.0 << 3 * 56.0;
    }

    void daysWhenTheClocksChange()
    {
        QFETCH(Date, day);
        QFETCH(double, hours);
        QFETCH(double, yOfThreeOClock);
        const Date end = CanvasScale::dayEnd(day, calendar);
        QCOMPARE(end.secondsSince(day), hours * 3600);
        QCOMPARE(end, calendar.startOfDay(day.addingSeconds(hours * 3600)));
        // settingTime() gives an optional. 03:00 exists on each of these days, as the spring
        // change skips only the hour before it, so it can be dereferenced.
        QCOMPARE(CanvasScale::y(*calendar.settingTime(day, 3, 0), day), yOfThreeOClock);
        // A start five hours into the day must be brought back to midnight, and the end must be
        // the next midnight even after 23 or 25 hours.
        const EditTarget allDay = newAllDayEventTarget(day.addingSeconds(5 * 3600), std::nullopt, calendar);
        QCOMPARE(allDay.start, day);
        QCOMPARE(allDay.end, end);
        QVERIFY(allDay.isAllDay);
        QVERIFY(!allDay.item);
    }

    void timedItemsOfADay_data()
    {
        QTest::addColumn<PlannedItem>("item");
        QTest::addColumn<bool>("onTheTwelfth");
        QTest::addColumn<bool>("onTheThirteenth");
        QTest::newRow("22:00 to 02:00 is on both days")
            << eventItem(u"Night"_s, local(2025, 3, 12, 22), local(2025, 3, 13, 2)) << true << true;
        // A day takes in its start but not its end, so an event that ends at 00:00 does not reach
        // into the day that begins then.
        QTest::newRow("ending at midnight is not on the next day")
            << eventItem(u"Evening"_s, local(2025, 3, 12, 20), local(2025, 3, 13)) << true << false;
        QTest::newRow("reminder at 00:00 of the day") << reminderItem(u"Early"_s, local(2025, 3, 12), 0) << true
                                                      << false;
        QTest::newRow("reminder at 00:00 of the next day") << reminderItem(u"Next"_s, local(2025, 3, 13), 1800)
                                                           << false << true;
        // An item without length overlaps no span of time, yet it has to show somewhere: it
        // belongs to the day it starts on.
        QTest::newRow("zero length at midnight") << eventItem(u"Mark"_s, local(2025, 3, 13), local(2025, 3, 13))
                                                 << false << true;
        QTest::newRow("all-day never") << eventItem(u"Trip"_s, local(2025, 3, 12), local(2025, 3, 14), true) << false
                                       << false;
    }

    void timedItemsOfADay()
    {
        QFETCH(PlannedItem, item);
        QFETCH(bool, onTheTwelfth);
        QFETCH(bool, onTheThirteenth);
        QCOMPARE(timedItemsOverlapping({item}, local(2025, 3, 12), local(2025, 3, 13)).size(), onTheTwelfth ? 1 : 0);
        QCOMPARE(timedItemsOverlapping({item}, local(2025, 3, 13), local(2025, 3, 14)).size(), onTheThirteenth ? 1 : 0);
        // Both days in one pass, with another item before it that each of them holds.
        const PlannedItem both = eventItem(u"Night"_s, local(2025, 3, 12, 22), local(2025, 3, 13, 2));
        // This overload takes several days at once and gives one list per day, in the order of the
        // days.
        const QList<QList<PlannedItem>> days = timedItemsOverlapping(
            {both, item}, {{local(2025, 3, 12), local(2025, 3, 13)}, {local(2025, 3, 13), local(2025, 3, 14)}});
        QCOMPARE(days.size(), 2);
        // The night event is on both days, so each list has at least one item and the tested item
        // adds the second. Items keep the order they came in, which puts the night event first.
        QCOMPARE(days.at(0).size(), onTheTwelfth ? 2 : 1);
        QCOMPARE(days.at(1).size(), onTheThirteenth ? 2 : 1);
        QCOMPARE(days.at(0).first().title(), u"Night"_s);
    }

    void blocksAreClippedToTheirColumn()
    {
        const PlannedItem night = eventItem(u"Night"_s, local(2025, 3, 12, 22), local(2025, 3, 13, 2));
        const LaidOutItem laidOut{night, 0.5, 0.5, 1};
        // The fractions 0.5 and 0.5 give the left edge and the width: 100 and 100 in a column of
        // 200. The event's four hours are split into two on each day, at 22 × 56 = 1232 px on the
        // first and at 0 on the second.
        QCOMPARE(blockRect(laidOut, local(2025, 3, 12), 200), QRectF(100, 22 * 56, 100, 2 * 56));
        QCOMPARE(blockRect(laidOut, local(2025, 3, 13), 200), QRectF(100, 0, 100, 2 * 56));
        // A short item is 18 px high, and stays inside the column at the day's end.
        const PlannedItem late = eventItem(u"Late"_s, local(2025, 3, 12, 23, 55), local(2025, 3, 13));
        // Five minutes are only 4.7 px high. Raised to 18 px from its start at 1339.3 the block
        // would stick out of the column, so its top moves up to 1326.
        QCOMPARE(blockRect({late, 0, 1, 1}, local(2025, 3, 12), 100), QRectF(0, 1344 - 18, 100, 18));
    }

    void createDrag_data()
    {
        QTest::addColumn<double>("pressY");
        QTest::addColumn<double>("currentY");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("created");
        QTest::addColumn<double>("height");
        QTest::newRow("down") << 504.0 << 560.0 << u"9:00\u202FAM – 10:00\u202FAM"_s << u"9:00\u202FAM – 10:00\u202FAM"_s << 56.0;
        // Dragging upwards gives the same span as dragging down, so the start is always the
        // earlier end.
        QTest::newRow("up") << 560.0 << 504.0 << u"9:00\u202FAM – 10:00\u202FAM"_s << u"9:00\u202FAM – 10:00\u202FAM"_s << 56.0;
        // 500 and 510 px both snap to 09:00 at 504. The span is empty and its label says so, but
        // the event that is created gets a full hour.
        QTest::newRow("both ends on one quarter") << 500.0 << 510.0 << u"9:00\u202FAM – 9:00\u202FAM"_s << u"9:00\u202FAM – 10:00\u202FAM"_s
                                                  << 3.0;
        // The press at 28 px is 00:30 and the drag ends at 23:30 on the day before, so a span may
        // start before its column.
        QTest::newRow("above the column") << 28.0 << -28.0 << u"11:30\u202FPM – 12:30\u202FAM"_s << u"11:30\u202FPM – 12:30\u202FAM"_s << 56.0;
    }

    void createDrag()
    {
        QFETCH(double, pressY);
        QFETCH(double, currentY);
        QFETCH(QString, label);
        QFETCH(QString, created);
        QFETCH(double, height);
        const Date day = local(2025, 3, 12);
        const CreateSpan span = CreateDrag::span(pressY, currentY, day);
        QCOMPARE(CanvasScale::timeRangeLabel(span.start, span.end, calendar), label);
        const CreateSpan made = CreateDrag::created(span);
        QCOMPARE(CanvasScale::timeRangeLabel(made.start, made.end, calendar), created);
        // The frame is drawn from the dragged span, not from the created event: an empty span
        // shows as 3 px although an hour will be made. It keeps 2 px free on each side, which
        // leaves 96 of 100.
        const QRectF frame = CreateDrag::rect(span, day, 100);
        QCOMPARE(frame.height(), height);
        QCOMPARE(frame.left(), 2.0);
        QCOMPARE(frame.width(), 96.0);
    }

    void doubleClickMakesAnHour()
    {
        // 532 / 56 = 9.5, so the hour starts at 09:30.
        const CreateSpan span = CreateDrag::doubleClicked(532, local(2025, 3, 12));
        QCOMPARE(CanvasScale::timeRangeLabel(span.start, span.end, calendar), u"9:30\u202FAM – 10:30\u202FAM"_s);
    }

    void previewOfTheUnsavedEvent()
    {
        const Date first = local(2025, 3, 12);
        const Date second = local(2025, 3, 13);
        const CreateDrag::PreviewInput overnight{local(2025, 3, 12, 23), local(2025, 3, 13, 1)};
        // Only the part inside the given day is drawn: 23:00 to midnight at 23 × 56 = 1288 px
        // here, and the first hour of the next day below. A day the event does not touch gets no
        // rectangle.
        QCOMPARE(CreateDrag::previewRect(overnight, first, second, 100), QRectF(2, 1288, 96, 56));
        QCOMPARE(CreateDrag::previewRect(overnight, second, local(2025, 3, 14), 100), QRectF(2, 0, 96, 56));
        QVERIFY(!CreateDrag::previewRect(overnight, local(2025, 3, 14), local(2025, 3, 15), 100));
        const CreateDrag::PreviewInput instant{local(2025, 3, 12, 9), local(2025, 3, 12, 9)};
        // An event without length still gets the least height of 3 px, so that it can be seen.
        QCOMPARE(CreateDrag::previewRect(instant, first, second, 100)->height(), 3.0);
        // Space around the title is trimmed first, so a title of blanks counts as empty and shows
        // the placeholder.
        QCOMPARE(CreateDrag::previewTitle(u"   "_s), u"New event"_s);
        QCOMPARE(CreateDrag::previewTitle(u" Lunch \n"_s), u"Lunch"_s);
    }

    void newTimedEventTargetIsANewBusyEvent()
    {
        const EditTarget target = newTimedEventTarget(local(2025, 3, 12, 9), local(2025, 3, 12, 10), u"CAL"_s);
        QVERIFY(!target.item);
        QVERIFY(target.title.isEmpty());
        QVERIFY(!target.isAllDay);
        QCOMPARE(target.calendarID, std::optional<QString>(u"CAL"_s));
        QCOMPARE(target.availability, Availability::Busy);
        QCOMPARE(target.recurrence, EditTarget::RecurrenceFreq::None);
        // The interval has a value even while the event does not repeat.
        QCOMPARE(target.recurrenceInterval, 2);
        QCOMPARE(target.span, Span::ThisEvent);
        // Each call makes a target with an ID of its own. A missing calendar is accepted.
        QVERIFY(newTimedEventTarget(Date(0), Date(1), std::nullopt).id != target.id);
    }

    // Day columns split their row on whole pixels, and a day keeps its width wherever it
    // stands in the row: stepping a run of days one day at a time, both ways, a day that stays
    // is as wide as before and the widths always fill the row.
    void dayColumnWidthsFollowTheDay_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        // 1350 = 7 × 192 + 6, so six of the seven days are one pixel wider than the other.
        QTest::newRow("a week, six odd pixels") << 1350 << 7;
        QTest::newRow("a week, one odd pixel") << 1051 << 7;
        QTest::newRow("a week, even") << 1050 << 7;
        QTest::newRow("three days") << 100 << 3;
        QTest::newRow("one day") << 733 << 1;
        // 5 / 7 is 0 in whole pixels, so five days get one pixel and two get none.
        QTest::newRow("narrower than the days") << 5 << 7;
    }

    void dayColumnWidthsFollowTheDay()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        std::map<int, int> widthOfDay;
        // The starts move up one day at a time, turn at 9 and come back, with negative days and a
        // far jump as well. The map lasts over all of them, so a day is compared with its width in
        // every earlier row.
        for (const int first : {-10, -9, -8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 20}) {
            QList<int> days;
            for (int day = first; day < first + count; ++day)
                days.append(day);
            const QList<int> widths = dayColumnWidths(width, days);
            QCOMPARE(widths.size(), count);
            QCOMPARE(std::accumulate(widths.begin(), widths.end(), 0), width);
            for (qsizetype index = 0; index < count; ++index) {
                QVERIFY(widths.at(index) == width / count || widths.at(index) == width / count + 1);
                // try_emplace stores the width only when a day is first seen. After that it
                // returns the stored one, which the new width has to match.
                const auto [kept, added] = widthOfDay.try_emplace(days.at(index), widths.at(index));
                QVERIFY2(added || kept->second == widths.at(index), qPrintable(QString::number(days.at(index))));
            }
        }
    }

    void dayColumnWidthsOfOtherRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QList<int>>("widths");
        // A week from its first day splits as equal parts rounded from the left do.
        QTest::newRow("a week from its first day") << 1350 << QList<int>{0, 1, 2, 3, 4, 5, 6}
                                                   << QList<int>{193, 193, 193, 192, 193, 193, 193};
        // Day 3 has the narrow column, so it moves from the fourth place to the third when the
        // week starts a day later. Day 7 gets the width of day 0.
        QTest::newRow("the week a day later") << 1350 << QList<int>{1, 2, 3, 4, 5, 6, 7}
                                              << QList<int>{193, 193, 192, 193, 193, 193, 193};
        // The pattern of seven also runs on below zero: day 3 is last here and is again the one
        // with 192.
        QTest::newRow("days before the counted one") << 1350 << QList<int>{-3, -2, -1, 0, 1, 2, 3}
                                                     << QList<int>{193, 193, 193, 193, 193, 193, 192};
        // When the days have gaps, the place in the row decides and not the day number, so the
        // fourth column is the narrow one.
        QTest::newRow("days not in a run take the parts in order")
            << 1350 << QList<int>{0, 2, 4, 6, 8, 10, 12} << QList<int>{193, 193, 193, 192, 193, 193, 193};
        // A negative width counts as none, but there is still one entry for each day.
        QTest::newRow("no room") << -40 << QList<int>{0, 1} << QList<int>{0, 0};
        QTest::newRow("no days") << 500 << QList<int>{} << QList<int>{};
    }

    void dayColumnWidthsOfOtherRows()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, widths);
        QCOMPARE(dayColumnWidths(width, days), widths);
    }

    // Day numbers go up by one a day, across a change of the clocks too, from any start.
    void dayNumbersCountDays()
    {
        // The 30th has only 23 hours, so counting whole spans of 24 hours could give two of these
        // days the same number.
        const QList<Date> days{local(2025, 3, 29), local(2025, 3, 30), local(2025, 3, 31), local(2025, 4, 1)};
        const QList<int> numbers = dayNumbers(days, calendar);
        QCOMPARE(numbers.size(), 4);
        for (qsizetype index = 1; index < numbers.size(); ++index)
            QCOMPARE(numbers.at(index), numbers.at(index - 1) + 1);
        // A day asked for alone gets the number it has inside a row. Column widths could not
        // follow a day if its number depended on the first day shown.
        QCOMPARE(dayNumbers({local(2025, 3, 30)}, calendar), numbers.mid(1, 1));
        // A week of the region from its first day (Monday in Germany) begins on a multiple of
        // seven.
        QCOMPARE(dayNumbers({local(2025, 3, 31)}, calendar).first() % 7, 0);
    }
};

TALVOR_TEST_MAIN(GridGeometryTest)
#include "tst_gridgeometry.moc"
