/*
 * Runs the real context panel in a window over a full environment and checks its three faces, the
 * footer of the editor face and the resize handle. PanelWorld loads contacts and notes, hands the
 * panel its services and callbacks, and forwards the reminder in context from the interface state
 * to the panel's model. Tests change the environment or click in the panel, then read the face,
 * widgets found by object name, stored settings or the list of recorded calls. Tests with a data
 * function run once per scheme and save a screenshot.
 */
#include "calendar/editors/view/EventInspector.h"
#include "calendar/editors/view/GuestSection.h"
#include "contacts/view/ContactCardSheet.h"
#include "contacts/view/TaskContactPicker.h"
#include "context/view/ContextPanel.h"
#include "context/view/ContextRows.h"
#include "context/view/EventContextFooter.h"
#include "context/view/NotesBrowser.h"
#include "context/view/PanelResizeHandle.h"
#include "context/view/TaskContextPane.h"
#include "planning/item/ItemColors.h"
#include "preferences/ContextPanelWidth.h"
#include "toolkit/GlassModal.h"
#include "toolkit/Motion.h"
#include "toolkit/Popover.h"
#include "toolkit/ShellLabel.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A main window's column of the context panel over a real environment, with the contacts
// tree of the fixture and what the panel asked the application to do.
struct PanelWorld {
    EnvironmentFixture fixture;
    AppEnvironment &e = fixture.environment();
    // The contacts tree sits beside the fixture's root, in a folder with a suffix of its own, not
    // inside it.
    FixtureBook book{fixture.root() + u"-contacts"_s, u"local"_s, u"default"_s};
    Motion motion;
    QStringList calls;
    // Declared after everything the panel's callbacks use. Members are destroyed in reverse order,
    // so the window and the panel it owns go first, while calls, motion and the environment still
    // exist.
    QWidget window;
    ContextPanel *panel = nullptr;

    PanelWorld()
    {
        motion.setReduceMotion(true);
        // Both contacts have to be in the book before the load below reads it. Tests count on
        // exactly these two: an unfiltered people list has two rows.
        book.add({u"ana"_s, u"Ana"_s, u"Berg"_s, {u"ana@example.org"_s}, {}, u"Northwind"_s, u"Designer"_s, {}, {}});
        book.add({u"ben"_s, u"Ben"_s, u"Okafor"_s, {u"ben@example.org"_s}, {}, {}, {}, {}, {}});
        waitForTask(e.contacts().load());
        waitForTask(e.notes().reload());
        // The values are matched by position, so their order must follow the members of
        // ContextServices. Some callbacks only note in calls what the panel asked for; ending the
        // task context and opening a note act on the real environment, so their effects can be
        // checked there.
        ContextServices services{e.notes(),
                                 e.links(),
                                 e.contacts(),
                                 e.eventEditor(),
                                 e.storeGateway(),
                                 e.toasts(),
                                 motion,
                                 e.defaults(),
                                 &e.people(),
                                 [this] { calls.append(u"hide"_s); },
                                 [this] { calls.append(u"notes workspace"_s); },
                                 [this] { e.interfaceState().setContextReminderID(std::nullopt); },
                                 [this](QString id) { return openNoteInModel(e.notes(), std::move(id)); },
                                 [this](QString contactID, EventPtr event) {
                                     // The recorded text names both contact and event, so a test
                                     // sees that the right pair arrived and not just that
                                     // something was invited.
                                     calls.append(u"invite "_s + contactID + u" to "_s + event->title());
                                 },
                                 [this](EventPtr event) { calls.append(u"show "_s + event->title()); },
                                 [this](ContextDrag, QString reminderID) -> QCoro::Task<bool> {
                                     calls.append(u"link to "_s + reminderID);
                                     co_return true;
                                 }};
        // Runs anew for each request, so a context is built from the notes as they are at that
        // moment. Event links are turned back into events through the gateway. It has to be set
        // before services is moved into the panel.
        services.taskContext = [this](const QString &reminderID) {
            return TaskContext({e.links(), e.notes().allNotes(), e.contacts(), e.clock(),
                                [this](const QString &identity) { return e.storeGateway().resolveEvent(identity); }},
                               reminderID);
        };
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare width and keeps the panel at the right edge, so its resize
        // handle is dragged left to widen it.
        layout->addStretch(1);
        panel = new ContextPanel(std::move(services), &window);
        panel->setFixedWidth(320);
        layout->addWidget(panel);
        // Tests set the reminder on the interface state and this passes it on to the model. The
        // panel's back button comes the same way: its callback clears the interface state, and the
        // change arrives here. Both ends live in one thread, so the model has the new value as
        // soon as the setter returns.
        QObject::connect(&e.interfaceState(), &InterfaceState::contextReminderIDChanged, panel,
                         [this] { panel->model().setContextReminderID(e.interfaceState().contextReminderID()); });
        window.resize(700, 640);
    }

