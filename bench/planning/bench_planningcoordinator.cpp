#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "links/model/LinksViewModel.h"
#include "links/store/LinksDocument.h"
#include "app/planning/LocalPlanningCoordinator.h"
#include "app/planning/PlanningSyncStatusText.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "store/gateway/StoreGateway.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

using namespace talvor;
using namespace talvor::test;

namespace {

void ensureApplication()
{
    static TemporaryHome home;
    static int argc = 1;
    static char name[] = "bench_planning_planningcoordinator";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

QString externalID(qint64 i)
{
    return QStringLiteral("%1-REMINDER").arg(i, 8, 10, QLatin1Char('0'));
}

QString noteID(qint64 i)
{
    return QStringLiteral("NOTE-%1").arg(i, 8, 10, QLatin1Char('0'));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A note for every second reminder.
class BenchNotes final : public PlanningNotesSource {
public:
    explicit BenchNotes(qint64 count)
    {
        for (qint64 i = 0; i < count; i += 2)
            m_notes.append({noteID(i), QStringLiteral("Note %1").arg(i), false});
    }
    bool cloudSyncEnabled() const override { return false; }
    QCoro::Task<QList<PlanningNote>> notes() override
    {
        QList<PlanningNote> notes = m_notes;
        co_return notes;
    }
    QCoro::Task<Result<PlanningNotesRecovery, PlanningNotesError>> recovery() override
    {
        co_return PlanningNotesRecovery();
    }

private:
    QList<PlanningNote> m_notes;
};

// One computer with `count` reminders in one list of the calendar tree, a schedule for each
// (every second one placed), a link from every second reminder to a note, and the
// coordinator started over them, its first passes done. The timer clock stands still, so
// passes run only when asked for.
class Computer {
public:
    explicit Computer(qint64 count)
        : access(std::make_shared<StoreAccess>(folder.filePath(QStringLiteral("access.json")),
                                               std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess))),
          notes(count)
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        std::ignore = access->setStatus(EntityType::Event, AuthorizationStatus::FullAccess);
        std::ignore = access->setStatus(EntityType::Reminder, AuthorizationStatus::FullAccess);
        EventStore::Options options;
        options.root = folder.filePath(QStringLiteral("calendars"));
        options.access = access;
        storeGateway = std::make_unique<StoreGateway>(diagnostics, options);
        storeGateway->refreshAccess();
        writeReminders(count);

        local.emplace(openLocalObjectStore(false, folder.filePath(QStringLiteral("Slot.sqlite"))));
        ObjectContext *context = local->context.get();
        schedules = std::make_unique<ScheduleStore>(
            local->context, local->status, [context] { return context->save(); }, ScheduleStore::PlanningJournal(),
            Clock::system(), diagnostics);
        QList<ScheduleStore::SyncRecord> rows;
        for (qint64 i = 0; i < count; ++i) {
            const bool placed = i % 2 == 0;
            rows.append(
                {externalID(i), placed ? std::optional(Date(760000000 + 900.0 * i)) : std::nullopt, 1800, placed});
        }
        if (!schedules->applySyncRecords({}, rows).hasValue())
            qFatal("cannot fill the schedule store");

        LinksData links;
        for (qint64 i = 0; i < count; i += 2)
            links.links.append({QStringLiteral("LINK-%1").arg(i),
                                LinkObjectType::Reminder,
                                externalID(i),
                                LinkObjectType::Note,
                                noteID(i),
                                Date(760000000),
                                {}});
        const QString linksFile = folder.filePath(QStringLiteral("object-links.json"));
        writeFile(linksFile, LinksDocument::encode(links));

        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        listIcons = std::make_unique<ListIconStore>(*defaults);
        linksModel = std::make_unique<LinksViewModel>(std::make_unique<LinkStore>(linksFile));
        RecentlyDeletedStore::Options deleted;
        deleted.file = folder.filePath(QStringLiteral("recently-deleted.json"));
        recentlyDeleted = std::make_unique<RecentlyDeletedStore>(*defaults, deleted);
        LocalPlanningCoordinator::Options coordinatorOptions;
        coordinatorOptions.timerClock = &timerClock;
        coordinator = std::make_unique<LocalPlanningCoordinator>(BundleInfo::main(), coordinatorOptions);

        PlanningScreens screens {[] { return QList<PlanningContact>(); },
                                 [] {
                                     return PlanningVisibleRange {Date(760000000), Date(760000000 + 7 * 86400)};
                                 },
                                 [] { return QLocale(QLocale::English, QLocale::UnitedStates); },
                                 []() -> QCoro::Task<> { co_return; }};
        waitForTask(coordinator->start(
            {*schedules, *listIcons, *linksModel, *storeGateway, *recentlyDeleted, notes, std::move(screens)}));
        idle();
        // The first pass imports everything; the one after it finds the planning data settled.
        pass();
        pass();
    }

    ~Computer() { idle(); }

    void pass()
    {
        waitForTask(coordinator->syncRound());
        idle();
    }

    struct Stall {
        double wallMs = 0;
        // The main thread's processor time in the longest stall by that measure: on a loaded
        // machine the wall figure also counts the time the thread waited for a processor.
        double cpuMs = 0;
    };

    // A pass while a timer asks the event loop to turn as often as it can: the longest time
    // the loop did not turn, in milliseconds.
    Stall passWithLongestStall()
    {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 lastCpu = threadCpuNs();
        Stall longest;
        const auto tick = [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            longest.wallMs = std::max(longest.wallMs, double(now - last) / 1e6);
            longest.cpuMs = std::max(longest.cpuMs, double(cpu - lastCpu) / 1e6);
            last = now;
            lastCpu = cpu;
        };
        QTimer ticks;
        ticks.setInterval(0);
        QObject::connect(&ticks, &QTimer::timeout, tick);
        clock.start();
        ticks.start();
        pass();
        ticks.stop();
        tick();
        return longest;
    }

    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    void idle()
    {
        while (coordinator->running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // Moves the first reminder by a quarter of an hour more each round, journalled.
    void moveReminder(qint64 round)
    {
        if (!schedules->setSchedule(externalID(0), Date(760000000 + 900.0 * (round + 1)), 1800, true))
            qFatal("the move failed");
    }

    QTemporaryDir folder;
    DiagnosticsCenter diagnostics;
    std::shared_ptr<StoreAccess> access;
    FakeClock timerClock;
    std::unique_ptr<StoreGateway> storeGateway;
    std::optional<LocalObjectStore> local;
    std::unique_ptr<ScheduleStore> schedules;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ListIconStore> listIcons;
    std::unique_ptr<LinksViewModel> linksModel;
    std::unique_ptr<RecentlyDeletedStore> recentlyDeleted;
    BenchNotes notes;
    std::unique_ptr<LocalPlanningCoordinator> coordinator;

private:
    // The items written straight into the default list's folder, as another program would.
    void writeReminders(qint64 count)
    {
        const StoreCalendar list = *storeGateway->store().defaultCalendar(EntityType::Reminder);
        QString folderPath;
        QDirIterator files(folder.filePath(QStringLiteral("calendars")), {QStringLiteral("calendar.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) &&
                QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("identifier")).toString() ==
                    list.identifier)
                folderPath = QFileInfo(path).absolutePath();
        }
        for (qint64 i = 0; i < count; ++i) {
            const QString item =
                QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VTODO\r\n"
                               "UID:%1\r\nDTSTAMP:20250301T120000Z\r\nSUMMARY:Task %2\r\nEND:VTODO\r\n"
                               "END:VCALENDAR\r\n")
                    .arg(externalID(i))
                    .arg(i);
            writeFile(folderPath + QStringLiteral("/%1.ics").arg(externalID(i)), item.toUtf8());
        }
        storeGateway->store().reset();
    }
};

// The computer of the size asked for; one at a time, as they share the data folder.
Computer &computerOf(qint64 count)
{
    static std::unique_ptr<Computer> computer;
    static qint64 size = -1;
    if (size != count) {
        computer.reset();
        computer = std::make_unique<Computer>(count);
        size = count;
    }
    return *computer;
}

} // namespace

// A pass over `count` reminders with schedules and links when nothing changed: every local
// store read twice, the candidates collected twice, the projection built twice, nothing
// written back.
static void BM_PassUnchanged(benchmark::State &state)
{
    ensureApplication();
    Computer &computer = computerOf(state.range(0));
    for (auto _ : state)
        computer.pass();
    if (computer.coordinator->issue() != planningSyncWaitingText())
        state.SkipWithError("the pass did not end as expected");
    state.SetComplexityN(state.range(0));
}

// The same pass after one reminder moved: its journal entry imported and the planning data
// written back.
static void BM_PassOneChange(benchmark::State &state)
{
    ensureApplication();
    Computer &computer = computerOf(state.range(0));
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        computer.moveReminder(++round);
        state.ResumeTiming();
        computer.pass();
    }
    const auto waiting = computer.coordinator->bridge()->journal().committedEntries();
    if (!waiting)
        state.SkipWithError("the journal could not be read");
    else if (!waiting.value().isEmpty())
        state.SkipWithError("the change was not imported");
    state.SetComplexityN(state.range(0));
}

// The longest time the main thread's event loop did not turn during a pass with nothing
// changed: what a key press may wait for while a pass runs.
static void BM_PassLongestStall(benchmark::State &state)
{
    ensureApplication();
    Computer &computer = computerOf(state.range(0));
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        const Computer::Stall stall = computer.passWithLongestStall();
        longest = std::max(longest, stall.wallMs);
        longestCpu = std::max(longestCpu, stall.cpuMs);
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_stall_cpu_ms"] = longestCpu;
}

// The same during a pass after one reminder moved, which runs whole.
static void BM_PassOneChangeLongestStall(benchmark::State &state)
{
    ensureApplication();
    Computer &computer = computerOf(state.range(0));
    qint64 round = 1000;
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        computer.moveReminder(++round);
        state.ResumeTiming();
        const Computer::Stall stall = computer.passWithLongestStall();
        longest = std::max(longest, stall.wallMs);
        longestCpu = std::max(longestCpu, stall.cpuMs);
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_stall_cpu_ms"] = longestCpu;
}

BENCHMARK(BM_PassUnchanged)->Arg(1'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOneChange)->Arg(1'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassUnchanged)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOneChange)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassLongestStall)->Arg(1'000)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOneChangeLongestStall)->Arg(1'000)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);
