/*
 * Checks how InspectorForm turns input into changes on the EditTarget it holds, with no widget or
 * store involved. A case builds a target, hands it to a form, calls setters or save steps and
 * reads the result back through target(). The form's rules depend on one another: moving the start
 * shifts the end, switching repetition on can set its last day, and guests or a series decide
 * which question a save has to ask. Rule tables live in the _data functions, where an empty or
 * false expectation means that the input is refused. Labels depend on the process-wide
 * Localization, so the language is set again before a case runs.
 */
#include "calendar/editors/session/InspectorForm.h"
#include "localization/Localization.h"
#include "platform/eventstore/CalendarQColor.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using RecurrenceFreq = EditTarget::RecurrenceFreq;
using SaveStep = InspectorForm::SaveStep;

// Leaves item unset, which is what makes the form treat the copy as a new event. Fields not set
// here keep the defaults of EditTarget, such as no guests and no repetition.
EditTarget newEvent(Date start, Date end)
{
    EditTarget target;
    target.title = u"Planning"_qs;
    target.start = start;
    target.end = end;
    return target;
}

// A copy of an existing event (the form only asks whether there is an item).
EditTarget existingEvent(Date start, Date end)
{
    EditTarget target = newEvent(start, end);
    target.item = eventItem(u"Planning"_qs, start, end);
    target.loadedStart = start;
    return target;
}

} // namespace

class InspectorFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row. The reset matters because
    // repeatLabels() leaves the shared language on Russian.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void typedGuests_data();
    void typedGuests();
    void guestsAreRemovedByAddress();
    void inviteAndSave();
    void theEndFollowsTheStart_data();
    void theEndFollowsTheStart();
    void repeatChoices();
    void recurrenceEnds();
    void repeatLabels();
    void saveFlow();
    void blankTitles_data();
    void blankTitles();
    void calendarMenu();
};

// An empty "added" means that the form must refuse the text and leave the guest list alone;
// otherwise it holds the address exactly as it should be stored.
void InspectorFormTest::typedGuests_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added");

    QTest::newRow("plain") << u"ben@example.org"_qs << u"ben@example.org"_qs;
    QTest::newRow("spaces around") << u"  ben@example.org \n"_qs << u"ben@example.org"_qs;
    QTest::newRow("another case than a guest") << u"Ana@Example.org"_qs << u"Ana@Example.org"_qs;
    QTest::newRow("no dot") << u"ben@localhost"_qs << QString();
    QTest::newRow("no @") << u"ben.example.org"_qs << QString();
    QTest::newRow("two @") << u"ben@a@example.org"_qs << QString();
    // In an iCalendar file a line break ends a property, so this text could add an attendee line
    // of its own. It must be refused as a whole, not cut at the break.
    QTest::newRow("a line break inside") << u"ben@example.org\r\nATTENDEE:mailto:eve@example.org"_qs << QString();
    QTest::newRow("a quote") << u"\"ben\"@example.org"_qs << QString();
    QTest::newRow("a display name") << u"Ben <ben@example.org>"_qs << QString();
    QTest::newRow("a list") << u"ben@example.org,eve@example.org"_qs << QString();
    QTest::newRow("a colon") << u"mailto:ben@example.org"_qs << QString();
    QTest::newRow("a semicolon") << u"ben@example.org;ROLE=CHAIR"_qs << QString();
    // 243 letters plus the 12 characters of "@example.org" make 255 characters, which is too many.
    QTest::newRow("too long") << QString(243, u'b') + u"@example.org"_qs << QString();
    QTest::newRow("an existing guest") << u"ana@example.org"_qs << QString();
    // "é" composed and decomposed are one address.
    QTest::newRow("an existing guest, decomposed") << u"jose\u0301@example.org"_qs << QString();
}

void InspectorFormTest::typedGuests()
{
    QFETCH(QString, typed);
    QFETCH(QString, added);

    EditTarget target = newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    // These two guests are the base for the size check below: a refused address leaves 2, an
    // accepted one makes 3. The second holds the composed "é" that the decomposed row has to
    // match.
    target.invitees = {{u"ana@example.org"_qs, EditTarget::Invitee::Status::Accepted},
                       {u"jos\u00e9@example.org"_qs, EditTarget::Invitee::Status::Pending}};
    InspectorForm form(target);
    QCOMPARE(form.addTypedGuest(typed), !added.isEmpty());
    QCOMPARE(form.target().invitees.size(), added.isEmpty() ? 2 : 3);
    if (!added.isEmpty()) {
        QCOMPARE(form.target().invitees.last().email, added);
        // A typed guest has not answered yet, whatever the status of the others.
        QCOMPARE(form.target().invitees.last().status, EditTarget::Invitee::Status::Pending);
    }
}

