/*
 * Runs a table of printf-like formats through formatString and compares the text, then checks
 * which directives formatConversions reports for a format. Each row carries a format, typed
 * arguments, a locale name and the expected result. A directive that can't be filled, because its
 * argument is missing, of the wrong kind or out of range, is expected to stay in the output
 * exactly as written.
 */
#include "core/FormatConversions.h"
#include "core/FormatString.h"
#include "tests/support/TestMain.h"

#include <limits>

using namespace talvor;

using Arguments = QList<FormatArgument>;
// QTest::addColumn accepts only types known to the meta-type system, and the argument lists travel
// through such a column.
Q_DECLARE_METATYPE(Arguments)

class FormatStringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Arguments>("arguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        const QString en = u"en_US"_qs;
        const QString de = u"de_DE"_qs;
        // These helpers fix the kind of each argument. The kind matters: `%d` takes an integer but
        // refuses a double, even one with a whole value.
        const auto text = [](const char16_t *t) { return FormatArgument(QString::fromUtf16(t)); };
        const auto integer = [](qint64 n) { return FormatArgument(n); };
        const auto number = [](double d) { return FormatArgument(d); };

        QTest::newRow("text") << u"%@ items"_qs << Arguments{text(u"Ten")} << en << u"Ten items"_qs;
        QTest::newRow("integers in order") << u"%d of %d"_qs << Arguments{integer(3), integer(10)} << en << u"3 of 10"_qs;
        QTest::newRow("length modifiers") << u"%ld %lld %i %qd"_qs << Arguments{integer(-42), integer(7), integer(8), integer(9)} << en << u"-42 7 8 9"_qs;
        // German would group this as 1.234.567, yet integers are printed without separators.
        QTest::newRow("no grouping") << u"%d"_qs << Arguments{integer(1234567)} << de << u"1234567"_qs;
        // The magnitude 9223372036854775808 doesn't fit in a qint64, so negating the value first
        // and printing its digits would overflow.
        QTest::newRow("int64 min") << u"%ld"_qs << Arguments{integer(std::numeric_limits<qint64>::min())} << en << u"-9223372036854775808"_qs;
        QTest::newRow("decimal comma") << u"%.1f h"_qs << Arguments{number(1.5)} << de << u"1,5 h"_qs;
        QTest::newRow("decimal point") << u"%.1f h"_qs << Arguments{number(1.5)} << en << u"1.5 h"_qs;
        // 2.25 is exact in binary and lies halfway between 2.2 and 2.3. The tie goes to the even
        // digit, giving 2,2.
        QTest::newRow("Russian comma") << u"%.1f"_qs << Arguments{number(2.25)} << u"ru_RU"_qs << u"2,2"_qs;
        QTest::newRow("Chinese point") << u"%.2f"_qs << Arguments{number(0.5)} << u"zh_CN"_qs << u"0.50"_qs;
        QTest::newRow("default precision") << u"%f"_qs << Arguments{number(2)} << en << u"2.000000"_qs;
        // The double nearest to 1.005 is slightly smaller than 1.005, so it rounds down to 1.00.
        // 2.5 and 3.5 are true ties and go to the even neighbours 2 and 4.
        QTest::newRow("exact rounding") << u"%.2f %.0f %.0f"_qs << Arguments{number(1.005), number(2.5), number(3.5)} << en << u"1.00 2 4"_qs;
        QTest::newRow("no grouping in fixed") << u"%.1f"_qs << Arguments{number(1234567.25)} << de << u"1234567,2"_qs;
        QTest::newRow("integer for f") << u"%.2f"_qs << Arguments{integer(3)} << en << u"3.00"_qs;
        // The value rounds to zero but keeps its sign.
        QTest::newRow("negative fixed") << u"%.1f"_qs << Arguments{number(-0.04)} << en << u"-0.0"_qs;
        QTest::newRow("not a number") << u"%.1f"_qs << Arguments{number(std::numeric_limits<double>::quiet_NaN())} << en << u"nan"_qs;

        QTest::newRow("percent") << u"100%% done"_qs << Arguments{} << en << u"100% done"_qs;
        QTest::newRow("positional") << u"%2$@ %1$@"_qs << Arguments{text(u"a"), text(u"b")} << en << u"b a"_qs;
        QTest::newRow("positional integers") << u"%2$d/%1$ld"_qs << Arguments{integer(1), integer(2)} << en << u"2/1"_qs;
        QTest::newRow("positional fixed") << u"%1$.1f km"_qs << Arguments{number(12.34)} << de << u"12,3 km"_qs;
        // A position may be used more than once; it doesn't consume the argument.
        QTest::newRow("positional reused") << u"%1$@-%1$@"_qs << Arguments{text(u"x")} << en << u"x-x"_qs;

        QTest::newRow("zero padded") << u"%02d:%02d"_qs << Arguments{integer(5), integer(7)} << en << u"05:07"_qs;
        // A width is a minimum: 125 is printed in full and not cut to two digits.
        QTest::newRow("wider than width") << u"%02d:%02d"_qs << Arguments{integer(125), integer(0)} << en << u"125:00"_qs;
        // The sign counts towards the width, and the zeros go between it and the digits: one sign
        // plus five digits makes six.
        QTest::newRow("zero pad after sign") << u"%06d"_qs << Arguments{integer(-42)} << en << u"-00042"_qs;
        QTest::newRow("day key") << u"day:%04d-%02d-%02d"_qs << Arguments{integer(2025), integer(3), integer(7)} << en << u"day:2025-03-07"_qs;
        QTest::newRow("chunk name") << u"%@-%06d.f32"_qs << Arguments{text(u"microphone"), integer(1000000)} << en << u"microphone-1000000.f32"_qs;
        QTest::newRow("colour hex") << u"#%02X%02X%02X"_qs << Arguments{integer(255), integer(0), integer(128)} << en << u"#FF0080"_qs;
        QTest::newRow("lower hex") << u"%02x %#x"_qs << Arguments{integer(10), integer(255)} << en << u"0a 0xff"_qs;
        // The 64 bits of -1 read as unsigned are 2^64 - 1.
        QTest::newRow("unsigned bits") << u"%lu"_qs << Arguments{integer(-1)} << en << u"18446744073709551615"_qs;
        // Text is padded on the left by default and `-` moves the padding to the right; `+` and
        // the space flag each put a character before a positive number.
        QTest::newRow("widths") << u"[%5@][%-4d][%+d][% d]"_qs << Arguments{text(u"ab"), integer(42), integer(5), integer(6)} << en << u"[   ab][42  ][+5][ 6]"_qs;
        QTest::newRow("integer precision") << u"%.3d"_qs << Arguments{integer(7)} << en << u"007"_qs;

        QTest::newRow("number as text") << u"%@ / %@"_qs << Arguments{integer(5), number(1.5)} << de << u"5 / 1,5"_qs;
        // Inserted text isn't scanned again, so percent signs inside an argument stay plain text.
        QTest::newRow("argument not expanded") << u"%@"_qs << Arguments{text(u"%d %@")} << en << u"%d %@"_qs;
        QTest::newRow("missing argument") << u"%@ and %@"_qs << Arguments{text(u"a")} << en << u"a and %@"_qs;
        QTest::newRow("text for integer") << u"%d items"_qs << Arguments{text(u"ten")} << en << u"%d items"_qs;
        QTest::newRow("double for integer") << u"%d/%x"_qs << Arguments{number(1.0), number(2.0)} << en << u"%d/%x"_qs;
        QTest::newRow("text for fixed") << u"%.1f"_qs << Arguments{text(u"x")} << en << u"%.1f"_qs;
        QTest::newRow("position out of range") << u"%3$@!"_qs << Arguments{text(u"a")} << en << u"%3$@!"_qs;
        QTest::newRow("position zero") << u"%0$@"_qs << Arguments{text(u"a")} << en << u"%0$@"_qs;
        // `%s` is copied through without using up an argument, so `x` is still there for the `%@`
        // after it.
        QTest::newRow("unsupported conversion") << u"%s %@"_qs << Arguments{text(u"x")} << en << u"%s x"_qs;
        // `% o` has the shape of a space flag followed by a conversion letter, but that letter
        // isn't supported, so the text survives even with an argument at hand.
        QTest::newRow("lone percent") << u"50% of 60%"_qs << Arguments{integer(1)} << en << u"50% of 60%"_qs;
        // An oversized width leaves the directive as text instead of producing 99999 characters;
        // the precision of 500 below is refused likewise.
        QTest::newRow("huge width") << u"%99999d"_qs << Arguments{integer(1)} << en << u"%99999d"_qs;
        QTest::newRow("huge precision") << u"%.500f"_qs << Arguments{number(1)} << en << u"%.500f"_qs;
        QTest::newRow("ends in directive") << u"total %1$"_qs << Arguments{integer(1)} << en << u"total %1$"_qs;
        QTest::newRow("no directives") << u"plain"_qs << Arguments{integer(1)} << en << u"plain"_qs;
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(Arguments, arguments);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(formatString(format, arguments, QLocale(locale)), expected);
    }

    void conversionsAreTheDirectivesAsWritten_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("conversions");
        QTest::newRow("text and integer") << u"%@ will invite %d guests"_qs << QStringList{u"%@"_qs, u"%d"_qs};
        QTest::newRow("percent sign is text") << u"100%% of %.1f"_qs << QStringList{u"%.1f"_qs};
        // The order is that of the text, not of the positions: `%2$@` comes first.
        QTest::newRow("positional") << u"%2$@ %1$@"_qs << QStringList{u"%2$@"_qs, u"%1$@"_qs};
        // An incomplete directive is still reported, although formatString only copies it.
        QTest::newRow("unreadable kept") << u"total %1$"_qs << QStringList{u"%1$"_qs};
        QTest::newRow("none") << u"plain"_qs << QStringList{};
    }

    void conversionsAreTheDirectivesAsWritten()
    {
        QFETCH(QString, format);
        QTEST(formatConversions(format), "conversions");
    }
};

TALVOR_TEST_MAIN(FormatStringTest)
#include "tst_formatstring.moc"
