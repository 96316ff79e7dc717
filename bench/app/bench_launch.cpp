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
// start over the same trees. The processes run on the session bus of the run when it has one
// (dbus-run-session).
//
// The benchmarks without a suffix start the processes on the offscreen platform. Those ending
// in "OnX" start them as a desktop does, as X clients of a virtual X server (Xvfb) that the
// run starts on a free display and stops at its end; there the bare window and the program
// are pinned (taskset) to the same processors, four of those the run may use unless
// TALVOR_LAUNCH_CPUS gives a list in taskset's form ("2-5"), and so is the server.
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

#include <QStandardPaths>

#include <cerrno>
#include <ctime>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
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

// Where the processes draw: Qt's offscreen platform, or the run's virtual X server.
enum class Screen { Offscreen, X };

// The processors the processes on X are pinned to, in taskset's form.
QByteArray pinnedProcessors()
{
    if (const QByteArray given = qgetenv("TALVOR_LAUNCH_CPUS"); !given.isEmpty())
        return given;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QByteArrayList chosen;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE && chosen.size() < 4; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                chosen.append(QByteArray::number(cpu));
        }
    }
    return chosen.isEmpty() ? QByteArrayLiteral("0") : chosen.join(',');
}

// The command line that starts `executable` on `screen`: through taskset on X.
std::vector<QByteArray> command(const QByteArray &executable, Screen screen)
{
    if (screen == Screen::Offscreen)
        return {executable};
    static const QByteArray taskset = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("taskset")));
    if (taskset.isEmpty())
        qFatal("the benchmarks on X need taskset (util-linux)");
    return {taskset, "-c", pinnedProcessors(), executable};
}

// A process started with `arguments` (the first names the executable), its standard output on
// a pipe and its messages appended to a log; with `ready` (the pipe's end in the child, which
// the child finds as descriptor 3) for a server that tells when it is ready.
struct Spawned {
    pid_t pid = 0;
    int output = -1;
    qint64 started = 0;
};

std::optional<Spawned> spawn(const std::vector<QByteArray> &arguments, const std::vector<QByteArray> &environment,
                             const QString &log, int ready = -1);

// The run's virtual X server, started at the first benchmark on X on a display it chose
// itself, and stopped by its pid at the end of the run.
class VirtualScreen {
public:
    // The display's name (":<number>").
    const QByteArray &display()
    {
        if (m_display.isEmpty())
            start();
        return m_display;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_display.clear();
    }

