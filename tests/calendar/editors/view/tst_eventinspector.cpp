/*
 * Checks the EventInspector widget on its own: which fields and buttons it shows for a new event,
 * a stored event or a reminder, and what it reports when they are used. An inspector is built from
 * an EditTarget, a list of calendars and a set of Actions. Edits go into its target() and are
 * announced by changed(), while save, cancel, delete and conflict choices are just signals, so no
 * case needs a store. Widgets are found by their object names, which are therefore part of what
 * the inspector has to keep stable. Most checks work without showing the widget.
 */
#include "calendar/editors/view/EventInspector.h"
#include "calendar/editors/view/GuestSection.h"
#include "links/drag/DragPayloads.h"
#include "localization/Localization.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/SymbolView.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace talvor;
using namespace talvor::test;

namespace {

using Conflict = CalendarViewModel::EditorConflict;

// Kinds other than "event" and "reminder", such as "new", leave item unset and so give a new
// event. The three kinds share title and times, so differences on screen come from the item.
EditTarget copyOf(const QString &kind)
{
    EditTarget target;
    target.title = u"Planning"_qs;
    target.start = local(2025, 3, 5, 9);
    target.end = local(2025, 3, 5, 10);
    if (kind == u"event")
        target.item = eventItem(u"Planning"_qs, target.start, target.end);
    else if (kind == u"reminder")
        target.item = reminderItem(u"Planning"_qs, target.start, 3600);
    return target;
}

// Switches on the optional buttons, so that one missing from the screen was left out by the
// inspector's own rules. Embedding and the drop handler keep their defaults; cases that need them
// set them on the result.
EventInspector::Actions everyAction()
{
    EventInspector::Actions actions;
    actions.canDelete = actions.canRecord = actions.canLoadNewer = actions.canKeepMine = true;
    return actions;
}

// Ends the run with the name if the widget is missing, so callers may use the result without a
// null check. Where absence is a valid result, the cases call findChild() or shown() instead.
template <typename T> T *child(const EventInspector &inspector, const QString &name)
{
    T *found = inspector.findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

// False for a widget that is hidden as well as for one that does not exist. isVisibleTo() tells
// whether the widget would be visible if the inspector were, so this also works on an inspector
// that was never shown.
bool shown(const EventInspector &inspector, const QString &name)
{
    const QWidget *widget = inspector.findChild<QWidget *>(name);
    return widget && widget->isVisibleTo(&inspector);
}

} // namespace

class EventInspectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected button and banner texts are English, while the date and keyboard cases change
    // the shared language.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void sectionsByKind_data();
    void sectionsByKind();
    void everyEditReachesTheHost_data();
    void everyEditReachesTheHost();
    void whileSaving();
    void conflictBanner_data();
    void conflictBanner();
    void guests();
    void timesByKeyboard_data();
    void timesByKeyboard();
    void datesInTheLanguage_data();
    void datesInTheLanguage();
    void anAllDayEndIsItsLastDay();
    void anUnlistedAlertStays();
    void footerActions();
    void embedded();
    void contactDrops();
};

// "deleteText" is empty where no delete button may exist at all. A reminder keeps the button, but
// it reads "To list".
void EventInspectorTest::sectionsByKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("eventFields");
    QTest::addColumn<QString>("deleteText");
    QTest::newRow("new event") << u"new"_qs << true << QString();
    QTest::newRow("event") << u"event"_qs << true << u"Delete"_qs;
    QTest::newRow("reminder") << u"reminder"_qs << false << u"To list"_qs;
}

