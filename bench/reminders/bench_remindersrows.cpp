#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "store/eventkit/EventKitService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

using namespace talvor;

namespace {

// A clock the benchmark moves past the store's reset throttle before each reload.
class SteppingClock final : public Clock {
public:
    Date now() const override { return m_now; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }

private:
    Date m_now = Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC));
};

QByteArray reminderFile(int index)
{
    // Due dates spread over 2025, every fifth with a time, every seventh completed, created
    // in no particular order.
    const QDate due = QDate(2025, 1, 1).addDays(index % 365);
    const QDateTime created(QDate(2024, 1, 1).addDays((index * 37) % 700), QTime(9, 0), Qt::UTC);
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
        QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nCREATED:" +
        created.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + "\r\nSUMMARY:Task " +
        QByteArray::number(index) + "\r\nDESCRIPTION:Notes of task " + QByteArray::number(index) + "\r\n";
    body += index % 5 == 0 ? "DUE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T093000\r\n"
                           : "DUE;VALUE=DATE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    if (index % 7 == 0)
        body += "STATUS:COMPLETED\r\nCOMPLETED:20250101T000000Z\r\n";
    return body + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// The reminders model over a tree of `count` reminders in one list, a fifth of them with a
// stored duration.
struct ReminderScreen {
    explicit ReminderScreen(int count)
        : root(QDir(QString::fromLocal8Bit(std::getenv("HOME"))).filePath(QStringLiteral("calendars-%1").arg(count))),
          access(std::make_shared<StoreAccess>(root + QStringLiteral("-access.json"), nullptr)),
          eventKit(diagnostics, options()),
          local(openLocalObjectStore(false, root + QStringLiteral("-Slot.sqlite"))),
          schedules(
              local.context, local.status, [this] { return local.context->save(); }, {}, clock, diagnostics),
          drafts(ReminderDraftFileOptions {root + QStringLiteral("-drafts/reminder-drafts.json")}),
          model({eventKit, schedules, drafts, diagnostics, nullptr}, {}, clock)
    {
        const QString folder = root + QStringLiteral("/local/") +
            eventKit.store().defaultCalendar(EntityType::Reminder)->identifier.toLower();
        QList<ScheduleStore::SyncRecord> lengths;
        for (int i = 0; i < count; ++i) {
            write(folder + QStringLiteral("/task-%1.ics").arg(i), reminderFile(i));
            if (i % 5 == 1)
                lengths.append({QStringLiteral("task-%1").arg(i), std::nullopt, 1800, false});
        }
        std::sort(lengths.begin(), lengths.end(),
                  [](const auto &a, const auto &b) { return a.externalID < b.externalID; });
        if (!schedules.applySyncRecords({}, lengths).hasValue())
            qFatal("cannot fill the schedule store");
        eventKit.refreshAccess();
    }

    EventStore::Options options()
    {
        (void)access->setStatus(EntityType::Event, AuthorizationStatus::FullAccess);
        (void)access->setStatus(EntityType::Reminder, AuthorizationStatus::FullAccess);
        EventStore::Options options;
        options.root = root;
        options.access = access;
        options.clock = &clock;
        return options;
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
    }

    // Every row the sidebar shows, built from an empty cache.
    qsizetype buildRows()
    {
        qsizetype withDuration = 0;
        for (const ReminderPtr &reminder : model.unscheduled())
            withDuration += model.rowData(reminder).duration ? 1 : 0;
        return withDuration;
    }

    QString root;
    SteppingClock clock;
    DiagnosticsCenter diagnostics;
    std::shared_ptr<StoreAccess> access;
    EventKitService eventKit;
    LocalObjectStore local;
    ScheduleStore schedules;
    ReminderDraftStore drafts;
    RemindersViewModel model;
};

std::map<int, std::unique_ptr<ReminderScreen>> &screens()
{
    static std::map<int, std::unique_ptr<ReminderScreen>> built;
    return built;
}

ReminderScreen &screen(int count)
{
    std::unique_ptr<ReminderScreen> &screen = screens()[count];
    if (!screen)
        screen = std::make_unique<ReminderScreen>(count);
    return *screen;
}

// A reload from a reset store: every reminder read, the open ones kept, sorted and counted
// for the badge.
void BM_Reload(benchmark::State &state)
{
    ReminderScreen &s = screen(int(state.range(0)));
    waitForTask(s.model.reload());
    for (auto _ : state) {
        s.clock.advance(1);
        waitForTask(s.model.reload());
    }
    state.counters["open"] = double(s.model.unscheduled().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Reload)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

// What the sidebar waits for after a change: the reload and then every row, each with its
// stored duration, revision and due date.
void BM_LoadRows(benchmark::State &state)
{
    ReminderScreen &s = screen(int(state.range(0)));
    qsizetype withDuration = 0;
    for (auto _ : state) {
        s.clock.advance(1);
        waitForTask(s.model.reload());
        withDuration = s.buildRows();
    }
    state.counters["open"] = double(s.model.unscheduled().size());
    state.counters["timed"] = double(withDuration);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadRows)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

// The rows alone, from an empty cache over a loaded list (the cost a language change pays).
void BM_BuildRows(benchmark::State &state)
{
    ReminderScreen &s = screen(int(state.range(0)));
    waitForTask(s.model.reload());
    for (auto _ : state) {
        state.PauseTiming();
        s.model.setDuration(std::nullopt, QStringLiteral("task-0"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.buildRows());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildRows)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

// The store fetches reminders on worker threads and hands them back through the event loop.
int main(int argc, char **argv)
{
    char folder[] = "/tmp/talvor-bench-XXXXXX";
    const QString home = QString::fromLocal8Bit(::mkdtemp(folder));
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(variable, folder, 1);
    ::setenv("TZ", "Europe/Berlin", 1);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvor"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screens().clear();
    QDir(home).removeRecursively();
    return 0;
}
