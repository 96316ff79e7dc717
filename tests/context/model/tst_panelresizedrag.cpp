/*
 * Checks how a drag turns pointer distances into panel widths and how the stored width relates to
 * the drawn one. PanelResizeDrag takes the width held at its first accepted move as the start and
 * measures every later distance from it, so the caller may write each result back and pass it in
 * again. The table test feeds whole drags through move; the others cover the threshold that starts
 * a drag and the width drawn while editing.
 */
#include "context/model/PanelResizeDrag.h"
#include "preferences/ContextPanelWidth.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

class PanelResizeDragTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesFromTheStartWidthWithinTheRange_data()
    {
        QTest::addColumn<bool>("growsRightward");
        QTest::addColumn<double>("start");
        // Each entry is the whole distance since the press, not a step: -40 then -100 ends at 300
        // + 100 = 400, where adding steps would give 440.
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<double>("expected");
        // Dragging left widens the context panel.
        QTest::newRow("100 left") << false << 300.0 << QList<double>{-40, -100} << 400.0;
        QTest::newRow("200 left: upper bound") << false << 300.0 << QList<double>{-200} << 460.0;
        QTest::newRow("100 right: lower bound") << false << 300.0 << QList<double>{100} << 260.0;
        // 30 to the right of the start gives 300 - 30 = 270, although the move before it had
        // reached 420.
        QTest::newRow("back past the start shrinks") << false << 300.0 << QList<double>{-120, 30} << 270.0;
        QTest::newRow("grows rightward") << true << 300.0 << QList<double>{50} << 350.0;
        // A width already outside the range is clamped by the next drag.
        QTest::newRow("outside start clamped") << false << 900.0 << QList<double>{-5} << 460.0;
    }

    void movesFromTheStartWidthWithinTheRange()
    {
        QFETCH(bool, growsRightward);
        QFETCH(double, start);
        QFETCH(QList<double>, moves);
        QFETCH(double, expected);
        PanelResizeDrag drag(260, 460, growsRightward);
        double width = start;
        for (const double dx : moves) {
            // The held width changes with every write; the drag keeps its own start.
            const auto written = drag.move(dx, width);
            QVERIFY(written);
            width = *written;
        }
        QCOMPARE(width, expected);
        drag.end();
        QVERIFY(!drag.isDragging());
    }

    void aMovementUnderOnePointStartsNothing()
    {
        PanelResizeDrag drag(260, 460, false);
        QVERIFY(!drag.move(0.5, 300));
        QVERIFY(!drag.move(-0.9, 300));
        QVERIFY(!drag.isDragging());
        // One point is enough to start, and it counts in full: 300 + 1 = 301.
        QCOMPARE(drag.move(-1, 300), std::optional<double>(301));
        QVERIFY(drag.isDragging());
    }

    void startsFromTheStoredWidthNotTheDrawnOne()
    {
        // While editing the panel is drawn at 400 over a stored 300: a drag starts from 300.
        QCOMPARE(ContextPanelWidth::drawn(300, true), 400.0);
        PanelResizeDrag drag(260, 460, false);
        const auto written = drag.move(-50, 300);
        QCOMPARE(*written, 350.0);
        QCOMPARE(ContextPanelWidth::drawn(*written, true), 400.0);
        // The start is still 300, so -150 gives 450; counting from the 350 passed in would give
        // 500, cut to 460.
        QCOMPARE(ContextPanelWidth::drawn(*drag.move(-150, *written), true), 450.0);
        QCOMPARE(ContextPanelWidth::drawn(300, false), 300.0);
    }
};

TALVOR_TEST_MAIN(PanelResizeDragTest)
#include "tst_panelresizedrag.moc"
