/*
 * Pins down the arithmetic that places items on the calendar canvas, with no gestures or drawing
 * involved. Times become pixels at 56 to the hour, counted from the start of the day, and pixels
 * turn back into times in 15-minute steps. The block tests share one column placement and vary the
 * times or the edge offsets. The others cover travel time bars and labels, and a reminder dragged
 * onto the canvas: where its preview sits and which payloads a drop accepts.
 */
#include "calendar/blocks/model/BlockGeometry.h"
#include "calendar/blocks/model/ReminderDrop.h"
#include "calendar/blocks/model/TravelTime.h"
#include "calendar/canvas/CanvasScale.h"
#include "links/drag/DragPayloads.h"
#include "localization/Localization.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QMimeData>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

const Date day = local(2025, 3, 5);

BlockGeometry::Placement placement()
{
    BlockGeometry::Placement place;
    place.dayStart = day;
    place.x = 10;
    place.width = 100;
    place.columnWidth = 120;
    return place;
}

} // namespace

class BlockGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and data row. The language is shared state, and
    // the travel labels are compared as English text.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void frames_data();
    void frames();
    void resizeOffsets();
    void snapping_data();
    void snapping();
    void columnSteps_data();
    void columnSteps();
    void travelLabels_data();
    void travelLabels();
    void travelBars();
    void reminderDropPreview();
    void reminderDropPayloads();
};

void BlockGeometryTest::frames_data()
{
    QTest::addColumn<double>("minutes");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("lines");
    // 10 minutes would be 9.33 px, so the height is raised to 18.
    QTest::newRow("10 minutes") << 10.0 << 18.0 << true << 1;
    QTest::newRow("36 minutes: 33.6 px") << 36.0 << 33.6 << true << 1;
    // The compact look ends at 34 px: 33.6 px is still compact, 34 is not. Title lines grow
    // separately, with two at 56 px and three at 67.
    QTest::newRow("36.43 minutes: 34 px") << 34.0 / 56 * 60 << 34.0 << false << 1;
    QTest::newRow("40 minutes") << 40.0 << 40.0 / 60 * 56 << false << 1;
    QTest::newRow("an hour") << 60.0 << 56.0 << false << 2;
    QTest::newRow("67 px") << 67.0 / 56 * 60 << 67.0 << false << 3;
    // A negative length gets the same smallest height, so the block can still be seen.
    QTest::newRow("an end before the start") << -30.0 << 18.0 << true << 1;
}

void BlockGeometryTest::frames()
{
    QFETCH(double, minutes);
    QFETCH(double, height);
    QFETCH(bool, compact);
    QFETCH(int, lines);
    const Date start = local(2025, 3, 5, 9);
    const BlockGeometry::Frame frame = BlockGeometry::frame(start, start.addingSeconds(minutes * 60), placement());
    QCOMPARE(frame.rect.top(), 9 * 56.0);
    QVERIFY(qAbs(frame.rect.height() - height) < 1e-9);
    QCOMPARE(frame.rect.left(), 10.0);
    // A block is drawn 2 px narrower than its place: 100 becomes 98.
    QCOMPARE(frame.rect.width(), 98.0);
    QCOMPARE(frame.compact, compact);
    QCOMPARE(frame.titleLines, lines);

    // A reminder without a length stands an hour tall.
    const PlannedItem reminder = reminderItem(u"Call"_qs, start, 0);
    QCOMPARE(BlockGeometry::frame(reminder, placement()).rect.height(), 56.0);
}

void BlockGeometryTest::resizeOffsets()
{
    const Date start = local(2025, 3, 5, 9);
    const Date end = local(2025, 3, 5, 10);
    // The edges follow the offsets, never below 15 px; a drag draws the block in place.
    QCOMPARE(BlockGeometry::frame(start, end, placement(), 14, 0).rect, QRectF(10, 504 + 14, 98, 42));
    QCOMPARE(BlockGeometry::frame(start, end, placement(), 0, 28).rect, QRectF(10, 504, 98, 84));
    // 56 - 70 would be -14 px. The limit during a resize is 15, lower than the 18 px of a block at
    // rest.
    QCOMPARE(BlockGeometry::frame(start, end, placement(), 0, -70).rect.height(), 15.0);
    QCOMPARE(BlockGeometry::frame(start, end, placement(), 14, 28, true).rect, QRectF(10, 504, 98, 56));
    // The width is never negative.
    BlockGeometry::Placement narrow = placement();
    // 1 - 2 would be -1, which is cut off at 0.
    narrow.width = 1;
    QCOMPARE(BlockGeometry::frame(start, end, narrow).rect.width(), 0.0);
}

void BlockGeometryTest::snapping_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<Date>("snapped");
    const double hour9 = 9 * 56.0;
    QTest::newRow("20 minutes down from 09:00") << hour9 + 20.0 / 60 * 56 << local(2025, 3, 5, 9, 15);
    QTest::newRow("23 minutes down") << hour9 + 23.0 / 60 * 56 << local(2025, 3, 5, 9, 30);
    // A tie goes to the later step: 7.5 minutes is exactly halfway between 09:00 and 09:15.
    QTest::newRow("7.5 minutes rounds up") << hour9 + 7.5 / 60 * 56 << local(2025, 3, 5, 9, 15);
    QTest::newRow("7 minutes rounds down") << hour9 + 7.0 / 60 * 56 << local(2025, 3, 5, 9);
    QTest::newRow("100 px") << 100.0 << local(2025, 3, 5, 1, 45);
    // 1338 px is about 23:53:34, past the last midpoint at 23:52:30, so it snaps to midnight of
    // the next day.
    QTest::newRow("the lowest 7 px") << 24 * 56.0 - 6 << local(2025, 3, 6);
}

