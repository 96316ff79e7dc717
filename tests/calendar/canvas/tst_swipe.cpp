/*
 * Checks how sideways scrolling becomes whole days. `sidewaysScrollDistance` turns a wheel event
 * into a distance or refuses it, and `SwipeAccumulator` adds distances up, returns the days
 * stepped and keeps the remainder. A fake clock drives the pause that clears that remainder.
 */
#include "calendar/canvas/SwipeAccumulator.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

Q_DECLARE_METATYPE(QList<double>)

class SwipeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A day is 45 pixels, and a negative distance goes forward. Four times −50 gives a day each
    // and leaves −5, −10, −15 and −20. Opposite moves cancel out: 40 − 40 − 44 stays short of a
    // step.
    void steps_data()
    {
        QTest::addColumn<QList<double>>("distances");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("left");
        QTest::newRow("-200 is four days forward") << QList<double>{-50, -50, -50, -50} << 4 << -20.0;
        QTest::newRow("-100 in one event is two") << QList<double>{-100} << 2 << -10.0;
        QTest::newRow("back") << QList<double>{30, 30} << -1 << 15.0;
        QTest::newRow("exactly 45") << QList<double>{45} << -1 << 0.0;
        QTest::newRow("to and fro") << QList<double>{40, -40, -44} << 0 << -44.0;
    }

    void steps()
    {
        QFETCH(QList<double>, distances);
        QFETCH(int, days);
        QFETCH(double, left);
        FakeClock clock(Date(10));
        SwipeAccumulator swipe(clock);
        int total = 0;
        for (double distance : distances) {
            // Keeps the events close together, so the remainder carries over from one to the next.
            clock.advance(0.01);
            total += swipe.add(distance);
        }
        QCOMPARE(total, days);
        QCOMPARE(swipe.pending(), left);
    }

    // A pause of 0.2 seconds keeps the remainder: −40 and −10 make a day and leave −5. After 0.21
    // seconds it is gone; otherwise −5 and −40 would make another day.
    void remainderGoesAfterAQuietPause()
    {
        FakeClock clock(Date(10));
        SwipeAccumulator swipe(clock);
        QCOMPARE(swipe.add(-40), 0);
        clock.advance(0.2);
        QCOMPARE(swipe.add(-10), 1);
        clock.advance(0.21);
        QCOMPARE(swipe.add(-40), 0);
        QCOMPARE(swipe.pending(), -40.0);
        swipe.reset();
        QCOMPARE(swipe.pending(), 0.0);
    }

    void middleButton57PixelsRightIsTwoDaysBack()
    {
        FakeClock clock(Date(10));
        SwipeAccumulator swipe(clock);
        // Two days back need at least 90 pixels after scaling, and fewer than 135.
        QCOMPARE(swipe.add(57 * middleButtonScale), -2);
    }

    // Pixels win over the angle when both are given. A wheel notch, 120 in angle units, counts as
    // 45, one day. The sideways part must be more than 1.5 times the vertical: 15 to 10 is
    // refused. NaN in a row stands for no distance.
    void wheelDistances_data()
    {
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("momentum");
        QTest::addColumn<double>("distance");
        QTest::newRow("pixels of a touchpad") << QPoint(-30, 4) << QPoint(-240, 32) << false << -30.0;
        QTest::newRow("a notch of a sideways wheel") << QPoint() << QPoint(-120, 0) << false << -45.0;
        QTest::newRow("mostly vertical") << QPoint(10, -8) << QPoint() << false << qQNaN();
        QTest::newRow("at 1.5 exactly") << QPoint(15, 10) << QPoint() << false << qQNaN();
        QTest::newRow("momentum after a fling") << QPoint(-60, 0) << QPoint() << true << qQNaN();
        QTest::newRow("vertical wheel") << QPoint() << QPoint(0, 120) << false << qQNaN();
    }

    void wheelDistances()
    {
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, angle);
        QFETCH(bool, momentum);
        QFETCH(double, distance);
        const std::optional<double> made = sidewaysScrollDistance(pixels, angle, momentum);
        // NaN has to be found with `qIsNaN`, as it equals nothing, itself included. As the
        // fallback below it makes a missing distance fail the comparison.
        if (qIsNaN(distance))
            QVERIFY(!made);
        else
            QCOMPARE(made.value_or(qQNaN()), distance);
    }
};

TALVOR_TEST_MAIN(SwipeTest)
#include "tst_swipe.moc"
