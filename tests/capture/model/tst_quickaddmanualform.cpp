/*
 * Tests the form for adding a reminder or event by hand: its opening values, how start and end
 * affect each other, saving, and searching for a free time. ManualFormProgram supplies the
 * services and notes each call. Saves and searches note their arguments first and then wait at a
 * gate, so a test can look at the form while work is running, open the gate, and check the
 * outcome. The results are checked straight after open(), without running the event loop.
 */
#include "capture/model/QuickAddManualForm.h"

#include "tests/capture/model/OpenGate.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QtTest>

using namespace talvor;
using namespace Qt::StringLiterals;
using Gate = test::OpenGate;

namespace {

// Local time of the test's zone (Europe/Berlin), May 2026.
Date local(int day, int hour, int minute = 0)
{
    // No zone is passed, so QDateTime takes date and time in the local zone of the process.
    return Date::fromDateTime(QDateTime(QDate(2026, 5, day), QTime(hour, minute)));
}

StoreCalendar plainCalendar(const QString &identifier)
{
    StoreCalendar made;
    made.identifier = identifier;
    made.title = identifier;
    return made;
}

// The part of a saved reminder these tests compare; the notes and repeat rule passed to the
// service are ignored.
struct SavedReminder {
    QString title;
    std::optional<QString> listID;
    std::optional<Date> due;
};

// The program behind the form: each save or search waits for its gate; saves succeed unless
// `refuse` is set.
struct ManualFormProgram {
    // The fixed time is 4 May, 09:30, so "today" and "tomorrow" in the search test mean 4 and 5
    // May.
    test::FakeClock clock{local(4, 9, 30)};
    QList<StoreCalendar> lists{plainCalendar(u"inbox"_s), plainCalendar(u"work"_s)};
    QList<SavedReminder> reminders;
    QList<EditTarget> events;
    QList<std::pair<Date, double>> searches;
    // The answer to a search, read after the gate opens; left empty it means that no slot was
    // found.
    std::optional<Date> freeStart;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Read after the gate opens, so the value at that moment decides whether the save succeeds.
    bool refuse = false;
    int reloads = 0;
    int closes = 0;
    int searchDays = 0;

    // The callbacks capture `this`, so the program must outlive the form and any save still
    // waiting.
    ManualFormServices services()
    {
        ManualFormServices s;
        s.items.addReminder = [this](QString title, std::optional<QString> listID, std::optional<Date> due, QString,
                                     std::optional<RecurrenceRule>) -> QCoro::Task<bool> {
            // Noted before the wait, so the size of the list counts saves started, not saves
            // finished.
            reminders.append({title, listID, due});
            // The coroutine keeps its own share of the gate, so the sender of the signal lives for
            // as long as it waits.
            const std::shared_ptr<Gate> held = gate;
            co_await qCoro(held.get(), &Gate::opened);
            co_return !refuse;
        };
        s.items.createEvent = [this](EditTarget target) -> QCoro::Task<bool> {
            events.append(target);
            const std::shared_ptr<Gate> held = gate;
            co_await qCoro(held.get(), &Gate::opened);
            co_return !refuse;
        };
        s.items.defaultEventCalendar = [] { return std::optional(u"home"_s); };
        s.items.reloadCalendar = [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        s.offered = [this](DraftKind kind) {
            // Reminders see the changeable `lists`; events have the single calendar "home", which
            // is also the default one.
            return kind == DraftKind::Reminder ? lists : QList<StoreCalendar>{plainCalendar(u"home"_s)};
        };
        s.firstFreeSlot = [this](Date from, int days, double seconds) -> QCoro::Task<std::optional<Date>> {
            // The number of days is kept apart from the start and length, as the tests check it
            // once.
            searchDays = days;
            searches.append({from, seconds});
            const std::shared_ptr<Gate> held = gate;
            co_await qCoro(held.get(), &Gate::opened);
            co_return freeStart;
        };
        s.close = [this] { ++closes; };
        return s;
    }
};

} // namespace

class QuickAddManualFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnAReminderWithTheFirstListAndTheDefaultCalendar()
    {
        ManualFormProgram p;
        QuickAddManualForm form(p.services(), p.clock, CivilCalendar());
        QCOMPARE(form.kind(), DraftKind::Reminder);
        QVERIFY(form.title().isEmpty() && form.hasDue());
        // Due and start open at the current time itself, 09:30, not rounded to a quarter hour.
        QCOMPARE(form.due(), p.clock.now());
        QCOMPARE(form.listID(), std::optional(u"inbox"_s));
        QCOMPARE(form.calendarID(), std::optional(u"home"_s));
        QCOMPARE(form.start(), p.clock.now());
        QCOMPARE(form.end(), p.clock.now().addingSeconds(3600));
        QCOMPARE(form.availability(), Availability::Busy);

