#include "bench/support/BenchSupport.h"
#include "platform/symbols/SymbolIcon.h"
#include "platform/symbols/SymbolLibrary.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

// What a start pays for its symbols: a library with nothing loaded yet, then the first drawing
// of each symbol at toolbar size, whole (as most buttons ask for it) or in its two layers.
void drawEveryFirstTime(benchmark::State &state, bool layers)
{
    QImage image(QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    const QRectF target(0, 0, 24, 24);
    qsizetype drawn = 0;
    for (auto _ : state) {
        SymbolLibrary library;
        const QStringList names = library.names();
        QPainter painter(&image);
        for (const QString &name : names) {
            if (!layers) {
                library.render(name, SymbolLibrary::Part::Whole, painter, target);
            } else if (library.hasLayers(name)) {
                library.render(name, SymbolLibrary::Part::SecondaryLayer, painter, target);
                library.render(name, SymbolLibrary::Part::PrimaryLayer, painter, target);
            } else {
                library.render(name, SymbolLibrary::Part::Whole, painter, target);
            }
        }
        drawn = names.size();
    }
    state.counters["symbols"] = double(drawn);
}

void BM_SymbolsFirstDrawWhole(benchmark::State &state)
{
    drawEveryFirstTime(state, false);
}
BENCHMARK(BM_SymbolsFirstDrawWhole)->Unit(benchmark::kMillisecond);

void BM_SymbolsFirstDrawInLayers(benchmark::State &state)
{
    drawEveryFirstTime(state, true);
}
BENCHMARK(BM_SymbolsFirstDrawInLayers)->Unit(benchmark::kMillisecond);

// A library's answer to whether it has a symbol, the first thing every symbol button asks.
void BM_SymbolsLibraryHas(benchmark::State &state)
{
    for (auto _ : state) {
        SymbolLibrary library;
        benchmark::DoNotOptimize(library.has(QStringLiteral("checklist")));
    }
}
BENCHMARK(BM_SymbolsLibraryHas)->Unit(benchmark::kMicrosecond);

// A button's symbol at a paint after its first: the look is found among the kept pixmaps.
void BM_SymbolKeptPixmap(benchmark::State &state)
{
    const QColor ink(0x1d, 0x1d, 0x1f);
    const QColor faint(0x1d, 0x1d, 0x1f, 0x40);
    benchmark::DoNotOptimize(SymbolIcon::pixmap(QStringLiteral("record.circle.fill"), QSize(16, 16), 2.0, ink, faint));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SymbolIcon::pixmap(QStringLiteral("record.circle.fill"), QSize(16, 16), 2.0, ink, faint));
}
BENCHMARK(BM_SymbolKeptPixmap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, {}, bench::Application::Widgets);
}
