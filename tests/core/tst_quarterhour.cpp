#include "core/QuarterHour.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

class QuarterHourTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grid_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("nearest");
        QTest::addColumn<double>("next");
        // 10:07:00 and 10:07:30 after a whole hour; halves go away from zero on both sides of
        // the reference date; an instant on the grid stays.
        QTest::newRow("down") << 36000.0 + 420 << 36000.0 << 36900.0;
        QTest::newRow("half up") << 36000.0 + 450 << 36900.0 << 36900.0;
        QTest::newRow("exact") << 36900.0 << 36900.0 << 36900.0;
        QTest::newRow("before the reference") << -450.0 << -900.0 << 0.0;
    }

    void grid()
    {
        QFETCH(double, seconds);
        QFETCH(double, nearest);
        QFETCH(double, next);
        QCOMPARE(snappedToQuarterHour(Date(seconds)).secondsSinceReference(), nearest);
        QCOMPARE(ceilToQuarterHour(Date(seconds)).secondsSinceReference(), next);
    }
};

TALVOR_TEST_MAIN(QuarterHourTest)
#include "tst_quarterhour.moc"
