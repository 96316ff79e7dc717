#include "capture/model/CaptureItemWriter.h"
#include "localization/Localization.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

QString clock(Date date)
{
    return date.toDateTime().toLocalTime().toString(u"dd HH:mm"_s);
}

} // namespace

// An accepted event draft saved into the calendar store by the capture writer, the one road
// from a draft to an event (quick capture and the tasks a note sends to the calendar).
class DraftEventSavingTest : public QObject {
    Q_OBJECT

    static CaptureItemWriter writerOver(CalendarScreen &screen)
    {
        CaptureItemServices services;
        services.createEvent = [&screen](EditTarget target) { return screen.model.createEvent(std::move(target)); };
        services.defaultEventCalendar = [&screen] { return screen.model.defaultEventCalendar(); };
        return CaptureItemWriter(services, screen.tree.clock());
    }

    static CaptureDraft eventDraft(const QString &title)
    {
        CaptureDraft draft;
        draft.kind = DraftKind::Event;
        draft.title = title;
        return draft;
    }

private Q_SLOTS:
    void eventsFromCaptureDrafts()
    {
        CalendarScreen screen;
        // The reminders' default length is not an event's.
        screen.settings.setReminderDurationMinutes(30);
        const CaptureItemWriter writer = writerOver(screen);
        // 13:07:20: the event starts on the nearest quarter hour, 13:00, and lasts an hour.
        screen.tree.clock().advance(440);
        CaptureDraft draft = eventDraft(u"Stand-up"_s);
        draft.recurrence = CaptureDraft::Recurrence::daily();
        QVERIFY(waitForTask(writer.create(draft, draft.title)));
        const QList<EventPtr> created = screen.eventsOn(talvor::test::local(2025, 3, 1));
        QCOMPARE(created.size(), 1);
        const EventPtr event = created.first();
        QCOMPARE(event->title(), u"Stand-up"_s);
        QVERIFY(!event->isAllDay());
        QCOMPARE(clock(*event->startDate()), u"01 13:00"_s);
        QCOMPARE(clock(*event->endDate()), u"01 14:00"_s);
        QCOMPARE(event->calendar()->identifier, *screen.model.defaultEventCalendar());
        QCOMPARE(event->availability(), Availability::Busy);
        QVERIFY(!event->notes());
        QVERIFY(event->alarms().isEmpty());
        QCOMPARE(event->recurrenceRules().size(), 1);
        QVERIFY(screen.diagnostics.ran().contains(u"feature calendar/create_item/success"_s));

        // A given start and notes stay; without an end the event lasts an hour.
        CaptureDraft timed = eventDraft(u"Dentist"_s);
        timed.start = talvor::test::local(2025, 3, 4, 9, 10);
        timed.notes = u"Bring the card"_s;
        QVERIFY(waitForTask(writer.create(timed, timed.title)));
        // The stand-up repeats into that day too.
        QList<EventPtr> dentist = screen.eventsOn(talvor::test::local(2025, 3, 4));
        dentist.removeIf([](const EventPtr &each) { return each->title() != u"Dentist"_s; });
        QCOMPARE(dentist.size(), 1);
        QCOMPARE(clock(*dentist.first()->endDate()), u"04 10:10"_s);
        QCOMPARE(dentist.first()->notes(), std::optional(u"Bring the card"_s));
        QVERIFY(dentist.first()->recurrenceRules().isEmpty());

        // A calendar that is gone is told.
        CaptureDraft elsewhere = eventDraft(u"Lunch"_s);
        elsewhere.calendarID = u"gone"_s;
        QVERIFY(!waitForTask(writer.create(elsewhere, elsewhere.title)));
        QCOMPARE(screen.toasts, QStringList{u"Couldn't save the change: The selected calendar is no longer writable."_s});
    }
};

TALVOR_TEST_MAIN(DraftEventSavingTest)
#include "tst_drafteventsaving.moc"
