/*
 * Drives the whole widget window, from a snapshot on disk to clicks on its elements. A fixture
 * writes five rows for one Berlin day, builds the clock, store, provider, timeline, runner and
 * window around them, and records the links the window opens instead of opening them. Tests find
 * elements by object name, click them or change the clock, the size or the files, and then look at
 * the rebuilt elements, the recorded links or the command files. The fake clock stands still until
 * a test advances it, so the age of a pending completion is exact.
 */
#include "core/CivilCalendar.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"
#include "widget/model/AgendaProvider.h"
#include "widget/model/AgendaTimeline.h"
#include "widget/model/WidgetIntentRunner.h"
#include "widget/view/AgendaWidgetView.h"
#include "widget/view/WidgetWindow.h"

#include <QDir>
#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

const BundleInfo &grouped()
{
    static const BundleInfo bundle(QJsonObject{{u"TalvorWidgetAppGroup"_s, u"group.test"_s}});
    return bundle;
}

// All times lie on one fixed day, 17 December 2026, in Berlin time. The fixture's clock starts at
// 12:00 on it.
Date berlin(int hour, int minute = 0)
{
    return CivilCalendar::inTimeZone(u"Europe/Berlin"_s)->date(2026, 12, 17, hour, minute).value();
}

// The prefixed id ends up in object names such as "widget.row.reminder-R1", while the bare key is
// what links carry ("id=E1"). Only reminders get a due signature, and a timed one gets the same
// fixed string whatever its hour.
WidgetTask row(const QString &key, bool isReminder, std::optional<Date> time, const QString &title,
               const QString &color)
{
    WidgetTask task;
    task.id = (isReminder ? u"reminder-"_s : u"event-"_s) + key;
    task.title = title;
    task.time = time;
    task.isReminder = isReminder;
    task.colorHex = color;
    task.itemIdentifier = key;
    if (isReminder)
        task.dueSignature = time ? u"2026:12:17:0:0:_|Europe/Berlin"_s : u"none"_s;
    return task;
}

// Today: a stand-up, a timed reminder, a review, an undated reminder, a late call.
struct WidgetFixture {
    // Members are initialised in the order declared, and later ones take earlier ones: the
    // provider needs the clock, the timeline needs the provider. The window stands last, so it is
    // destroyed before the timeline and runner it was given.
    FakeClock clock{berlin(12, 0)};
    WidgetSharedStore store = *WidgetSharedStore::open(grouped());
    AgendaProvider provider{clock, grouped()};
    AgendaTimeline timeline{provider, nullptr};
    WidgetIntentRunner runner{clock, grouped(), nullptr};
    QList<QUrl> opened;
    std::unique_ptr<WidgetWindow> window;

    // The default size gives the large family. The two titles can be replaced, one in an event row
    // and one in a reminder row, so a test can put special text in both kinds.
    explicit WidgetFixture(bool remindersOnly, QSize size = QSize(340, 420), const QString &standUp = u"Team stand-up"_s,
                           const QString &report = u"Send the quarterly report"_s)
    {
        QDir(store.root()).removeRecursively();
        // Two of the rows are earlier than the clock's 12:00, one has no time, and the last has a
        // colour that is not a hex value.
        const WidgetSnapshot snapshot{berlin(8, 0),
                                      {row(u"E1"_s, false, berlin(9, 30), standUp, u"#3478F6"_s),
                                       row(u"R1"_s, true, berlin(11, 0), report, u"#FF9500"_s),
                                       row(u"E2"_s, false, berlin(14, 0), u"Planning review with the design group"_s,
                                           u"#AF52DE"_s),
                                       row(u"R2"_s, true, std::nullopt, u"Buy stamps"_s, u"#34C759"_s),
                                       row(u"R3"_s, true, berlin(16, 30), u"Call the plumber"_s, u"zz"_s)},
                                      u"en_US"_s,
                                      true};
        // Ends the whole test program, since none of the tests below means anything without the
        // rows.
        if (!store.writeSnapshot(snapshot))
            qFatal("snapshot not written");
        // The callback captures this, so the fixture must stay where it was built. Returning true
        // reports the link as opened.
        window = std::make_unique<WidgetWindow>(timeline, runner, remindersOnly, clock, grouped(),
                                                [this](const QUrl &url) {
                                                    opened.append(url);
                                                    return true;
                                                });
        window->resize(size);
        // Size and entry are in place before the window is shown.
        timeline.reload();
        window->show();
    }

