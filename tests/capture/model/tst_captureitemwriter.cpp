/*
 * Tests how a capture draft is turned into a stored reminder or event: its times, its repeat rule,
 * its calendar and the reload afterwards. Stores supplies the services as small coroutines that
 * note their arguments and answer with `accept`, while FakeClock fixes the current time. Most
 * tests run create() to its end with QCoro::waitFor and then read the noted arguments; the repeat
 * test asks eventTarget() directly, so nothing is stored there.
 */
#include "capture/model/CaptureItemWriter.h"

#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroTask>
#include <QtTest>

using namespace talvor;
using Recurrence = CaptureDraft::Recurrence;
using Freq = EditTarget::RecurrenceFreq;

namespace {

// Holds the arguments of one addReminder call. The fields follow the order of those arguments,
// because the entry is built from a plain brace list.
struct WrittenReminder {
    QString title;
    std::optional<QString> listID;
    std::optional<Date> due;
    QString notes;
    std::optional<RecurrenceRule> rule;
};

// Records what the writer hands to the models; each answers `accept`.
struct Stores {
    // Read each time a callback runs, so a test can switch to refusal after the writer has been
    // built.
    bool accept = true;
    QList<WrittenReminder> reminders;
    QList<EditTarget> events;
    int reloads = 0;

    // The callbacks capture `this`, so the Stores object must outlive the writer. None of them
    // awaits anything, so each completes within its call.
    CaptureItemServices services()
    {
        return {
            [this](QString title, std::optional<QString> listID, std::optional<Date> due, QString notes,
                   std::optional<RecurrenceRule> rule) -> QCoro::Task<bool> {
                reminders.append({title, listID, due, notes, rule});
                co_return accept;
            },
            [this](EditTarget target) -> QCoro::Task<bool> {
                events.append(target);
                co_return accept;
            },
            [] { return std::optional(QStringLiteral("default")); },
            [this]() -> QCoro::Task<> {
                ++reloads;
                co_return;
            },
        };
    }
};

// 2026-03-02 12:07:29 UTC.
constexpr double writerNoon = 794146049;

} // namespace

class CaptureItemWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eventTimes_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<std::optional<Date>>("start");
        QTest::addColumn<std::optional<Date>>("end");
        QTest::addColumn<Date>("savedStart");
        QTest::addColumn<Date>("savedEnd");
        // 12:07:29 is 449 seconds past noon, just under half of a 900-second quarter, so the start
        // falls back to 12:00 and the end is 13:00.
        QTest::newRow("no start, 12:07:29") << writerNoon << std::optional<Date>() << std::optional<Date>()
                                           << Date(writerNoon - 449) << Date(writerNoon - 449 + 3600);
        // One second later is exactly 450 seconds, the midpoint, which rounds up: 451 seconds
        // after 12:07:29 is 12:15, and the end is 13:15.
        QTest::newRow("no start, 12:07:30") << writerNoon + 1 << std::optional<Date>() << std::optional<Date>()
                                           << Date(writerNoon + 451) << Date(writerNoon + 451 + 3600);
        // A start given by the draft is not rounded, although 5000 is no multiple of 900; the
        // missing end becomes 5000 + 3600 = 8600.
        QTest::newRow("start only") << writerNoon << std::optional(Date(5000)) << std::optional<Date>() << Date(5000)
                                    << Date(8600);
        // A given end stays as it is, here making an event of 900 seconds instead of the default
        // hour.
        QTest::newRow("both") << writerNoon << std::optional(Date(5000)) << std::optional(Date(5900)) << Date(5000)
                              << Date(5900);
    }

    void eventTimes()
    {
        QFETCH(double, now);
        QFETCH(std::optional<Date>, start);
        QFETCH(std::optional<Date>, end);
        QFETCH(Date, savedStart);
        QFETCH(Date, savedEnd);
        test::FakeClock clock{Date(now)};
        Stores stores;
        CaptureItemWriter writer(stores.services(), clock);
        CaptureDraft draft;
        draft.kind = DraftKind::Event;
        draft.start = start;
        draft.end = end;
        draft.notes = QStringLiteral("bring slides");
        QVERIFY(QCoro::waitFor(writer.create(draft, QStringLiteral("Review"))));
        QCOMPARE(stores.events.size(), 1);
        const EditTarget &saved = stores.events.first();
        QCOMPARE(saved.title, QStringLiteral("Review"));
        QCOMPARE(saved.start, savedStart);
        QCOMPARE(saved.end, savedEnd);
        QCOMPARE(saved.notes, QStringLiteral("bring slides"));
        // The draft names no calendar, so this value comes from the defaultEventCalendar service.
        QCOMPARE(saved.calendarID, std::optional(QStringLiteral("default")));
        QVERIFY(!saved.item && !saved.isAllDay);
        // Saving an event does not ask for a reload, whereas a saved reminder does.
        QCOMPARE(stores.reloads, 0);
    }

    void eventRepeats_data()
    {
        QTest::addColumn<Recurrence>("recurrence");
        QTest::addColumn<Freq>("freq");
        QTest::addColumn<int>("interval");
        // An interval of 2 is what the target holds whenever the rule does not use it, so the rows
        // for none, weekly and monthly expect it too.
        QTest::newRow("none") << Recurrence::none() << Freq::None << 2;
        QTest::newRow("weekly") << Recurrence::weekly() << Freq::Weekly << 2;
        QTest::newRow("monthly") << Recurrence::monthly() << Freq::Monthly << 2;
        // Every single day is every day, not every other day.
        QTest::newRow("every 1 day") << Recurrence::everyNDays(1) << Freq::Daily << 2;
        QTest::newRow("every 2 days") << Recurrence::everyNDays(2) << Freq::EveryN << 2;
        // With more than one day the draft's number becomes the interval: 5 days give EveryN with
        // 5.
        QTest::newRow("every 5 days") << Recurrence::everyNDays(5) << Freq::EveryN << 5;
    }

    void eventRepeats()
    {
        QFETCH(Recurrence, recurrence);
        QFETCH(Freq, freq);
        QFETCH(int, interval);
        test::FakeClock clock;
        Stores stores;
        CaptureDraft draft;
        draft.kind = DraftKind::Event;
        draft.recurrence = recurrence;
        // eventTarget() only builds the value to be saved, so a temporary writer is enough and no
        // coroutine has to be waited for.
        const EditTarget target = CaptureItemWriter(stores.services(), clock).eventTarget(draft, QStringLiteral("Run"));
        QCOMPARE(target.recurrence, freq);
        QCOMPARE(target.recurrenceInterval, interval);
    }

    void remindersRepeatOnlyWithADueDate()
    {
        test::FakeClock clock;
        Stores stores;
        CaptureItemWriter writer(stores.services(), clock);
        CaptureDraft draft;
        // The kind is left at its default, which the writer handles as a reminder: both saves
        // arrive in stores.reminders.
        draft.calendarID = QStringLiteral("home");
        draft.recurrence = Recurrence::weekly();
        QVERIFY(QCoro::waitFor(writer.create(draft, QStringLiteral("Water plants"))));
        draft.start = Date(7200);
        QVERIFY(QCoro::waitFor(writer.create(draft, QStringLiteral("Water plants"))));
        QCOMPARE(stores.reminders.size(), 2);
        // The first save had no start, so its weekly rule was dropped instead of being stored
        // without a date to count from. The draft itself keeps the rule, which is why the second
        // save has it.
        QCOMPARE(stores.reminders.at(0).rule, std::nullopt);
        QCOMPARE(stores.reminders.at(0).listID, std::optional(QStringLiteral("home")));
        QCOMPARE(stores.reminders.at(1).rule, Recurrence::weekly().recurrenceRule());
        QCOMPARE(stores.reminders.at(1).due, std::optional(Date(7200)));
        // Each saved reminder reloads the calendar; a refused one does not.
        QCOMPARE(stores.reloads, 2);
        stores.accept = false;
        // The refusal comes back as create()'s result, and the reload count stays at 2.
        QVERIFY(!QCoro::waitFor(writer.create(draft, QStringLiteral("Water plants"))));
        QCOMPARE(stores.reloads, 2);
    }
};

TALVOR_TEST_MAIN(CaptureItemWriterTest)
#include "tst_captureitemwriter.moc"