    QString contactID(const QString &uid) const { return book.contactID(uid); }

    void seedLinks(const QList<ObjectLink> &links)
    {
        // A link that cannot be added fails the test, but QVERIFY returns from this helper only;
        // the calling test function goes on to its next statement.
        for (const ObjectLink &link : links)
            QVERIFY(waitForTask(e.links().add(link)));
    }

    EventPtr savedEvent(const QString &title)
    {
        const EventPtr event = e.storeGateway().store().newEvent();
        event->setTitle(title);
        // The first writable calendar is used on purpose in more than one place: a test that
        // changes that calendar changes the one this event is in.
        event->setCalendar(e.eventEditor().writableEventCalendars().first());
        // One hour long, starting an hour after the fixture's clock, so the event lies ahead
        // whatever the real time is.
        event->setStartDate(fixture.clock().now().addingSeconds(3600));
        event->setEndDate(fixture.clock().now().addingSeconds(7200));
        // QVERIFY cannot be used in a function that returns a value, since it expands to a plain
        // return; a failed save ends the whole run instead.
        if (!e.storeGateway().saveEvent(event))
            qFatal("cannot save an event");
        return event;
    }

    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

ObjectLink link(const QString &id, LinkObjectType sourceType, const QString &source, LinkObjectType targetType,
                const QString &target, const QMap<QString, QString> &metadata, double createdAt)
{
    // ObjectLink takes the creation date before the metadata, the reverse of this function's
    // parameters.
    return ObjectLink{id, sourceType, source, targetType, target, Date(createdAt), metadata};
}

template <typename W> W *child(QWidget &in, const QString &name)
{
    // Looks through all descendants for both the name and the type, so a widget of another class
    // under the same name counts as missing. Ending the run there lets callers use the result
    // without a null check.
    W *found = in.findChild<W *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

// The text of the widget `name` under `in`, empty while there is none: for checks that wait.
QString textOf(QWidget &in, const QString &name)
{
    const QWidget *found = in.findChild<QWidget *>(name);
    // Reading the text as a property works for any widget class that declares one, and gives an
    // empty string for the others.
    return found ? found->property("text").toString() : QString();
}

} // namespace

class ContextPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. One fixed font keeps text widths, and with them the screenshots,
    // from following the default font of the desktop.
    void initTestCase() { QApplication::setFont(QFont(u"DejaVu Sans"_s, 10)); }

    void notesBrowserSearchesAndDragsNotes_data() { addSchemeRows(); }
    void notesBrowserSearchesAndDragsNotes()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PanelWorld world;
        world.show();
        NotesBrowser *notes = world.panel->notesBrowser();
        QCOMPARE(world.panel->face(), ContextPanelModel::Face::Notes);
        QVERIFY(child<QWidget>(*notes, u"shell.panelHeading"_s)->isVisible());
        QCOMPARE(child<QWidget>(*notes, u"context.notes.message"_s)->property("text").toString(), u"No notes in this folder"_s);
        saveScreen(world.window, u"context-notes"_s, scheme);

        // Typing searches; Escape empties the field and the folder view returns.
        QLineEdit *field = notes->searchField();
        // The keys are sent straight to the field, so this does not depend on the window being
        // active.
        QTest::keyClicks(field, u"zz"_s);
        QCOMPARE(world.panel->model().searchQuery(), u"zz"_s);
        QVERIFY(!child<QWidget>(*notes, u"context.folderMenu"_s)->isVisible());
        // The result comes later than the typing. textOf gives an empty string while the message
        // is not there, so the check keeps polling where child would end the run.
        QTRY_COMPARE(textOf(*notes, u"context.notes.message"_s), u"Nothing found"_s);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(world.panel->model().searchQuery(), QString());
        QVERIFY(child<QWidget>(*notes, u"context.folderMenu"_s)->isVisible());