    // Gives null when there is no such element. Tests look an element up again after a click or
    // reload instead of keeping the pointer, because the rows may have been rebuilt.
    template <typename T> T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
};

} // namespace

class TestWidgetWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("remindersOnly");
        for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
            QTest::addRow("today-%s", qPrintable(schemeName(scheme))) << scheme << false;
            QTest::addRow("tasks-%s", qPrintable(schemeName(scheme))) << scheme << true;
        }
    }

    void screens()
    {
        QFETCH(Scheme, scheme);
        QFETCH(bool, remindersOnly);
        applyScheme(scheme);
        WidgetFixture f(remindersOnly);
        QCOMPARE(f.window->family(), WidgetFamily::Large);
        // The undated R2 is listed among the tasks only, and events are listed under today only.
        const QStringList expected = remindersOnly
            ? QStringList{u"reminder-R1"_s, u"reminder-R2"_s, u"reminder-R3"_s}
            : QStringList{u"event-E1"_s, u"reminder-R1"_s, u"event-E2"_s, u"reminder-R3"_s};
        // Starts below zero so that a first row at y = 0 still passes.
        int lastY = -1;
        for (const QString &id : expected) {
            QWidget *link = f.find<QWidget>(u"widget.row."_s + id);
            QVERIFY2(link && link->isVisible(), qPrintable(id));
            // Rows are compared in the window's coordinates, which hold even if they have
            // different parents.
            const int y = link->mapTo(f.window.get(), QPoint()).y();
            QVERIFY(y > lastY);
            lastY = y;
        }
        // Reads as: R2 is absent exactly when the window is not limited to reminders.
        QVERIFY(!f.find<QWidget>(u"widget.row.reminder-R2"_s) == !remindersOnly);
        QVERIFY(f.find<CompletionButton>(u"widget.complete.reminder-R1"_s));
        QVERIFY(!remindersOnly == bool(f.find<QWidget>(u"widget.bar.event-E1"_s)));
        QCOMPARE(f.find<QWidget>(u"widget.add"_s)->accessibleName(), u"New task"_s);
        saveScreen(*f.window, remindersOnly ? u"widget-tasks"_s : u"widget-today"_s, scheme);
    }

    // The large widget shows a title from the calendars as written, never as markup, in its
    // rows and in the tooltip of a task's completion mark.
    void titlesAreShownLiterally()
    {
        WidgetFixture f(false, QSize(340, 420), markupTitle, markupTitle);
        QCOMPARE(f.window->family(), WidgetFamily::Large);
        const QString problem = markupShownLiterally(*f.window);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(shownToolTip(f.find<QWidget>(u"widget.complete.reminder-R1"_s)->toolTip()), markupTitle);
    }

    void aSmallWidgetListsTwoRowsAndTheRest()
    {
        applyScheme(Scheme::Light);
        // Of the four rows for today, E1 and R1 fit; E2 and R3 are left to the "more" element,
        // which is why it has two children.
        WidgetFixture f(false, QSize(200, 200));
        QCOMPARE(f.window->family(), WidgetFamily::Small);
        QVERIFY(f.find<QWidget>(u"widget.row.reminder-R1"_s));
        QVERIFY(!f.find<QWidget>(u"widget.row.event-E2"_s));
        QWidget *more = f.find<QWidget>(u"widget.more"_s);
        QVERIFY(more);
        QCOMPARE(more->accessibleName(), u"Open Talvor"_s);
        QCOMPARE(more->findChildren<QWidget *>().size(), 2);
        saveScreen(*f.window, u"widget-small"_s, Scheme::Light);
        // Growing the window lists more rows at once, shown.
        f.window->resize(340, 420);
        // No event loop runs between the resize and this lookup, so the rows have to be rebuilt
        // within the resize itself.
        QWidget *row = f.find<QWidget>(u"widget.row.event-E2"_s);
        QVERIFY(row && row->isVisible());
        QVERIFY(!f.find<QWidget>(u"widget.more"_s));
    }

    void everyElementOpensItsLink()
    {
        WidgetFixture f(false);
        QTest::mouseClick(f.find<QWidget>(u"widget.row.event-E1"_s), Qt::LeftButton);
        QTest::mouseClick(f.find<QWidget>(u"widget.add"_s), Qt::LeftButton);
        // Moves the clock to 12:01 without a reload, so the entry still says 12:00 and the two
        // moments can be told apart.
        f.clock.advance(60);
        QTest::mouseClick(f.find<QWidget>(u"widget.header"_s), Qt::LeftButton);
        QCOMPARE(f.opened.size(), 3);
        QCOMPARE(f.opened.at(0).toString(), u"talvor://item?id=E1&kind=event"_s);
        QCOMPARE(f.opened.at(1).toString(), u"talvor://new-task"_s);
        // The calendar link carries the moment of the click, not the entry's.
        QCOMPARE(QUrlQuery(f.opened.at(2)).queryItemValue(u"date"_s),
                 QString::number(berlin(12, 1).unixSeconds(), 'f', 1));
    }

    void completingARowShowsItPendingThenFailedAfterTwoMinutes()
    {
        // R2 has no time, so only the reminders window offers its completion button.
        WidgetFixture f(true);
        QTest::mouseClick(f.find<QWidget>(u"widget.complete.reminder-R2"_s), Qt::LeftButton);
        const QList<WidgetCompletion> pending = f.store.pendingCompletions().value();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.front().task.id, u"reminder-R2"_s);
        QCOMPARE(pending.front().requestedAt, f.clock.now());

        auto *button = f.find<CompletionButton>(u"widget.complete.reminder-R2"_s);
        QCOMPARE(button->symbolName(), u"clock"_s);
        QVERIFY(button->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->accessibleName(), u"Saving…"_s);

        // Exactly 120 seconds is already too old. The reload is needed because the mark follows
        // the entry, not the clock alone.
        f.clock.advance(120);
        f.timeline.reload();
        button = f.find<CompletionButton>(u"widget.complete.reminder-R2"_s);
        QCOMPARE(button->symbolName(), u"exclamationmark.circle"_s);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->accessibleName(), u"Retry completion"_s);
        // A retry writes a second command.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.store.pendingCompletions().value().size(), 2);
        // The first command is still on disk and two minutes old, so the newer one decides the
        // mark.
        QCOMPARE(f.find<CompletionButton>(u"widget.complete.reminder-R2"_s)->symbolName(), u"clock"_s);
    }

    void withoutASnapshotTheMessageAsksToOpenTalvor()
    {
        WidgetFixture f(false);
        QFile::remove(f.store.snapshotPath());
        f.timeline.reload();
        // With no snapshot there is no language stored in one, so the message follows the system
        // language.
        f.window->setSystemLanguage(u"ru_RU"_s);
        QWidget *message = f.find<QWidget>(u"widget.message"_s);
        QVERIFY(message);
        QCOMPARE(message->accessibleName(), u"Откройте Talvor для обновления"_s);
        QTest::mouseClick(message, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.front().host(), u"calendar"_s);
    }
};

TALVOR_TEST_MAIN(TestWidgetWindow)
#include "tst_widgetwindow.moc"
