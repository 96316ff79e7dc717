/*
 * Drags one occurrence of a weekly series and writes the result through the calendar model, to
 * show that the rest of the series stays put. BlockDrag only reports the new start to its move
 * handler; the test itself passes that start to moveItem. Both steps are tasks waited for in turn,
 * since the write needs the reported start.
 */
#include "calendar/blocks/model/BlockDrag.h"
#include "core/async/BlockingWait.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

// What a drag of a block writes, through the calendar model the column hands it to, on a real
// calendar tree.
class BlockWritesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draggingAnOccurrenceMovesThatOccurrenceOnly();
};

void BlockWritesTest::draggingAnOccurrenceMovesThatOccurrenceOnly()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"weekly.ics"_qs, GatewayFixture::weeklySeries(u"weekly"_qs));
    const std::optional<PlannedItem> occurrence = screen.eventItem(u"Weekly planning"_qs, local(2025, 3, 10));
    QVERIFY(occurrence);

    BlockGeometry::Placement place;
    place.dayStart = local(2025, 3, 10);
    place.width = 100;
    place.columnWidth = 120;
    BlockHandlers handlers;
    std::optional<Date> moved;
    handlers.onMove = [&](Date start) { moved = start; };
    BlockDrag drag(*occurrence, place, handlers, nullptr);
    // An hour and a half down and one day to the right.
    const QPointF translation(120, 84);
    drag.moveChanged(QPointF(300, 700), translation);
    waitForTask(drag.moveEnded(QPointF(300, 700), translation));
    // At 56 px an hour, 84 px turns 10:00 into 11:30, and 120 px is one whole columnWidth, so the
    // 10th becomes the 11th. A mismatch ends the test here, before an empty optional could be
    // dereferenced below.
    QCOMPARE(moved, std::optional(local(2025, 3, 11, 11, 30)));
    waitForTask(screen.model.moveItem(*occurrence, *moved));

    const auto startsOn = [&](Date day) {
        QList<Date> starts;
        for (const EventPtr &event : screen.eventsOn(day))
            starts.append(*event->startDate());
        return starts;
    };
    // An empty 10th shows that the occurrence was moved, not copied.
    QCOMPARE(startsOn(local(2025, 3, 10)), QList<Date> {});
    QCOMPARE(startsOn(local(2025, 3, 11)), QList<Date> {local(2025, 3, 11, 11, 30)});
    // The series keeps its other Mondays.
    QCOMPARE(startsOn(local(2025, 3, 3)), QList<Date> {local(2025, 3, 3, 10)});
    QCOMPARE(startsOn(local(2025, 3, 17)), QList<Date> {local(2025, 3, 17, 10)});
    QCOMPARE(startsOn(local(2025, 3, 31)), QList<Date> {local(2025, 3, 31, 10)});
}

TALVOR_TEST_MAIN(BlockWritesTest)
#include "tst_blockwrites.moc"
