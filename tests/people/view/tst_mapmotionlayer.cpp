#include "people/view/MapMotionLayer.h"
#include "tests/support/TestMain.h"

#include <QMutex>
#include <QPainter>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTest>

#include <memory>
#include <utility>

using namespace talvor;

namespace {

MapFrame frameOf(QSize screen, QPointF pan, double zoom)
{
    return {screen, 1, pan, zoom};
}

// How far, in screen pixels of `frame`, `area` reaches beyond the frame's view on each side:
// left, top, right, bottom.
QList<double> reachBeyond(const QRectF &area, const MapFrame &frame)
{
    const QRectF shown = frame.mapArea();
    return {(shown.left() - area.left()) * frame.zoom, (shown.top() - area.top()) * frame.zoom,
            (area.right() - shown.right()) * frame.zoom, (area.bottom() - shown.bottom()) * frame.zoom};
}

} // namespace

class MapMotionLayerTest : public QObject {
    Q_OBJECT

    QList<QRectF> m_asked;

    MapMotionLayer::Preparer recorder()
    {
        return [this](const QRectF &area) {
            m_asked.append(area);
            return [](QPainter &painter) { painter.fillRect(QRectF(-1e5, -1e5, 2e5, 2e5), Qt::red); };
        };
    }

private Q_SLOTS:
    void init() { m_asked.clear(); }

