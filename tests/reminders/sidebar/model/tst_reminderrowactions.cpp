/*
 * Checks the due label of a reminder row and the actions the row offers: finding a free window,
 * taking a dropped link, opening for editing and deleting. The actions work on the fixture's
 * reminders, calendar and host, and the host records what it was asked to do. The notice and the
 * link confirmation end by time, so the tests move the clock and then call expireIfDue.
 */
#include "core/DateFormat.h"
#include "reminders/sidebar/model/ReminderRowActions.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class ReminderRowActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dueLabel_data()
    {
        QTest::addColumn<Date>("due");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("overdue");
        // Seen on Saturday 1 March 2025 at 10:00.
        QTest::newRow("yesterday 09:00") << berlin(2025, 2, 28, 9, 0) << u"en_GB"_s << u"28 Feb 09:00"_s << true;
        // Two hours before now and still not overdue: a due counts as overdue from the day after,
        // not from its minute.
        QTest::newRow("earlier today") << berlin(2025, 3, 1, 8, 0) << u"en_GB"_s << u"Today 08:00"_s << false;
        QTest::newRow("tomorrow") << berlin(2025, 3, 2, 18, 30) << u"en_GB"_s << u"Tomorrow 18:30"_s << false;
        // The year appears because it differs from the current one; the rows in 2025 go without.
        QTest::newRow("another year") << berlin(2026, 1, 5, 7, 5) << u"en_GB"_s << u"5 Jan 2026 07:05"_s << false;
        // The escape is a narrow no-break space, which an ordinary space in the expected text
        // would not match.
        QTest::newRow("American clock") << berlin(2025, 3, 2, 18, 30) << u"en_US"_s << u"Tomorrow 6:30\u202FPM"_s << false;
        QTest::newRow("month names of the language")
            << berlin(2025, 5, 3, 12, 0) << u"de_DE"_s << u"3. Mai 12:00"_s << false;
    }

    void dueLabel()
    {
        QFETCH(Date, due);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QFETCH(bool, overdue);
        // The calendar stays German in all rows, so the words and the clock of the label must come
        // from the locale passed to it.
        const CivilCalendar calendar(QLocale(u"de_DE"_s));
        const Date now = berlin(2025, 3, 1, 10, 0);
        QCOMPARE(DateTexts::due(due, true, now, QLocale(language), calendar), expected);
        QCOMPARE(isReminderOverdue(due, now, calendar), overdue);
    }

    void aPlacementRunsOnceAndShowsItsDay()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Write the report"_s);
        f.r.reload();
        ReminderRowActions actions({f.r.reminders(), f.calendar, f.host}, f.row(u"r1"_s));
        // The task starts running at the call, so the placement is under way or done before the
        // second press. Both tasks are kept and awaited before anything is checked.
        QCoro::Task<> first = actions.findFreeWindow();
        // A second press while the first placement runs starts nothing.
        QCoro::Task<> second = actions.findFreeWindow();
        waitForTask(first);
        waitForTask(second);
        QVERIFY(!actions.isScheduling());
        QCOMPARE(actions.scheduleNotice(), std::nullopt);
        const ReminderPtr placed = f.r.stored(u"r1"_s);
        QVERIFY(placed->dueDateComponents().has_value());
        // After placing, the calendar goes to the day view and to the day of the new due, so the
        // user sees where the reminder went.
        QCOMPARE(f.calendar.mode(), CalendarViewModel::Mode::Days);
        QVERIFY(f.calendar.calendar().isSameDay(f.calendar.anchorDate(), f.row(u"r1"_s).due.value()));
    }

    void noFreeWindowIsToldForThreeSeconds()
    {
        SidebarFixture f;
        // A working day without hours leaves no room anywhere.
        f.settings.setWorkdayStartHour(9);
        f.settings.setWorkdayEndHour(9);
        f.r.putReminder(u"r1"_s, u"Write the report"_s);
        f.r.reload();
        ReminderRowActions actions({f.r.reminders(), f.calendar, f.host}, f.row(u"r1"_s));
        waitForTask(actions.findFreeWindow());
        QCOMPARE(actions.scheduleNotice(), std::optional(u"No free window found in the next 2 weeks."_s));
        // A search without a result leaves the calendar where it was.
        QCOMPARE(f.calendar.mode(), CalendarViewModel::Mode::Week);
        // Half a second before the end the notice still stands. The next half makes exactly
        // noticeSeconds, and at that moment it is already over: the limit itself counts as
        // expired.
        f.r.tree.clock().advance(ReminderRowActions::noticeSeconds - 0.5);
        actions.expireIfDue();
        QVERIFY(actions.scheduleNotice());
        f.r.tree.clock().advance(0.5);
        actions.expireIfDue();
        QCOMPARE(actions.scheduleNotice(), std::nullopt);
    }

    void theBorderTurnsGreenOnlyForAMadeLink()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Prepare slides"_s);
        f.r.reload();
        ReminderRowActions actions({f.r.reminders(), f.calendar, f.host}, f.row(u"r1"_s));
        const ContextDrag note{ContextDrag::Note{u"N1"_s, u"F"_s, u"Minutes"_s}};

        // The drop reaches the host, which records it but reports failure. The row must believe
        // the answer, not the drop.
        f.host.linkSucceeds = false;
        waitForTask(actions.linkDropped(note));
        QVERIFY(!actions.dropConfirmed());

        f.host.linkSucceeds = true;
        waitForTask(actions.linkDropped(note));
        QVERIFY(actions.dropConfirmed());
        // The host lists the failed attempt as well, so the link that was made is the second
        // entry.
        QCOMPARE(f.host.linked.size(), 2);
        QCOMPARE(f.host.linked.at(1).second, u"r1"_s);
        // Exactly the full time has passed, which is enough for the confirmation to end.
        f.r.tree.clock().advance(ReminderRowActions::dropConfirmationSeconds);
        actions.expireIfDue();
        QVERIFY(!actions.dropConfirmed());
    }

    void editingTakesTheContextPanel()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Prepare slides"_s);
        f.r.reload();
        ReminderRowActions actions({f.r.reminders(), f.calendar, f.host}, f.row(u"r1"_s));
        // Another reminder in the panel, an event in its editor and a selected event: the edit has
        // to replace or close all three, or two things would seem open at once.
        f.host.setContextReminderID(u"other"_s);
        f.host.setEditedEvent(u"tvevent1:x"_s);
        f.calendar.setSelectedID(u"event-1"_s);

        actions.editingChanged(true);
        QCOMPARE(f.host.contextID, std::optional(u"r1"_s));
        // The event editor is closed through the host, and once, though the edit also clears the
        // calendar's selection.
        QCOMPARE(f.host.editorCloses, 1);
        QCOMPARE(f.calendar.selectedID(), std::nullopt);

        // Ending the edit empties the panel only while it shows this reminder.
        actions.editingChanged(false);
        QCOMPARE(f.host.contextID, std::nullopt);
        f.host.setContextReminderID(u"other"_s);
        actions.editingChanged(false);
        QCOMPARE(f.host.contextID, std::optional(u"other"_s));
    }

    void deleteGoesToTheHost()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Prepare slides"_s);
        f.r.reload();
        ReminderRowActions actions({f.r.reminders(), f.calendar, f.host}, f.row(u"r1"_s));
        // The row hands the reminder over and the host decides about the deletion, so the test
        // looks at what the host received and not at the store.
        waitForTask(actions.deleteReminder());
        QCOMPARE(f.host.deleted.size(), 1);
        QCOMPARE(f.host.deleted.at(0)->externalIdentifier(), u"r1"_s);
    }
};

TALVOR_TEST_MAIN(ReminderRowActionsTest)
#include "tst_reminderrowactions.moc"
