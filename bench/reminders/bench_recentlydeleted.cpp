/*
 * Measures how the time to record one undo copy grows with the number of copies already in the
 * journal. Each run fills a journal in a temporary folder before the timed loop, then adds one
 * copy per iteration and takes it out again off the clock, so the linear fit compares fixed sizes.
 */
#include "reminders/model/RecentlyDeletedStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

// An undo copy as a deleted reminder leaves it.
DeletedItem copyOf(qint64 index)
{
    DeletedItem item;
    item.id = QUuid::createUuid();
    item.deletedAt = Date(763000000 + double(index));
    item.snapshotVersion = 3;
    item.title = QStringLiteral("Reminder number %1").arg(index);
    item.calendarID = QStringLiteral("9A2F31C4-0B6E-4D0A-8E61-3C1B2A5D7F90");
    item.notes = QStringLiteral("Some notes that a reminder may carry along.");
    item.originalExternalID = QStringLiteral("%1@example.com").arg(index);
    item.dueComponents = DateComponents::dateOnly(2025, 3, 5);
    item.due = Date(762822000);
    item.plannedStart = Date(762850800);
    item.duration = 1800;
    item.isOnCalendar = true;
    item.hasScheduleMetadata = true;
    RestorableFields fields;
    fields.alarms = {DeletedItemAlarm{std::nullopt, -900}};
    fields.priority = 5;
    fields.isCompleted = false;
    item.restorableFields = fields;
    return item;
}

// A journal of `entries` copies.
struct Journal {
    // Declared first because the two members below build their paths from it; it is also destroyed
    // last, after both of them.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    RecentlyDeletedStore store;

    explicit Journal(qint64 entries)
        : store(defaults, RecentlyDeletedStore::Options{folder.filePath(QStringLiteral("recently-deleted.json"))})
    {
        RecentlyDeletedStore::Items items;
        for (qint64 index = 0; index < entries; ++index)
            items.append(copyOf(index));
        if (!store.persist(items, {}, true, std::nullopt))
            qFatal("cannot write the journal");
    }
};

} // namespace

// One deletion recorded in a journal of `range(0)` copies: the whole file is encoded, the file
// on disk read and checked, the backup and the file written durably.
static void BM_JournalRecord(benchmark::State &state)
{
    Journal journal(state.range(0));
    qint64 round = 0;
    for (auto _ : state) {
        // Numbered past the seeded copies: with 100 of them (0 to 99) the first round makes number
        // 101, so no title or external ID repeats.
        const DeletedItem item = copyOf(state.range(0) + ++round);
        if (!journal.store.record(item))
            state.SkipWithError("the record failed");
        // Untimed, and needed to bring the journal back to its starting size before the next
        // round.
        state.PauseTiming();
        if (!journal.store.remove(item.id))
            state.SkipWithError("the removal failed");
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
// Wall time, since waiting for the disk would not show up as CPU time.
BENCHMARK(BM_JournalRecord)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
