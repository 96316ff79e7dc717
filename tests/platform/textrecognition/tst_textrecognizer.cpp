/*
 * Draws known text into pictures and checks that recognition gives back exactly those lines, from
 * the top of the page down, or an empty list where there is nothing to read. page() makes the
 * input, and its pixel positions decide the expected order. Most tests compare the blocking
 * recognizeLinesNow(); the awaitable recognizeLines() is run through QCoro::waitFor, which spins
 * an event loop until the result is there, and the last test relies on that loop.
 */
#include "platform/textrecognition/TextRecognizer.h"

#include "tests/support/TestMain.h"

#include <QCoroTask>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtTest>

using namespace talvor;

namespace {

struct PlacedText {
    QPoint baseline;
    QString text;
};

// Black text in DejaVu Sans on a white page, as a scanner or a photo of a printed list would give.
QImage page(QSize size, const QList<PlacedText> &texts, int pixelSize = 36)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, not points, keeps the glyph height independent of the screen's resolution.
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const PlacedText &placed : texts)
        painter.drawText(placed.baseline, placed.text);
    return image;
}

} // namespace

class TextRecognizerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsPrintedLinesExactly_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("english") << QStringList{QStringLiteral("Buy milk tomorrow"), QStringLiteral("Call the dentist at 10")};
        QTest::newRow("russian") << QStringList{QStringLiteral("Купить хлеб завтра"), QStringLiteral("Позвонить маме вечером")};
        QTest::newRow("mixed, numbered")
            << QStringList{QStringLiteral("1. Встреча с Анной в 15"), QStringLiteral("2. Send the report"), QStringLiteral("3. Оплатить счёт")};
    }

    void readsPrintedLinesExactly()
    {
        QFETCH(QStringList, lines);
        QList<PlacedText> texts;
        // Baselines lie 80 pixels apart: three lines stand at 90, 170 and 250 on a page 120 + 3 *
        // 80 = 360 pixels high, so the last one keeps room below it.
        for (qsizetype i = 0; i < lines.size(); ++i)
            texts.append({QPoint(60, 90 + int(i) * 80), lines.at(i)});
        QCOMPARE(recognizeLinesNow(page({1000, 120 + int(lines.size()) * 80}, texts)), lines);
    }

    // Two columns: the recogniser reads the left column first, the page order is by height.
    void ordersLinesFromTheTopOfThePageDown()
    {
        // The right column's line is drawn last but has the smallest baseline, 120 against 260 and
        // 400, so it must come out first.
        const QImage image = page({1200, 500}, {{QPoint(60, 260), QStringLiteral("Water the plants")},
                                                {QPoint(60, 400), QStringLiteral("Pay the rent")},
                                                {QPoint(720, 120), QStringLiteral("Book a table")}});
        QCOMPARE(recognizeLinesNow(image), (QStringList{QStringLiteral("Book a table"), QStringLiteral("Water the plants"), QStringLiteral("Pay the rent")}));
    }

    void picturesWithoutTextGiveNoLines_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("null") << QImage();
        QImage blank(800, 400, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("blank page") << blank;
        // The smallest picture that is not null, and at one bit per pixel, so a format other than
        // page() produces is covered too.
        QImage dot(1, 1, QImage::Format_Mono);
        dot.fill(0);
        QTest::newRow("one pixel") << dot;
    }

    void picturesWithoutTextGiveNoLines()
    {
        QFETCH(QImage, image);
        QCOMPARE(recognizeLinesNow(image), QStringList());
        QCOMPARE(QCoro::waitFor(recognizeLines(image)), QStringList());
    }

    // The caller's event loop keeps running while the recogniser reads.
    void readsAwayFromTheCallersThread()
    {
        const QImage image = page({1000, 200}, {{QPoint(60, 110), QStringLiteral("Renew the passport")}});
        // The timer can only fire while waitFor() turns this thread's event loop, so a recognizer
        // that blocked the caller would leave the count at zero. The timer is declared after the
        // counter and thus destroyed before it.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(5);
        const QStringList lines = QCoro::waitFor(recognizeLines(image));
        QCOMPARE(lines, QStringList{QStringLiteral("Renew the passport")});
        QVERIFY(ticks > 0);
    }
};

TALVOR_TEST_MAIN(TextRecognizerTest)
#include "tst_textrecognizer.moc"