void EventInspectorTest::sectionsByKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, eventFields);
    QFETCH(QString, deleteText);

    EventInspector::Actions actions = everyAction();
    // A copy without an item has nothing to delete, so this action is withheld for the new event.
    actions.canDelete = kind != u"new";
    EventInspector inspector(copyOf(kind), {}, actions);
    // These rows make sense for events alone, so for a reminder each of them must be hidden. The
    // loop further down names the fields that every kind has.
    for (const char *name :
         {"inspector.calendar", "inspector.location", "inspector.url", "inspector.guests", "inspector.allDay",
          "inspector.availability", "inspector.travel", "inspector.repeat", "inspector.record"})
        QVERIFY2(shown(inspector, QString::fromLatin1(name)) == eventFields, name);
    QCOMPARE(shown(inspector, u"inspector.reminderNote"_qs), !eventFields);
    for (const char *name :
         {"inspector.title", "inspector.start", "inspector.end", "inspector.alert", "inspector.notes"})
        QVERIFY2(shown(inspector, QString::fromLatin1(name)), name);
    // Uses findChild() because the button is missing for a new event; child() would end the run
    // there.
    const QPushButton *deleteButton = inspector.findChild<QPushButton *>(u"inspector.delete"_qs);
    QCOMPARE(deleteButton ? deleteButton->text() : QString(), deleteText);
    QVERIFY(!shown(inspector, u"inspector.conflict"_qs));
    // Every symbol drawn resolves.
    for (const SymbolView *symbol : inspector.findChildren<SymbolView *>())
        QVERIFY2(SymbolIcon::has(symbol->symbol()), qPrintable(symbol->symbol()));
}

// The fields are of three widget types: line edits, the notes editor and combo boxes. The case
// below finds out which one a name belongs to.
void EventInspectorTest::everyEditReachesTheHost_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("title") << u"inspector.title"_qs;
    QTest::newRow("location") << u"inspector.location"_qs;
    QTest::newRow("url") << u"inspector.url"_qs;
    QTest::newRow("notes") << u"inspector.notes"_qs;
    QTest::newRow("alert") << u"inspector.alert"_qs;
    QTest::newRow("travel") << u"inspector.travel"_qs;
    QTest::newRow("availability") << u"inspector.availability"_qs;
    QTest::newRow("repeat") << u"inspector.repeat"_qs;
}

void EventInspectorTest::everyEditReachesTheHost()
{
    QFETCH(QString, field);
    EventInspector inspector(copyOf(u"event"_qs), {}, everyAction());
    // The spy records the signal with its EditTarget, so the copy sent to the host can be compared
    // with the one the inspector keeps.
    QSignalSpy changes(&inspector, &EventInspector::changed);
    if (auto *line = inspector.findChild<QLineEdit *>(field)) {
        line->setFocus();
        QTest::keyClicks(line, u"x"_qs);
    } else if (auto *notes = inspector.findChild<QPlainTextEdit *>(field)) {
        QTest::keyClicks(notes, u"x"_qs);
    } else {
        auto *picker = child<QComboBox>(inspector, field);
        // A combo box emits activated() only for a choice made by the user, not when its index is
        // set from code. It is emitted here by hand with the index of the last entry.
        Q_EMIT picker->activated(picker->count() - 1);
    }
    QVERIFY(!changes.isEmpty());
    // The last report has to match the whole copy and not just the edited field; a host that
    // stores the reported target would otherwise lose the other values.
    const EditTarget reported = changes.last().first().value<EditTarget>();
    const EditTarget &copy = inspector.target();
    QCOMPARE(reported.title, copy.title);
    QCOMPARE(reported.location, copy.location);
    QCOMPARE(reported.url, copy.url);
    QCOMPARE(reported.notes, copy.notes);
    QCOMPARE(reported.alertMinutes, copy.alertMinutes);
    QCOMPARE(reported.travelMinutes, copy.travelMinutes);
    QCOMPARE(reported.availability, copy.availability);
    QCOMPARE(reported.recurrence, copy.recurrence);
    // Comparing the two copies can't show that the right value was stored, so the last entry of
    // each menu is named here. The last alert is 1440 minutes, which is one day.
    if (field == u"inspector.alert")
        QCOMPARE(copy.alertMinutes, std::optional(1440));
    if (field == u"inspector.travel")
        QCOMPARE(copy.travelMinutes, std::optional(120));
    if (field == u"inspector.availability")
        QCOMPARE(copy.availability, Availability::Free);
    if (field == u"inspector.repeat")
        QCOMPARE(copy.recurrence, EditTarget::RecurrenceFreq::Monthly);
}