    // A quick move: the next picture lies as far along the motion as it can while it still
    // holds the view where it is now.
    void drawsAheadOfTheMotion_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPointF>("moved");
        QTest::addColumn<double>("zoomBy");
        // Left, top, right, bottom reach beyond the view; negative for "less than the margin
        // on every side, never behind the view".
        QTest::addColumn<QList<double>>("reach");
        constexpr double m = MapMotionLayer::margin;
        QTest::newRow("pan right: the map further left")
            << QSize(400, 300) << QPointF(3000, 0) << 1.0 << QList<double>{2 * m, m, 0, m};
        QTest::newRow("pan up and left") << QSize(400, 300) << QPointF(-2000, -2000) << 1.0
                                         << QList<double>{0, 0, 2 * m, 2 * m};
        QTest::newRow("zoom in") << QSize(400, 300) << QPointF() << 1.2 << QList<double>{-1};
        QTest::newRow("zoom in on a screen too wide to zoom ahead")
            << QSize(3000, 300) << QPointF() << 1.2 << QList<double>{m, m, m, m};
    }

    void drawsAheadOfTheMotion()
    {
        QFETCH(QSize, screen);
        QFETCH(QPointF, moved);
        QFETCH(double, zoomBy);
        QFETCH(QList<double>, reach);
        MapMotionLayer layer([] {});
        const MapFrame start = frameOf(screen, QPointF(-100, -50), 1);
        layer.drawNow(start, recorder());
        QVERIFY(layer.isStill(start));
        layer.follow(start, recorder());
        QCOMPARE(m_asked.size(), 1);

        const MapFrame next = frameOf(screen, start.pan + moved, start.zoom * zoomBy);
        layer.follow(next, recorder());
        QCOMPARE(m_asked.size(), 2);
        QVERIFY(layer.isDrawing());
        const QRectF area = m_asked.last();
        QVERIFY(area.contains(next.mapArea()));
        const QList<double> beyond = reachBeyond(area, next);
        if (reach == QList<double>{-1}) {
            for (double side : beyond) {
                QCOMPARE_GE(side, -1e-6);
                QCOMPARE_LT(side, MapMotionLayer::margin);
            }
        } else {
            for (qsizetype side = 0; side < 4; ++side)
                QVERIFY2(qAbs(beyond.at(side) - reach.at(side)) < 1e-6, qPrintable(QString::number(beyond.at(side))));
        }
        // Once drawn it holds the view, and the map shows it.
        QTRY_VERIFY((layer.takeDrawn(next), !layer.isDrawing()));
        QVERIFY(layer.covers(next));
        QVERIFY(!layer.isStill(next));
    }

    // At rest: the picture of exactly the view over what lies under it, then one with room
    // around the view, which the next move starts with. What lies under the map is asked for
    // only when there is something to draw.
    void restsAndStartsAMoveCovered()
    {
        MapMotionLayer layer([] {});
        const MapFrame frame = frameOf(QSize(200, 100), QPointF(-30, -20), 1);
        int underneathAsked = 0;
        const auto underneath = [&underneathAsked] {
            ++underneathAsked;
            QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::blue);
            return image;
        };
        layer.settle(frame, recorder(), underneath);
        QCOMPARE(underneathAsked, 1);
        QCOMPARE(m_asked, (QList<QRectF>{frame.mapArea(), frame.mapArea(MapMotionLayer::margin)}));
        QTRY_VERIFY((layer.takeDrawn(frame), layer.isStill(frame)));
        QTRY_VERIFY(layer.isReadyToMove());
        layer.settle(frame, recorder(), underneath);
        QCOMPARE(underneathAsked, 1);
        QCOMPARE(m_asked.size(), 2);

        const MapFrame moved = frameOf(frame.screen, frame.pan + QPointF(150, -90), 1);
        layer.follow(moved, recorder());
        QVERIFY(layer.covers(moved));
        QVERIFY(!layer.isDrawing());
        QCOMPARE(m_asked.size(), 2);
        // The moving picture holds no trace of what lay under the map at rest.
        QImage shown(frame.screen, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        QPainter painter(&shown);
        layer.draw(painter, moved);
        painter.end();
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(199, 99), QColor(Qt::red));
    }

    // While the map zooms, its pictures are drawn at half the screen's resolution and hold the
    // view further from their zoom than a pan's; at rest the picture is exact again.
    void zoomsThroughCoarsePictures_data()
    {
        QTest::addColumn<qreal>("pixelRatio");
        QTest::newRow("1") << qreal(1);
        QTest::newRow("2") << qreal(2);
    }

    void zoomsThroughCoarsePictures()
    {
        QFETCH(qreal, pixelRatio);
        // The width of every picture drawn, in pixels, shared with the pictures being drawn, which
        // may outlive a check that ends the test.
        const auto state = std::make_shared<std::pair<QMutex, QList<int>>>();
        const auto prepare = [state](const QRectF &) {
            return [state](QPainter &painter) {
                const QMutexLocker locker(&state->first);
                state->second.append(painter.device()->width());
                painter.fillRect(QRectF(-1e5, -1e5, 2e5, 2e5), Qt::red);
            };
        };
        const auto widths = [state] {
            const QMutexLocker locker(&state->first);
            return state->second;
        };
        const auto lastWidth = [&widths] { return widths().isEmpty() ? 0 : widths().last(); };
        MapMotionLayer layer([] {});
        const QSize screen(400, 300);
        const int exact = int(screen.width() * pixelRatio);
        const int withMargin = int((screen.width() + 2 * MapMotionLayer::margin) * pixelRatio);
        const int coarse = withMargin / 2;
        // `zoom` times the zoom of the start, about the centre of the screen.
        const auto zoomedBy = [screen, pixelRatio](double zoom) {
            const QPointF centre(screen.width() / 2.0, screen.height() / 2.0);
            return MapFrame{screen, pixelRatio, centre - (centre - QPointF(-100, -50)) * zoom, zoom};
        };
        const MapFrame start = zoomedBy(1);
        layer.drawNow(start, prepare);
        QCOMPARE(lastWidth(), exact);
        layer.follow(start, prepare);
        // Held by a pan's picture only within its reach.
        QVERIFY(!layer.covers(zoomedBy(1.6)));

        const MapFrame zoomed = zoomedBy(1.05);
        layer.follow(zoomed, prepare);
        QVERIFY(layer.isDrawing());
        QVERIFY(layer.covers(zoomedBy(1.6)));
        QVERIFY(!layer.covers(zoomedBy(2.1)));
        QTRY_VERIFY((layer.takeDrawn(zoomed), !layer.isDrawing()));
        QCOMPARE(lastWidth(), coarse);
        QVERIFY(layer.covers(zoomed));
        // The coarse picture holds the whole map it was drawn of, not a corner of it.
        QImage shown(screen, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        QPainter painter(&shown);
        layer.draw(painter, zoomed);
        painter.end();
        for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
            QCOMPARE(shown.pixelColor(corner), QColor(Qt::red));

        // At rest: the exact picture, then the one with room around it, at full resolution.
        const qsizetype drawn = widths().size();
        layer.settle(zoomed, prepare, {});
        QTRY_VERIFY((layer.takeDrawn(zoomed), layer.isStill(zoomed)));
        QTRY_VERIFY(layer.isReadyToMove());
        QCOMPARE(widths().mid(drawn), (QList<int>{exact, withMargin}));
    }

    // A move that began with nothing to show drew a picture of exactly its view; once the map
    // rests there, the picture a next move starts with is drawn too, so that the map reaches
    // its still state whatever the number of threads drawing.
    void aMoveFromNothingStillComesToRest_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
    }

    void aMoveFromNothingStillComesToRest()
    {
        QFETCH(int, threads);
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int kept = pool.maxThreadCount();
        pool.setMaxThreadCount(threads);
        const auto restore = qScopeGuard([&] { pool.setMaxThreadCount(kept); });
        MapMotionLayer layer([] {});
        const MapFrame frame = frameOf(QSize(300, 200), QPointF(-40, 10), 0.25);
        layer.drawNow(frame, recorder());
        layer.follow(frame, recorder());
        QVERIFY(layer.isStill(frame));
        layer.settle(frame, recorder(), {});
        QTRY_VERIFY(layer.isReadyToMove());
        QVERIFY(layer.isStill(frame));
        // Nothing more is drawn for the same view at rest.
        const qsizetype asked = m_asked.size();
        layer.settle(frame, recorder(), {});
        QCOMPARE(m_asked.size(), asked);
        QVERIFY(layer.isReadyToMove());
    }

    // What was being drawn when the map changed is never shown.
    void dropsAPictureOfChangedContent()
    {
        MapMotionLayer layer([] {});
        const MapFrame frame = frameOf(QSize(200, 100), QPointF(), 1);
        layer.settle(frame, recorder(), {});
        layer.clear();
        QVERIFY(!layer.isDrawing());
        QVERIFY(!layer.isReadyToMove());
        QTest::qWait(50);
        layer.takeDrawn(frame);
        QVERIFY(layer.isEmpty());
        QVERIFY(!layer.isReadyToMove());
        layer.settle(frame, recorder(), {});
        QTRY_VERIFY((layer.takeDrawn(frame), layer.isStill(frame)));
    }
};

TALVOR_TEST_MAIN(MapMotionLayerTest)
#include "tst_mapmotionlayer.moc"
