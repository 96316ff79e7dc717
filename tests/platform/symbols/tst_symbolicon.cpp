/*
 * Draws symbols by name and checks the resulting pixels, sizes and cache behaviour. SymbolLibrary
 * is tested for untinted drawings of a whole symbol or one of its layers, and SymbolIcon for
 * tinted images, pixmaps and icons. Two helpers read pixels with transparency taken out of the
 * colour, so tints can be compared directly. SymbolIcon is called through static functions, so
 * drawings it keeps outlast a single test, while tests that need an untouched state make a
 * SymbolLibrary of their own.
 */
#include "platform/symbols/SymbolIcon.h"
#include "platform/symbols/SymbolLibrary.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QThread>

#include <functional>
#include <memory>

using talvor::SymbolIcon;
using talvor::SymbolLibrary;
using namespace Qt::StringLiterals;

namespace {

// Pixels that are drawn at all, and among them those not of `color` once coverage is taken out.
struct Coverage {
    int drawn = 0;
    // Fully covered pixels only. This is the count that shows a symbol is really there and not
    // just a faint trace.
    int opaque = 0;
    // Pixels at least half covered whose red, green or blue is more than 2 away from the tint.
    int offColor = 0;
};

Coverage coverage(const QImage &image, const QColor &color)
{
    Coverage result;
    // The straight format stores colour undimmed by alpha: half-covered red, premultiplied to
    // about 128, 0, 0, reads as 255, 0, 0 again.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y) {
        for (int x = 0; x < straight.width(); ++x) {
            const QColor pixel = straight.pixelColor(x, y);
            // A fully transparent pixel has no colour to judge.
            if (pixel.alpha() == 0)
                continue;
            ++result.drawn;
            if (pixel.alpha() == 255)
                ++result.opaque;
            // Premultiplication rounds faint pixels; judge the colour where coverage is solid.
            if (pixel.alpha() >= 128
                && (std::abs(pixel.red() - color.red()) > 2 || std::abs(pixel.green() - color.green()) > 2
                    || std::abs(pixel.blue() - color.blue()) > 2))
                ++result.offColor;
        }
    }
    return result;
}

// Converts first for the same reason as coverage, so a faint pixel still shows its full tint.
QColor at(const QImage &image, int x, int y)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
}

} // namespace

class TestSymbolIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void knownSymbols_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");

        QTest::newRow("one layer") << u"checklist"_s << true;
        QTest::newRow("two layers") << u"record.circle.fill"_s << true;
        QTest::newRow("unknown") << u"record.circle.slash"_s << false;
        QTest::newRow("empty") << QString() << false;
        // Names must match exactly. This row and the next would pass if the look-up ignored case
        // or accepted a file name.
        QTest::newRow("other case") << u"Checklist"_s << false;
        QTest::newRow("with the suffix") << u"checklist.svg"_s << false;
        // A name pasted unchecked into a path could lead back to an existing drawing, so it must
        // be refused as a name.
        QTest::newRow("a path out and back") << u"../symbols/checklist"_s << false;
        QTest::newRow("the source folder") << u"svg/checklist"_s << false;
    }

    void knownSymbols()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);

        QCOMPARE(SymbolIcon::has(name), known);
        // The look-up and the list must agree on unknown names too, not only on known ones.
        QCOMPARE(SymbolIcon::names().contains(name), known);
    }

    void everyListedSymbolIsKnown()
    {
        const QStringList names = SymbolIcon::names();
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        QVERIFY(names.size() > 100);
        for (const QString &name : names)
            QVERIFY2(SymbolIcon::has(name), qPrintable(name));
    }

    // A library that has drawn nothing yet gives a layer as readily as one that drew the whole.
    void layersAskedForFirst()
    {
        const QRectF target(0, 0, 48, 48);
        const QString ring = u"record.circle.fill"_s;
        // Gives a null image when render refuses, so callers can tell a refusal from an empty
        // drawing.
        const auto drawn = [&](SymbolLibrary &library, SymbolLibrary::Part part) {
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            return library.render(ring, part, painter, target) ? image : QImage();
        };

        SymbolLibrary fresh;
        const QImage primary = drawn(fresh, SymbolLibrary::Part::PrimaryLayer);
        QVERIFY(!primary.isNull());
        QVERIFY(fresh.hasLayers(ring));
        const QImage whole = drawn(fresh, SymbolLibrary::Part::Whole);
        QVERIFY(!whole.isNull());

        // The same two drawings in the opposite order. Equal images show that the result does not
        // depend on which part was asked for first.
        SymbolLibrary wholeFirst;
        QCOMPARE(drawn(wholeFirst, SymbolLibrary::Part::Whole), whole);
        QCOMPARE(drawn(wholeFirst, SymbolLibrary::Part::PrimaryLayer), primary);
        // Without this, a library that ignored the part and drew the whole symbol each time would
        // pass.
        QVERIFY(primary != whole);

        SymbolLibrary plain;
        QPainter painter;
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        painter.begin(&image);
        // A symbol of one layer has no secondary part, and the refusal must not spoil the library
        // for the whole drawing asked for two calls later.
        QVERIFY(!plain.render(u"checklist"_s, SymbolLibrary::Part::SecondaryLayer, painter, target));
        QVERIFY(!plain.render(u"no.such.symbol"_s, SymbolLibrary::Part::Whole, painter, target));
        QVERIFY(plain.render(u"checklist"_s, SymbolLibrary::Part::Whole, painter, target));
        // The painter is declared before the image and would outlive it, so it has to let go of
        // the image here.
        painter.end();
        QVERIFY(!plain.hasLayers(u"checklist"_s));
        QVERIFY(!plain.hasLayers(u"no.such.symbol"_s));
    }

    // A drawing made ahead on another thread is handed out from then on, and tints as a fresh
    // one does in every colour, staying untinted for the next.
    void preparedDrawingsTintLikeFreshOnes()
    {
        const QString name = u"gearshape"_s;
        const QSize pixels(17, 17);
        const QColor blue(0x20, 0x60, 0xe0);
        // Both references are drawn before this test prepares anything in the shared library, for
        // comparison with the images made afterwards.
        const QImage freshBlue = SymbolIcon::image(name, pixels, 1.0, blue);
        const QImage freshWhite = SymbolIcon::image(name, pixels, 1.0, Qt::white);

        SymbolLibrary own;
        // Without preparation each request draws anew: equal cache keys would mean that both
        // images share the same data.
        QVERIFY(own.drawing(name, SymbolLibrary::Part::Whole, pixels).cacheKey()
                != own.drawing(name, SymbolLibrary::Part::Whole, pixels).cacheKey());
        // Waits for the thread to finish before returning, so the checks that follow do not race
        // with its work. The time limit turns a hang into a failure.
        const auto onAnotherThread = [](const std::function<void()> &work) {
            std::unique_ptr<QThread> worker(QThread::create(work));
            worker->start();
            QVERIFY(worker->wait(10000));
        };
        onAnotherThread([&] { own.prepare(name, SymbolLibrary::Part::Whole, pixels); });
        const QImage prepared = own.drawing(name, SymbolLibrary::Part::Whole, pixels);
        // The same key this time, so the prepared drawing is handed out and not drawn again.
        QCOMPARE(own.drawing(name, SymbolLibrary::Part::Whole, pixels).cacheKey(), prepared.cacheKey());
        // Preparing something that cannot be drawn, an unknown name or a missing layer, must leave
        // nothing behind that is later handed out as a drawing.
        own.prepare(u"no.such.symbol"_s, SymbolLibrary::Part::Whole, pixels);
        QVERIFY(own.drawing(u"no.such.symbol"_s, SymbolLibrary::Part::Whole, pixels).isNull());
        own.prepare(name, SymbolLibrary::Part::SecondaryLayer, pixels);
        QVERIFY(own.drawing(name, SymbolLibrary::Part::SecondaryLayer, pixels).isNull());

        onAnotherThread([&] { SymbolIcon::prepare(name, pixels, 1.0); });
        QCOMPARE(SymbolIcon::image(name, pixels, 1.0, blue), freshBlue);
        QCOMPARE(SymbolIcon::image(name, pixels, 1.0, Qt::white), freshWhite);
        // Blue again after white: had tinting painted on the kept drawing itself, the white pass
        // would show here.
        QCOMPARE(SymbolIcon::image(name, pixels, 1.0, blue), freshBlue);
        QVERIFY(freshBlue != freshWhite);
    }

    void everySymbolIsTintedWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<qreal>("ratio");

        // Two rows for each symbol, so a failure names both the symbol and the scale.
        for (const QString &name : SymbolIcon::names()) {
            QTest::addRow("%s in blue", qPrintable(name)) << name << QColor(0x20, 0x60, 0xe0) << 1.0;
            QTest::addRow("%s in white at 2x", qPrintable(name)) << name << QColor(Qt::white) << 2.0;
        }
    }

    void everySymbolIsTintedWhole()
    {
        QFETCH(QString, name);
        QFETCH(QColor, tint);
        QFETCH(qreal, ratio);

        const QImage image = SymbolIcon::image(name, QSize(24, 24), ratio, tint);
        // The asked size is in logical units: 24 by 24 at a ratio of 2 gives 48 by 48 pixels.
        QCOMPARE(image.size(), QSize(24, 24) * ratio);
        QCOMPARE(image.devicePixelRatio(), ratio);
        const Coverage found = coverage(image, tint);
        // More than a tenth must be solid: above 57 of 576 pixels at ratio 1, above 230 of 2304 at
        // ratio 2.
        QVERIFY2(found.opaque > image.width() * image.height() / 10, "too little of the symbol is drawn");
        // At least one pixel stays fully transparent, so a plain filled square would fail.
        QVERIFY(found.drawn < image.width() * image.height());
        QCOMPARE(found.offColor, 0);
    }

    void paletteRenderingTintsEachLayer()
    {
        const QColor red(Qt::red);
        QColor faintRed(Qt::red);
        faintRed.setAlphaF(0.25);
        const QImage image = SymbolIcon::image(QStringLiteral("record.circle.fill"), QSize(48, 48), 1.0, red, faintRed);

        // The inner dot is the primary layer, the ring the secondary one, with a gap between.
        QCOMPARE(at(image, 24, 24), red);
        const QColor ring = at(image, 41, 24);
        QCOMPARE(ring.red(), 255);
        QCOMPARE(ring.green(), 0);
        QCOMPARE(ring.blue(), 0);
        // A quarter of 255 is 63.75, so about 64 is expected, with 2 to spare for rounding.
        QVERIFY2(std::abs(ring.alpha() - 64) <= 2, qPrintable(QString::number(ring.alpha())));
        QCOMPARE(at(image, 35, 24).alpha(), 0);
        QCOMPARE(at(image, 1, 1).alpha(), 0);

        // Without a secondary colour the ring is drawn in the primary colour.
        const QImage plain = SymbolIcon::image(QStringLiteral("record.circle.fill"), QSize(48, 48), 1.0, red);
        QCOMPARE(at(plain, 41, 24), red);
        QCOMPARE(at(plain, 24, 24), red);
        // The gap stays open even with one colour for both layers, so the symbol is not merged
        // into a solid disc.
        QCOMPARE(at(plain, 35, 24).alpha(), 0);
    }

    void oneLayerSymbolIgnoresTheSecondaryColor()
    {
        const QImage plain = SymbolIcon::image(QStringLiteral("checklist"), QSize(32, 32), 1.0, Qt::black);
        const QImage palette = SymbolIcon::image(QStringLiteral("checklist"), QSize(32, 32), 1.0, Qt::black, QColor(Qt::green));
        // Compared as whole images: green must not show up in any pixel.
        QCOMPARE(palette, plain);
    }

    void nothingForUnknownNamesOrEmptySizes()
    {
        QVERIFY(SymbolIcon::image(QStringLiteral("no.such.symbol"), QSize(24, 24), 1.0, Qt::black).isNull());
        QVERIFY(SymbolIcon::pixmap(QStringLiteral("no.such.symbol"), QSize(24, 24), 1.0, Qt::black).isNull());
        QVERIFY(SymbolIcon::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
        QVERIFY(SymbolIcon::image(QStringLiteral("../symbols/checklist"), QSize(24, 24), 1.0, Qt::black).isNull());
        // The name is valid here and in the next check; a zero width or a zero ratio alone must be
        // enough for a null image.
        QVERIFY(SymbolIcon::image(QStringLiteral("checklist"), QSize(0, 24), 1.0, Qt::black).isNull());
        QVERIFY(SymbolIcon::image(QStringLiteral("checklist"), QSize(24, 24), 0.0, Qt::black).isNull());
    }

    // A pixmap asked for again is the one drawn before; any other look is drawn for itself.
    void pixmapsAreKeptPerLook()
    {
        const QString ring = QStringLiteral("record.circle.fill");
        const QColor faint(255, 0, 0, 64);
        const QPixmap first = SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, Qt::red, faint);
        // Equal cache keys show that the kept pixmap is returned, which equal pixels alone would
        // not prove.
        QCOMPARE(SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, Qt::red, faint).cacheKey(), first.cacheKey());
        // Each entry changes one part of the look: the secondary colour missing, the primary hue,
        // the secondary hue, the alpha of either, the ratio, the height or the name. Leaving any
        // of these out of the cache's key would hand back the first pixmap for one of them. Two
        // ratios are tried, as 1.25 and 1.5 would both become 1 if cut to whole numbers.
        const QList<QPixmap> others {SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, Qt::red),
                                     SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, Qt::blue, faint),
                                     SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, Qt::red, QColor(0, 0, 255, 64)),
                                     SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, QColor(255, 0, 0, 128), faint),
                                     SymbolIcon::pixmap(ring, QSize(24, 24), 1.0, Qt::red, QColor(255, 0, 0, 128)),
                                     SymbolIcon::pixmap(ring, QSize(24, 24), 1.5, Qt::red, faint),
                                     SymbolIcon::pixmap(ring, QSize(24, 24), 1.25, Qt::red, faint),
                                     SymbolIcon::pixmap(ring, QSize(24, 23), 1.0, Qt::red, faint),
                                     SymbolIcon::pixmap(QStringLiteral("checklist"), QSize(24, 24), 1.0, Qt::red, faint)};
        for (const QPixmap &other : others) {
            QVERIFY(other.cacheKey() != first.cacheKey());
            // The pixels must differ as well, so a separate pixmap drawn with the wrong look does
            // not pass.
            QVERIFY(other.toImage() != first.toImage());
        }
        // The pixmap and the image for the same look must agree pixel for pixel.
        QCOMPARE(first.toImage(), SymbolIcon::image(ring, QSize(24, 24), 1.0, Qt::red, faint));
    }

    void iconDrawsAtTheAskedSize()
    {
        const QIcon icon = SymbolIcon::icon(QStringLiteral("record.circle.fill"), Qt::red, QColor(255, 0, 0, 64));
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.availableSizes().isEmpty());

        const QPixmap normal = icon.pixmap(QSize(22, 22), 2.0);
        // 22 logical pixels at a ratio of 2 make 44 real ones, so pixel 22 checked below is the
        // centre, inside the dot.
        QCOMPARE(normal.size(), QSize(44, 44));
        QCOMPARE(normal.devicePixelRatio(), 2.0);
        QCOMPARE(at(normal.toImage(), 22, 22), QColor(Qt::red));

        const QPixmap disabled = icon.pixmap(QSize(22, 22), 2.0, QIcon::Disabled);
        const int fadedAlpha = at(disabled.toImage(), 22, 22).alpha();
        // Disabled must look faded but still be visible, so neither fully transparent nor fully
        // solid will do.
        QVERIFY(fadedAlpha > 0 && fadedAlpha < 255);
    }
};

TALVOR_TEST_MAIN(TestSymbolIcon)
#include "tst_symbolicon.moc"
