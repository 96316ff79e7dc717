/*
 * Checks the conversion of a double to a 64-bit integer by truncatedInteger and roundedInteger,
 * which give an empty optional when the result has no place in qint64. One table drives both
 * functions, so each row shows where they agree and where they part.
 */
#include "core/CheckedConversion.h"
#include "tests/support/TestMain.h"

#include <limits>

using namespace talvor;

namespace {

using Expected = std::optional<qint64>;
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

class CheckedConversionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<Expected>("truncated");
        QTest::addColumn<Expected>("rounded");

        // The empty optional, expected wherever the value is not finite or lies outside the 64-bit
        // range.
        const Expected none;
        QTest::newRow("whole") << 42.0 << Expected(42) << Expected(42);
        QTest::newRow("fraction") << 2.7 << Expected(2) << Expected(3);
        QTest::newRow("half rounds away from zero") << 2.5 << Expected(2) << Expected(3);
        // Halves move away from zero on both sides, so -2.5 rounds to -3, while truncation drops
        // the fraction and gives -2.
        QTest::newRow("negative half") << -2.5 << Expected(-2) << Expected(-3);
        QTest::newRow("negative fraction") << -0.4 << Expected(0) << Expected(0);
        // The limits are not symmetric. -2^63 is exact as a double and fits. The integer maximum
        // 2^63-1 has no double of its own and converts to 2^63, one too large, so the upper limit
        // must exclude 2^63 itself. Doubles just below it lie 1024 apart, hence
        // 9223372036854774784 in the next row.
        QTest::newRow("lowest 64-bit value") << -9223372036854775808.0 << Expected(std::numeric_limits<qint64>::min())
                                             << Expected(std::numeric_limits<qint64>::min());
        QTest::newRow("largest double below 2^63") << 9223372036854774784.0 << Expected(9223372036854774784)
                                                   << Expected(9223372036854774784);
        QTest::newRow("2^63") << 9223372036854775808.0 << none << none;
        QTest::newRow("huge") << 1e300 << none << none;
        QTest::newRow("huge negative") << -1e19 << none << none;
        QTest::newRow("infinity") << infinity << none << none;
        QTest::newRow("negative infinity") << -infinity << none << none;
        // NaN fails every ordered comparison, so a range check must be written to accept values
        // inside rather than reject those outside.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << none << none;
    }

    void conversions()
    {
        QFETCH(double, value);
        QFETCH(Expected, truncated);
        QFETCH(Expected, rounded);

        QCOMPARE(truncatedInteger(value), truncated);
        QCOMPARE(roundedInteger(value), rounded);
    }
};

TALVOR_TEST_MAIN(CheckedConversionTest)
#include "tst_checkedconversion.moc"
