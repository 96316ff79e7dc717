/*
 * Checks how planned items become the rows, colours and snapshot that the widget reads. Rows saves
 * real reminders and events through a gateway over a temporary tree, and the tests convert them
 * with widgetTask and compare the fields with those of the stored item. Reminders and events
 * differ in which identifier they give and in whether they carry a due signature. Colour
 * conversion and the limit on the snapshot's length are tested on their own.
 */
#include "app/WidgetRows.h"
#include "planning/item/PlannedItem.h"
#include "platform/eventstore/CalendarQColor.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

struct Rows {
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    // Declared last because it is built from the two members above and must be destroyed before
    // them.
    StoreGateway storeGateway{diagnostics, tree.options()};

    Rows() { storeGateway.refreshAccess(); }

    ReminderPtr reminder(const std::optional<DateComponents> &due)
    {
        ReminderPtr created = storeGateway.createReminder(u"Pay rent"_s, std::nullopt, std::nullopt, QString(), std::nullopt,
                                                      std::nullopt)
                                  .value();
        // The components are set directly, since a plain point in time could not express a due
        // date without a time or one with its own zone.
        created->setDueDateComponents(due);
        if (!storeGateway.saveReminder(created))
            qFatal("cannot save a reminder");
        return created;
    }

    EventPtr event(bool allDay)
    {
        const EventPtr event = storeGateway.store().newEvent();
        event->setTitle(u"Lunch"_s);
        event->setCalendar(tree.calendar());
        event->setAllDay(allDay);
        // An all-day event runs from midnight on the 5th to midnight on the 6th, a timed one from
        // 12:00 to 13:00 on the 5th.
        event->setStartDate(berlin(2025, 3, 5, allDay ? 0 : 12));
        event->setEndDate(berlin(2025, 3, allDay ? 6 : 5, allDay ? 0 : 13));
        if (!storeGateway.saveEvent(event))
            qFatal("cannot save an event");
        return event;
    }
};

DateComponents zonedDue()
{
    DateComponents due = DateComponents::floatingMinute(berlin(2025, 3, 5, 18, 30), QTimeZone("Europe/Berlin"));
    // The zone becomes part of the signature, after the bar; a due date without one has an
    // underscore there.
    due.timeZoneIdentifier = u"Europe/Berlin"_s;
    return due;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<DateComponents>)
Q_DECLARE_METATYPE(std::optional<Date>)

class WidgetRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reminderRows_data()
    {
        QTest::addColumn<std::optional<DateComponents>>("due");
        QTest::addColumn<std::optional<Date>>("time");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("signature");
        // The signature lists the date's fields from the year down, with an underscore for each
        // unset one: 18:30 on 5 March 2025 gives 2025:3:5:18:30:_ and then the zone.
        QTest::newRow("zoned time") << std::optional(zonedDue()) << std::optional(berlin(2025, 3, 5, 18, 30)) << false
                                    << u"2025:3:5:18:30:_|Europe/Berlin"_s;
        // A due date without a time still gives the row a time, midnight in Berlin, and marks it
        // all-day.
        QTest::newRow("date only") << std::optional(DateComponents::dateOnly(2025, 3, 7))
                                   << std::optional(berlin(2025, 3, 7)) << true << u"2025:3:7:_:_:_|_"_s;
        // Without a due date the signature is the word none, not an empty optional, so such a row
        // can still be compared with its reminder.
        QTest::newRow("no due date") << std::optional<DateComponents>() << std::optional<Date>() << true << u"none"_s;
    }

    void reminderRows()
    {
        QFETCH(std::optional<DateComponents>, due);
        QFETCH(std::optional<Date>, time);
        QFETCH(bool, allDay);
        QFETCH(QString, signature);

        Rows rows;
        const ReminderPtr reminder = rows.reminder(due);
        // The 9:00 and the 1800 passed here must not show in the row: its time comes from the due
        // date, and is empty when there is none.
        const WidgetTask task = widgetTask(PlannedItem::reminder(reminder, berlin(2025, 3, 5, 9), 1800));

        QCOMPARE(task.id, u"reminder-"_s + reminder->calendarItemIdentifier());
        QCOMPARE(task.title, u"Pay rent"_s);
        QCOMPARE(task.time, time);
        QVERIFY(task.isReminder);
        QCOMPARE(task.isAllDay, allDay);
        QVERIFY(!task.done);
        QCOMPARE(task.itemIdentifier, std::optional(reminder->calendarItemIdentifier()));
        QCOMPARE(task.externalIdentifier, std::optional(reminder->externalIdentifier()));
        QCOMPARE(task.dueSignature, std::optional(signature));
        QCOMPARE(task.colorHex, widgetColorHex(reminder->calendar()));

        QVERIFY(rows.storeGateway.setReminderCompleted(reminder, true));
        // Converted anew, because a row keeps the state its reminder had when it was made.
        QVERIFY(widgetTask(PlannedItem::reminder(reminder, berlin(2025, 3, 5, 9), 1800)).done);
    }

    void eventRows_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::newRow("timed") << false;
        QTest::newRow("all day") << true;
    }

    void eventRows()
    {
        QFETCH(bool, allDay);
        Rows rows;
        const EventPtr event = rows.event(allDay);
        const PlannedItem item = PlannedItem::event(event);
        const WidgetTask task = widgetTask(item);

        QCOMPARE(task.id, item.id());
        QVERIFY(task.id.startsWith(u"event-tvevent1:"_s));
        QCOMPARE(task.time, event->startDate());
        QVERIFY(!task.isReminder);
        QCOMPARE(task.isAllDay, allDay);
        QVERIFY(!task.done);
        // An event's row takes eventIdentifier, where a reminder's takes calendarItemIdentifier.
        QCOMPARE(task.itemIdentifier, std::optional(event->eventIdentifier()));
        QCOMPARE(task.externalIdentifier, std::optional(event->externalIdentifier()));
        // Empty for events, unlike a reminder without a due date, whose signature is still a
        // string.
        QVERIFY(!task.dueSignature);
    }

    void colours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<std::optional<QString>>("hex");
        QTest::newRow("rgb") << QColor(255, 128, 0) << std::optional(u"#FF8000"_s);
        // Scaled to 255 the parts are 127.5, 63.75 and 255, which round to 128, 64 and 255, or 80,
        // 40 and FF; cutting off the fractions would give 7F and 3F.
        QTest::newRow("fractions, rounded") << QColor::fromRgbF(0.5f, 0.25f, 1.0f) << std::optional(u"#8040FF"_s);
        QTest::newRow("hsv") << QColor::fromHsv(120, 255, 255) << std::optional(u"#00FF00"_s);
        // A default QColor is invalid, not black, so no hex text is expected rather than #000000.
        QTest::newRow("no colour") << QColor() << std::optional<QString>();
    }

    void colours()
    {
        QFETCH(QColor, colour);
        QFETCH(std::optional<QString>, hex);
        StoreCalendar calendar;
        calendar.color = calendarColor(colour);
        QCOMPARE(widgetColorHex(calendar), hex);
        // A missing calendar gives no colour either.
        QCOMPARE(widgetColorHex(std::nullopt), std::optional<QString>());
    }

    void theSnapshotKeepsTheFirstHundredItems()
    {
        Rows rows;
        const EventPtr event = rows.event(false);
        QList<PlannedItem> items;
        // The same event is repeated, as the rows are only counted. The 150 has to stay above
        // WidgetSnapshot::maximumTasks, or nothing would be cut off.
        for (int index = 0; index < 150; ++index)
            items.append(PlannedItem::event(event));
        const Date now = berlin(2025, 3, 5, 8);
        const WidgetSnapshot snapshot = widgetSnapshot(items, now, u"ru_RU"_s, false);
        QCOMPARE(snapshot.tasks.size(), WidgetSnapshot::maximumTasks);
        QCOMPARE(snapshot.generatedAt, now);
        QCOMPARE(snapshot.language, u"ru_RU"_s);
        // The access flag is passed on as given and does not empty the list: this snapshot says no
        // access and still has its rows.
        QVERIFY(!snapshot.hasAccess);
        QCOMPARE(widgetSnapshot({}, now, u"en_US"_s, true).tasks.size(), 0);
    }
};

TALVOR_TEST_MAIN(WidgetRowsTest)
#include "tst_widgetrows.moc"
