/*
 * Renders the event editor and the box that reports on invitations, saves pictures of them and
 * checks a few widgets on the way. Three builder functions make the edit targets, which the tests
 * hand to a fresh inspector together with a shared calendar list. Each test has a data function of
 * the same name that supplies its rows of views, schemes or languages. A test sets the scheme or
 * language first, builds and shows the widget, waits until the window is exposed, and then checks
 * and saves it.
 */
#include "calendar/editors/view/EventInspector.h"
#include "calendar/editors/view/InviteOutcomeBox.h"
#include "localization/Localization.h"
#include "platform/eventstore/CalendarQColor.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;

namespace {

// QColor reads names such as "#3a7bd5"; a string it can't parse gives an invalid colour and no
// error here.
StoreCalendar calendar(const QString &id, const QString &title, const QString &color)
{
    StoreCalendar made;
    made.identifier = id;
    made.title = title;
    made.color = calendarColor(QColor(color));
    return made;
}

// Built before main runs, so before an application object exists; only value types belong here.
// The builders refer to "W" by identifier, so renaming it means changing their calendarID too.
const QList<StoreCalendar> calendars {calendar(u"W"_qs, u"Work"_qs, u"#3a7bd5"_qs),
                                      calendar(u"H"_qs, u"Home"_qs, u"#34c759"_qs)};

EditTarget eventCopy()
{
    EditTarget target;
    target.item = eventItem(u"Design review"_qs, local(2025, 3, 5, 14), local(2025, 3, 5, 15, 30));
    target.title = u"Design review"_qs;
    target.start = local(2025, 3, 5, 14);
    target.end = local(2025, 3, 5, 15, 30);
    target.calendarID = u"W"_qs;
    target.location = u"Room 4.12"_qs;
    target.url = u"https://example.org/review"_qs;
    target.notes = u"Walk through the new onboarding screens.\nBring the printouts."_qs;
    target.alertMinutes = 15;
    target.travelMinutes = 30;
    target.recurrence = EditTarget::RecurrenceFreq::Weekly;
    // The weekly series starts on Wednesday 5 March, so its last date is 4 June, 13 weeks on. The
    // end stands at the last second of its day, which leaves that whole day inside the range.
    target.recurrenceEnd = local(2025, 6, 5, 23, 59, 59);
    return target;
}

// Leaves item unset, unlike the other two builders, which makes screens() turn canDelete off for
// this view.
EditTarget meetingCopy()
{
    EditTarget target;
    target.title = u"Quarterly planning"_qs;
    target.start = local(2025, 3, 6, 10);
    target.end = local(2025, 3, 6, 11);
    target.calendarID = u"W"_qs;
    target.invitees = {{u"ana.kowalski@example.org"_qs, EditTarget::Invitee::Status::Accepted},
                       {u"ben@example.org"_qs, EditTarget::Invitee::Status::Declined},
                       {u"carla.m@example.org"_qs, EditTarget::Invitee::Status::Tentative},
                       {u"dmitri@example.org"_qs, EditTarget::Invitee::Status::Pending}};
    return target;
}

EditTarget reminderCopy()
{
    EditTarget target;
    target.item = reminderItem(u"Call the plumber"_qs, local(2025, 3, 5, 9), 1800);
    target.title = u"Call the plumber"_qs;
    target.start = local(2025, 3, 5, 9);
    target.end = local(2025, 3, 5, 9, 30);
    target.alertMinutes = 0;
    target.notes = u"Ask about the kitchen tap."_qs;
    return target;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with the slot that
// has its name plus "_data", so both must be renamed together.
class InspectorScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row, so a language set by languages() doesn't carry over into checks
    // on English text such as "Guests: 4".
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void screens_data();
    void screens();
    void languages_data();
    void languages();
    void inviteOutcomes_data();
    void inviteOutcomes();
};

void InspectorScreensTest::screens_data()
{
    // The column names and types must match the QFETCH lines in screens(), and the values below
    // are streamed in column order. Four views in two schemes give eight rows.
    QTest::addColumn<QString>("view");
    QTest::addColumn<Scheme>("scheme");
    for (const QString &view : {u"event"_qs, u"meeting"_qs, u"reminder"_qs, u"conflict"_qs}) {
        for (const Scheme scheme : {Scheme::Light, Scheme::Dark})
            QTest::addRow("%s-%s", qPrintable(view), qPrintable(schemeName(scheme))) << view << scheme;
    }
}

void InspectorScreensTest::screens()
{
    QFETCH(QString, view);
    QFETCH(Scheme, scheme);
    applyScheme(scheme);

    // "conflict" has no branch and takes the event copy; its conflict state is set on the
    // inspector further down. A new view name would also fall through to the event.
    const EditTarget target = view == u"meeting" ? meetingCopy() : view == u"reminder" ? reminderCopy() : eventCopy();
    EventInspector::Actions actions;
    actions.canDelete = target.item.has_value();
    actions.canRecord = actions.canLoadNewer = actions.canKeepMine = true;
    EventInspector inspector(target, calendars, actions);
    if (view == u"conflict")
        inspector.setConflict(CalendarViewModel::EditorConflict::Changed, true);
    QWidget card;
    card.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&card);
    layout->setContentsMargins(0, 0, 0, 0);
    inspector.setParent(&card);
    layout->addWidget(&inspector);
    card.resize(EventInspector::maximumWidth, std::min(card.sizeHint().height(), EventInspector::maximumHeight));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // What the picture must hold, through the widgets.
    QCOMPARE(inspector.findChild<QLineEdit *>(u"inspector.title"_qs)->text(), target.title);
    // A layout can raise its window's minimum size above the height asked for in resize(), so the
    // height after showing is checked as well.
    QVERIFY(inspector.height() <= EventInspector::maximumHeight);
    if (view == u"meeting") {
        QCOMPARE(inspector.findChild<QLabel *>(u"inspector.guestCount"_qs)->text(), u"Guests: 4"_qs);
        // Comes to 120 for the four invitees of meetingCopy(); a change to that list affects this
        // line and the count above.
        QCOMPARE(inspector.findChild<QScrollArea *>(u"inspector.guestList"_qs)->height(), 4 * 28 + 8);
    }
    // isVisibleTo() ignores whether the window itself is shown and tells only if something up to
    // the inspector hides the widget.
    if (view == u"reminder")
        QVERIFY(!inspector.findChild<QWidget *>(u"inspector.location"_qs)->isVisibleTo(&inspector));
    QVERIFY(QFile::exists(saveScreen(card, u"inspector-"_qs + view, scheme)));
    // The card is declared after the inspector and is destroyed first, and a QWidget deletes its
    // children. Detaching keeps it from deleting an object that lives on the stack.
    inspector.setParent(nullptr);
}