void EventInspectorTest::whileSaving()
{
    EventInspector inspector(copyOf(u"event"_qs), {}, everyAction());
    // A conflict is set first so that the banner's two buttons are in use as well; they must be
    // locked during a save like those in the footer.
    inspector.setConflict(Conflict::Changed, true);
    inspector.setSaving(true);
    auto *save = child<QPushButton>(inspector, u"inspector.save"_qs);
    QCOMPARE(save->text(), u"Saving…"_qs);
    for (const char *name : {"inspector.save", "inspector.cancel", "inspector.delete", "inspector.record",
                             "inspector.loadNewer", "inspector.keepMine"})
        QVERIFY2(!child<QPushButton>(inspector, QString::fromLatin1(name))->isEnabled(), name);
    // The fields stay editable.
    QVERIFY(child<QLineEdit>(inspector, u"inspector.title"_qs)->isEnabled());
    inspector.setSaving(false);
    QCOMPARE(save->text(), u"Save"_qs);
    QVERIFY(save->isEnabled());

    // A blank title keeps Save disabled.
    auto *title = child<QLineEdit>(inspector, u"inspector.title"_qs);
    // Selecting everything first makes the two spaces replace "Planning" instead of following it.
    title->selectAll();
    QTest::keyClicks(title, u"  "_qs);
    QVERIFY(!save->isEnabled());
}

// An empty "keepMine" means that the button must be hidden. "canRecreate" is given to the banner
// together with the conflict and matters for a deleted item.
void EventInspectorTest::conflictBanner_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Conflict>("conflict");
    QTest::addColumn<bool>("canRecreate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loadNewer");
    QTest::addColumn<QString>("keepMine");
    QTest::newRow("changed") << u"event"_qs << Conflict::Changed << true << u"Changed in another app — saving paused"_qs
                             << true << u"Overwrite with mine"_qs;
    QTest::newRow("deleted") << u"event"_qs << Conflict::Deleted << true << u"The item was deleted in another app"_qs
                             << false << u"Recreate with mine"_qs;
    // With canRecreate false neither button is left, so the banner only informs and the user can't
    // write the copy back from it.
    QTest::newRow("a repeating reminder deleted") << u"reminder"_qs << Conflict::Deleted << false
                                                  << u"The item was deleted in another app"_qs << false << QString();
}

void EventInspectorTest::conflictBanner()
{
    QFETCH(QString, kind);
    QFETCH(Conflict, conflict);
    QFETCH(bool, canRecreate);
    QFETCH(QString, text);
    QFETCH(bool, loadNewer);
    QFETCH(QString, keepMine);

    EventInspector inspector(copyOf(kind), {}, everyAction());
    inspector.setConflict(conflict, canRecreate);
    QVERIFY(shown(inspector, u"inspector.conflict"_qs));
    QCOMPARE(child<QLabel>(inspector, u"inspector.conflict.text"_qs)->text(), text);
    // Loading a newer version is offered for a change only, since a deleted item has no newer
    // version to load.
    QCOMPARE(shown(inspector, u"inspector.loadNewer"_qs), loadNewer);
    QCOMPARE(shown(inspector, u"inspector.keepMine"_qs), !keepMine.isEmpty());
    if (!keepMine.isEmpty())
        QCOMPARE(child<QPushButton>(inspector, u"inspector.keepMine"_qs)->text(), keepMine);

    QSignalSpy keeps(&inspector, &EventInspector::keepMineRequested);
    if (!keepMine.isEmpty()) {
        QTest::mouseClick(child<QPushButton>(inspector, u"inspector.keepMine"_qs), Qt::LeftButton);
        QCOMPARE(keeps.count(), 1);
    }
    // Without a conflict the banner goes away, even though canRecreate is true here.
    inspector.setConflict(std::nullopt, true);
    QVERIFY(!shown(inspector, u"inspector.conflict"_qs));
}

