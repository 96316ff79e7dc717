#include "app/core/AppSettings.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "platform/defaults/UserDefaults.h"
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

// A clock the benchmark moves, so that each reload may or may not find the store's cache
// older than its reset throttle.
class SteppingClock final : public Clock {
public:
    Date now() const override { return m_now; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }

private:
    Date m_now = Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC));
};

QByteArray reminderFile(int index)
{
    // Due dates spread over 2025, every fifth reminder with a time, every seventh completed.
    const QDate due = QDate(2025, 1, 1).addDays(index % 365);
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
        QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Task " + QByteArray::number(index) +
        "\r\n";
    body += index % 5 == 0 ? "DUE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T093000\r\n"
                           : "DUE;VALUE=DATE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    if (index % 7 == 0)
        body += "STATUS:COMPLETED\r\nCOMPLETED:20250101T000000Z\r\n";
    return body + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

QByteArray eventFile(int index)
{
    const QDateTime start(QDate(2025, 1, 1).addDays(index % 365), QTime(8 + index % 10, 0), Qt::UTC);
    const QByteArray stamp = start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    const QByteArray end = start.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:event-" + QByteArray::number(index) +
        "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + stamp + "\r\nDTEND:" + end + "\r\n" +
        (index % 50 == 0 ? "RRULE:FREQ=DAILY\r\n" : "") + "SUMMARY:Event " + QByteArray::number(index) +
        "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The calendar screen over a tree of `reminders` reminders and 2,000 events, a fifth of the
// reminders with a stored length, showing March 2025 as a month.
struct MonthScreen {
    explicit MonthScreen(int reminders)
        : root(QDir(QString::fromLocal8Bit(std::getenv("HOME")))
                   .filePath(QStringLiteral("calendars-%1").arg(reminders))),
          access(std::make_shared<StoreAccess>(root + QStringLiteral("-access.json"), nullptr)),
          eventKit(diagnostics, options()),
          defaults(root + QStringLiteral("-defaults.json")),
          settings(defaults, diagnostics),
          local(openLocalObjectStore(false, root + QStringLiteral("-Slot.sqlite"))),
          schedules(
              local.context, local.status, [this] { return local.context->save(); }, {}, clock, diagnostics),
          model(eventKit, schedules, settings, clock)
    {
        const QString reminderFolder = folderOf(*eventKit.store().defaultCalendar(EntityType::Reminder));
        const QString eventFolder = folderOf(*eventKit.store().defaultCalendar(EntityType::Event));
        QList<ScheduleStore::SyncRecord> lengths;
        for (int i = 0; i < reminders; ++i) {
            write(reminderFolder + QStringLiteral("/task-%1.ics").arg(i), reminderFile(i));
            if (i % 5 == 1)
                lengths.append({QStringLiteral("task-%1").arg(i), std::nullopt, 1800, true});
        }
        for (int i = 0; i < 2'000; ++i)
            write(eventFolder + QStringLiteral("/event-%1.ics").arg(i), eventFile(i));
        std::sort(lengths.begin(), lengths.end(),
                  [](const auto &a, const auto &b) { return a.externalID < b.externalID; });
        if (!schedules.applySyncRecords({}, lengths).hasValue())
            qFatal("cannot fill the schedule store");
        eventKit.refreshAccess();
        model.setMode(CalendarViewModel::Mode::Month);
        model.setAnchorDate(clock.now());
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

    QString folderOf(const StoreCalendar &calendar) const
    {
        return root + QStringLiteral("/local/") + calendar.identifier.toLower();
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
    }

    QString root;
    SteppingClock clock;
    DiagnosticsCenter diagnostics;
    std::shared_ptr<StoreAccess> access;
    EventKitService eventKit;
    UserDefaults defaults;
    AppSettings settings;
    LocalObjectStore local;
    ScheduleStore schedules;
    CalendarViewModel model;
};

// A month-view reload: every reminder fetched and filtered, the grid's events read, a length
// looked up for every reminder in range. `reset` 1 drops the store's cache before each reload,
// as reloads further apart than its throttle do; 0 reloads a warm store.
// Built once per size and dropped before the application goes.
std::map<int, std::unique_ptr<MonthScreen>> &screens()
{
    static std::map<int, std::unique_ptr<MonthScreen>> built;
    return built;
}

MonthScreen &monthScreen(int reminders)
{
    std::unique_ptr<MonthScreen> &screen = screens()[reminders];
    if (!screen)
        screen = std::make_unique<MonthScreen>(reminders);
    return *screen;
}

void BM_MonthReload(benchmark::State &state)
{
    MonthScreen &screen = monthScreen(int(state.range(0)));
    const bool reset = state.range(1) != 0;
    waitForTask(screen.model.reload());
    for (auto _ : state) {
        if (reset)
            screen.clock.advance(1);
        waitForTask(screen.model.reload());
    }
    state.counters["items"] = double(screen.model.items().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MonthReload)
    ->ArgNames({"reminders", "reset"})
    ->Args({1'000, 0})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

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
