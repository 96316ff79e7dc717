#include "bench/support/BenchSupport.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "links/model/LinksViewModel.h"
#include "platform/defaults/UserDefaults.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "reminders/sidebar/model/InlineReminderEditor.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "reminders/sidebar/view/RemindersSidebarView.h"
#include "preferences/AppSettings.h"
#include "shell/model/RowFrameRegistry.h"
#include "shell/model/ToastCenter.h"
#include "toolkit/Motion.h"
#include "tests/support/FakeClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using namespace talvor;

namespace {

// Open reminders with due dates spread over 2025 (every fourth without one), notes on every
// third and a title long enough to wrap on every tenth.
QByteArray reminderFile(int index)
{
    const QDate due = QDate(2025, 1, 1).addDays(index % 365);
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
        QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nCREATED:20250101T000000Z\r\nSUMMARY:Task " +
        QByteArray::number(index) + (index % 10 == 0 ? " about the lease, the keys and the meter readings" : "") +
        "\r\n";
    if (index % 3 == 0)
        body += "DESCRIPTION:Notes of task " + QByteArray::number(index) + "\r\n";
    if (index % 4 != 0)
        body += "DUE;VALUE=DATE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    return body + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

class QuietHost final : public RemindersSidebarHost {
public:
    std::optional<QString> contextReminderID() const override { return m_context; }
    void setContextReminderID(const std::optional<QString> &id) override { m_context = id; }
    std::optional<QString> editedEventLinkID() const override { return std::nullopt; }
    void closeEventEditor() override {}
    QCoro::Task<bool> deleteReminder(ReminderPtr) override { co_return false; }
    QCoro::Task<bool> linkObjectToReminder(ContextDrag, QString) override { co_return false; }

private:
    std::optional<QString> m_context;
};

// Bytes the allocator hands out now: unlike the resident size, it falls again when memory is
// freed, so that one figure per build of the sidebar can be taken.
qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The sidebar's models over a tree of `count` open reminders in one list, a fifth of them
// with a stored duration; the view is built by the benchmarks.
struct SidebarScreen {
    explicit SidebarScreen(int count)
        : tree(bench::home() + QStringLiteral("/sidebar-%1").arg(count), clock, diagnostics),
          schedules(tree.root + QStringLiteral("-Slot.sqlite"), clock, diagnostics),
          drafts(ReminderDraftFileOptions {tree.root + QStringLiteral("-drafts/reminder-drafts.json")}),
          defaults(tree.root + QStringLiteral("-defaults.json")), settings(defaults, diagnostics),
          reminders({tree.storeGateway, schedules.schedules, drafts, diagnostics, &toasts}, {}, clock,
                    CivilCalendar(QLocale(QStringLiteral("en_GB")))),
          calendar(tree.storeGateway, schedules.schedules, settings, clock, CivilCalendar(QLocale(QStringLiteral("en_GB")))),
          listIcons(defaults), links(std::make_unique<LinkStore>(tree.root + QStringLiteral("-links.json"), clock))
    {
        QList<ScheduleStore::SyncRecord> lengths;
        for (int i = 0; i < count; ++i) {
            tree.writeItem(EntityType::Reminder, QStringLiteral("task-%1.ics").arg(i), reminderFile(i));
            if (i % 5 == 1)
                lengths.append({QStringLiteral("task-%1").arg(i), std::nullopt, 1800, false});
        }
        schedules.store(lengths);
        tree.storeGateway.refreshAccess();
        waitForTask(drafts.loadIfNeeded());
        waitForTask(reminders.reload());
    }

    RemindersSidebarView &show()
    {
        window = std::make_unique<QWidget>();
        window->resize(290, 770);
        view = new RemindersSidebarView({reminders, calendar, listIcons, links, host, toasts, rowFrames, headerFrames,
                                         motion, QUuid::createUuid(), {}},
                                        window.get());
        view->setGeometry(window->rect());
        window->show();
        QApplication::processEvents();
        // Drawn once, as the screen shows it.
        (void)window->grab();
        return *view;
    }

    void close()
    {
        window.reset();
        view = nullptr;
        QApplication::processEvents();
    }

    test::FakeClock clock {Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC))};
    DiagnosticsCenter diagnostics;
    bench::GatewayTree tree;
    bench::LocalSchedules schedules;
    ReminderDraftStore drafts;
    UserDefaults defaults;
    AppSettings settings;
    ToastCenter toasts {clock};
    RemindersViewModel reminders;
    CalendarViewModel calendar;
    ListIconStore listIcons;
    LinksViewModel links;
    QuietHost host;
    RowFrameRegistry rowFrames;
    RowFrameRegistry headerFrames;
    Motion motion;
    std::unique_ptr<QWidget> window;
    RemindersSidebarView *view = nullptr;
};

bench::BuiltPerSize<SidebarScreen> screens;

QPlainTextEdit *openEditor(SidebarScreen &s)
{
    const QString first = s.view->model().sections().at(0).items.at(0).id;
    s.view->model().setSelection(first);
    QApplication::processEvents();
    auto *field = s.view->findChild<QPlainTextEdit *>(QStringLiteral("reminder.editor.title"));
    if (!field)
        qFatal("the inline editor did not open");
    field->setFocus();
    return field;
}

} // namespace

// From nothing to a sidebar whose first rows are drawn; the counter is what the view holds
// beyond the models it shows.
static void BM_SidebarShown(benchmark::State &state)
{
    SidebarScreen &s = screens[int(state.range(0))];
    qint64 held = 0;
    for (auto _ : state) {
        const qint64 before = allocatedBytes();
        s.show();
        state.PauseTiming();
        held = allocatedBytes() - before;
        s.close();
        state.ResumeTiming();
    }
    state.counters["view MiB"] = double(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SidebarShown)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A key typed into the open inline editor until the window has drawn it.
static void BM_KeystrokePainted(benchmark::State &state)
{
    SidebarScreen &s = screens[int(state.range(0))];
    s.show();
    QPlainTextEdit *field = openEditor(s);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        QApplication::processEvents();
        s.window->repaint();
    }
    s.view->model().setSelection(std::nullopt);
    s.close();
}
BENCHMARK(BM_KeystrokePainted)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The inline editor's autosave of a typed title, from the save through the reload after it to
// the sidebar showing the store's new state: what a pause in typing costs before the next key
// is drawn.
static void BM_AutosaveShown(benchmark::State &state)
{
    SidebarScreen &s = screens[int(state.range(0))];
    s.show();
    QPlainTextEdit *field = openEditor(s);
    const QString base = field->toPlainText();
    int typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->setPlainText(base + QString::number(++typed));
        state.ResumeTiming();
        InlineReminderEditor *editor = s.view->sections().at(0)->rows().at(0)->editor();
        s.clock.advance(InlineReminderEditor::autosaveSeconds);
        editor->fireAutosaveIfDue();
        waitForTask(editor->savesSettled());
        // The reload that follows a save, as the store's change report brings it.
        s.clock.advance(1);
        waitForTask(s.reminders.reload());
        QApplication::processEvents();
        s.window->repaint();
    }
    s.view->model().setSelection(std::nullopt);
    s.close();
}
BENCHMARK(BM_AutosaveShown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { screens.clear(); }, bench::Application::Widgets);
}