        // Without a writable list the choice is left to the store.
        p.lists.clear();
        // A second form is built after the lists were emptied, to see the opening choice with
        // nothing to offer.
        QuickAddManualForm bare(p.services(), p.clock, CivilCalendar());
        QCOMPARE(bare.listID(), std::nullopt);
    }

    void theEndFollowsAStartThatPassesIt()
    {
        ManualFormProgram p;
        QuickAddManualForm form(p.services(), p.clock, CivilCalendar());
        form.setStart(local(4, 14, 0));
        // Shortens the event to 30 minutes, so that the next step can show whether this length is
        // kept.
        QVERIFY(form.setEnd(local(4, 14, 30)));
        form.setStart(local(4, 15, 0));
        // The new start at 15:00 lies past the end at 14:30, so the end is set to an hour after
        // the start. The 30 minutes are not carried over, which would have given 15:30.
        QCOMPARE(form.end(), local(4, 16, 0));
        // An earlier start leaves the end alone.
        form.setStart(local(4, 13, 0));
        QCOMPARE(form.end(), local(4, 16, 0));
        // An end before the start is refused; one at the start is taken.
        QVERIFY(!form.setEnd(local(4, 12, 0)));
        QCOMPARE(form.end(), local(4, 16, 0));
        // The start is 13:00 by now, so this is an event of no length, the shortest the form
        // accepts.
        QVERIFY(form.setEnd(local(4, 13, 0)));
    }

    void remindersAreSavedWithTheTrimmedTitleAndTheirDueSetting_data()
    {
        QTest::addColumn<bool>("hasDue");
        QTest::addColumn<std::optional<Date>>("savedDue");
        QTest::newRow("due on") << true << std::optional(local(6, 18, 0));
        QTest::newRow("due off") << false << std::optional<Date>();
    }

    void remindersAreSavedWithTheTrimmedTitleAndTheirDueSetting()
    {
        QFETCH(bool, hasDue);
        QFETCH(std::optional<Date>, savedDue);
        ManualFormProgram p;
        QuickAddManualForm form(p.services(), p.clock, CivilCalendar());
        form.setTitle(u" \t "_s);
        // White space alone is no title. add() has to check this itself too, since the call below
        // goes straight to it.
        QVERIFY(!form.canAdd());
        form.add();
        QVERIFY(p.reminders.isEmpty());

        form.setTitle(u"  call the bank\t"_s);
        form.setListID(u"work"_s);
        form.setDue(local(6, 18, 0));
        // Switched after the date was set: with due off, the 6 May date still in the form must not
        // reach the saved reminder.
        form.setHasDue(hasDue);
        form.add();
        // A second press while the save runs does nothing, and neither does Cancel.
        QVERIFY(form.isAdding() && !form.canAdd());
        form.add();
        form.cancel();
        // One entry means that the second add() started no save, and no close means that cancel()
        // had no effect while the first one waited.
        QCOMPARE(p.reminders.size(), 1);
        QCOMPARE(p.closes, 0);
        // Lets the save finish; the reload and the closing of the form follow from it.
        p.gate->open();
        QCOMPARE(p.reminders.first().title, u"call the bank"_s);
        QCOMPARE(p.reminders.first().listID, std::optional(u"work"_s));
        QCOMPARE(p.reminders.first().due, savedDue);
        QCOMPARE(p.reloads, 1);
        QCOMPARE(p.closes, 1);
        QVERIFY(!form.isAdding());
    }