    ~VirtualScreen() { stop(); }

private:
    void start()
    {
        static const QByteArray server = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        if (server.isEmpty())
            qFatal("the benchmarks on X need Xvfb (the Debian package xvfb)");
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            qFatal("no pipe for Xvfb");
        // A screen larger than the window, and no listening beyond this computer's sockets.
        std::vector<QByteArray> arguments = command(server, Screen::X);
        for (const char *argument : {"-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"})
            arguments.emplace_back(argument);
        const std::vector<QByteArray> environment {"PATH=" + qgetenv("PATH")};
        const std::optional<Spawned> child = spawn(arguments, environment, bench::home() + QStringLiteral("/xvfb.log"), ready[1]);
        ::close(ready[1]);
        if (!child)
            qFatal("cannot start Xvfb");
        ::close(child->output);
        m_pid = child->pid;
        // Xvfb writes the display's number once it takes clients.
        QByteArray number;
        for (;;) {
            pollfd readable {ready[0], POLLIN, 0};
            if (::poll(&readable, 1, 20'000) <= 0)
                break;
            char buffer[32];
            const ssize_t count = ::read(ready[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            number.append(buffer, count);
            if (number.contains('\n'))
                break;
        }
        ::close(ready[0]);
        number = number.trimmed();
        if (number.isEmpty()) {
            stop();
            qFatal("Xvfb never told its display; its messages are in %s/xvfb.log", qPrintable(bench::home()));
        }
        m_display = ':' + number;
    }

    pid_t m_pid = 0;
    QByteArray m_display;
};

VirtualScreen virtualScreen;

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

    std::vector<QByteArray> environment(bool probed = true, Screen screen = Screen::Offscreen) const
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
        };
        if (screen == Screen::Offscreen) {
            variables.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            variables.push_back("QT_QPA_PLATFORM=xcb");
            variables.push_back("DISPLAY=" + virtualScreen.display());
        }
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

std::optional<Spawned> spawn(const std::vector<QByteArray> &arguments, const std::vector<QByteArray> &environment,
                             const QString &log, int ready)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const QByteArray logName = QFile::encodeName(log);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logName.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (ready >= 0)
        posix_spawn_file_actions_adddup2(&actions, ready, 3);
    std::vector<char *> variables;
    for (const QByteArray &variable : environment)
        variables.push_back(const_cast<char *>(variable.constData()));
    variables.push_back(nullptr);
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);

    Spawned spawned;
    spawned.started = monotonicNanoseconds();
    const int failed = posix_spawn(&spawned.pid, argv.front(), &actions, nullptr, argv.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (failed != 0) {
        ::close(output[0]);
        return std::nullopt;
    }
    spawned.output = output[0];
    return spawned;
}

Launched launch(const std::vector<QByteArray> &arguments, const std::vector<QByteArray> &environment, const QString &log)
{
    const QByteArray &executable = arguments.back();
    const std::optional<Spawned> child = spawn(arguments, environment, log);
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
    const std::optional<Spawned> child = spawn({program()}, environment(false), log);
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
static void bareWindow(benchmark::State &state, Screen screen)
{
    const LaunchHome &home = homes[0];
    for (auto _ : state)
        report(state, launch(command(QByteArrayLiteral(TALVOR_BARE_WINDOW), screen), home.environment(true, screen),
                             home.path + QStringLiteral("/bare.log")));
}
static void BM_BareWindow(benchmark::State &state)
{
    bareWindow(state, Screen::Offscreen);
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
        report(state, launch({QByteArrayLiteral(TALVOR_BARE_WINDOW)}, environment, home.path + QStringLiteral("/bare.log")));
}
BENCHMARK(BM_TextWindow)->Arg(1)->Arg(350)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// A start that finds no index: the tree is listed and every file read.
static void firstStart(benchmark::State &state, Screen screen)
{
    LaunchHome &home = homes[int(state.range(0))];
    const QString log = home.path + QStringLiteral("/program.log");
    home.useOnce(log);
    for (auto _ : state) {
        home.dropIndex();
        report(state, launch(command(program(), screen), home.environment(true, screen), log));
    }
}
static void BM_FirstStart(benchmark::State &state)
{
    firstStart(state, Screen::Offscreen);
}
BENCHMARK(BM_FirstStart)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// A start over the index an earlier start left.
static void secondStart(benchmark::State &state, Screen screen)
{
    LaunchHome &home = homes[int(state.range(0))];
    const QString log = home.path + QStringLiteral("/program.log");
    home.indexWhole(log);
    for (auto _ : state)
        report(state, launch(command(program(), screen), home.environment(true, screen), log));
}
static void BM_SecondStart(benchmark::State &state)
{
    secondStart(state, Screen::Offscreen);
}
BENCHMARK(BM_SecondStart)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The same three as X clients, pinned to the same processors; the bare window is measured
// before and after the program's starts, which shows whether the load changed meanwhile.
static void BM_BareWindowOnX(benchmark::State &state)
{
    bareWindow(state, Screen::X);
}
static void BM_BareWindowOnXAgain(benchmark::State &state)
{
    bareWindow(state, Screen::X);
}
static void BM_FirstStartOnX(benchmark::State &state)
{
    firstStart(state, Screen::X);
}
static void BM_SecondStartOnX(benchmark::State &state)
{
    secondStart(state, Screen::X);
}
BENCHMARK(BM_BareWindowOnX)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStartOnX)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondStartOnX)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowOnXAgain)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] {
        homes.clear();
        virtualScreen.stop();
    });
}