void EventInspectorTest::guests()
{
    EventInspector inspector(copyOf(u"new"_qs), {}, everyAction());
    inspector.show();
    auto *field = child<QLineEdit>(inspector, u"inspector.inviteField"_qs);
    // With no guest there is nobody to invite and no list to show, so both stay hidden until the
    // first address is accepted.
    QVERIFY(!shown(inspector, u"inspector.invite"_qs));
    QVERIFY(!shown(inspector, u"inspector.guestList"_qs));

    // Enter adds a checked address and empties the field; a refused one stays for correction.
    QTest::keyClicks(field, u" ana@example.org "_qs);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), QString());
    // This address has no dot in its domain and is refused. The text has to stay, or the user
    // would have to type it again to correct it.
    QTest::keyClicks(field, u"ben@localhost"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), u"ben@localhost"_qs);
    QCOMPARE(inspector.target().invitees.size(), 1);
    QCOMPARE(child<QLabel>(inspector, u"inspector.guestCount"_qs)->text(), u"Guests: 1"_qs);
    // One row is 36 high, the value listHeight() gives for a single guest.
    QCOMPARE(child<QScrollArea>(inspector, u"inspector.guestList"_qs)->height(), 36);
    // The row for the guest may appear after the key click has returned, so the case waits for it.
    QTRY_VERIFY(shown(inspector, u"inspector.guest.ana@example.org"_qs));

    // The invite button saves with invitations; the text in the field that is no address stays.
    QSignalSpy saves(&inspector, &EventInspector::saveRequested);
    // One guest is already in the list, so the invalid text in the field does not stop the save;
    // it is neither added nor cleared.
    QTest::mouseClick(child<QPushButton>(inspector, u"inspector.invite"_qs), Qt::LeftButton);
    QCOMPARE(saves.count(), 1);
    QVERIFY(saves.first().first().value<EditTarget>().sendInvitations);
    QCOMPARE(field->text(), u"ben@localhost"_qs);

    // The height stops growing at 176, which six guests already reach. With 7 or 20 the list keeps
    // that height and scrolls.
    for (qsizetype guests : {1, 6, 7, 20})
        QCOMPARE(GuestSection::listHeight(guests), guests == 1 ? 36 : 176);

    // Removing a guest.
    auto *row = child<QWidget>(inspector, u"inspector.guest.ana@example.org"_qs);
    // Each row names its remove button the same way, so the search starts at this guest's row and
    // not at the inspector.
    QTest::mouseClick(row->findChild<QToolButton *>(u"inspector.guest.remove"_qs), Qt::LeftButton);
    // The row is deleted after the click has been handled, because the button that was clicked is
    // part of it.
    QTRY_VERIFY(!inspector.findChild<QWidget *>(u"inspector.guest.ana@example.org"_qs));
    QVERIFY(inspector.target().invitees.isEmpty());
    QVERIFY(!shown(inspector, u"inspector.guestList"_qs));
}

// A row uses either Up presses or typed digits; the other input stays at zero or empty and then
// does nothing.
void EventInspectorTest::timesByKeyboard_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QDateTimeEdit::Section>("section");
    QTest::addColumn<int>("upPresses");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Date>("start");
    QTest::addColumn<Date>("end");
    const auto at = [](int hour, int minute) { return local(2025, 3, 5, hour, minute); };
    // Three presses move the start from 9:00 to 9:03, and the end follows to 10:03, keeping the
    // hour between them.
    QTest::newRow("Up on the start's minutes moves the end along")
        << u"inspector.start"_qs << QDateTimeEdit::MinuteSection << 3 << QString() << at(9, 3) << at(10, 3);
    // A change of the end leaves the start alone; the link between the two works in one direction.
    QTest::newRow("Up on the end's minutes") << u"inspector.end"_qs << QDateTimeEdit::MinuteSection << 3 << QString()
                                             << at(9, 0) << at(10, 3);
    QTest::newRow("an hour typed into the start")
        << u"inspector.start"_qs << QDateTimeEdit::HourSection << 0 << u"11"_qs << at(11, 0) << at(12, 0);
    // Typing 14 into the end's hour makes the event five hours long, from 9:00 to 14:00.
    QTest::newRow("an hour typed into the end")
        << u"inspector.end"_qs << QDateTimeEdit::HourSection << 0 << u"14"_qs << at(9, 0) << at(14, 0);
}