void InspectorFormTest::guestsAreRemovedByAddress()
{
    EditTarget target = newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    target.invitees = {{u"ana@example.org"_qs, EditTarget::Invitee::Status::Accepted},
                       {u"ben@example.org"_qs, EditTarget::Invitee::Status::Declined},
                       {u"eve@example.org"_qs, EditTarget::Invitee::Status::Pending}};
    InspectorForm form(target);
    form.removeGuest(u"ben@example.org"_qs);
    form.removeGuest(u"EVE@example.org"_qs);
    QCOMPARE(form.target().invitees.size(), 2);
    QCOMPARE(form.target().invitees.first().email, u"ana@example.org"_qs);
    QCOMPARE(form.target().invitees.last().email, u"eve@example.org"_qs);
}

void InspectorFormTest::inviteAndSave()
{
    InspectorForm form(newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10)));
    // Nobody to invite: nothing to save.
    QVERIFY(!form.prepareInviteAndSave(u"not an address"_qs));
    QVERIFY(!form.target().sendInvitations);
    // The address still in the field is added as part of preparing the save, so the user need not
    // press Enter first. That gives the form somebody to invite, and sendInvitations is switched
    // on.
    QVERIFY(form.prepareInviteAndSave(u"ana@example.org"_qs));
    QVERIFY(form.target().sendInvitations);
    // With guests, invalid text in the field is ignored and the save goes ahead.
    QVERIFY(form.prepareInviteAndSave(u"eve@"_qs));
    QCOMPARE(form.target().invitees.size(), 1);
}

// The end keeps its distance from the start. Where that distance is zero or negative, a timed
// event gets one hour. All-day events count in whole days, at least one, and their stored end is
// the midnight after the last day.
void InspectorFormTest::theEndFollowsTheStart_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<Date>("start");
    QTest::addColumn<Date>("end");
    QTest::addColumn<Date>("newStart");
    QTest::addColumn<Date>("newEnd");

    QTest::newRow("an hour, 30 minutes later") << false << local(2025, 3, 5, 9) << local(2025, 3, 5, 10)
                                               << local(2025, 3, 5, 9, 30) << local(2025, 3, 5, 10, 30);
    // 9:00 to 9:00 has no length to keep, so one hour is used: a start at 8:00 on the 6th gives an
    // end at 9:00.
    QTest::newRow("no length") << false << local(2025, 3, 5, 9) << local(2025, 3, 5, 9) << local(2025, 3, 6, 8)
                               << local(2025, 3, 6, 9);
    QTest::newRow("an end before the start")
        << false << local(2025, 3, 5, 9) << local(2025, 3, 5, 8) << local(2025, 3, 5, 11) << local(2025, 3, 5, 12);
    // From the 5th at 0:00 to the 7th at 5:00 is two days and five hours. The five hours are
    // dropped, so a start on the 10th ends on the 12th at midnight.
    QTest::newRow("all-day, two days and some hours")
        << true << local(2025, 3, 5) << local(2025, 3, 7, 5) << local(2025, 3, 10) << local(2025, 3, 12);
    QTest::newRow("all-day, ending on its start day")
        << true << local(2025, 3, 5) << local(2025, 3, 5, 20) << local(2025, 3, 10) << local(2025, 3, 11);
    // Where European summer time applies, 30 March 2025 has 23 hours. Adding 24 hours in seconds
    // would end at 1:00 on the 31st, so the day has to be added by the calendar.
    QTest::newRow("all-day across the clock change")
        << true << local(2025, 3, 28) << local(2025, 3, 29) << local(2025, 3, 30) << local(2025, 3, 31);
}

