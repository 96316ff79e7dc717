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
//
// The first use of a home runs the program until its index holds every file of the tree: a
// start that ends at its first paint stops the check that takes a new folder's listing in, so
// a home left that way would give first starts where second ones are asked for.
#include "bench/support/BenchSupport.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/desktop/FirstPaintWatch.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <ctime>
#include <optional>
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
        : path(homesFolder() + QStringLiteral("/launch-%1").arg(events)), files(events + reminders)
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
        for (int i = 0; i < reminders; ++i)
            bench::writeFile(list + QStringLiteral("/task-%1.ics").arg(i), bench::reminderFile(i, today));
    }

    static QString homesFolder()
    {
        const QString kept = qEnvironmentVariable("TALVOR_LAUNCH_HOMES");
        return kept.isEmpty() ? bench::home() : kept;
    }

    static constexpr int reminders = 200;

    // The program's first start in this home, before the measured ones: it runs until its
    // index holds every file of the tree.
    void useOnce(const QString &log)
    {
        if (!used)
            runUntilIndexed(log);
    }
    // The same whenever the index lacks files: a first start ended at its first paint leaves
    // one that holds only the reminders, and a second start over it would be a first.
    void indexWhole(const QString &log)
    {
        if (!used || indexedFiles() < files)
            runUntilIndexed(log);
    }
    void runUntilIndexed(const QString &log);
    qint64 indexedFiles() const;

    // The next start finds no index of the tree.
    void dropIndex() const { QDir(path + QStringLiteral("/.cache")).removeRecursively(); }

    std::vector<QByteArray> environment(bool probed = true) const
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
        };
        if (probed)
            variables.push_back(QByteArray(FirstPaintWatch::probeVariable) + "=1");
        if (const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"); !bus.isEmpty())
            variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
        return variables;
    }

    QString path;
    qint64 files = 0;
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

// A process started with its standard output on a pipe and its messages appended to a log.
struct Spawned {
    pid_t pid = 0;
    int output = -1;
    qint64 started = 0;
};

std::optional<Spawned> spawn(const QByteArray &executable, const std::vector<QByteArray> &environment, const QString &log)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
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

    Spawned spawned;
    spawned.started = monotonicNanoseconds();
    const int failed = posix_spawn(&spawned.pid, executable.constData(), &actions, nullptr, arguments, variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (failed != 0) {
        ::close(output[0]);
        return std::nullopt;
    }
    spawned.output = output[0];
    return spawned;
}

Launched launch(const QByteArray &executable, const std::vector<QByteArray> &environment, const QString &log)
{
    const std::optional<Spawned> child = spawn(executable, environment, log);
    if (!child)
        return {0, 0, "cannot start " + executable};
    const QByteArray logName = QFile::encodeName(log);

    // Everything the process writes, to its end; the probe's line is in it.
    QByteArray written;
    const qint64 deadline = child->started + qint64(launchTimeoutMilliseconds) * 1'000'000;
    for (;;) {
        pollfd readable {child->output, POLLIN, 0};
        const int left = int(std::max<qint64>(0, (deadline - monotonicNanoseconds()) / 1'000'000));
        if (::poll(&readable, 1, left) <= 0) {
            ::kill(child->pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(child->output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written.append(buffer, count);
    }
    ::close(child->output);
    int status = 0;
    rusage usage {};
    ::wait4(child->pid, &status, 0, &usage);

    const qsizetype at = written.indexOf("first-paint ");
    if (at < 0)
        return {0, 0, executable + " never reported its first paint; its messages are in " + logName};
    const qint64 painted = written.mid(at + 12, written.indexOf('\n', at) - at - 12).toLongLong();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {0, 0, executable + " did not end well; its messages are in " + logName};
    return {double(painted - child->started) / 1e9, double(usage.ru_maxrss) / 1024, {}};
}

qint64 LaunchHome::indexedFiles() const
{
    const QStringList indexes = QDir(path + QStringLiteral("/.cache/Talvor")).entryList({QStringLiteral("calendar-index-*.sqlite")});
    if (indexes.isEmpty())
        return 0;
    Result<SqliteDatabase, SqliteError> index =
        SqliteDatabase::open(path + QStringLiteral("/.cache/Talvor/") + indexes.first(), SqliteDatabase::OpenFlag::ReadOnly);
    if (!index)
        return 0;
    Result<SqliteStatement, SqliteError> count = index->prepare(QStringLiteral("SELECT count(*) FROM files"));
    if (!count)
        return 0;
    const Result<bool, SqliteError> row = count->step();
    if (!row || !row.value())
        return 0;
    return count->int64(0);
}

void LaunchHome::runUntilIndexed(const QString &log)
{
    const std::optional<Spawned> child = spawn(program(), environment(false), log);
    if (!child)
        qFatal("cannot start %s", program().constData());
    const qint64 deadline = child->started + qint64(launchTimeoutMilliseconds) * 1'000'000;
    while (indexedFiles() < files && monotonicNanoseconds() < deadline) {
        // Its output is read and dropped, so that a full pipe never holds the program back.
        pollfd readable {child->output, POLLIN, 0};
        char buffer[4096];
        if (::poll(&readable, 1, 100) > 0 && ::read(child->output, buffer, sizeof buffer) <= 0)
            QThread::msleep(100);
    }
    // The program ends as it does when the session ends.
    ::kill(child->pid, SIGTERM);
    ::close(child->output);
    int status = 0;
    ::waitpid(child->pid, &status, 0);
    if (indexedFiles() < files)
        qFatal("the program never indexed the tree of %s; its messages are in %s", qPrintable(path), qPrintable(log));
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

// The floor of a window that draws text: the bare window with the argument's count of one-line
// labels (one, and about as many as the blocks of the week a start at 10k events shows).
static void BM_TextWindow(benchmark::State &state)
{
    const LaunchHome &home = homes[0];
    std::vector<QByteArray> environment = home.environment();
    environment.push_back("TALVOR_BARE_WINDOW_LABELS=" + QByteArray::number(state.range(0)));
    for (auto _ : state)
        report(state, launch(QByteArrayLiteral(TALVOR_BARE_WINDOW), environment, home.path + QStringLiteral("/bare.log")));
}
BENCHMARK(BM_TextWindow)->Arg(1)->Arg(350)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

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
    home.indexWhole(log);
    for (auto _ : state)
        report(state, launch(program(), home.environment(), log));
}
BENCHMARK(BM_SecondStart)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { homes.clear(); });
}
