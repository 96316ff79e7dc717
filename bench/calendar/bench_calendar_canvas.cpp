#include "bench/support/BenchSupport.h"
#include "calendar/blocks/model/GhostBox.h"
#include "calendar/blocks/view/BlockText.h"
#include "calendar/blocks/view/DayColumnDecorator.h"
#include "calendar/blocks/view/RestingBlock.h"
#include "calendar/canvas/DayColumnLayout.h"
#include "calendar/canvas/MonthGrid.h"
#include "calendar/canvas/view/AllDayBarsView.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/view/CalendarCanvasView.h"
#include "calendar/canvas/view/CanvasHeader.h"
#include "calendar/canvas/view/MonthView.h"
#include "calendar/canvas/view/TimeGridView.h"
#include "calendar/model/CalendarViewModel.h"
#include "calendar/model/DayLayoutCache.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "platform/defaults/UserDefaults.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "preferences/AppSettings.h"
#include "toolkit/Motion.h"
#include "store/gateway/StoreGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QThread>
#include <QWindow>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace talvor;

namespace {

class FixedClock final : public Clock {
public:
    Date now() const override { return Date::fromDateTime(QDateTime(QDate(2025, 3, 12), QTime(13, 0), Qt::UTC)); }
};

QByteArray stamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray eventFile(const QString &uid, const QDateTime &start, int minutes, bool allDay)
{
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
        "\r\nDTSTAMP:20250101T000000Z\r\n";
    if (allDay)
        body += "DTSTART;VALUE=DATE:" + start.date().toString(QStringLiteral("yyyyMMdd")).toLatin1() +
            "\r\nDTEND;VALUE=DATE:" + start.date().addDays(2).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    else
        body += "DTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(start.addSecs(minutes * 60)) + "\r\n";
    return body + "SUMMARY:" + uid.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The calendar model over a tree of its own, loaded with the events `fill` writes.
struct Screen {
    Screen(const QString &name, const std::function<void(Screen &)> &fill)
        : root(QDir(QString::fromLocal8Bit(std::getenv("HOME"))).filePath(name)),
          access(std::make_shared<StoreAccess>(root + QStringLiteral("-access.json"), nullptr)),
          storeGateway(diagnostics, options()),
          defaults(root + QStringLiteral("-defaults.json")),
          settings(defaults, diagnostics),
          local(openLocalObjectStore(false, root + QStringLiteral("-Slot.sqlite"))),
          schedules(
              local.context, local.status, [this] { return local.context->save(); }, {}, clock, diagnostics),
          model(storeGateway, schedules, settings, clock, CivilCalendar(QLocale(QStringLiteral("de_DE"))))
    {
        eventFolder = root + QStringLiteral("/local/") +
            storeGateway.store().defaultCalendar(EntityType::Event)->identifier.toLower();
        fill(*this);
        storeGateway.refreshAccess();
        model.setAnchorDate(Date::fromDateTime(QDateTime(QDate(2025, 3, 10), QTime(12, 0))));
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

    void put(const QString &uid, const QDateTime &start, int minutes, bool allDay = false)
    {
        QFile file(eventFolder + QLatin1Char('/') + uid + QStringLiteral(".ics"));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write an event");
        file.write(eventFile(uid, start, minutes, allDay));
    }

    void load(CalendarViewModel::Mode mode)
    {
        model.setMode(mode);
        waitForTask(model.reload());
    }

    QString root;
    QString eventFolder;
    FixedClock clock;
    DiagnosticsCenter diagnostics;
    std::shared_ptr<StoreAccess> access;
    StoreGateway storeGateway;
    UserDefaults defaults;
    AppSettings settings;
    LocalObjectStore local;
    ScheduleStore schedules;
    CalendarViewModel model;
};

std::map<QString, std::unique_ptr<Screen>> &screens()
{
    static std::map<QString, std::unique_ptr<Screen>> built;
    return built;
}

Screen &screen(const QString &name, const std::function<void(Screen &)> &fill)
{
    std::unique_ptr<Screen> &slot = screens()[name];
    if (!slot)
        slot = std::make_unique<Screen>(name, fill);
    return *slot;
}

// `perDay` events on Wednesday 12 March 2025, staggered by 7 minutes, 30 to 120 minutes
// long, so that many overlap.
void oneBusyDay(Screen &screen, int perDay)
{
    for (int i = 0; i < perDay; ++i)
        screen.put(QStringLiteral("day-%1").arg(i),
                   QDateTime(QDate(2025, 3, 12), QTime(0, 0)).addSecs(qint64(i % 200) * 7 * 60), 30 + (i * 13) % 90);
}

// The column filter and the overlap layout of one day, as a new reload tick computes them.
void BM_ColumnFilterAndLayout(benchmark::State &state)
{
    const int perDay = int(state.range(0));
    Screen &s =
        screen(QStringLiteral("column-%1").arg(perDay), [perDay](Screen &screen) { oneBusyDay(screen, perDay); });
    s.load(CalendarViewModel::Mode::Week);
    const Date day = s.model.calendar().startOfDay(Date::fromDateTime(QDateTime(QDate(2025, 3, 12), QTime(0, 0))));
    const Date dayEnd = *s.model.calendar().addingDays(day, 1);
    DayLayoutCache layouts;
    int tick = 0;
    for (auto _ : state) {
        const auto items = [&] { return timedItemsOverlapping(s.model.items(), day, dayEnd); };
        benchmark::DoNotOptimize(layouts.layout(day, ++tick, items).size());
    }
    state.SetComplexityN(perDay);
}
BENCHMARK(BM_ColumnFilterAndLayout)->Arg(10)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

// A week of 150 timed events and 50 all-day events, the all-day ones dimmed by a task focus
// that holds none of them: one offscreen paint of the whole canvas.
void BM_PaintWeek(benchmark::State &state)
{
    Screen &s = screen(QStringLiteral("week"), [](Screen &screen) {
        for (int i = 0; i < 150; ++i)
            screen.put(QStringLiteral("timed-%1").arg(i),
                       QDateTime(QDate(2025, 3, 10 + i % 7), QTime(7 + (i / 7) % 14, (i % 4) * 15)), 45);
        for (int i = 0; i < 50; ++i)
            screen.put(QStringLiteral("allday-%1").arg(i), QDateTime(QDate(2025, 3, 10 + i % 6), QTime(0, 0)), 0, true);
    });
    s.load(CalendarViewModel::Mode::Week);
    CalendarCanvasView canvas(CalendarCanvasServices {s.model, s.clock, nullptr, nullptr, {}, {}});
    canvas.resize(1200, 900);
    canvas.show();
    QCoreApplication::processEvents();
    canvas.controller().setTaskFocus(QSet<QString> {QStringLiteral("tvevent1:none")});
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.render(&painter);
    }
}
BENCHMARK(BM_PaintWeek)->Unit(benchmark::kMillisecond);

// The month grid with four events on each of its 42 days: bucketing once per tick, and one
// offscreen paint.
void BM_MonthBuckets(benchmark::State &state)
{
    Screen &s = screen(QStringLiteral("month"), [](Screen &screen) {
        for (int day = 0; day < 42; ++day)
            for (int i = 0; i < 4; ++i)
                screen.put(QStringLiteral("month-%1-%2").arg(day).arg(i),
                           QDateTime(QDate(2025, 2, 24).addDays(day), QTime(8 + 2 * i, 0)), 60);
    });
    s.load(CalendarViewModel::Mode::Month);
    const QList<Date> days = s.model.monthGridDays();
    for (auto _ : state)
        benchmark::DoNotOptimize(monthBuckets(days, s.model.items(), s.model.calendar()).size());
}
BENCHMARK(BM_MonthBuckets)->Unit(benchmark::kMicrosecond);

void BM_PaintMonth(benchmark::State &state)
{
    Screen &s = screen(QStringLiteral("month"), [](Screen &) {});
    s.load(CalendarViewModel::Mode::Month);
    CalendarCanvasView canvas(CalendarCanvasServices {s.model, s.clock, nullptr, nullptr, {}, {}});
    canvas.resize(1200, 900);
    canvas.show();
    QCoreApplication::processEvents();
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.render(&painter);
    }
}
BENCHMARK(BM_PaintMonth)->Unit(benchmark::kMillisecond);

// The event blocks the program puts in the columns, over the reminders model of the same tree.
struct EventBlocks {
    explicit EventBlocks(Screen &screen)
        : screen(screen),
          drafts(ReminderDraftFileOptions {screen.root + QStringLiteral("-drafts/reminder-drafts.json")}),
          reminders(
              RemindersViewModel::Services {screen.storeGateway, screen.schedules, drafts, screen.diagnostics, nullptr},
              RemindersPreferences {}, screen.clock, CivilCalendar(QLocale(QStringLiteral("de_DE"))))
    {
        motion.setReduceMotion(true);
    }

