/*
 * Times canonicalJson on one flat object of N members, built once before the loop by largeObject.
 * It reports bytes per second and fits the times to N log N, the cost of sorting the keys.
 */
#include "core/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {
// An object of `count` members with mixed values, keys inserted out of order.
QJsonObject largeObject(qint64 count)
{
    QJsonObject object;
    for (qint64 i = 0; i < count; ++i) {
        // 7919 is prime and does not divide the counts used, so n takes each value below `count`
        // once and no key repeats: for 1000 the keys run 0, 919, 838.
        const qint64 n = (i * 7919) % count;
        const QString key = QStringLiteral("key-%1-\u00e9").arg(n);
        switch (n % 4) {
        case 0: object.insert(key, n * 1000003); break;
        case 1: object.insert(key, double(n) / 7.0); break;
        case 2: object.insert(key, QStringLiteral("value \"%1\"\n/path").arg(n)); break;
        default: object.insert(key, QJsonArray{n, true, QJsonValue()}); break;
        }
    }
    return object;
}
} // namespace

static void BM_CanonicalJsonLargeObject(benchmark::State &state)
{
    const QJsonValue value(largeObject(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = canonicalJson(value, SlashEscaping::Escaped);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CanonicalJsonLargeObject)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
