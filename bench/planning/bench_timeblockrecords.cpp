#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/PlanningRecordCheck.h"
#include "planning/records/PlanningSlotV2.h"

#include <QList>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

QString uuidText(qint64 a, qint64 b)
{
    return QStringLiteral("%1-0000-4000-8000-%2").arg(a, 8, 16, QLatin1Char('0')).arg(b, 12, 16, QLatin1Char('0')).toUpper();
}

struct TimeBlockRecord {
    QString name;
    QByteArray payload;
};

// The records of `count` second-version time blocks, one per reminder, each with a short
// history: a first placement, two concurrent moves and the revision that joins them.
QList<TimeBlockRecord> timeBlockRecords(qint64 count)
{
    QList<TimeBlockRecord> records;
    records.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QString reference = QStringLiteral("reminder-%1").arg(i);
        const QString first = uuidText(i, 1), left = uuidText(i, 2), right = uuidText(i, 3), joined = uuidText(i, 4);
        const qint64 start = 1700000000000 + i * 900000;
        const QString zone = i % 2 ? QStringLiteral("Europe/Berlin") : QStringLiteral("America/New_York");
        PlanningSlotV2 slot{2, QStringLiteral("slot2-") + reference, reference,
                            {{first, {}, start, 1800, zone},
                             {left, {first}, start + 3600000, 1800, zone},
                             {right, {first}, std::nullopt, 2700.5, zone},
                             {joined, {left, right}, start + 7200000, 3600, zone}}};
        records.append({slot.id, encodeCanonical(slot).value()});
    }
    return records;
}

} // namespace

// The canonical decode and the validation of every time block of a state.
static void BM_DecodeAndValidateTimeBlocks(benchmark::State &state)
{
    const QList<TimeBlockRecord> records = timeBlockRecords(state.range(0));
    for (auto _ : state) {
        qint64 valid = 0;
        for (const TimeBlockRecord &record : records) {
            const auto slot = decodeCanonical<PlanningSlotV2>(record.payload);
            valid += slot && slot->validate();
        }
        if (valid != records.size())
            state.SkipWithError("a time block did not decode as valid");
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * records.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DecodeAndValidateTimeBlocks)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The whole record check of every time block received again over its stored copy: two
// canonical decodes, the merge, its validation and the canonical encoding.
static void BM_RecheckStoredTimeBlocks(benchmark::State &state)
{
    const QList<TimeBlockRecord> records = timeBlockRecords(state.range(0));
    for (auto _ : state) {
        qint64 accepted = 0;
        for (const TimeBlockRecord &record : records)
            accepted += bool(validatePlanningRecord(u"TalvorTimeBlockV2", record.name, record.payload, record.payload));
        if (accepted != records.size())
            state.SkipWithError("a time block was refused");
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * records.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecheckStoredTimeBlocks)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