    std::unique_ptr<ColumnDecorations> decorate(const ColumnContext &context)
    {
        DayColumnBlocks::Services blocks {screen.model, reminders, nullptr, {}, {}, nullptr, {},
                                          {},           {},        {},      {}, {}, {},      nullptr};
        return std::make_unique<DayColumnDecorator>(context, DayColumnDecorator::Services {blocks, &ghosts, motion});
    }

    Screen &screen;
    ReminderDraftStore drafts;
    RemindersViewModel reminders;
    GhostBox ghosts {screen.clock};
    Motion motion;
};

// A capsule floating over the bottom of the hours, as the program's workspace toolbar does.
class FloatingCapsule : public QWidget {
public:
    explicit FloatingCapsule(QWidget &window) : QWidget(&window)
    {
        setGeometry(window.width() / 2 - 200, window.height() - 80, 400, 56);
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(240, 240, 240, 230));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(rect()), 28, 28);
    }
};

// When a step's reload landed, and when the window's first repaint after it began and ended
// (-1 until they happen).
class StepWatch : public QObject {
public:
    StepWatch(CalendarViewModel &model, QWidget &window, const QElapsedTimer &clock) : m_clock(clock)
    {
        connect(&model, &CalendarViewModel::reloadTickChanged, this, [this] {
            if (landedAt < 0)
                landedAt = m_clock.nsecsElapsed();
        });
        window.installEventFilter(this);
    }

