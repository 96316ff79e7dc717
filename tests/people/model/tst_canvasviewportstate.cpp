/*
 * Checks how a canvas viewport turns wheel, pinch, drag and centring input into a zoom and a pan.
 * The results fit one mapping: viewport point = map point × zoom + pan. Zooming therefore has to
 * correct the pan to keep its anchor still, and the anchor is the pointer for the wheel and the
 * frame's centre for zoomBy and pinches. Tests of centre zooming or centring set the canvas frame
 * first.
 */
#include "people/model/CanvasViewportState.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;

namespace {

// Compares with a tolerance because pans come from products such as 1.06 × 200, which need not be
// exact in floating point.
bool near(QPointF actual, QPointF expected)
{
    return std::abs(actual.x() - expected.x()) < 1e-9 && std::abs(actual.y() - expected.y()) < 1e-9;
}

} // namespace

class CanvasViewportStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startViewShowsMapPointsWhereTheyAre()
    {
        CanvasViewportState viewport;
        QCOMPARE(viewport.toViewport(QPointF(120, 120)), QPointF(120, 120));
    }

    void wheelNotchZoomsAboutThePointer()
    {
        CanvasViewportState viewport;
        viewport.setCursorInViewport(QPointF(200, 100));
        QVERIFY(viewport.handleScrollWheel(WheelInput{false, false, 1, 0}));
        QCOMPARE(viewport.zoom(), 1.06);
        // To hold (200, 100) still, the pan becomes 200 - 1.06 × 200 = -12 and 100 - 1.06 × 100 =
        // -6.
        QVERIFY(near(viewport.pan(), QPointF(-12, -6)));
        QVERIFY(near(viewport.toViewport(QPointF(200, 100)), QPointF(200, 100)));
    }

    void wheelDecisions_data()
    {
        QTest::addColumn<bool>("pointerInside");
        QTest::addColumn<bool>("precise");
        QTest::addColumn<bool>("momentum");
        QTest::addColumn<double>("scrollingDeltaY");
        QTest::addColumn<double>("deltaY");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<double>("zoom");
        // The consumed column is the return value of handleScrollWheel and is separate from
        // zooming: momentum and a notch without vertical movement are consumed yet leave the zoom
        // at 1. With no cursor set, or with precise input, the event is left unconsumed.
        QTest::newRow("pointer elsewhere") << false << false << false << 1.0 << 0.0 << false << 1.0;
        QTest::newRow("trackpad") << true << true << false << 5.0 << 0.0 << false << 1.0;
        QTest::newRow("momentum") << true << false << true << 5.0 << 0.0 << true << 1.0;
        QTest::newRow("horizontal notch") << true << false << false << 0.0 << 0.0 << true << 1.0;
        // deltaY counts when scrollingDeltaY is 0, and a step down divides by 1.06.
        QTest::newRow("falls back to delta y") << true << false << false << 0.0 << -1.0 << true << 1 / 1.06;
    }
    void wheelDecisions()
    {
        QFETCH(bool, pointerInside);
        QFETCH(bool, precise);
        QFETCH(bool, momentum);
        QFETCH(double, scrollingDeltaY);
        QFETCH(double, deltaY);
        QFETCH(bool, consumed);
        QFETCH(double, zoom);
        CanvasViewportState viewport;
        if (pointerInside)
            viewport.setCursorInViewport(QPointF(10, 10));
        QCOMPARE(viewport.handleScrollWheel(WheelInput{precise, momentum, scrollingDeltaY, deltaY}), consumed);
        QCOMPARE(viewport.zoom(), zoom);
    }

    void zoomStopsAtItsLimitsWithoutDrift()
    {
        CanvasViewportState viewport;
        viewport.setCanvasFrame(QRectF(0, 0, 800, 600));
        viewport.applyZoom(2.4, QPointF(400, 300));
        const QPointF pan = viewport.pan();
        // 2.4 × 1.25 = 3 is cut to 2.5. The pan must follow the ratio really applied, 2.5 / 2.4,
        // which takes it from (-560, -420) to (-600, -450); using 1.25 would move the centre.
        viewport.zoomBy(1.25);
        QCOMPARE(viewport.zoom(), 2.5);
        const double ratio = 2.5 / 2.4;
        QVERIFY(near(viewport.pan(), QPointF(400 - ratio * (400 - pan.x()), 300 - ratio * (300 - pan.y()))));
        QSignalSpy panned(&viewport, &CanvasViewportState::panChanged);
        viewport.zoomBy(1.25);
        QCOMPARE(panned.count(), 0);

        // NaN ends at the lower limit, so it never reaches the mapping.
        viewport.applyZoom(qQNaN(), QPointF());
        QCOMPARE(viewport.zoom(), 0.25);
        viewport.setCursorInViewport(QPointF(5, 5));
        const QPointF atMinimum = viewport.pan();
        // At the limit the notch is still consumed, but the pan must not move.
        QVERIFY(viewport.handleScrollWheel(WheelInput{false, false, -1, 0}));
        QCOMPARE(viewport.pan(), atMinimum);
    }

    void pinchStartsFromTheZoomAtItsBeginning()
    {
        CanvasViewportState viewport;
        viewport.setCanvasFrame(QRectF(0, 0, 1000, 600));
        viewport.applyZoom(0.8, QPointF(500, 300));
        viewport.magnifyChanged(1.5);
        // Factors are relative to the start of the pinch: 0.8 × 2 = 1.6, not 0.8 × 1.5 × 2. Ending
        // the gesture makes 1.6 the new base, so 1.25 then gives 2.
        viewport.magnifyChanged(2);
        viewport.magnifyEnded();
        QVERIFY(std::abs(viewport.zoom() - 1.6) < 1e-12);
        viewport.magnifyChanged(1.25);
        QVERIFY(std::abs(viewport.zoom() - 2.0) < 1e-12);
        QVERIFY(near(viewport.toMap(QPointF(500, 300)), QPointF(500, 300)));
    }

    void backgroundDragPansOneToOneInSelectModeOnly()
    {
        CanvasViewportState viewport;
        viewport.applyZoom(2, QPointF());
        viewport.backgroundDragChanged(QPointF(10, 0), true);
        // Offsets count from the start of the drag, so the second replaces the first instead of
        // adding to it. They are not scaled by the zoom of 2.
        viewport.backgroundDragChanged(QPointF(50, -20), true);
        viewport.backgroundDragEnded();
        QCOMPARE(viewport.pan(), QPointF(50, -20));
        // With false the drag is ignored; otherwise the pan would reach (100, -40).
        viewport.backgroundDragChanged(QPointF(50, -20), false);
        viewport.backgroundDragEnded();
        QCOMPARE(viewport.pan(), QPointF(50, -20));
        viewport.resetViewport();
        QCOMPARE(viewport.zoom(), 1.0);
        QCOMPARE(viewport.pan(), QPointF());
    }

    void centringOnAPersonKeepsTheZoom()
    {
        CanvasViewportState viewport;
        viewport.setCanvasFrame(QRectF(0, 0, 1000, 600));
        viewport.applyZoom(2, QPointF());
        viewport.centreOn(QPointF(800, 550));
        // The frame's centre minus the scaled point: 500 - 2 × 800 = -1100 and 300 - 2 × 550 =
        // -800.
        QCOMPARE(viewport.pan(), QPointF(-1100, -800));
        QCOMPARE(viewport.zoom(), 2.0);
    }
};

TALVOR_TEST_MAIN(CanvasViewportStateTest)
#include "tst_canvasviewportstate.moc"
