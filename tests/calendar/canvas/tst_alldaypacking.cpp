/*
 * Checks the arithmetic behind the all-day row: packing items into bars, counting rows, picking a
 * day under the pointer and limiting or rounding drags. The functions are called with plain values
 * and no widget is made. Packing cases share one week starting on Monday 10 March 2025, whose days
 * have the indices 0 to 6. The resulting bars are turned into short strings, so a failed
 * comparison shows title, start, span and row at once.
 */
#include "calendar/canvas/AllDayPacking.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Lets lists of items serve as a test data column. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(QList<talvor::PlannedItem>)

namespace {

// A fixed locale keeps the results independent of the machine's own settings.
const CivilCalendar germanCalendar(QLocale(u"de_DE"_s));

// Monday 10 March 2025 and the six days after it.
QList<Date> packedWeek()
{
    QList<Date> days;
    for (int day = 10; day < 17; ++day)
        days.append(local(2025, 3, day));
    return days;
}

// An all-day event over the week's days `first` to `last` (indices, -1 and 7 outside it).
PlannedItem allDay(const QString &title, int first, int last)
{
    // The end is exclusive, hence 11: days 0 to 1 run from 10 March to midnight at the start of 12
    // March.
    return eventItem(title, local(2025, 3, 10 + first), local(2025, 3, 11 + last), true);
}

// "title start span row" of each bar, in order.
QStringList described(const QList<AllDayBar> &bars)
{
    QStringList lines;
    for (const AllDayBar &bar : bars)
        lines.append(u"%1 %2 %3 %4"_s.arg(bar.item.title()).arg(bar.startIndex).arg(bar.span).arg(bar.row));
    return lines;
}

} // namespace

class AllDayPackingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void packing_data()
    {
        QTest::addColumn<QList<PlannedItem>>("items");
        QTest::addColumn<QStringList>("bars");
        QTest::newRow("nothing") << QList<PlannedItem>{} << QStringList{};
        // B overlaps A and goes to row 1. C starts on day 2, after A's last day, so row 0 is free
        // for it again.
        QTest::newRow("first fit: A 0-1, B 0-3, C 2-4")
            << QList<PlannedItem>{allDay(u"A"_s, 0, 1), allDay(u"B"_s, 0, 3), allDay(u"C"_s, 2, 4)}
            << QStringList{u"A 0 2 0"_s, u"B 0 4 1"_s, u"C 2 3 0"_s};
        // After runs from day 5 to 9, but only days 5 and 6 are visible, which leaves a span of 2.
        QTest::newRow("clipped to the visible days")
            << QList<PlannedItem>{allDay(u"Before"_s, -2, 1), allDay(u"After"_s, 5, 9)}
            << QStringList{u"Before 0 2 0"_s, u"After 5 2 0"_s};
        // Day 2 belongs to A until its end, so B, starting there, needs row 1. C starts on day 3
        // and returns to row 0.
        QTest::newRow("a bar ending on a day never shares it")
            << QList<PlannedItem>{allDay(u"A"_s, 0, 2), allDay(u"B"_s, 2, 3), allDay(u"C"_s, 3, 4)}
            << QStringList{u"A 0 3 0"_s, u"B 2 2 1"_s, u"C 3 2 0"_s};
        QTest::newRow("same first day keeps the items' order, sorted by first day")
            << QList<PlannedItem>{allDay(u"Late"_s, 4, 4), allDay(u"X"_s, 1, 1), allDay(u"Y"_s, 1, 2)}
            << QStringList{u"X 1 1 0"_s, u"Y 1 2 1"_s, u"Late 4 1 0"_s};
        QTest::newRow("zero length at a day's start covers nothing")
            << QList<PlannedItem>{eventItem(u"Zero"_s, local(2025, 3, 12), local(2025, 3, 12), true)}
            << QStringList{};
        // Past ends at midnight on 10 March, right where the week begins, and must still leave no
        // bar.
        QTest::newRow("outside the week")
            << QList<PlannedItem>{allDay(u"Past"_s, -3, -1), allDay(u"Future"_s, 7, 8)} << QStringList{};
        // Unlike the zero-length event above, a reminder at 23:30 reaches past midnight and so
        // covers 11 and 12 March.
        QTest::newRow("a reminder placed in time covers its days")
            << QList<PlannedItem>{reminderItem(u"R"_s, local(2025, 3, 11, 23, 30), 0)}
            << QStringList{u"R 1 2 0"_s};
    }

    void packing()
    {
        QFETCH(QList<PlannedItem>, items);
        QFETCH(QStringList, bars);
        const QList<AllDayBar> packed = packAllDayBars(packedWeek(), items, germanCalendar);
        QCOMPARE(described(packed), bars);
        // Without visible days there are no bars, whatever the items are.
        QCOMPARE(packAllDayBars({}, items, germanCalendar).size(), 0);
    }

    void rowCount()
    {
        const QList<AllDayBar> bars =
            packAllDayBars(packedWeek(), {allDay(u"A"_s, 0, 1), allDay(u"B"_s, 0, 3), allDay(u"C"_s, 2, 4)}, germanCalendar);
        // Three bars need two rows, since C reuses A's.
        QCOMPARE(allDayRowCount(bars), 2);
        QCOMPARE(allDayRowCount({}), 0);
    }

    void onlyAllDayEventsGoToTheRow()
    {
        const QList<PlannedItem> items{allDay(u"Trip"_s, 0, 1),
                                       eventItem(u"Meeting"_s, local(2025, 3, 10, 9), local(2025, 3, 10, 10)),
                                       reminderItem(u"Call"_s, local(2025, 3, 10, 11), 900)};
        // The reminder is left out here although packAllDayBars accepts reminders, so this choice
        // is made apart from packing.
        QCOMPARE(titlesOf(allDayEvents(items)), QStringList{u"Trip"_s});
    }

    void dayUnderADoubleClick_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.9 columns") << 290.0 << 100.0 << 2;
        QTest::newRow("at the area's width") << 700.0 << 100.0 << 6;
        QTest::newRow("beyond it") << 950.0 << 100.0 << 6;
        QTest::newRow("left of it") << -20.0 << 100.0 << 0;
        // In this table -1 means that no index comes back, as opposed to a position outside the
        // area, which is clamped to the first or last day.
        QTest::newRow("no width") << 10.0 << 0.0 << -1;
    }

    void dayUnderADoubleClick()
    {
        QFETCH(double, x);
        QFETCH(double, columnWidth);
        QFETCH(int, expected);
        const std::optional<int> index = allDayIndexAt(x, columnWidth, 7);
        QCOMPARE(index.value_or(-1), expected);
        QVERIFY(!allDayIndexAt(x, columnWidth, 0));
    }

    void edgeBounds()
    {
        // The bar starts at index 3, spans 1 day and lies in row 0. With 100 pixels a day, three
        // free days on either side give the limits of 300.
        const AllDayBar oneDay{allDay(u"A"_s, 3, 3), 3, 1, 0};
        const EdgeDragBounds leading = edgeDragBounds(oneDay, true, 100, 7);
        const EdgeDragBounds trailing = edgeDragBounds(oneDay, false, 100, 7);
        // A one-day bar grows out only: left to the first day, right to the last.
        QCOMPARE(leading.lower, -300.0);
        QCOMPARE(leading.upper, 0.0);
        QCOMPARE(trailing.lower, 0.0);
        QCOMPARE(trailing.upper, 300.0);
        // A bar filling the week can only shrink: its leading edge may move 6 days right, which
        // keeps one day.
        const AllDayBar wide{allDay(u"B"_s, 0, 6), 0, 7, 0};
        QCOMPARE(edgeDragBounds(wide, true, 100, 7).lower, 0.0);
        QCOMPARE(edgeDragBounds(wide, true, 100, 7).upper, 600.0);
        QCOMPARE(edgeDragBounds(wide, false, 100, 7).upper, 0.0);
    }

    void dragRounding_data()
    {
        QTest::addColumn<double>("columns");
        QTest::addColumn<int>("days");
        QTest::newRow("1.4") << 1.4 << 1;
        QTest::newRow("1.5") << 1.5 << 2;
        // Halves round away from zero, so dragging half a column left counts as a full day, just
        // as 1.5 to the right gives 2.
        QTest::newRow("-0.5") << -0.5 << -1;
        QTest::newRow("0.4") << 0.4 << 0;
    }

    void dragRounding()
    {
        QFETCH(double, columns);
        QFETCH(int, days);
        QCOMPARE(dragDayChange(columns * 80, 80), days);
        // A column width of 0 must give no change instead of a division by zero.
        QCOMPARE(dragDayChange(columns * 80, 0), 0);
    }
};

TALVOR_TEST_MAIN(AllDayPackingTest)
#include "tst_alldaypacking.moc"