void BlockGeometryTest::snapping()
{
    QFETCH(double, y);
    QFETCH(Date, snapped);
    QCOMPARE(CanvasScale::snappedInstantAt(y, day), snapped);
    // The drop of a reminder has to snap just as the canvas does, so both are held to the same
    // rows.
    QCOMPARE(ReminderDrop::dropTime(y, day), snapped);
}

void BlockGeometryTest::columnSteps_data()
{
    QTest::addColumn<double>("translation");
    QTest::addColumn<int>("steps");
    QTest::newRow("1.4 columns") << 1.4 * 120 << 1;
    // Halves round away from zero in both directions, so 1.5 columns give 2 and -1.5 give -2.
    QTest::newRow("1.5 columns") << 1.5 * 120 << 2;
    QTest::newRow("-1.5 columns") << -1.5 * 120 << -2;
    QTest::newRow("a little") << 20.0 << 0;
}

void BlockGeometryTest::columnSteps()
{
    QFETCH(double, translation);
    QFETCH(int, steps);
    QCOMPARE(BlockGeometry::columnSteps(translation, 120), steps);
    // A column without width gives no steps instead of a division by zero.
    QCOMPARE(BlockGeometry::columnSteps(translation, 0), 0);
}

void BlockGeometryTest::travelLabels_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("label");
    QTest::newRow("45") << 45 << u"Travel time: 45 min"_qs;
    QTest::newRow("59") << 59 << u"Travel time: 59 min"_qs;
    // From 60 on, hours are split off, and a remainder of zero minutes is left out: 120 is 2 h, 90
    // is 1 h 30 min.
    QTest::newRow("60") << 60 << u"Travel time: 1 h"_qs;
    QTest::newRow("90") << 90 << u"Travel time: 1 h 30 min"_qs;
    QTest::newRow("120") << 120 << u"Travel time: 2 h"_qs;
}

void BlockGeometryTest::travelLabels()
{
    QFETCH(int, minutes);
    QFETCH(QString, label);
    QCOMPARE(TravelTime::label(minutes), label);
}

void BlockGeometryTest::travelBars()
{
    // Not above the top of the day: 20 minutes of 45 are drawn.
    const QRectF early = TravelTime::barFrame(local(2025, 3, 5, 0, 20), 45, day, 30);
    // The bar ends at the event's start, 00:20. 45 minutes earlier is the day before, so it is cut
    // at 0 and 18.67 px remain.
    QCOMPARE(early.top(), 0.0);
    QVERIFY(qAbs(early.height() - 20.0 / 60 * 56) < 1e-9);
    // The bar stands 2 px inside the given x: 30 + 2 = 32.
    QCOMPARE(early.left(), 32.0);
    QCOMPARE(early.width(), 14.0);
    // At least 6 px tall, the dash from 3 to 4.
    const QRectF shortTrip = TravelTime::barFrame(local(2025, 3, 5, 9), 5, day, 0);
    QCOMPARE(shortTrip.height(), 6.0);
    // The dash runs down the middle of the 14 px bar, 3 px from either end. At 6 px that would
    // leave no length, so it keeps 1 px.
    QCOMPARE(TravelTime::dashLine(shortTrip.height()), QLineF(7, 3, 7, 4));
    QCOMPARE(TravelTime::dashLine(56), QLineF(7, 3, 7, 53));
}

void BlockGeometryTest::reminderDropPreview()
{
    // 100 px is 01:47:08.6; the preview sits at 01:45, 98 px down.
    QCOMPARE(ReminderDrop::previewTop(100, day), 98.0);
    // 30 minutes are 28 px, and the preview is 2 px shorter. 5 minutes would be 4.67 px and are
    // raised to 13.
    QCOMPARE(ReminderDrop::previewHeight(30), 26.0);
    QCOMPARE(ReminderDrop::previewHeight(15), 13.0);
    QCOMPARE(ReminderDrop::previewHeight(5), 13.0);
}

void BlockGeometryTest::reminderDropPayloads()
{
    QObject source;
    QMimeData ours;
    DragPayload::write(ours, ReminderDragPayload {u"rem-1"_qs});
    QVERIFY(ReminderDrop::offersReminder(ours));
    // The second argument is the drag's source object, which Qt leaves null when the drag comes
    // from another application.
    QCOMPARE(ReminderDrop::droppedReminder(ours, &source), std::optional(u"rem-1"_qs));
    // A drag from another program is refused whatever it carries.
    QCOMPARE(ReminderDrop::droppedReminder(ours, nullptr), std::nullopt);

    QMimeData broken;
    broken.setData(ReminderDragPayload::contentType, "{\"externalID\": 7}");
    // The offer goes by the content type alone; the content is first judged at the drop, which
    // refuses an id that is a number.
    QVERIFY(ReminderDrop::offersReminder(broken));
    QCOMPARE(ReminderDrop::droppedReminder(broken, &source), std::nullopt);
    QMimeData huge;
    // This is well-formed JSON with a string id, so it is the length that gets it refused.
    huge.setData(ReminderDragPayload::contentType, "{\"externalID\":\"" + QByteArray(5000, 'a') + "\"}");
    QCOMPARE(ReminderDrop::droppedReminder(huge, &source), std::nullopt);
    QMimeData empty;
    DragPayload::write(empty, ReminderDragPayload {QString()});
    QCOMPARE(ReminderDrop::droppedReminder(empty, &source), std::nullopt);
    QMimeData other;
    // Plain text is not offered as a reminder, even when it reads like a valid id.
    other.setText(u"rem-1"_qs);
    QVERIFY(!ReminderDrop::offersReminder(other));
}

TALVOR_TEST_MAIN(BlockGeometryTest)
#include "tst_blockgeometry.moc"