void InspectorScreensTest::languages_data()
{
    QTest::addColumn<Localization::Language>("language");
    QTest::addColumn<QString>("repeat");
    QTest::newRow("chinese") << Localization::Language::Chinese << u"重复"_qs;
    QTest::newRow("japanese") << Localization::Language::Japanese << u"繰り返し"_qs;
    QTest::newRow("spanish") << Localization::Language::Spanish << u"Repetir"_qs;
    QTest::newRow("german") << Localization::Language::German << u"Wiederholen"_qs;
}

// The editor in each language the tables translate.
void InspectorScreensTest::languages()
{
    QFETCH(Localization::Language, language);
    QFETCH(QString, repeat);
    Localization::shared().setLanguage(language);
    applyScheme(Scheme::Light);
    EventInspector inspector(eventCopy(), calendars, EventInspector::Actions{});
    inspector.resize(EventInspector::maximumWidth, std::min(inspector.sizeHint().height(), EventInspector::maximumHeight));
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));
    QStringList texts;
    for (const QLabel *label : inspector.findChildren<QLabel *>())
        texts.append(label->text());
    // Matches a label's whole text, so "Wiederholen" inside a longer label wouldn't count. On
    // failure the message lists the texts found.
    QVERIFY2(texts.contains(repeat), qPrintable(texts.join(u" | ")));
    saveScreen(inspector, u"inspector-event-"_qs + Localization::localeIdentifier(language).left(2), Scheme::Light);
}

void InspectorScreensTest::inviteOutcomes_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<Scheme>("scheme");
    for (const QString &view : {u"sent"_qs, u"uncertain"_qs, u"needsAccount"_qs, u"savedWithoutInvitations"_qs}) {
        for (const Scheme scheme : {Scheme::Light, Scheme::Dark})
            QTest::addRow("%s-%s", qPrintable(view), qPrintable(schemeName(scheme))) << view << scheme;
    }
}

// The box that tells what a save's invitations did, over the window.
void InspectorScreensTest::inviteOutcomes()
{
    QFETCH(QString, view);
    QFETCH(Scheme, scheme);
    applyScheme(scheme);
    // The last branch takes whatever name is left, so a new row in the data function needs its own
    // branch here.
    const InviteOutcome outcome =
        view == u"sent" ? InviteOutcome::sent(3, u"CalDAV"_qs)
        : view == u"uncertain"
            ? InviteOutcome::uncertain(u"The calendar server didn't confirm the invitation. Check the meeting in your "
                                       u"calendar app before sending it again."_qs)
        : view == u"needsAccount"
            ? InviteOutcome::needsAccount()
            : InviteOutcome::savedWithoutInvitations({{u"ben@example.org"_qs}, u"Planning"_qs, "BEGIN:VCALENDAR"});
    QWidget window;
    window.resize(900, 600);
    window.show();
    QMessageBox *box = makeInviteOutcomeBox(outcome, true, true, &window);
    // show() returns at once, whereas exec() would wait in its own event loop for a click.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The condition covers both names before the question mark: two buttons for "needsAccount" and
    // "savedWithoutInvitations", one for "sent" and "uncertain".
    QCOMPARE(box->buttons().size(), view == u"needsAccount" || view == u"savedWithoutInvitations" ? 2 : 1);
    QVERIFY(QFile::exists(saveScreen(*box, u"invite-outcome-"_qs + view, scheme)));
    delete box;
}

TALVOR_TEST_MAIN(InspectorScreensTest)
#include "tst_screens.moc"
