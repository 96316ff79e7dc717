/*
 * Checks that colorFromHex accepts six hexadecimal digits with at most one leading hash and
 * certain blanks around them, and that withMinimumBrightness raises a dark colour's HSV value to
 * 0.72. The table-driven tests take their rows from the slot of the same name ending in `_data`,
 * which Qt Test runs first. A row gives an input and its expected result, and the test slot holds
 * the comparisons.
 */
#include "planning/item/ItemColors.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace talvor;

Q_DECLARE_METATYPE(std::optional<QColor>)

class ColorHelpersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colorFromHexText_data();
    void colorFromHexText();
    void minimumBrightness_data();
    void minimumBrightness();
    void invalidColorStaysInvalid();
};

void ColorHelpersTest::colorFromHexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QColor>>("expected");

    const std::optional<QColor> orange = QColor::fromRgb(0xFF, 0x88, 0x00);
    QTest::newRow("with hash") << u"#FF8800"_s << orange;
    QTest::newRow("without hash") << u"FF8800"_s << orange;
    QTest::newRow("lower case between blanks") << u"  #ff8800 "_s << orange;
    QTest::newRow("tab and no-break space") << u"\t#FF8800\u00A0"_s << orange;
    QTest::newRow("ideographic space") << u"\u3000FF8800"_s << orange;
    QTest::newRow("black") << u"000000"_s << std::optional<QColor>(QColor::fromRgb(0, 0, 0));

    const std::optional<QColor> none;
    QTest::newRow("too short") << u"#FFF"_s << none;
    QTest::newRow("seven digits") << u"#FF88001"_s << none;
    QTest::newRow("second hash") << u"##FF8800"_s << none;
    // Tabs, no-break spaces and ideographic spaces are dropped at the ends but a line break is
    // not, so QString::trimmed() alone would let this row through.
    QTest::newRow("line break after") << u"FF8800\n"_s << none;
    QTest::newRow("not hexadecimal") << u"#GG8800"_s << none;
    // Six characters long, so a length check passes it, and an integer parser that takes a sign
    // would too.
    QTest::newRow("sign") << u"+F8800"_s << none;
    QTest::newRow("only a hash") << u"#"_s << none;
    QTest::newRow("empty") << u""_s << none;
}

void ColorHelpersTest::colorFromHexText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QColor>, expected);

    const std::optional<QColor> color = colorFromHex(text);
    // Comparing presence first ends the test on a mismatch, so `*expected` below is read only when
    // it holds a value.
    QCOMPARE(color.has_value(), expected.has_value());
    if (color) {
        QCOMPARE(*color, *expected);
        QCOMPARE(color->alphaF(), 1.0f);
    }
}

void ColorHelpersTest::minimumBrightness_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<float>("brightness");

    QTest::newRow("dark is lifted") << QColor::fromHsvF(0.6f, 0.5f, 0.40f) << 0.72f;
    QTest::newRow("at the minimum") << QColor::fromHsvF(0.6f, 0.5f, 0.72f) << 0.72f;
    QTest::newRow("bright stays") << QColor::fromHsvF(0.6f, 0.5f, 0.90f) << 0.90f;
    QTest::newRow("half transparent") << QColor::fromHsvF(0.6f, 0.5f, 0.90f, 0.5f) << 0.90f;
    QTest::newRow("black becomes grey") << QColor(Qt::black) << 0.72f;
    // 0x33 is 51 of 255, a value of 0.2, so it is lifted to 0.72 while hue 20 and full saturation
    // stay.
    QTest::newRow("from RGB") << QColor::fromRgb(0x33, 0x11, 0x00) << 0.72f;
}

void ColorHelpersTest::minimumBrightness()
{
    QFETCH(QColor, color);
    QFETCH(float, brightness);

    const QColor lifted = withMinimumBrightness(color).toHsv();
    // QColor keeps HSV parts as 16-bit numbers, steps of about 0.000015, so floats are compared
    // within a tolerance.
    QVERIFY(qAbs(lifted.valueF() - brightness) < 1e-4f);
    QCOMPARE(lifted.alphaF(), 1.0f);
    const QColor original = color.toHsv();
    QCOMPARE(lifted.hsvHue(), original.hsvHue());
    QVERIFY(qAbs(lifted.hsvSaturationF() - original.hsvSaturationF()) < 1e-3f);
}

void ColorHelpersTest::invalidColorStaysInvalid()
{
    QVERIFY(!withMinimumBrightness(QColor()).isValid());
}

TALVOR_TEST_MAIN(ColorHelpersTest)
#include "tst_itemcolors.moc"