void EventInspectorTest::timesByKeyboard()
{
    QFETCH(QString, field);
    QFETCH(QDateTimeEdit::Section, section);
    QFETCH(int, upPresses);
    QFETCH(QString, typed);
    QFETCH(Date, start);
    QFETCH(Date, end);

    // A 24-hour clock, so that two typed digits make an hour.
    Localization::shared().setLanguage(Localization::Language::Russian);
    EventInspector inspector(copyOf(u"event"_qs), {}, everyAction());
    inspector.show();
    auto *edit = child<QDateTimeEdit>(inspector, field);
    edit->setFocus();
    // The section chosen here is the one that the keys below act on: minutes for the Up rows,
    // hours for the typed ones.
    edit->setSelectedSection(section);
    // Each press changes the target, and the inspector may write the times back into its fields.
    // If that moved the field to another section, the second press would change something other
    // than the minutes.
    for (int press = 0; press < upPresses; ++press)
        QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClicks(edit, typed);
    QCOMPARE(inspector.target().start, start);
    QCOMPARE(inspector.target().end, end);
    // The field still edits the section the user chose (typing two digits moves on by itself).
    if (typed.isEmpty())
        QCOMPARE(edit->currentSection(), section);
}

// Both languages show the same moment, 5 March 2025 at 9:00. English puts the month first and uses
// AM, Russian puts the day first and uses 24 hours. All-day rows have no time and show one date
// twice.
void EventInspectorTest::datesInTheLanguage_data()
{
    QTest::addColumn<Localization::Language>("language");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("English") << Localization::Language::English << false << u"3/5/2025 9:00 AM"_qs
                             << u"3/5/2025 10:00 AM"_qs;
    QTest::newRow("Russian") << Localization::Language::Russian << false << u"05.03.2025 09:00"_qs
                             << u"05.03.2025 10:00"_qs;
    QTest::newRow("English, all-day") << Localization::Language::English << true << u"3/5/2025"_qs << u"3/5/2025"_qs;
    QTest::newRow("Russian, all-day") << Localization::Language::Russian << true << u"05.03.2025"_qs
                                      << u"05.03.2025"_qs;
}

void EventInspectorTest::datesInTheLanguage()
{
    QFETCH(Localization::Language, language);
    QFETCH(bool, allDay);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // The language is set before the inspector is built, so its fields get their format from the
    // start.
    Localization::shared().setLanguage(language);
    EditTarget target = copyOf(u"event"_qs);
    if (allDay) {
        // One day: the store's end is the next day's start.
        target.isAllDay = true;
        target.start = local(2025, 3, 5);
        target.end = local(2025, 3, 6);
    }
    EventInspector inspector(target, {}, everyAction());
    QCOMPARE(child<QDateTimeEdit>(inspector, u"inspector.start"_qs)->text(), start);
    QCOMPARE(child<QDateTimeEdit>(inspector, u"inspector.end"_qs)->text(), end);
}