void InspectorFormTest::theEndFollowsTheStart()
{
    QFETCH(bool, allDay);
    QFETCH(Date, start);
    QFETCH(Date, end);
    QFETCH(Date, newStart);
    QFETCH(Date, newEnd);

    EditTarget target = newEvent(start, end);
    target.isAllDay = allDay;
    InspectorForm form(target);
    form.setStart(newStart);
    QCOMPARE(form.target().end, newEnd);
    // The end never goes before the start; an all-day item's End field names its last day.
    form.setEnd(newStart.addingSeconds(-60));
    // The end asked for lies one minute before the start. A timed event is held at its start. An
    // all-day event starting on the 10th is asked to end on the 9th; it keeps the 10th as its last
    // day and stores the 11th.
    QCOMPARE(form.target().end, allDay ? *CivilCalendar().addingDays(newStart, 1) : newStart);
    QCOMPARE(form.shownEnd(), newStart);
}

void InspectorFormTest::repeatChoices()
{
    // A new event that starts to repeat ends three months later, at the end of that day.
    InspectorForm fresh(newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10)));
    fresh.setRecurrence(RecurrenceFreq::Daily);
    QCOMPARE(fresh.target().recurrenceEnd, std::optional(local(2025, 6, 5, 23, 59, 59)));
    // Going back to no repetition also clears the end that the form had set, so no stale last day
    // is left in the target.
    fresh.setRecurrence(RecurrenceFreq::None);
    QCOMPARE(fresh.target().recurrenceEnd, std::nullopt);

    // An existing event gets no end by itself; the switch proposes the default.
    InspectorForm existing(existingEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10)));
    existing.setRecurrence(RecurrenceFreq::Weekly);
    QCOMPARE(existing.target().recurrenceEnd, std::nullopt);
    // Three months from 5 March is 5 June, and the end is that day's last second so that an
    // occurrence on 5 June still counts.
    existing.setRecurrenceEnds(true);
    QCOMPARE(existing.target().recurrenceEnd, std::optional(local(2025, 6, 5, 23, 59, 59)));

    // A stored end is kept between repeating choices.
    EditTarget repeating = existingEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    // The loaded values match the current ones, as for a series that was stored this way and has
    // not been edited yet.
    repeating.recurrence = repeating.loadedRecurrence = RecurrenceFreq::Daily;
    repeating.recurrenceEnd = repeating.loadedRecurrenceEnd = local(2025, 4, 1, 9);
    InspectorForm series(repeating);
    series.setRecurrence(RecurrenceFreq::EveryN);
    QCOMPARE(series.target().recurrenceEnd, std::optional(local(2025, 4, 1, 9)));

    // The interval is held between 2 and 60: 1 becomes 2, 61 becomes 60, and both limits are
    // accepted as they are.
    for (const auto &[typed, stored] : {std::pair {1, 2}, {2, 2}, {60, 60}, {61, 60}}) {
        series.setRecurrenceInterval(typed);
        QCOMPARE(series.target().recurrenceInterval, stored);
    }
}

void InspectorFormTest::recurrenceEnds()
{
    EditTarget target = existingEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    target.recurrence = RecurrenceFreq::Daily;
    target.recurrenceEnd = local(2025, 4, 1, 9);
    InspectorForm form(target);
    // The same day keeps the stored time; another day takes its last second.
    form.pickRecurrenceEnd(local(2025, 4, 1, 12));
    QCOMPARE(form.target().recurrenceEnd, std::optional(local(2025, 4, 1, 9)));
    // Noon is passed here, yet 23:59:59 is stored: the picked value counts for its day, not for
    // its time.
    form.pickRecurrenceEnd(local(2025, 4, 2, 12));
    QCOMPARE(form.target().recurrenceEnd, std::optional(local(2025, 4, 2, 23, 59, 59)));
    // Not before the start's day.
    form.pickRecurrenceEnd(local(2025, 2, 1, 12));
    QCOMPARE(form.target().recurrenceEnd, std::optional(local(2025, 3, 5, 23, 59, 59)));
    form.setRecurrenceEnds(false);
    QCOMPARE(form.target().recurrenceEnd, std::nullopt);
}

void InspectorFormTest::repeatLabels()
{
    // Wednesday 5 March 2025.
    EditTarget target = newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    InspectorForm form(target);
    QCOMPARE(form.repeatLabel(RecurrenceFreq::None), u"Does not repeat"_qs);
    QCOMPARE(form.repeatLabel(RecurrenceFreq::Weekly), u"Every week (Wednesday)"_qs);
    QCOMPARE(form.repeatLabel(RecurrenceFreq::Monthly), u"Every month (on the 5)"_qs);
    form.setStart(local(2025, 3, 10, 9));
    QCOMPARE(form.repeatLabel(RecurrenceFreq::Weekly), u"Every week (Monday)"_qs);
    // No interval has been set on this form, so the label shows the default of 2.
    QCOMPARE(form.intervalLabel(), u"Every 2 days"_qs);

    // The form above has its own copy of the target, so this change needs a new form to show. In a
    // running series, choosing no repetition ends the series here, and the label says so.
    target.isRecurring = true;
    QCOMPARE(InspectorForm(target).repeatLabel(RecurrenceFreq::None), u"End with this event"_qs);

    Localization::shared().setLanguage(Localization::Language::Russian);
    QCOMPARE(InspectorForm(newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10))).repeatLabel(RecurrenceFreq::Weekly),
             u"Каждую неделю (среда)"_qs);
}

