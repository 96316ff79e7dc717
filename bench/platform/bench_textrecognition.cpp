#include "platform/textrecognition/TextRecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace talvor;

namespace {

// A 1000 × 300 page of three printed lines, Russian and English.
QImage page()
{
    QImage image(1000, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(40, 80), QStringLiteral("1. Купить молоко завтра утром"));
    painter.drawText(QPoint(40, 170), QStringLiteral("2. Call Anna about the report"));
    painter.drawText(QPoint(40, 260), QStringLiteral("3. Оплатить счёт до пятницы"));
    return image;
}

} // namespace

// One picture read from start to end; the first of the runs also loads the language data.
static void BM_RecognizeLinesOfAPage(benchmark::State &state)
{
    const QImage image = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizeLinesNow(image));
}
BENCHMARK(BM_RecognizeLinesOfAPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(6);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