void EventInspectorTest::anAllDayEndIsItsLastDay()
{
    EditTarget target = copyOf(u"event"_qs);
    target.isAllDay = true;
    target.start = local(2025, 3, 5);
    target.end = local(2025, 3, 6);
    EventInspector inspector(target, {}, everyAction());
    auto *end = child<QDateTimeEdit>(inspector, u"inspector.end"_qs);
    // The stored end, 6 March at 0:00, is outside the event. The field shows the day before it,
    // the last one covered.
    QCOMPARE(end->date(), QDate(2025, 3, 5));
    // The End picked is the last day the event covers.
    end->setDate(QDate(2025, 3, 7));
    // Picking the 7th stores the 8th at midnight. Storing the picked date itself would shorten the
    // event by a day.
    QCOMPARE(inspector.target().end, local(2025, 3, 8));
    end->setDate(QDate(2025, 3, 5));
    QCOMPARE(inspector.target().end, local(2025, 3, 6));
    // The stored end is the 6th again, yet the field must still show the 5th. If it displayed the
    // stored value, the date would jump ahead after each choice.
    QCOMPARE(end->date(), QDate(2025, 3, 5));
}

void EventInspectorTest::anUnlistedAlertStays()
{
    EditTarget target = copyOf(u"event"_qs);
    // Ten minutes is not among the menu's entries. It is set as both the current and the loaded
    // value, as for an alert that another program stored.
    target.alertMinutes = target.loadedAlertMinutes = 10;
    EventInspector inspector(target, {}, everyAction());
    // Index -1 is the combo box's state without a selection; choosing a near entry would show an
    // alert that the event does not have.
    QCOMPARE(child<QComboBox>(inspector, u"inspector.alert"_qs)->currentIndex(), -1);
    // Edits another field on purpose: the copy is reported anew, and the alert the menu can't show
    // must not be lost on the way.
    QTest::keyClicks(child<QLineEdit>(inspector, u"inspector.title"_qs), u"!"_qs);
    QCOMPARE(inspector.target().alertMinutes, std::optional(10));
}

void EventInspectorTest::footerActions()
{
    EventInspector event(copyOf(u"event"_qs), {}, everyAction());
    QSignalSpy deletes(&event, &EventInspector::deleteRequested);
    QSignalSpy cancels(&event, &EventInspector::cancelRequested);
    QSignalSpy saves(&event, &EventInspector::saveRequested);
    QTest::mouseClick(child<QPushButton>(event, u"inspector.delete"_qs), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(event, u"inspector.cancel"_qs), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(event, u"inspector.save"_qs), Qt::LeftButton);
    // The footer buttons only send their signals. Delete and cancel leave the inspector working,
    // so the save that follows still counts.
    QCOMPARE(deletes.count(), 1);
    QCOMPARE(cancels.count(), 1);
    QCOMPARE(saves.count(), 1);
    // The event belongs to no series, so no question comes up and the signal already carries the
    // span.
    QCOMPARE(saves.first().first().value<EditTarget>().span, Span::ThisEvent);

    // Return saves from the title; in the invite field it only adds the guest.
    event.show();
    auto *title = child<QLineEdit>(event, u"inspector.title"_qs);
    title->setFocus();
    // This is the second save after the click on the button above, hence the count of 2.
    QTest::keyClick(title, Qt::Key_Return);
    QCOMPARE(saves.count(), 2);
    auto *invite = child<QLineEdit>(event, u"inspector.inviteField"_qs);
    invite->setFocus();
    QTest::keyClicks(invite, u"ana@example.org"_qs);
    QTest::keyClick(invite, Qt::Key_Return);
    // Still 2: Return in the invite field must not pass on to Save, or adding a guest would end
    // the editing.
    QCOMPARE(saves.count(), 2);
    QCOMPARE(event.target().invitees.size(), 1);

    // A placed reminder's button takes it back to its list.
    EventInspector reminder(copyOf(u"reminder"_qs), {}, everyAction());
    QSignalSpy returns(&reminder, &EventInspector::returnToListRequested);
    QSignalSpy reminderDeletes(&reminder, &EventInspector::deleteRequested);
    // The button has the same object name as an event's delete button but sends another signal.
    // deleteRequested must stay silent, or the host would delete the reminder instead of unplacing
    // it.
    QTest::mouseClick(child<QPushButton>(reminder, u"inspector.delete"_qs), Qt::LeftButton);
    QCOMPARE(returns.count(), 1);
    QCOMPARE(reminderDeletes.count(), 0);
}

