/*
 * Checks the two values an avatar derives from a name: a pair of gradient hues and the initials.
 * The hues come from a wrapping 64-bit hash, read as signed, whose magnitude modulo 360 gives a
 * fraction of the colour circle. The second hue lies 0.07 further on and wraps below 1.
 */
#include "people/model/Avatar.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <string>

using namespace talvor;
using namespace Qt::StringLiterals;

class AvatarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gradientHues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("hue1");
        QTest::addColumn<double>("hue2");
        // An empty name leaves the seed 5381, and 5381 % 360 = 341. Adding 0.07 to 341/360 passes
        // 1, so 1 is taken off. For abc the hash is 193485963, which leaves 3.
        QTest::newRow("empty") << QString() << 341.0 / 360 << 341.0 / 360 + 0.07 - 1;
        QTest::newRow("abc") << u"abc"_s << 3.0 / 360 << 3.0 / 360 + 0.07;
    }
    void gradientHues()
    {
        QFETCH(QString, name);
        QFETCH(double, hue1);
        QFETCH(double, hue2);
        const AvatarGradient gradient = avatarGradient(name);
        QVERIFY(std::abs(gradient.hue1 - hue1) < 1e-12);
        QVERIFY(std::abs(gradient.hue2 - hue2) < 1e-12);
    }

    void longNamesWrapAroundStably()
    {
        // Eleven characters and more overflow 64 bits; the wrapped hash must stay in range.
        for (const QString &name : {u"Александра Константиновна"_s, u"Bartholomew Montgomery-Smythe"_s}) {
            const AvatarGradient gradient = avatarGradient(name);
            QVERIFY(gradient.hue1 >= 0 && gradient.hue1 < 1);
            QVERIFY(gradient.hue2 >= 0 && gradient.hue2 < 1);
            QCOMPARE(avatarGradient(name).hue1, gradient.hue1);
        }
        // "abcdefghijkl": h = 5381 × 33^12 + Σ c × 33^(11-i), reduced modulo 2^64 by hand.
        std::uint64_t h = 5381;
        for (char c : std::string("abcdefghijkl"))
            h = h * 33 + std::uint64_t(c);
        const std::int64_t s = std::int64_t(h);
        const std::int64_t magnitude = s < 0 ? -s : s;
        QCOMPARE(avatarGradient(u"abcdefghijkl"_s).hue1, double(magnitude % 360) / 360.0);
    }

    void hashWithoutPositiveCounterpartGetsAFixedHue()
    {
        // 2^63 read as signed is the minimum, which cannot be negated, so hue 0 is returned. The
        // remainder would have been 8; the neighbour checked below gives 7.
        const AvatarGradient gradient = avatarGradientOfHash(std::uint64_t(1) << 63);
        QCOMPARE(gradient.hue1, 0.0);
        QVERIFY(std::abs(gradient.hue2 - 0.07) < 1e-12);
        // Its neighbour is an ordinary negative value.
        const std::int64_t below = std::numeric_limits<std::int64_t>::min() + 1;
        QCOMPARE(avatarGradientOfHash(std::uint64_t(below)).hue1, double((-below) % 360) / 360.0);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("empty") << QString() << u"•"_s;
        QTest::newRow("only spaces") << u"   "_s << u"•"_s;
        // Only the first two words count, and runs of spaces add no empty words.
        QTest::newRow("spaces around and between") << u"  anna   maria  petrova "_s << u"AM"_s;
        QTest::newRow("one word") << u"boris"_s << u"B"_s;
        // Uppercasing can lengthen a letter, so one word may give two characters.
        QTest::newRow("sharp s lengthens") << u"ßwerk"_s << u"SS"_s;
        QTest::newRow("tab is no separator") << u"ann\tlee"_s << u"A"_s;
        // The combining accent stays with its letter, so an initial is a whole grapheme, not one
        // code unit.
        QTest::newRow("grapheme cluster") << u"e\u0301mile zola"_s << u"E\u0301Z"_s;
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(avatarInitials(name), initials);
    }
};

TALVOR_TEST_MAIN(AvatarTest)
#include "tst_avatar.moc"