void InspectorFormTest::saveFlow()
{
    // Without guests and without repetition: saved at once for this event.
    InspectorForm plain(newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10)));
    QCOMPARE(plain.saveTapped(), SaveStep::Save);
    // With no series there is nothing to ask about, so the span is settled by saveTapped() itself.
    QCOMPARE(plain.target().span, Span::ThisEvent);

    // Guests are asked about first.
    EditTarget meeting = newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    meeting.invitees = {{u"ana@example.org"_qs, EditTarget::Invitee::Status::Pending}};
    InspectorForm invite(meeting);
    QCOMPARE(invite.saveTapped(), SaveStep::AskInvitations);
    invite.chooseInvitations(false);
    QVERIFY(!invite.target().sendInvitations);

    // A series asks for the scope; a changed repeat offers only the future events.
    EditTarget series = existingEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    // This event has no guests, so the save goes straight to the question of scope.
    series.isRecurring = true;
    InspectorForm scoped(series);
    QCOMPARE(scoped.saveTapped(), SaveStep::AskScope);
    QVERIFY(scoped.offersThisEventOnly());
    QVERIFY(scoped.offersFutureEvents());
    // The loaded repetition is still none, so Daily counts as a change to the rule. A rule belongs
    // to the series, so it can't be saved for one occurrence.
    scoped.setRecurrence(RecurrenceFreq::Daily);
    QVERIFY(!scoped.offersThisEventOnly());
    QCOMPARE(scoped.chooseScope(Span::FutureEvents), SaveStep::Save);
    QCOMPARE(scoped.target().span, Span::FutureEvents);

    // A detached occurrence has left its series' rule, so the choice of future events is withdrawn
    // although isRecurring is still true.
    series.isDetached = true;
    QVERIFY(!InspectorForm(series).offersFutureEvents());
}

void InspectorFormTest::blankTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("saves");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces and tabs") << u"  \t "_qs << false;
    // U+00A0 and U+3000 lie outside ASCII, so a check for plain spaces and tabs alone would let
    // this title through.
    QTest::newRow("no-break and ideographic spaces") << u"\u00A0\u3000"_qs << false;
    QTest::newRow("a line break is text") << u" \n "_qs << true;
    QTest::newRow("one character") << u" x "_qs << true;
}

void InspectorFormTest::blankTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, saves);
    InspectorForm form(newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10)));
    form.setTitle(title);
    QCOMPARE(form.canSave(), saves);
}

void InspectorFormTest::calendarMenu()
{
    StoreCalendar work;
    work.identifier = u"W"_qs;
    work.title = u"Work"_qs;
    work.color = calendarColor(QColor(u"#3366cc"_qs));
    StoreCalendar home;
    home.identifier = u"H"_qs;
    home.title = u"Home"_qs;
    EditTarget target = newEvent(local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    InspectorForm form(target, {work, home});
    // Until a calendar is selected, the title is a general word and the colour is the fallback
    // given by the caller.
    QCOMPARE(form.calendarTitle(), u"Calendar"_qs);
    QCOMPARE(form.calendarColor(Qt::red), QColor(Qt::red));
    form.selectCalendar(u"W"_qs);
    QCOMPARE(form.calendarTitle(), u"Work"_qs);
    QCOMPARE(form.calendarColor(Qt::red), qColor(work.color));
    // An identifier that is not in the list, as after a calendar was removed, leads back to the
    // general title instead of keeping "Work".
    form.selectCalendar(u"gone"_qs);
    QCOMPARE(form.calendarTitle(), u"Calendar"_qs);
}

// The Q_OBJECT class is defined in this source file, so the code moc generates for it is included
// below, after the definition.
TALVOR_TEST_MAIN(InspectorFormTest)
#include "tst_inspectorform.moc"