void EventInspectorTest::embedded()
{
    EventInspector::Actions actions = everyAction();
    // The embedded form puts its fields into a scroll area, since its height is set by the panel
    // around it and not by its content.
    actions.isEmbedded = true;
    EventInspector inspector(copyOf(u"event"_qs), {}, actions);
    auto *scroll = inspector.findChild<QScrollArea *>(u"inspector.scroll"_qs);
    QVERIFY(scroll);
    QVERIFY(scroll->isAncestorOf(child<QWidget>(inspector, u"inspector.location"_qs)));
    QVERIFY(scroll->isAncestorOf(child<QWidget>(inspector, u"inspector.notes"_qs)));
    // EventInspector has a maximumWidth of its own that hides the function of QWidget, so the base
    // class is named here. The embedded form may grow wider than that limit.
    QVERIFY(inspector.QWidget::maximumWidth() > EventInspector::maximumWidth);
    // The counterpart: the same event without embedding gets no scroll area of that name.
    QVERIFY(!EventInspector(copyOf(u"event"_qs), {}, everyAction()).findChild<QScrollArea *>(u"inspector.scroll"_qs));
}

void EventInspectorTest::contactDrops()
{
    // Stands for a drag source inside this application. Qt reports a null source when a drag comes
    // from another program.
    QObject ours;
    QMimeData contact;
    DragPayload::write(contact, ContextDrag {ContextDrag::Contact {u"c-1"_qs, u"Ana"_qs}});
    QMimeData note;
    DragPayload::write(note, ContextDrag {ContextDrag::Note {u"n-1"_qs, u"f"_qs, u"Minutes"_qs}});

    // Without a handler (the floating editor) nothing is taken and no frame shows.
    EventInspector floating(copyOf(u"event"_qs), {}, everyAction());
    auto *guests = child<GuestSection>(floating, u"inspector.guests"_qs);
    // Drops stay switched off as long as onContextDrop is not set, and the direct calls below must
    // refuse the contact as well.
    QVERIFY(!guests->acceptDrops());
    QVERIFY(!guests->enterDrag(contact, &ours));
    QVERIFY(!guests->isDropTargeted());
    QVERIFY(!guests->drop(contact, &ours));

    QStringList dropped;
    EventInspector::Actions actions = everyAction();
    // Id and name are joined into one string, so a single comparison at the end covers both values
    // and the number of calls.
    actions.onContextDrop = [&](const QString &id, const QString &name) { dropped.append(id + u' ' + name); };
    EventInspector panel(copyOf(u"event"_qs), {}, actions);
    guests = child<GuestSection>(panel, u"inspector.guests"_qs);
    // The payload is the same as in the next line; the missing source alone leads to the refusal.
    QVERIFY(!guests->enterDrag(contact, nullptr));
    QVERIFY(guests->enterDrag(contact, &ours));
    QVERIFY(guests->isDropTargeted());
    // A note is a valid payload but not a contact, so it is refused. The highlight has to end with
    // this drop too, or the frame would stay on screen.
    QVERIFY(!guests->drop(note, &ours));
    QVERIFY(!guests->isDropTargeted());
    // One entry is in the list after this, so the refused note did not reach the handler.
    QVERIFY(guests->drop(contact, &ours));
    QCOMPARE(dropped, QStringList {u"c-1 Ana"_qs});
    // The inspector adds no guest itself.
    QVERIFY(panel.target().invitees.isEmpty());
}

// Q_OBJECT is used in a class defined in this source file, so the generated moc code is included
// at the end, where the class is complete.
TALVOR_TEST_MAIN(EventInspectorTest)
#include "tst_eventinspector.moc"