    void reset() { landedAt = paintedAt = paintEndedAt = -1; }

    qint64 landedAt = -1;
    qint64 paintedAt = -1;
    qint64 paintEndedAt = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_inside || event->type() != QEvent::UpdateRequest || landedAt < 0 || paintedAt >= 0)
            return false;
        // The repaint is handed on from here, so that its end is seen.
        paintedAt = m_clock.nsecsElapsed();
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        paintEndedAt = m_clock.nsecsElapsed();
        return true;
    }

private:
    const QElapsedTimer &m_clock;
    bool m_inside = false;
};

// One step: the key as the platform delivers it, then the events it brings until the window
// has repainted after the step's reload (at most a second). Answers what went wrong, if
// anything.
[[gnu::noinline]] const char *stepOnce(CalendarCanvasView &canvas, CalendarViewModel &model, StepWatch &watch,
                                       const QElapsedTimer &phase, int direction)
{
    const Date anchor = model.anchorDate();
    QKeyEvent press(QEvent::KeyPress, direction > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.windowHandle(), &press);
    if (model.anchorDate() == anchor)
        return "the key did not move the week";
    while ((watch.landedAt < 0 || watch.paintEndedAt < 0) && phase.nsecsElapsed() < 1'000'000'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return watch.paintEndedAt < 0 ? "the window did not repaint after the step" : nullptr;
}

// The time until the next key, as a held arrow key repeats (25 a second, 40 ms apart): the
// canvas prepares the next day meanwhile, which here runs to its end (it takes a few ms; the
// bound is for runs under a profiler, many times slower).
[[gnu::noinline]] void betweenKeys(CalendarCanvasView &canvas)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QElapsedTimer waited;
    waited.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (canvas.timeGrid()->hasDayToPrepare() && waited.elapsed() < 10'000);
}

// Writes far more memory than the processor's caches hold, so that the next step finds none of
// the program's data in them.
[[gnu::noinline]] void evictCaches()
{
    static std::vector<char> elsewhere(std::size_t(64) << 20);
    for (std::size_t line = 0; line < elsewhere.size(); line += 64)
        elsewhere[line] = char(elsewhere[line] + 1);
    benchmark::DoNotOptimize(elsewhere.data());
}

// One day step of the week view, from the key to the end of the repaint: the Right key goes
// to the window as the platform delivers it, the model reloads the new week, and the step ends
// once the window has repainted after the reload landed (the program's own update; nothing
// forces a paint). Between two steps the event loop runs as it does between two repeats of a
// held key (untimed). The trees hold 15 events, or 5,000 spread over 100 days (about 350 of
// them in any week). Steps alternate right and left so that every week is full (third
// argument 0), or go right only from the tree's first day (1), each bringing in a day never
// shown. The columns hold the plain blocks (second argument 0) or the program's event
// blocks (1). With a fourth argument of 1, a capsule floats over the bottom of the hours, as
// the program's toolbar does in its window. With a fifth argument of 1, the time between keys
// ends with the caches emptied (evictCaches): a small tree's steps then meet caches as cold as
// a large tree's, whose next day's preparation between keys pushes the window's pixels and the
// step's data out of them (a held key repeats 40 ms apart, while the rest of the desktop runs
// too).
void BM_WeekDayStep(benchmark::State &state)
{
    const int events = int(state.range(0));
    const bool eventBlocks = state.range(1) != 0;
    const bool oneWay = state.range(2) != 0;
    const bool capsule = state.range(3) != 0;
    const bool coldCaches = state.range(4) != 0;
    const QDate first(2025, 1, 20);
    Screen &s = screen(QStringLiteral("step-%1").arg(events), [events, first](Screen &screen) {
        for (int i = 0; i < events; ++i)
            screen.put(QStringLiteral("step-%1").arg(i),
                       QDateTime(first.addDays(i % 100), QTime(7 + (i / 100) % 13, ((i / 100) * 17) % 4 * 15)),
                       30 + (i * 7) % 60);
    });
    // One way, the first run's first step brings in the tree's first day and each run goes on
    // where the last one ended: five runs of 20 steps bring in each of the 100 days once.
    static std::map<int, int> oneWayRuns;
    const qint64 run = oneWay ? oneWayRuns[events]++ % 5 : 0;
    const QDate anchor = oneWay ? first.addDays(run * qint64(state.max_iterations) - 7) : QDate(2025, 3, 10);
    s.model.setAnchorDate(Date::fromDateTime(QDateTime(anchor, QTime(12, 0))));
    s.load(CalendarViewModel::Mode::Week);
    EventBlocks blocks(s);
    ColumnDecorationsFactory decorations;
    if (eventBlocks)
        decorations = [&blocks](const ColumnContext &context) { return blocks.decorate(context); };
    CalendarCanvasView canvas(CalendarCanvasServices {s.model, s.clock, nullptr, nullptr, {}, decorations});
    canvas.resize(1400, 900);
    std::optional<FloatingCapsule> floating;
    if (capsule)
        floating.emplace(canvas);
    // The canvas reads its range again when it is shown: the steps begin once that read is in,
    // so that the first step does not wait for it.
    const int shownTick = s.model.reloadTick();
    {
        QEventLoop loading;
        QObject::connect(&s.model, &CalendarViewModel::reloadTickChanged, &loading, &QEventLoop::quit);
        QTimer::singleShot(10'000, &loading, &QEventLoop::quit);
        canvas.show();
        canvas.activateWindow();
        if (s.model.reloadTick() == shownTick)
            loading.exec();
    }
    QCoreApplication::processEvents();
    if (s.model.reloadTick() == shownTick) {
        state.SkipWithError("the canvas did not read its range when shown");
        return;
    }
    // Where a step's time goes: up to the landed reload, the events handled after it until the
    // repaint begins (the rebuild of the columns), and the repaint; and the work between keys.
    double reloadMs = 0, rebuildMs = 0, paintMs = 0, betweenMs = 0;
    std::vector<double> stepMs;
    QElapsedTimer phase;
    StepWatch watch(s.model, canvas, phase);
    int direction = 1;
    for (auto _ : state) {
        watch.reset();
        phase.start();
        if (const char *failed = stepOnce(canvas, s.model, watch, phase, direction)) {
            state.SkipWithError(failed);
            break;
        }
        state.SetIterationTime(double(watch.paintEndedAt) / 1e9);
        stepMs.push_back(double(watch.paintEndedAt) / 1e6);
        reloadMs += double(watch.landedAt) / 1e6;
        rebuildMs += double(watch.paintedAt - watch.landedAt) / 1e6;
        paintMs += double(watch.paintEndedAt - watch.paintedAt) / 1e6;
        QElapsedTimer between;
        between.start();
        betweenKeys(canvas);
        betweenMs += double(between.nsecsElapsed()) / 1e6;
        if (coldCaches)
            evictCaches();
        if (!oneWay)
            direction = -direction;
    }
    state.counters["widgets"] = double(canvas.findChildren<QWidget *>().size());
    const double steps = double(state.iterations());
    state.counters["reload_ms"] = reloadMs / steps;
    state.counters["rebuild_ms"] = rebuildMs / steps;
    state.counters["paint_ms"] = paintMs / steps;
    state.counters["between_ms"] = betweenMs / steps;
    // The iteration time is the steps' mean, which the run's one-off steps (its first, a reload
    // after a change of the store) weigh on; the median is the step a held key repeats.
    if (!stepMs.empty()) {
        std::nth_element(stepMs.begin(), stepMs.begin() + stepMs.size() / 2, stepMs.end());
        state.counters["median_step_ms"] = stepMs[stepMs.size() / 2];
    }
}
BENCHMARK(BM_WeekDayStep)
    ->ArgNames({"events", "eventBlocks", "oneWay", "capsule", "coldCaches"})
    ->ArgsProduct({{15, 5000}, {0, 1}, {0}, {0}, {0}})
    ->Args({15, 1, 1, 0, 0})
    ->Args({5000, 1, 1, 0, 0})
    ->Args({15, 1, 1, 0, 1})
    ->Args({5000, 1, 1, 0, 1})
    ->Args({15, 1, 0, 1, 0})
    ->Args({5000, 1, 0, 1, 0})
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The processor time the calling thread has used.
double mainThreadMilliseconds()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

// Notes the end of the first paint of a column's resting blocks.
class FirstBlocksPaint : public QObject {
public:
    FirstBlocksPaint() { qApp->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_inside &&
            watched->objectName() == QLatin1String("calendar.block.resting")) {
            m_inside = true;
            QCoreApplication::sendEvent(watched, event);
            m_inside = false;
            painted = true;
            return true;
        }
        return false;
    }

private:
    bool m_inside = false;
};

// The first show of a week of event blocks, as a start shows it: from the canvas's construction
// over the week's items, read before, to the end of the window's first paint of the blocks.
// The week holds 300 or 1,300 events of an hour each, of their own titles, from 07:00 to 20:00
// on every day, and the window opens at 08:00. No run finds the pictures or text lines of
// another, as a start finds none.
void BM_WeekFirstShow(benchmark::State &state)
{
    const int events = int(state.range(0));
    const QDate monday(2025, 3, 10);
    Screen &s = screen(QStringLiteral("first-%1").arg(events), [events, monday](Screen &screen) {
        for (int i = 0; i < events; ++i)
            screen.put(QStringLiteral("first-%1").arg(i),
                       QDateTime(monday.addDays(i % 7), QTime(7 + (i / 7) % 13, (i * 13) % 4 * 15)), 60);
    });
    s.model.setAnchorDate(Date::fromDateTime(QDateTime(monday, QTime(12, 0))));
    s.load(CalendarViewModel::Mode::Week);
    static int runs = 0;
    double blocks = 0;
    double mainThreadMs = 0;
    for (auto _ : state) {
        EventBlocks decorated(s);
        FirstBlocksPaint watch;
        QElapsedTimer phase;
        const double mainThreadBefore = mainThreadMilliseconds();
        phase.start();
        CalendarCanvasView canvas(
            CalendarCanvasServices {s.model, s.clock, nullptr, nullptr, {}, [&decorated](const ColumnContext &context) {
                                        return decorated.decorate(context);
                                    }});
        // Each run in a type of its own, which no earlier picture or text line was made in: the
        // spacing between words moves no glyph by a pixel.
        QFont font = canvas.font();
        font.setWordSpacing(0.001 * ++runs);
        canvas.setFont(font);
        canvas.resize(1400, 900);
        canvas.show();
        while (!watch.painted && phase.nsecsElapsed() < 10'000'000'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(double(phase.nsecsElapsed()) / 1e9);
        mainThreadMs += mainThreadMilliseconds() - mainThreadBefore;
        if (!watch.painted) {
            state.SkipWithError("the canvas did not paint its blocks");
            break;
        }
        blocks = 0;
        for (const DayColumnView *column : canvas.timeGrid()->columns())
            blocks += double(column->blocks().size());
        // What a start does after its first frame, so that the next run begins where a start would.
        QCoreApplication::processEvents();
    }
    state.counters["blocks"] = blocks;
    // The main thread's processor time, which a busy machine stretches less than the wall time.
    state.counters["main_cpu_ms"] = mainThreadMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_WeekFirstShow)
    ->Arg(300)
    ->Arg(1300)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The header row as a start builds it: its construction (both layouts, their texts) and its
// first fit to a window's width as the window shows, in a type no earlier run measured its
// texts in.
void BM_HeaderFirstBuild(benchmark::State &state)
{
    Screen &s = screen(QStringLiteral("header"), [](Screen &) {});
    CanvasController controller(s.model, s.clock, {});
    static int runs = 0;
    double mainThreadMs = 0;
    for (auto _ : state) {
        QWidget window;
        QFont font = window.font();
        font.setWordSpacing(0.001 * ++runs);
        window.setFont(font);
        window.resize(1400, CanvasHeader::height);
        const double before = mainThreadMilliseconds();
        auto *header = new CanvasHeader(controller, {}, &window);
        header->setGeometry(window.rect());
        window.show();
        mainThreadMs += mainThreadMilliseconds() - before;
        if (header->isCompact()) {
            state.SkipWithError("the header chose its compact row in a wide window");
            break;
        }
    }
    state.counters["main_cpu_ms"] = mainThreadMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_HeaderFirstBuild)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The titles and times of a week's blocks drawn for the first time, at the widths a busy week
// gives them (a column shared by one to four blocks) and on the lines their heights allow: a
// start draws each once. Each run in a type of its own, which no earlier run shaped.
void BM_BlockTextFirstDraw(benchmark::State &state)
{
    const QStringList texts {
        QStringLiteral("Quarterly planning review"),
        QStringLiteral("1:1 with Ana"),
        QStringLiteral("Dentist"),
        QStringLiteral("Flight to Berlin LH 1234"),
        QStringLiteral("Team standup"),
        QStringLiteral("Lunch with the design team at the corner place"),
        QStringLiteral("Focus time: write the migration plan"),
        QStringLiteral("Pick up the kids"),
        QStringLiteral("Board meeting preparation"),
        QStringLiteral("Gym"),
        QStringLiteral("Call with the insurance about the claim"),
        QStringLiteral("Interview: backend engineer"),
        QStringLiteral("Sprint retrospective"),
        QStringLiteral("Weekly groceries"),
        QStringLiteral("Parent-teacher conference"),
        QStringLiteral("Review pull requests"),
        QStringLiteral("09:00 – 10:30"),
        QStringLiteral("13:15 – 14:00"),
        QStringLiteral("16:45 – 18:00"),
    };
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    static int runs = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        QFont font = QGuiApplication::font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        font.setWordSpacing(0.001 * ++runs);
        painter.setFont(font);
        for (const QString &text : texts) {
            for (const qreal width : {28.0, 42.0, 64.0, 106.0, 150.0}) {
                for (const int lines : {1, 3})
                    benchmark::DoNotOptimize(BlockText::drawWrapped(painter, QRectF(0, 0, width, 60), text, lines));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * texts.size() * 10);
}
BENCHMARK(BM_BlockTextFirstDraw)->Unit(benchmark::kMillisecond);

// The time ranges of a week's 300 blocks written for the first time, as the first paint of a
// week writes those of the blocks it draws: one by one (0), or in one batch that asks for the
// locale once (1). Each run writes instants of its own, which no earlier run wrote.
void BM_BlockTimeRangesFirstWrite(benchmark::State &state)
{
    const bool batched = state.range(0) != 0;
    const CivilCalendar calendar(QLocale(QStringLiteral("de_DE")));
    const Date monday = Date::fromDateTime(QDateTime(QDate(2025, 3, 10), QTime(7, 0)));
    static int runs = 0;
    for (auto _ : state) {
        const Date first = monday.addingSeconds(double(++runs) * 7 * 86400);
        std::optional<CanvasScale::LabelBatch> batch;
        if (batched)
            batch.emplace();
        for (int i = 0; i < 300; ++i) {
            const Date start = first.addingSeconds(double(i % 7) * 86400 + double(i / 7) * 900);
            benchmark::DoNotOptimize(CanvasScale::timeRangeLabel(start, start.addingSeconds(3600), calendar));
        }
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_BlockTimeRangesFirstWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The pictures of 48 resting blocks of a busy week drawn at once, as a paint of a busy day
// column draws those it shows: on the window's thread alone (0) or with the helper thread, made
// ready before (1). Each run in a type of its own, which no earlier run shaped or drew.
void BM_RestingPicturesDrawn(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
    if (shared) {
        RestingBlock::readyHelper(QGuiApplication::font());
        while (!RestingBlock::isHelperReady())
            QThread::msleep(1);
    }
    const QStringList titles {QStringLiteral("Quarterly planning review"),
                              QStringLiteral("1:1 with Ana"),
                              QStringLiteral("Flight to Berlin LH 1234"),
                              QStringLiteral("Team standup"),
                              QStringLiteral("Lunch with the design team at the corner place"),
                              QStringLiteral("Focus time: write the migration plan")};
    static int runs = 0;
    for (auto _ : state) {
        QFont font = QGuiApplication::font();
        font.setWordSpacing(0.001 * ++runs);
        QList<BlockPictures::Key> keys;
        for (int i = 0; i < 48; ++i) {
            BlockPictures::Key key;
            key.size = QSize(60 + 40 * (i % 4), 56 + 28 * (i % 3));
            key.look.base = QColor::fromHsv((i * 37) % 360, 160, 220);
            key.palette = QGuiApplication::palette();
            key.font = font;
            key.title = titles.at(i % titles.size()) + QStringLiteral(" %1").arg(i);
            key.timeRange = QStringLiteral("%1:00 \u2013 %2:30").arg(7 + i % 12).arg(8 + i % 12);
            key.titleLines = 1 + i % 3;
            keys.append(key);
        }
        BlockPictures pictures(64 * 1024 * 1024);
        if (shared) {
            benchmark::DoNotOptimize(RestingBlock::paintAll(keys, pictures).size());
        } else {
            for (const BlockPictures::Key &key : keys) {
                const BlockPictures::Picture drawn = RestingBlock::paint(key);
                pictures.keep(key, drawn);
                benchmark::DoNotOptimize(drawn.titleBottom);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_RestingPicturesDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pictures of 48 resting blocks of a crowded week drawn at once on the window's thread, as
// the first paint of a start over a large tree draws them: hours shared by many events, whose
// blocks leave their titles ("Event 1234") a few pixels to none, on two lines, and their times
// cut short. Each run in a type of its own and with titles of its own.
void BM_CrowdedPicturesDrawn(benchmark::State &state)
{
    static int runs = 0;
    for (auto _ : state) {
        ++runs;
        QFont font = QGuiApplication::font();
        font.setWordSpacing(0.001 * runs);
        QList<BlockPictures::Key> keys;
        for (int i = 0; i < 48; ++i) {
            static constexpr int textWidths[] {-2, 4, 5, 11, 12, 23, 24, 61};
            BlockPictures::Key key;
            key.size = QSize(12 + textWidths[i % 8], 56);
            key.look.base = QColor::fromHsv((i * 37) % 360, 160, 220);
            key.palette = QGuiApplication::palette();
            key.font = font;
            key.title = QStringLiteral("Event %1").arg(runs * 48 + i);
            const int hour = 7 + i % 12;
            key.timeRange = QStringLiteral("%1:00\u202F%3 \u2013 %2:00\u202F%4")
                                .arg((hour - 1) % 12 + 1)
                                .arg(hour % 12 + 1)
                                .arg(hour < 12 ? u"AM" : u"PM")
                                .arg(hour + 1 < 12 ? u"AM" : u"PM");
            key.titleLines = 2;
            keys.append(key);
        }
        BlockPictures pictures(64 * 1024 * 1024);
        benchmark::DoNotOptimize(RestingBlock::paintAll(keys, pictures).size());
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_CrowdedPicturesDrawn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(
        argc, argv, [] { screens().clear(); }, bench::Application::Widgets);
}
