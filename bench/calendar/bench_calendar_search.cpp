#include "bench/support/BenchSupport.h"
#include "calendar/model/CalendarViewModel.h"
#include "capture/model/QuickPanelModel.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "tests/support/FakeClock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// One event of the tree: a title of a working life in Russian or English, notes on some, an
// hour at a day of the five years around now.
QByteArray eventFile(int index)
{
    static const QStringList titles{u"Встреча с Олегом"_s, u"Project review"_s, u"Созвон с командой"_s,
                                    u"Zahnärztin"_s,       u"Обед с мамой"_s,   u"Quarterly report"_s,
                                    u"Тренировка"_s,       u"Café with Léa"_s,  u"Отчёт руководителю"_s,
                                    u"Team sync"_s,        u"Стоматолог"_s,     u"Budget planning"_s};
    static const QStringList notes{u"обсудить бюджет и сроки"_s, u"bring the slides"_s, u"кабинет 204"_s, u""_s,
                                   u"agenda: hiring, roadmap"_s, u"позвонить заранее"_s};
    const QDateTime start(QDate(2022, 3, 14).addDays(index % 1826), QTime(8 + index % 10, 0), Qt::UTC);
    const auto stamp = [](const QDateTime &at) { return at.toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1(); };
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:event-" +
                      QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + stamp(start) +
                      "\r\nDTEND:" + stamp(start.addSecs(3600)) + "\r\nSUMMARY:" +
                      (titles[index % titles.size()] + (index % 3 == 0 ? u" %1"_s.arg(index % 97) : QString())).toUtf8() +
                      "\r\n";
    const QString &note = notes[(index / 7) % notes.size()];
    if (!note.isEmpty())
        body += "DESCRIPTION:" + note.toUtf8() + "\r\n";
    return body + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The quick panel in search mode over a store of `events` events, wired to the calendar model
// as the application wires it; the live search's index is read before the first key (the wait
// of that first search is index_read_ms).
struct SearchScreen {
    explicit SearchScreen(int events)
        : tree(bench::home() + u"/search-%1"_s.arg(events), clock, diagnostics),
          defaults(tree.root + u"-defaults.json"_s),
          settings(defaults, diagnostics),
          schedules(tree.root + u"-Slot.sqlite"_s, clock, diagnostics),
          model(tree.storeGateway, schedules.schedules, settings, clock),
          panel(services(), QuickPanelMode::Search)
    {
        for (int i = 0; i < events; ++i)
            tree.writeItem(EntityType::Event, u"event-%1.ics"_s.arg(i), eventFile(i));
        tree.storeGateway.refreshAccess();
        QElapsedTimer reading;
        reading.start();
        waitForTask(model.searchTitles(u"warm"_s));
        indexReadMilliseconds = double(reading.nsecsElapsed()) / 1e6;
    }

    QuickPanelServices services()
    {
        QuickPanelServices made;
        made.searchFullText = [this](SearchQuery query) { return model.searchFullText(std::move(query)); };
        made.searchTitles = [this](QString text) { return model.searchTitles(std::move(text)); };
        made.prepareSearch = [this] { model.prepareLiveSearch(); };
        return made;
    }

    // Types `text` and waits for the panel to hold its hits (which may come at once).
    void type(const QString &text)
    {
        QEventLoop loop;
        bool arrived = false;
        const QMetaObject::Connection done = QObject::connect(&panel, &QuickPanelModel::hitsChanged, &loop, [&] {
            arrived = true;
            loop.quit();
        });
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        panel.setQuery(text);
        if (!arrived)
            loop.exec();
        QObject::disconnect(done);
    }

    test::FakeClock clock{Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC))};
    DiagnosticsCenter diagnostics;
    bench::GatewayTree tree;
    UserDefaults defaults;
    AppSettings settings;
    bench::LocalSchedules schedules;
    CalendarViewModel model;
    QuickPanelModel panel;
    // How long the first search waited for the index to be read.
    double indexReadMilliseconds = 0;
    // The letters of the word typed so far; the runs of a size go on from where the last ended.
    qsizetype typed = 0;
};

bench::BuiltPerSize<SearchScreen> screens;

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One keystroke of the live search: the query grows a letter ("в" ... "встреча", then again),
// the panel asks the calendar model as it does on screen, the hits come back. The time is the
// wait of a keystroke; main_thread_ms is what of it ran on the window's thread.
void BM_QuickPanelLiveSearchKeystroke(benchmark::State &state)
{
    SearchScreen &screen = screens[int(state.range(0))];
    const QString word = u"встреча"_s;
    double mainThread = 0;
    for (auto _ : state) {
        screen.typed = screen.typed % word.size() + 1;
        const double before = threadCpuMilliseconds();
        screen.type(word.first(screen.typed));
        mainThread += threadCpuMilliseconds() - before;
    }
    if (screen.panel.hits().isEmpty())
        state.SkipWithError("no hits");
    state.counters["main_thread_ms"] = benchmark::Counter(mainThread / double(state.iterations()));
    state.counters["hits"] = double(screen.panel.hits().size());
    state.counters["index_read_ms"] = screen.indexReadMilliseconds;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QuickPanelLiveSearchKeystroke)
    ->ArgName("events")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace

// The store and the index read on worker threads and hand back through the event loop.
int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { screens.clear(); });
}