    void eventsAreSavedAsTheFormReads_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<Date>("savedStart");
        QTest::addColumn<Date>("savedEnd");
        // The pickers show 3 to 5 May; an all-day event is one day whatever the end says.
        QTest::newRow("all-day") << true << local(3, 0) << local(4, 0);
        // A timed event keeps both pickers as they are, across two midnights.
        QTest::newRow("timed") << false << local(3, 10, 15) << local(5, 11, 0);
    }

    void eventsAreSavedAsTheFormReads()
    {
        QFETCH(bool, allDay);
        QFETCH(Date, savedStart);
        QFETCH(Date, savedEnd);
        ManualFormProgram p;
        QuickAddManualForm form(p.services(), p.clock, CivilCalendar());
        form.setKind(DraftKind::Event);
        form.setTitle(u"Offsite"_s);
        form.setStart(local(3, 10, 15));
        // The end is set after the start, because it is checked against the start the form holds
        // at that moment.
        QVERIFY(form.setEnd(local(5, 11, 0)));
        form.setAllDay(allDay);
        form.setAvailability(Availability::Free);
        form.add();
        p.gate->open();
        QCOMPARE(p.events.size(), 1);
        const EditTarget &saved = p.events.first();
        QCOMPARE(saved.item, std::nullopt);
        QCOMPARE(saved.title, u"Offsite"_s);
        QCOMPARE(saved.start, savedStart);
        QCOMPARE(saved.end, savedEnd);
        QCOMPARE(saved.isAllDay, allDay);
        // The test chose no calendar, so this is the default the form opened with.
        QCOMPARE(saved.calendarID, std::optional(u"home"_s));
        QCOMPARE(saved.availability, Availability::Free);
        QCOMPARE(saved.recurrence, EditTarget::RecurrenceFreq::None);
        QCOMPARE(p.closes, 1);
    }

    void aRefusedSaveKeepsTheFormForARetry()
    {
        ManualFormProgram p;
        p.refuse = true;
        QuickAddManualForm form(p.services(), p.clock, CivilCalendar());
        form.setKind(DraftKind::Event);
        form.setTitle(u"Dentist "_s);
        form.add();
        p.gate->open();
        QVERIFY(!form.isAdding());
        QCOMPARE(p.closes, 0);
        QCOMPARE(p.reloads, 0);
        // The form keeps the text as typed, with its trailing space; trimming applies to the saved
        // title.
        QCOMPARE(form.title(), u"Dentist "_s);
        QCOMPARE(form.kind(), DraftKind::Event);

        p.refuse = false;
        form.add();
        p.gate->open();
        // The refused attempt was noted as well, so two entries show that the retry reached the
        // store, and the single close belongs to the retry.
        QCOMPARE(p.events.size(), 2);
        QCOMPARE(p.closes, 1);
    }

    void aSaveFinishesWhenThePaletteIsGone()
    {
        ManualFormProgram p;
        // Created on the heap so that the test can delete it in the middle of a save.
        auto *form = new QuickAddManualForm(p.services(), p.clock, CivilCalendar());
        form->setTitle(u"water the plants"_s);
        form->add();
        // The save is waiting at the gate now. What is left of it, including the reload, must run
        // without the form's own members.
        delete form;
        p.gate->open();
        QCOMPARE(p.reminders.size(), 1);
        QCOMPARE(p.reloads, 1);
    }

    void findingATimeFillsStartAndEnd()
    {
        ManualFormProgram p;
        QuickAddManualForm form(p.services(), p.clock, CivilCalendar());
        form.setKind(DraftKind::Event);
        // Kept to show that an unsuccessful search changes neither time.
        const Date start = form.start();
        const Date end = form.end();

        // Nothing free: the notice, and the times stay.
        form.setEarliest(EarliestDay::Tomorrow);
        form.findTime();
        QVERIFY(form.isFinding());
        // A second search while one is running is ignored, hence the single entry.
        form.findTime();
        QCOMPARE(p.searches.size(), 1);
        // "Tomorrow" starts the search at midnight on 5 May, and the length is 30 minutes unless
        // set, passed on as 1800 seconds.
        QCOMPARE(p.searches.first(), std::pair(local(5, 0), 30.0 * 60));
        QCOMPARE(p.searchDays, 21);
        p.gate->open();
        QVERIFY(!form.isFinding() && form.noSlotFound());
        QCOMPARE(form.start(), start);
        QCOMPARE(form.end(), end);

        // A slot of 90 minutes at 10:15; the next search clears the notice as it starts.
        p.freeStart = local(4, 10, 15);
        form.setEarliest(EarliestDay::Today);
        form.setFindMinutes(90);
        form.findTime();
        QVERIFY(!form.noSlotFound());
        // "Today" starts from the current time, 09:30, rather than from midnight, so no slot
        // already past can be offered. The 90 minutes become 5400 seconds.
        QCOMPARE(p.searches.last(), std::pair(p.clock.now(), 90.0 * 60));
        p.gate->open();
        QCOMPARE(form.start(), local(4, 10, 15));
        // The end is the slot's start plus the length searched for: 10:15 and 90 minutes give
        // 11:45.
        QCOMPARE(form.end(), local(4, 11, 45));
        // Finding a time fills in the form and saves nothing; that still takes add().
        QVERIFY(p.events.isEmpty() && p.reminders.isEmpty());
    }
};

TALVOR_TEST_MAIN(QuickAddManualFormTest)
#include "tst_quickaddmanualform.moc"
