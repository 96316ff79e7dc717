// Whole-process starts of the program: from exec to the first paint of an event's block, as
// the program's own probe reports it, against a bare Qt window of the same size, with the
// peak memory of each process. Each size has a home of its own under the run's temporary
// home: calendar access granted, a tree of events spread over the five years around today
// (the shown week holds some) and 200 reminders. A first start finds no index of the tree, a
// second start the one the start before it left.
//
// TALVOR_LAUNCH_PROGRAM names another build of the program to start instead (an earlier one,
// for runs side by side). TALVOR_LAUNCH_HOMES names a folder that keeps the homes between runs
// (a home found there is used as it is), so that runs of two builds in turn, or a profiler,
// start over the same trees. The processes run on the offscreen platform, on the session bus of
// the run when it has one (dbus-run-session).
#include "bench/support/BenchSupport.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/desktop/FirstPaintWatch.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talvor;

namespace {

// A process that has not painted by then is taken as hung.
constexpr int launchTimeoutMilliseconds = 120'000;

qint64 monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QByteArray program()
{
    const QByteArray other = qgetenv("TALVOR_LAUNCH_PROGRAM");
    return other.isEmpty() ? QByteArrayLiteral(TALVOR_PROGRAM) : other;
}

// A home of the launched processes with the tree of `events` events, used once by the
// program before any start is measured (what a first start writes besides the index is there).
struct LaunchHome {
    explicit LaunchHome(int events)
        : path(homesFolder() + QStringLiteral("/launch-%1").arg(events))
    {
        QDir root(path);
        // A kept home is whole once the program has started in it.
        used = root.exists(QStringLiteral("used"));
        if (used)
            return;
        root.removeRecursively();
        for (const char *sub : {".local/share", ".config/Talvor", ".cache", "runtime"})
            root.mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The welcome was seen: the window opens on the calendar.
        UserDefaults defaults(path + QStringLiteral("/.config/Talvor/defaults.json"));
        if (!defaults.set(QStringLiteral("welcomeShown"), DefaultsValue(true)))
            qFatal("cannot write the defaults of %s", qPrintable(path));
        std::shared_ptr<StoreAccess> access = bench::fullAccess(path + QStringLiteral("/.config/Talvor/calendar-access.json"));
        EventStore store(bench::storeOptions(path + QStringLiteral("/.local/share/calendars"), access));
        const QString calendar = bench::defaultCollectionFolder(store, EntityType::Event);
        const QString list = bench::defaultCollectionFolder(store, EntityType::Reminder);
        const QDate today = QDate::currentDate();
        QRandomGenerator random(42);
        for (int i = 0; i < events; ++i)
            bench::writeFile(calendar + QStringLiteral("/bench-%1.ics").arg(i),
                             bench::eventFile(i, random, events / 200, today.addDays(-2 * 365)));
        for (int i = 0; i < 200; ++i)
            bench::writeFile(list + QStringLiteral("/task-%1.ics").arg(i), bench::reminderFile(i, today));
    }

    static QString homesFolder()
    {
        const QString kept = qEnvironmentVariable("TALVOR_LAUNCH_HOMES");
        return kept.isEmpty() ? bench::home() : kept;
    }

    // The program's first start in this home, before the measured ones.
    void useOnce(const QString &log);

    // The next start finds no index of the tree.
    void dropIndex() const { QDir(path + QStringLiteral("/.cache")).removeRecursively(); }

    std::vector<QByteArray> environment() const
    {
        const QByteArray home = QFile::encodeName(path);
        std::vector<QByteArray> variables {
            "HOME=" + home,
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_RUNTIME_DIR=" + home + "/runtime",
            "PATH=" + qgetenv("PATH"),
            "TZ=Europe/Berlin",
            "LANG=C.UTF-8",
            "QT_QPA_PLATFORM=offscreen",
            QByteArray(FirstPaintWatch::probeVariable) + "=1",
        };
        if (const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"); !bus.isEmpty())
            variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
        return variables;
    }

    QString path;
    bool used = false;
};

bench::BuiltPerSize<LaunchHome> homes;

// What one process did: the time from its spawn to its first paint, its peak resident memory,
// or why it gave neither.
struct Launched {
    double seconds = 0;
    double peakMiB = 0;
    QByteArray failure;
};

Launched launch(const QByteArray &executable, const std::vector<QByteArray> &environment, const QString &log)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {0, 0, "no pipe"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const QByteArray logName = QFile::encodeName(log);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logName.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char *> variables;
    for (const QByteArray &variable : environment)
        variables.push_back(const_cast<char *>(variable.constData()));
    variables.push_back(nullptr);
    char *arguments[] = {const_cast<char *>(executable.constData()), nullptr};

    pid_t child = 0;
    const qint64 started = monotonicNanoseconds();
    const int spawned = posix_spawn(&child, executable.constData(), &actions, nullptr, arguments, variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return {0, 0, "cannot start " + executable};
    }

    // Everything the process writes, to its end; the probe's line is in it.
    QByteArray written;
    const qint64 deadline = started + qint64(launchTimeoutMilliseconds) * 1'000'000;
    for (;;) {
        pollfd readable {output[0], POLLIN, 0};
        const int left = int(std::max<qint64>(0, (deadline - monotonicNanoseconds()) / 1'000'000));
        if (::poll(&readable, 1, left) <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written.append(buffer, count);
    }
    ::close(output[0]);
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);

    const qsizetype at = written.indexOf("first-paint ");
    if (at < 0)
        return {0, 0, executable + " never reported its first paint; its messages are in " + logName};
    const qint64 painted = written.mid(at + 12, written.indexOf('\n', at) - at - 12).toLongLong();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {0, 0, executable + " did not end well; its messages are in " + logName};
    return {double(painted - started) / 1e9, double(usage.ru_maxrss) / 1024, {}};
}

void LaunchHome::useOnce(const QString &log)
{
    if (used)
        return;
    std::ignore = launch(program(), environment(), log);
    bench::writeFile(path + QStringLiteral("/used"), QByteArray());
    used = true;
}

void report(benchmark::State &state, const Launched &launched)
{
    if (!launched.failure.isEmpty()) {
        state.SkipWithError(launched.failure.constData());
        return;
    }
    state.SetIterationTime(launched.seconds);
    state.counters["peak_MiB"] = launched.peakMiB;
}

} // namespace

// The floor: a bare Qt window of the program's window size.
static void BM_BareWindow(benchmark::State &state)
{
    const LaunchHome &home = homes[0];
    for (auto _ : state)
        report(state, launch(QByteArrayLiteral(TALVOR_BARE_WINDOW), home.environment(), home.path + QStringLiteral("/bare.log")));
}
BENCHMARK(BM_BareWindow)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// A start that finds no index: the tree is listed and every file read.
static void BM_FirstStart(benchmark::State &state)
{
    LaunchHome &home = homes[int(state.range(0))];
    const QString log = home.path + QStringLiteral("/program.log");
    home.useOnce(log);
    for (auto _ : state) {
        home.dropIndex();
        report(state, launch(program(), home.environment(), log));
    }
}
BENCHMARK(BM_FirstStart)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// A start over the index an earlier start left.
static void BM_SecondStart(benchmark::State &state)
{
    LaunchHome &home = homes[int(state.range(0))];
    const QString log = home.path + QStringLiteral("/program.log");
    home.useOnce(log);
    for (auto _ : state)
        report(state, launch(program(), home.environment(), log));
}
BENCHMARK(BM_SecondStart)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { homes.clear(); });
}