        // The hide button asks the window to hide the panel.
        child<QAbstractButton>(*notes, u"context.hide"_s)->click();
        // The whole list is compared: one click makes one request, and neither searching nor
        // Escape asked the application for anything.
        QCOMPARE(world.calls, QStringList{u"hide"_s});
    }

    void taskPaneListsLinksAndOpensTheirItems_data() { addSchemeRows(); }
    void taskPaneListsLinksAndOpensTheirItems()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PanelWorld world;
        const Date now = world.fixture.clock().now();
        // One day after the fixture's clock, as ISO text, the form in which the event link below
        // carries its start.
        const QString later = now.addingSeconds(86400).toDateTime().toString(Qt::ISODate);
        // Four links of one task. Only C1 points at something that exists, a contact of the book.
        // The note, the second contact and the event were never created, so their rows have
        // nothing but the metadata to go by: a title, a name, a start date.
        world.seedLinks({
            link(u"N1"_s, LinkObjectType::Reminder, u"task-1"_s, LinkObjectType::Note, u"gone-note"_s,
                 {{u"title"_s, u"Meeting transcript — kickoff"_s}, {u"folderID"_s, u"f"_s}}, 10),
            link(u"C1"_s, LinkObjectType::Reminder, u"task-1"_s, LinkObjectType::Contact, world.contactID(u"ana"_s), {}, 20),
            link(u"C2"_s, LinkObjectType::Reminder, u"task-1"_s, LinkObjectType::Contact, u"deleted"_s,
                 {{u"name"_s, u"<b>Old</b> friend"_s}}, 30),
            link(u"E1"_s, LinkObjectType::Reminder, u"task-1"_s, LinkObjectType::Event, u"tvevent1:gone"_s,
                 {{u"title"_s, u"Review"_s}, {u"startDate"_s, later}}, 40),
        });
        world.show();
        world.e.interfaceState().setContextReminderID(u"task-1"_s);
        QCOMPARE(world.panel->face(), ContextPanelModel::Face::Task);
        TaskContextPane *pane = world.panel->taskPane();
        QVERIFY(pane);
        QCOMPARE(child<QWidget>(*pane, u"context.task.title"_s)->property("text").toString(), u"Task"_s);
        QVERIFY(pane->findChild<QWidget *>(u"context.task.link.C1"_s));
        QVERIFY(pane->findChild<QWidget *>(u"context.task.link.E1"_s));
        // The event a day after the program's now is upcoming, whatever the wall clock says.
        QCOMPARE(child<ShellLabel>(*pane, u"context.task.subheading"_s)->text(), u"UPCOMING"_s);
        // Lets the event loop finish layout and painting before the picture is taken.
        QTest::qWait(50);
        saveScreen(world.window, u"context-task"_s, scheme);

        // A collapsed section keeps its header and count; the others stay.
        pane->toggleSection(TaskContextPane::Section::Contacts);
        // The row must be gone from the widget tree, not just hidden: findChild would still find a
        // hidden one.
        QVERIFY(!pane->findChild<QWidget *>(u"context.task.link.C1"_s));
        QVERIFY(pane->findChild<QWidget *>(u"context.task.link.N1"_s));
        // Opened again because the clicks below need the rows C1 and C2.
        pane->toggleSection(TaskContextPane::Section::Contacts);

        // A resolved contact opens its card; an unresolved one opens nothing.
        QSignalSpy cards(&world.panel->model(), &ContextPanelModel::contactCardIDChanged);
        // The signal is emitted directly, so the check covers what a click leads to and not where
        // the row is drawn.
        Q_EMIT child<HoverRow>(*pane, u"context.task.link.C2"_s)->clicked();
        QCOMPARE(cards.size(), 0);
        Q_EMIT child<HoverRow>(*pane, u"context.task.link.C1"_s)->clicked();
        QCOMPARE(world.panel->model().contactCardID(), std::optional<QString>(world.contactID(u"ana"_s)));
        QVERIFY(world.panel->contactCard());
        QCOMPARE(world.panel->contactCard()->contactIdentifier(), world.contactID(u"ana"_s));
        // Escape goes to the card itself; the model's contact is cleared in answer, possibly only
        // after further events, so the next line polls.
        QTest::keyClick(world.panel->contactCard(), Qt::Key_Escape);
        QTRY_VERIFY(!world.panel->model().contactCardID());

        // The missing note ends in the notes model's own reason, as an error toast.
        waitForTask(pane->openNote(LinkedNote{link(u"N1"_s, LinkObjectType::Reminder, u"task-1"_s, LinkObjectType::Note,
                                                   u"gone-note"_s, {}, 10),
                                              u"x"_s, false, u"f"_s}));
        // The notes workspace is asked for even though the note then fails to open. It is also the
        // only call so far: the contact clicks above were handled inside the panel.
        QCOMPARE(world.calls, QStringList{u"notes workspace"_s});
        QVERIFY(world.e.toasts().current());
        QCOMPARE(world.e.toasts().current()->message, world.e.notes().editorState().message);

        // "Add contact" shows the picker for this task.
        pane->addContactButton()->click();
        QVERIFY(pane->contactPopover() && pane->contactPopover()->isOpen());
        QVERIFY(qobject_cast<TaskContactPicker *>(pane->contactPopover()->content()));
        // Typing goes into its search field at once.
        QWidget *focused = pane->window()->focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(focused));
        QVERIFY(pane->contactPopover()->content()->isAncestorOf(focused));

        // Another reminder gets a fresh pane; the back button ends the task context.
        world.e.interfaceState().setContextReminderID(u"task-2"_s);
        // The panel is asked for its pane again, since the pointer held above belongs to task-1
        // and must not be used from here on.
        QTRY_VERIFY(world.panel->taskPane() && world.panel->taskPane()->reminderID() == u"task-2"_s);
        child<QAbstractButton>(*world.panel->taskPane(), u"context.task.back"_s)->click();
        QCOMPARE(world.panel->face(), ContextPanelModel::Face::Notes);
    }

    void taskPaneLiftsADarkCalendarColour()
    {
        PanelWorld world;
        // savedEvent puts its event into the first writable calendar as well, so this dark colour
        // is the one the event's bar starts from.
        StoreCalendar calendar = world.e.eventEditor().writableEventCalendars().first();
        calendar.color = CalendarColor::fromText(u"#1A1A40"_s);
        QVERIFY(world.e.storeGateway().store().saveCalendar(calendar));
        const EventPtr event = world.savedEvent(u"Night review"_s);
        // The link holds the encoded identity of an event that really is saved, and no metadata,
        // so the colour has to come from resolving the event.
        world.seedLinks({link(u"D1"_s, LinkObjectType::Reminder, u"task-dark"_s, LinkObjectType::Event,
                              EventLinkIdentity::of(*event)->encoded(), {}, 10)});
        world.show();
        world.e.interfaceState().setContextReminderID(u"task-dark"_s);
        TaskContextPane *pane = world.panel->taskPane();
        QVERIFY(pane);
        // The bar shows the calendar's hue at the brightness every item colour is lifted to.
        const auto shown = [pane] {
            // The bar is looked up on each attempt because it may not be there yet. Until then the
            // result is 0, fully transparent, which never equals the opaque colour expected below,
            // so the check goes on polling.
            QWidget *bar = pane->findChild<QWidget *>(u"context.task.eventBar"_s);
            return bar ? bar->grab().toImage().pixelColor(1, 15).rgb() : QRgb(0);
        };
        QTRY_COMPARE(shown(), withMinimumBrightness(QColor(0x1A, 0x1A, 0x40)).rgb());
    }

    void editorFaceShowsTheFooterOfAnExistingEvent_data() { addSchemeRows(); }
    void editorFaceShowsTheFooterOfAnExistingEvent()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PanelWorld world;
        const EventPtr event = world.savedEvent(u"Design review"_s);
        world.show();

        // A new item: the editor, without footer or drop action.
        world.e.newEvent();
        QCOMPARE(world.panel->face(), ContextPanelModel::Face::Editor);
        QVERIFY(world.panel->inspector());
        QVERIFY(!world.panel->footer());
        // The window fixed the panel at 320, so a minimum of 400 comes from the panel itself while
        // the editor is in front.
        QCOMPARE(world.panel->minimumWidth(), 400);

        world.e.openEditor(PlannedItem::event(event));
        EventContextFooter *footer = world.panel->footer();
        QVERIFY(footer);
        QCOMPARE(footer->tab(), EventContextFooter::Tab::People);
        // Ana and Ben: the event has no linked tasks, so the list is not narrowed.
        QCOMPARE(footer->rows().size(), 2);
        QTest::qWait(50);
        world.window.resize(760, 770);
        saveScreen(world.window, u"context-editor"_s, scheme);

        // A contact dropped on the guests invites them to this event.
        ContextDrag contact{ContextDrag::Contact{world.contactID(u"ben"_s), u"Ben Okafor"_s}};
        QMimeData data;
        // The payload is written as mime data, so the guest section has to read the contact back
        // from it as it would from a real drag.
        DragPayload::write(data, contact);
        auto *guests = child<GuestSection>(*world.panel->inspector(), u"inspector.guests"_s);
        QVERIFY(guests->drop(data, world.panel));
        // The drop reaches the application through the panel's invite callback, with the contact
        // dropped and the event being edited, not the new item opened before it.
        QCOMPARE(world.calls.last(), u"invite "_s + world.contactID(u"ben"_s) + u" to Design review"_s);

        // The people search narrows by one letter (both addresses hold an "o"); a person row
        // opens the card.
        QTest::keyClicks(footer->contactSearch(), u"k"_s);
        QCOMPARE(footer->rows().size(), 1);
        Q_EMIT footer->rows().first()->clicked();
        QCOMPARE(world.panel->model().contactCardID(), std::optional<QString>(world.contactID(u"ben"_s)));

        // The notes tab of an event without links tells how to link one.
        footer->setTab(EventContextFooter::Tab::Notes);
        QTRY_VERIFY(child<QWidget>(*footer, u"context.footer.empty"_s)->isVisible());

        // Closing the editor goes back to the notes; the panel is no longer held at 400.
        world.e.eventEditor().setEventEditor(std::nullopt);
        QCOMPARE(world.panel->face(), ContextPanelModel::Face::Notes);
        // The panel lifts its minimum altogether; it does not go back to the 320 the window had
        // set.
        QCOMPARE(world.panel->minimumWidth(), 0);
    }

    void aNewItemsTitleTakesTheKeysAtOnce()
    {
        PanelWorld world;
        const EventPtr event = world.savedEvent(u"Design review"_s);
        auto *elsewhere = new QLineEdit(&world.window);
        world.window.layout()->addWidget(elsewhere);
        world.show();
        // QApplication::focusWidget() is null unless one of the application's windows is active,
        // so the focus checks below would fail without this.
        QApplication::setActiveWindow(&world.window);
        QVERIFY(QTest::qWaitForWindowActive(&world.window));

        // A new event, made by a double click on the hours, which hold the keys: its title
        // is typed at once.
        elsewhere->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
        world.e.newEvent();
        auto *title = child<QLineEdit>(*world.panel->inspector(), u"inspector.title"_s);
        QTRY_COMPARE(QApplication::focusWidget(), title);
        // Typed into whatever holds the focus, not into the title by name; the text arriving in
        // the title is what proves the focus moved there.
        QTest::keyClicks(QApplication::focusWidget(), u"Lunch"_s);
        QCOMPARE(title->text(), u"Lunch"_s);

        // An existing event opened from elsewhere leaves the keys where they were.
        elsewhere->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
        world.e.openEditor(PlannedItem::event(event));
        QVERIFY(world.panel->footer());
        // That something does not happen cannot be polled for. The short wait gives a delayed
        // change of focus time to show before the check.
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), elsewhere);
    }

    void footerListsThePeopleOfTheEventsTasksAndTheirLists()
    {
        PanelWorld world;
        const EventPtr event = world.savedEvent(u"Kickoff"_s);
        const ReminderPtr task = world.e.storeGateway()
                                     .createReminder(u"Prepare"_s, std::nullopt, std::nullopt, QString(), std::nullopt,
                                                     std::nullopt)
                                     .value();
        QVERIFY(world.e.storeGateway().saveReminder(task));
        const QString listID = task->calendar()->identifier;
        // T1 ties the task to the event and P1 ties a project to the task's list. No project with
        // the id project-1 is created in the people model, so P1 brings in no one and both
        // contacts remain.
        world.seedLinks({link(u"T1"_s, LinkObjectType::Reminder, task->externalIdentifier(), LinkObjectType::Event,
                              EventLinkIdentity::of(*event)->encoded(), {}, 10),
                         link(u"P1"_s, LinkObjectType::Project, u"project-1"_s, LinkObjectType::ReminderList, listID,
                              {{u"title"_s, u"Launch"_s}}, 20)});
        world.show();
        world.e.openEditor(PlannedItem::event(event));
        EventContextFooter *footer = world.panel->footer();
        QVERIFY(footer);
        // The task has no people yet: every contact shows, without the hint.
        QCOMPARE(footer->rows().size(), 2);
        QVERIFY(!child<QWidget>(*footer, u"context.footer.hint"_s)->isVisible());

        // A member of the project bound to the task's list narrows the list to that person,
        // as soon as the people map changes.
        PeopleViewModel &people = world.e.people();
        const auto [projectID, created] = people.createProject(u"Launch"_s, u"#3366FF"_s);
        QVERIFY(created);
        // P2 completes the path to a person: event, task by T1, the task's list, project by P2,
        // member, and from there the contact by contactID.
        world.seedLinks({link(u"P2"_s, LinkObjectType::Project, projectID, LinkObjectType::ReminderList, listID,
                              {{u"title"_s, u"Launch"_s}}, 30)});
        PersonNode ana;
        ana.id = u"person-ana"_s;
        ana.name = u"Ana Berg"_s;
        ana.contactID = world.contactID(u"ana"_s);
        // The row count is checked right after this without polling, so the footer has to rebuild
        // its list while the change is being signalled.
        QVERIFY(people.addPersonToProject(ana, projectID));
        QCOMPARE(footer->rows().size(), 1);
        // The object name of a person row ends in the contact's identifier, which tells that the
        // remaining row is Ana's and not just any single row.
        QCOMPARE(footer->rows().first()->objectName(), u"context.footer.person."_s + world.contactID(u"ana"_s));
        QVERIFY(child<QWidget>(*footer, u"context.footer.hint"_s)->isVisible());
    }

    void resizeHandleWritesTheStoredWidth()
    {
        PanelWorld world;
        world.show();
        PanelResizeHandle *handle = world.panel->resizeHandle();
        QCOMPARE(handle->cursor().shape(), Qt::SizeHorCursor);
        QVERIFY(!handle->showsLine());
        // Gives the drag a known start. The value is written after the window is shown, so the
        // handle must read the stored width when the drag begins and not keep an earlier one.
        std::ignore = world.e.defaults().set(ContextPanelWidth::key, 300.0);

        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 100));
        // From x = 4 to 3.5 is half a point, too little to start a drag, so the stored width stays
        // at 300. The event is built by hand to state that the left button is held during the
        // move.
        QMouseEvent half(QEvent::MouseMove, QPointF(3.5, 100), handle->mapToGlobal(QPointF(3.5, 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &half);
        QCOMPARE(ContextPanelWidth::kept(world.e.defaults()), 300.0);
        // The press was at 4, so the distance is -96 - 4 = -100, and 300 + 100 = 400 is stored.
        QMouseEvent left(QEvent::MouseMove, QPointF(-96, 100), handle->mapToGlobal(QPointF(-96, 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &left);
        QCOMPARE(ContextPanelWidth::kept(world.e.defaults()), 400.0);
        // Checked before the release: the width is written and the line shown while the drag is
        // still going on.
        QVERIFY(handle->showsLine());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-96, 100));
        QVERIFY(!handle->isDragging());

        // A double click resets, also while the editor holds the panel at 400.
        world.e.newEvent();
        QCOMPARE(world.panel->drawnWidth(), 400.0);
        // The reset changes the stored width from 400 to 320, while the panel goes on being drawn
        // at 400. Reading both values keeps the stored and the drawn width apart.
        QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(4, 100));
        QCOMPARE(ContextPanelWidth::kept(world.e.defaults()), 320.0);
        QCOMPARE(world.panel->drawnWidth(), 400.0);
    }
};

// The include below brings in the meta-object code of the Q_OBJECT class above; it belongs after
// the class, which is defined here and in no header.
TALVOR_TEST_MAIN(ContextPanelTest)
#include "tst_contextpanel.moc"
