/*
 * Tests the panes of the settings window by building the real widgets over in-memory callbacks and
 * temporary storage, then driving them as a user would with clicks, mouse moves and menu actions.
 * Child widgets are found by object name, so these names are part of what the tests fix. The
 * callbacks write into local lists and counters, and a test compares those, the widget texts or
 * the stored settings with what it expects. Where a pane reads its state through a callback, the
 * test changes the local and then calls `refresh()`. Several tests also save screenshots in the
 * light and dark schemes, checking just that the picture file exists.
 */
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/eventstore/CalendarQColor.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "preferences/AppSettings.h"
#include "settings/view/DuplicateMetadataBox.h"
#include "settings/view/ListsPane.h"
#include "settings/view/PlanningSyncSection.h"
#include "settings/view/RecentlyDeletedSection.h"
#include "settings/view/SharingSupportPanes.h"
#include "settings/view/TutorialSection.h"
#include "toolkit/ShellLabel.h"
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/settings/UndoJournalFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The undo journal in a folder of the test's own, whose writes can be made to fail, with the
// notes model's trash beside it.
struct Trash : test::UndoJournalFixture {
    // Declared before `section`, as are the other members its callbacks use. Members are destroyed
    // in reverse order, so the widget goes first and cannot reach a gate, toast list or notes
    // model that is already gone.
    test::NotesModelFixture notes;
    // Shared with the section, so a test can see from outside whether a restore is under way.
    RunningRestores running;
    QStringList toasts;
    // The answer given to the section's confirmation question. It is read at the moment of asking,
    // so a test can change it between two clicks.
    bool confirm = true;
    // Restores wait for `finishRestore` while `holdRestores`.
    bool holdRestores = false;
    // Filled when a restore gets past the gate. While `holdRestores` keeps it waiting, its id is
    // absent here though `running` has it already.
    QList<QUuid> restored;
    // Its `objectNameChanged` signal is the gate. Qt emits that signal just when the name really
    // changes, so opening the gate a second time needs a different name.
    QObject restoreGate;
    std::unique_ptr<RecentlyDeletedSection> section;

    // The section takes a reference to the notes model in `show()`, so the model has to exist
    // before that.
    Trash() { notes.makeModel(); }

    // Call this after the journal and the trash hold what the test needs, since the section is
    // built here from them. A second call would replace the section and leave row pointers taken
    // earlier dangling.
    void show()
    {
        // The clock stands still at 1,000,000,000, so nothing depends on when the test runs; the
        // copies in these tests carry earlier dates, such as 999,900,000. `markRestored` and
        // `requestPlanningSync` are left empty.
        section = std::make_unique<RecentlyDeletedSection>(RecentlyDeletedServices{
            .journal = journal,
            .notes = *notes.model,
            .running = running,
            .restoreItem = [this](DeletedItem item) -> QCoro::Task<bool> {
                // Read when the restore begins: setting `holdRestores` back to false later does
                // not free a restore that is already waiting. `item` is taken by value, so the
                // coroutine keeps its own copy across the wait.
                if (holdRestores)
                    co_await qCoro(&restoreGate, &QObject::objectNameChanged);
                // The journal is left as it is, so after a successful restore the copy and its row
                // are still there for the test to look at.
                restored.append(item.id);
                co_return true;
            },
            .markRestored = {},
            .requestPlanningSync = {},
            .toast = [this](const QString &text, bool error) { toasts.append((error ? u"error: "_s : QString()) + text); },
            .now = [] { return Date(1'000'000'000); },
        }, std::function<void()>(), [this](QWidget *) { return confirm; });
        section->resize(560, 600);
        section->show();
        // Carries out pending `deleteLater()` calls now. Without this, widgets already given up
        // would still be found by `findChild` and could be mistaken for current ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Gives null when there is no such row. Look the row up again after an action instead of
    // keeping the pointer, because the section may have rebuilt it.
    QWidget *row(const DeletedItem &item) const
    {
        return section->findChild<QWidget *>(u"settings.deleted.item."_s + item.id.toString(QUuid::WithoutBraces));
    }
    // The order is that of the widget tree as `findChildren` walks it, not one measured from
    // positions on the screen. Rows hidden within the section are left out; `isVisibleTo` gives
    // the right answer even if the window itself is not shown.
    QStringList rowOrder() const
    {
        QStringList ids;
        // The prefix "settings.deleted.item." has 22 characters, so `mid(22)` leaves the bare id.
        // The two must change together, and both must match the name built in `row()`.
        for (QWidget *widget : section->findChildren<QWidget *>())
            if (widget->objectName().startsWith(u"settings.deleted.item."_s) && widget->isVisibleTo(section.get()))
                ids.append(widget->objectName().mid(22));
        return ids;
    }
    // `QVERIFY2` returns from this helper alone: after a missing or disabled button the test is
    // marked as failed, but its remaining lines still run.
    void click(QWidget *parent, const QString &name)
    {
        auto *button = parent->findChild<QPushButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        button->click();
        // The click may have replaced the rows, the button among them, so `button` must not be
        // used after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// All lists get the same colour; the tests tell them apart by identifier and title.
StoreCalendar list(const QString &id, const QString &title)
{
    StoreCalendar calendar;
    calendar.identifier = id;
    calendar.title = title;
    calendar.color = calendarColor(QColor(0, 122, 255));
    return calendar;
}

PlanningCandidate candidate(PreviewObjectKind kind, const QString &key, const QString &title)
{
    PlanningCandidate candidate;
    candidate.reference = {kind, key};
    candidate.title = title;
    return candidate;
}

// The titles come in menu order, so a comparison checks both the choice and the sequence. The
// button must already have its menu.
QStringList menuTitles(QToolButton *button)
{
    QStringList titles;
    for (QAction *action : button->menu()->actions())
        titles.append(action->text());
    return titles;
}

// `widget` at `width`, as tall as its content wants there.
void fitHeight(QWidget &widget, int width)
{
    // Qt answers -1 when a widget's height does not depend on its width; the size hint's height is
    // taken then.
    const int height = widget.heightForWidth(width);
    widget.resize(width, height > 0 ? height : widget.sizeHint().height());
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own fixtures, so the
// order of the tests does not matter and none relies on what another left behind.
class SettingsPanesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The expected texts are in
    // English, so another language would break the comparisons.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    // Newest copy first; a copy whose restore may have been interrupted is settled by hand.
    void recentlyDeletedListsTheCopiesNewestFirst()
    {
        Trash trash;
        // The three copies are recorded oldest first, with 999,000,000, then 999,100,000, then
        // 999,300,000. The expected rows run the other way, so a section that merely kept the
        // order of recording would fail.
        DeletedItem untitled = test::deletedCopy(QString(), DeletedItem::Kind::Reminder, Date(999'000'000));
        DeletedItem meeting = test::deletedCopy(u"Planning meeting"_s, DeletedItem::Kind::Event, Date(999'100'000));
        meeting.start = Date(999'200'000);
        meeting.restoredAsStandaloneOccurrence = true;
        DeletedItem marked = test::deletedCopy(u"Call the bank"_s, DeletedItem::Kind::Reminder, Date(999'300'000));
        for (const DeletedItem &item : {untitled, meeting, marked})
            QVERIFY(trash.journal.record(item));
        // Marks the restore as begun in the journal while `running` stays empty. That is how a
        // restore cut short looks to the section: begun, but not by anything at work now. It must
        // happen before `show()`.
        QVERIFY(trash.journal.beginRestore(marked.id));
        trash.show();

        const auto id = [](const DeletedItem &item) { return item.id.toString(QUuid::WithoutBraces); };
        QCOMPARE(trash.rowOrder(), (QStringList{id(marked), id(meeting), id(untitled)}));
        QVERIFY(trash.row(untitled)->findChildren<ShellLabel *>().first()->text() == u"Untitled"_s);
        QVERIFY(!trash.section->findChild<QWidget *>(u"settings.deleted.empty"_s));
        QVERIFY(trash.row(meeting)->findChild<QPushButton *>(u"settings.deleted.restore"_s));
        // No plain "Restore" while the outcome is unknown, as the first attempt may have gone
        // through and a second could make a duplicate.
        QVERIFY(!trash.row(marked)->findChild<QPushButton *>(u"settings.deleted.restore"_s));

        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            // Lets the events caused by the scheme change run before the picture is taken.
            QCoreApplication::processEvents();
            fitHeight(*trash.section, 560);
            QVERIFY(QFile::exists(test::saveScreen(*trash.section, u"settings-recentlydeleted"_s, scheme)));
        }

        // "Not restored" releases the mark: the row offers "Restore" again.
        trash.click(trash.row(marked), u"settings.deleted.notRestored"_s);
        // The text has no "error: " in front, so this also checks that the toast was not sent as
        // an error.
        QCOMPARE(trash.toasts, QStringList{u"Restore retry is allowed again."_s});
        QVERIFY(trash.journal.restoreInProgressIDs().isEmpty());
        QVERIFY(trash.row(marked)->findChild<QPushButton *>(u"settings.deleted.restore"_s));

    }

    // A deleted item's title is shown as written, never as markup.
    void aDeletedTitleIsShownLiterally()
    {
        Trash trash;
        QVERIFY(trash.journal.record(test::deletedCopy(test::markupTitle, DeletedItem::Kind::Reminder, Date(999'900'000))));
        trash.show();
        // The helper describes what it found wrong; an empty text means the title was shown
        // literally. The text doubles as the failure message.
        const QString problem = test::markupShownLiterally(*trash.section);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void theSubtitleNamesTheKindAndItsDate()
    {
        // The date passed here must not turn up in the subtitle: without a start or due date the
        // kind stands alone.
        DeletedItem reminder = test::deletedCopy(u"r"_s, DeletedItem::Kind::Reminder, Date(0));
        QCOMPARE(RecentlyDeletedModel::subtitle(reminder), u"Reminder"_s);
        DeletedItem event = test::deletedCopy(u"e"_s, DeletedItem::Kind::Event, Date(0));
        QCOMPARE(RecentlyDeletedModel::subtitle(event), u"Event"_s);
        // A reminder's date is its due date, an event's its start.
        reminder.start = Date::fromDateTime(QDateTime(QDate(2026, 12, 17), QTime(15, 30)));
        QCOMPARE(RecentlyDeletedModel::subtitle(reminder), u"Reminder"_s);
        event.start = reminder.start;
        const QString dated = RecentlyDeletedModel::subtitle(event);
        // 17 December 2026 gives "12/17/26" and 15:30 gives "3:30". The two parts are checked
        // separately, which leaves the wording between and after them open, such as the kind of
        // space before a day-period mark.
        QVERIFY2(dated.startsWith(u"Event · 12/17/26"_s) && dated.contains(u"3:30"_s), qPrintable(dated));
    }

    // While a restore started here runs, its row takes no second action; a failed clear says so.
    void aRunningRestoreDisablesItsRowAndAFailedClearIsReported()
    {
        Trash trash;
        const DeletedItem item = test::deletedCopy(u"Pay rent"_s, DeletedItem::Kind::Reminder, Date(999'900'000));
        QVERIFY(trash.journal.record(item));
        // Has to be set before the click, because the restore callback looks at it as soon as it
        // starts.
        trash.holdRestores = true;
        trash.show();
        trash.click(trash.row(item), u"settings.deleted.restore"_s);
        // The restore is now suspended at the gate, which makes the in-between state stable enough
        // to check without any timing.
        QVERIFY(trash.running.contains(item.id));
        QVERIFY(!trash.row(item)->findChild<QPushButton *>(u"settings.deleted.restore"_s)->isEnabled());
        // Changing the name emits the signal and lets the coroutine go on. What follows may need
        // turns of the event loop, hence the checks that retry.
        trash.restoreGate.setObjectName(u"go"_s);
        QTRY_VERIFY(!trash.running.contains(item.id));
        QCOMPARE(trash.restored, QList<QUuid>{item.id});
        // The callback reports success but leaves the journal alone, so the row remains and must
        // accept a click again. The clearing steps below rely on this one copy still being there.
        QTRY_VERIFY(trash.row(item)->findChild<QPushButton *>(u"settings.deleted.restore"_s)->isEnabled());

        // Cancelled: nothing goes. Confirmed but not written: the copies stay and a toast tells.
        trash.confirm = false;
        trash.click(trash.section.get(), u"settings.deleted.clear"_s);
        QCOMPARE(trash.journal.items().size(), 1);
        trash.confirm = true;
        trash.failWrites = true;
        trash.click(trash.section.get(), u"settings.deleted.clear"_s);
        QCOMPARE(trash.journal.items().size(), 1);
        QCOMPARE(trash.toasts, QStringList{u"error: Couldn't update the Undo journal."_s});
        // With writes working again the same click succeeds, which shows that the failed attempt
        // left the section usable.
        trash.failWrites = false;
        trash.click(trash.section.get(), u"settings.deleted.clear"_s);
        QVERIFY(trash.journal.items().isEmpty());
        QVERIFY(trash.section->findChild<QWidget *>(u"settings.deleted.empty"_s));
        QVERIFY(!trash.section->findChild<QPushButton *>(u"settings.deleted.clear"_s));
    }

    // A trashed note is listed with "Restore"; a record without its document is not.
    void deletedNotesAreRestoredFromTheirRow()
    {
        Trash trash;
        trash.notes.addNote(u"n"_s, u"<div>Budget</div>"_s);
        NotesViewModel &notes = *trash.notes.model;
        // Each task is waited for to its end, so the note is in the trash before the section is
        // built.
        waitForTask(notes.reload());
        waitForTask(notes.deleteNote(NoteItem(trash.notes.stored(u"n"_s))));
        QCOMPARE(notes.deletedNotes().size(), 1);
        trash.show();
        // Kept in a variable because the list is empty after the restore, and `first()` on an
        // empty list is not allowed.
        const QString name = u"settings.deleted.note."_s + notes.deletedNotes().first().id;
        QWidget *row = trash.section->findChild<QWidget *>(name);
        QVERIFY(row);
        // The journal has no copies here, so its empty message appears even though a note is
        // listed: notes do not count as copies.
        QVERIFY(trash.section->findChild<QWidget *>(u"settings.deleted.empty"_s));
        trash.click(row, u"settings.deleted.restoreNote"_s);
        QTRY_VERIFY(notes.deletedNotes().isEmpty());
        // Searched by name again, since `row` may point to a deleted widget by now.
        QTRY_VERIFY(!trash.section->findChild<QWidget *>(name));
    }

    void theDuplicateBoxListsTheRemindersAndTheirRepair()
    {
        // The box's callbacks hold references to these locals. They are declared before `host`, so
        // they outlive the box, which is a child of `host`.
        QStringList duplicates;
        QSet<QString> repairing;
        QStringList repaired;
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *box = new DuplicateMetadataBox({
            .duplicates = [&] { return duplicates; },
            .repairing = [&] { return repairing; },
            .title = [](const QString &id) {
                // "a" has a plain title and "m" one with markup. Any other id gives no title, as
                // for a reminder that no longer exists; "b" uses this below and is shown as
                // "Reminder deleted".
                return id == u"a"_s ? std::optional(u"Water the plants"_s)
                                    : id == u"m"_s ? std::optional(test::markupTitle) : std::nullopt;
            },
            .repair = [&](const QString &id) { repaired.append(id); },
        }, &host);
        layout->addWidget(box);
        host.resize(520, 120);
        host.show();
        // The host is shown, so the box is invisible by its own doing: it hides while there are no
        // duplicates.
        QVERIFY(!box->isVisible());
        duplicates = {u"a"_s, u"b"_s};
        // "b" is in both collections, so one refresh yields an idle row and a busy row side by
        // side.
        repairing = {u"b"_s};
        box->refresh();
        QVERIFY(box->isVisible());
        fitHeight(host, 520);
        const auto row = [box](const QString &id) { return box->findChild<QWidget *>(u"settings.duplicates."_s + id); };
        QCOMPARE(row(u"a"_s)->findChild<ShellLabel *>(u"title"_s)->text(), u"Water the plants"_s);
        QCOMPARE(row(u"b"_s)->findChild<ShellLabel *>(u"title"_s)->text(), u"Reminder deleted"_s);
        auto *busy = row(u"b"_s)->findChild<QPushButton *>(u"repair"_s);
        QCOMPARE(busy->text(), u"Repairing…"_s);
        QVERIFY(!busy->isEnabled());
        row(u"a"_s)->findChild<QPushButton *>(u"repair"_s)->click();
        // Just "a" was passed on, so the button is tied to its own row.
        QCOMPARE(repaired, QStringList{u"a"_s});
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            QCoreApplication::processEvents();
            QVERIFY(QFile::exists(test::saveScreen(host, u"settings-duplicates"_s, scheme)));
        }
        // A title from the store is shown as written, never as markup.
        duplicates = {u"m"_s};
        box->refresh();
        const QString problem = test::markupShownLiterally(*box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        duplicates.clear();
        box->refresh();
        QVERIFY(!box->isVisible());
    }

    // Dragging rearranges the rows live; only the drop hands the order to the list store.
    // List and calendar names from the store are shown as written, never as markup.
    void listNamesAreShownLiterally()
    {
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        test::RecordingDiagnostics diagnostics;
        AppSettings settings(defaults, diagnostics);
        ListIconStore icons(defaults);
        // The first round puts the markup into the reminder list's name, the second into the
        // calendar's. The other name is plain each time, so a failure points to one kind of row.
        for (const bool calendar : {false, true}) {
            ListsPane pane({
                .reminderLists = [calendar] {
                    return QList<StoreCalendar>{list(u"A"_s, calendar ? u"Inbox"_s : test::markupTitle)};
                },
                .eventCalendars = [calendar] {
                    return QList<StoreCalendar>{list(u"cal"_s, calendar ? test::markupTitle : u"Family"_s)};
                },
                .listIcons = icons,
                .settings = settings,
                .reload = [] {},
            });
            pane.resize(560, 500);
            pane.show();
            const QString problem = test::markupShownLiterally(pane);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    void listsAreReorderedByDraggingAndHiddenByTheirSwitch()
    {
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        test::RecordingDiagnostics diagnostics;
        AppSettings settings(defaults, diagnostics);
        ListIconStore icons(defaults);
        // Saved up front so that the store holds a known order, against which the test can show
        // that dragging alone writes nothing.
        icons.setOrder({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
        int reloads = 0;
        ListsPane pane({
            .reminderLists = [] {
                return QList<StoreCalendar>{list(u"A"_s, u"Inbox"_s), list(u"B"_s, u"Work"_s), list(u"C"_s, u"Home"_s),
                                            list(u"D"_s, u"Trips"_s), list(u"E"_s, u"Books"_s)};
            },
            .eventCalendars = [] { return QList<StoreCalendar>{list(u"cal"_s, u"Family"_s)}; },
            .listIcons = icons,
            .settings = settings,
            .reload = [&reloads] { ++reloads; },
        });
        pane.resize(560, 500);
        pane.show();
        // The mouse steps below convert between global and row coordinates, so the window has to
        // be on screen with its rows laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const auto row = [&pane](const QString &id) { return pane.findChild<QWidget *>(u"settings.lists.list."_s + id); };

        // The row holds the mouse from the press on, so every move goes to it; each is aimed
        // at the middle of the row it should be over.
        QWidget *dragged = row(u"C"_s);
        // The target's position is read at each call, because rows change places during the drag.
        const auto moveOver = [&](const QString &id) {
            QWidget *target = row(id);
            QTest::mouseMove(dragged, dragged->mapFromGlobal(target->mapToGlobal(target->rect().center())));
        };
        const QList<QString> saved{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
        // A click is no drag.
        QTest::mouseClick(dragged, Qt::LeftButton, {}, dragged->rect().center());
        QTest::mousePress(dragged, Qt::LeftButton, {}, dragged->rect().center());
        // One pixel each way is too little to count as a drag, so no list is being dragged yet.
        QTest::mouseMove(dragged, dragged->rect().center() + QPoint(1, 1));
        QVERIFY(pane.draggedList().isEmpty());
        moveOver(u"B"_s);
        QCOMPARE(pane.draggedList(), u"C"_s);
        // C takes the place of the row under the mouse: A B C D E becomes A C B D E.
        QCOMPARE(pane.workingOrder(), (QStringList{u"A"_s, u"C"_s, u"B"_s, u"D"_s, u"E"_s}));
        // Taken before the move. Afterwards A's row sits lower, and its new centre would be a
        // different point on the screen.
        const QPoint overA = row(u"A"_s)->mapToGlobal(row(u"A"_s)->rect().center());
        QTest::mouseMove(dragged, dragged->mapFromGlobal(overA));
        QCOMPARE(pane.workingOrder(), (QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s, u"E"_s}));
        QVERIFY(dragged->y() < row(u"A"_s)->y());
        // Resting where A was, the mouse is over the dragged row now: nothing moves back.
        QTest::mouseMove(dragged, dragged->mapFromGlobal(overA + QPoint(0, 1)));
        QCOMPARE(pane.workingOrder(), (QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s, u"E"_s}));
        // The working order has changed twice, yet the store still holds the order from the start.
        QCOMPARE(icons.order(), saved);
        // The dragged row shows dimmed in its new place.
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            QCoreApplication::processEvents();
            QVERIFY(QFile::exists(test::saveScreen(pane, u"settings-lists-dragging"_s, scheme)));
        }
        moveOver(u"E"_s);
        QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->rect().center());
        // From C A B D E, moving C over E puts it last: A B D E C. The release is aimed at the
        // dragged row itself, so it causes no further move.
        QCOMPARE(icons.order(), (QStringList{u"A"_s, u"B"_s, u"D"_s, u"E"_s, u"C"_s}));
        QVERIFY(pane.draggedList().isEmpty());
        QVERIFY(!dragged->graphicsEffect());

        row(u"B"_s)->findChild<QCheckBox *>(u"visible"_s)->click();
        QCOMPARE(settings.hiddenCalendarIDs(), QSet<QString>{u"B"_s});
        auto *calendarSwitch = pane.findChild<QWidget *>(u"settings.lists.calendar.cal"_s)->findChild<QCheckBox *>(u"visible"_s);
        // Switched off and on again, which must leave the hidden set as it was, with B alone in
        // it.
        calendarSwitch->click();
        calendarSwitch->click();
        QCOMPARE(settings.hiddenCalendarIDs(), QSet<QString>{u"B"_s});
        // One reload for each switch click: one for B and two for the calendar. The drag and its
        // drop added none.
        QCOMPARE(reloads, 3);

        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            QCoreApplication::processEvents();
            fitHeight(pane, 560);
            QVERIFY(QFile::exists(test::saveScreen(pane, u"settings-lists"_s, scheme)));
        }
    }

    // The issue replaces the last sync time; the menus offer what fits each row.
    void planningSyncShowsWhatAPassLeftToMatch()
    {
        // Every view of the section is derived from this one local, which the `state` callback
        // reads; later changes show after `refresh()`.
        PlanningSyncState state;
        state.issue = u"Changes are saved on this computer and waiting to sync."_s;
        state.lastSync = Date(1'000'000'000);
        state.unresolvedCount = 1;
        PlanningExtensions::SourceDescriptor work;
        work.calendarReferenceID = u"ref-1"_s;
        work.providerClass = u"caldav"_s;
        work.entityType = u"event"_s;
        work.label = u"Work"_s;
        state.unresolvedSources = {work};
        // The waiting source is a "caldav" one for "event", and a candidate must match both. "s1"
        // and "s3" do; "s2" is for reminders and "s4" is "local", so neither may appear in the
        // menu.
        state.sources = {{u"s1"_s, u"caldav"_s, u"event"_s, u"Office"_s},
                         {u"s2"_s, u"caldav"_s, u"reminder"_s, u"Office tasks"_s},
                         {u"s3"_s, u"caldav"_s, u"event"_s, u"Gone"_s},
                         {u"s4"_s, u"local"_s, u"event"_s, u"Local"_s}};
        state.unresolvedObjects = {{PreviewObjectKind::Person, u"cloud:p1"_s}};
        // The waiting object is a person, so its menu may offer "Anna" but not the event
        // "Standup".
        state.localCandidates = {candidate(PreviewObjectKind::Person, u"c1"_s, u"Anna"_s),
                                 candidate(PreviewObjectKind::Event, u"e1"_s, u"Standup"_s)};
        QStringList calls;
        PlanningSyncSection section({
            .state = [&state] { return state; },
            .sync = [&calls] { calls.append(u"sync"_s); },
            .matchSource = [&calls](const PlanningExtensions::SourceDescriptor &descriptor, const PlanningSource &source) {
                calls.append(descriptor.calendarReferenceID + u'=' + source.sourceID);
            },
            .matchEventEdit = {},
            .matchObject = [&calls](PreviewObjectKind, const QString &key, const PlanningCandidate &chosen) {
                calls.append(key + u'=' + chosen.reference.key);
            },
            .loadContacts = [&calls] { calls.append(u"contacts"_s); },
            .choiceLabel = {},
            .accountTitle = [](const QString &id) { return id == u"s1"_s ? std::optional(u"Fastmail"_s) : std::nullopt; },
        });
        QVERIFY(section.findChild<ShellLabel *>(u"settings.planningSync.issue"_s));
        // `lastSync` is set, so the label is missing because of the issue and not for want of a
        // time.
        QVERIFY(!section.findChild<ShellLabel *>(u"settings.planningSync.lastSync"_s));
        QCOMPARE(section.findChild<ShellLabel *>(u"settings.planningSync.unresolved"_s)->text(), u"Objects awaiting matching: 1"_s);
        QVERIFY(!section.findChild<ShellLabel *>(u"settings.planningSync.conflicts"_s));

        auto *sourceMenu = section.findChild<QToolButton *>(u"planning-source-ref-1"_s);
        QCOMPARE(sourceMenu->accessibleName(), u"Work: Match calendar or list"_s);
        // A calendar the store no longer has shows its kind of account instead.
        QCOMPARE(menuTitles(sourceMenu), (QStringList{u"Office · Fastmail"_s, u"Gone · caldav"_s}));
        sourceMenu->menu()->actions().first()->trigger();
        // The name is made of the kind, "person", and the key, "cloud:p1", which itself contains a
        // colon.
        auto *objectMenu = section.findChild<QToolButton *>(u"settings.planningSync.object.person:cloud:p1"_s);
        QCOMPARE(menuTitles(objectMenu), QStringList{u"Anna"_s});
        objectMenu->menu()->actions().first()->trigger();
        section.findChild<QPushButton *>(u"settings.planningSync.loadContacts"_s)->click();
        section.findChild<QPushButton *>(u"settings.planningSync.sync"_s)->click();
        // Each match is logged as waiting key, "=", chosen key: "ref-1" with "s1", then "cloud:p1"
        // with "c1". The sequence is that of the four actions above.
        QCOMPARE(calls, (QStringList{u"ref-1=s1"_s, u"cloud:p1=c1"_s, u"contacts"_s, u"sync"_s}));

        // Without an issue the time of the last pass shows; a running pass disables the button;
        // no person waiting, no contacts button.
        state.issue.reset();
        state.running = true;
        state.unresolvedObjects.clear();
        state.conflicts = 2;
        section.refresh();
        // Clears away the widgets the refresh replaced; otherwise the check that the contacts
        // button is gone could find the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(section.findChild<ShellLabel *>(u"settings.planningSync.lastSync"_s));
        QVERIFY(!section.findChild<QPushButton *>(u"settings.planningSync.sync"_s)->isEnabled());
        QVERIFY(!section.findChild<QPushButton *>(u"settings.planningSync.loadContacts"_s));
        QCOMPARE(section.findChild<ShellLabel *>(u"settings.planningSync.conflicts"_s)->text(),
                 u"Schedule conflicts preserved: 2"_s);
    }

    // Qt Test calls this first and then runs the test of the same name once for each row. The
    // first row is the one that resumes; each other row changes either the version or the status
    // and must start afresh.
    void theTourButtonResumesOnlyAPausedTourOfThisVersion_data()
    {
        QTest::addColumn<AppSettings::OnboardingStatus>("status");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("resume");
        QTest::newRow("paused") << AppSettings::OnboardingStatus::InProgress << qint64(2) << true;
        QTest::newRow("paused, older tour") << AppSettings::OnboardingStatus::InProgress << qint64(1) << false;
        QTest::newRow("completed") << AppSettings::OnboardingStatus::Completed << qint64(2) << false;
        QTest::newRow("skipped") << AppSettings::OnboardingStatus::Skipped << qint64(2) << false;
        QTest::newRow("not started") << AppSettings::OnboardingStatus::NotStarted << qint64(2) << false;
    }
    void theTourButtonResumesOnlyAPausedTourOfThisVersion()
    {
        QFETCH(AppSettings::OnboardingStatus, status);
        QFETCH(qint64, version);
        QFETCH(bool, resume);
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        test::RecordingDiagnostics diagnostics;
        AppSettings settings(defaults, diagnostics);
        // Status and version are stored before the section is built, as the test reads the
        // button's text without a refresh.
        settings.setOnboardingStatus(status);
        settings.setOnboardingVersion(version);
        const QUuid window = QUuid::createUuid();
        QStringList calls;
        TutorialSection section({
            .settings = settings,
            .window = window,
            .idle = [] { return true; },
            .close = [&calls] { calls.append(u"close"_s); },
            .accessGranted = [] { return true; },
            .startTour = [&](bool resuming, const QUuid &in) {
                // Records the flag passed on, so the test covers what the button does as well as
                // what it says.
                calls.append(resuming ? u"resume"_s : u"start"_s);
                QCOMPARE(in, window);
            },
            .showWelcome = {},
        });
        auto *tour = section.findChild<QPushButton *>(u"settings.tutorial.tour"_s);
        QCOMPARE(tour->text(), resume ? u"Resume tour"_s : u"Repeat tour"_s);
        // Just "close" may be logged when the click returns. The tour's start comes later through
        // the event loop, which the retrying comparison keeps running.
        tour->click();
        // The settings close first; the tour starts once they are gone.
        QCOMPARE(calls, QStringList{u"close"_s});
        QTRY_COMPARE(calls, (QStringList{u"close"_s, resume ? u"resume"_s : u"start"_s}));
    }

    // Busy or without a window, nothing starts; without access the welcome screen comes instead.
    void theTourWaitsForAnIdleWindowAndAccess()
    {
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        test::RecordingDiagnostics diagnostics;
        AppSettings settings(defaults, diagnostics);
        // Starts busy, so the first section must come up disabled and say why.
        bool idle = false;
        QStringList calls;
        TutorialServices services{
            .settings = settings,
            .window = QUuid::createUuid(),
            .idle = [&idle] { return idle; },
            .close = [&calls] { calls.append(u"close"_s); },
            .accessGranted = [] { return false; },
            .startTour = [&calls](bool, const QUuid &) { calls.append(u"tour"_s); },
            .showWelcome = [&calls](const QUuid &) { calls.append(u"welcome"_s); },
        };
        TutorialSection busy(services);
        busy.show();
        const auto find = [](TutorialSection &section, const QString &name) {
            return section.findChild<QWidget *>(u"settings.tutorial."_s + name);
        };
        QVERIFY(!find(busy, u"tour"_s)->isEnabled());
        QVERIFY(!find(busy, u"welcome"_s)->isEnabled());
        QVERIFY(find(busy, u"busy"_s)->isVisible());
        idle = true;
        // The section is asked to read `idle` again; the test does not expect it to notice the
        // change by itself.
        busy.refresh();
        QVERIFY(find(busy, u"tour"_s)->isEnabled());
        QVERIFY(!find(busy, u"busy"_s)->isVisible());
        static_cast<QPushButton *>(find(busy, u"tour"_s))->click();
        // Access is refused, so "welcome" takes the place of "tour", again after the settings have
        // closed.
        QTRY_COMPARE(calls, (QStringList{u"close"_s, u"welcome"_s}));

        // `idle` is still true here, so the missing window alone accounts for the disabled
        // buttons, and the busy message must stay hidden.
        services.window.reset();
        TutorialSection windowless(services);
        windowless.show();
        QVERIFY(!find(windowless, u"tour"_s)->isEnabled());
        QVERIFY(!find(windowless, u"welcome"_s)->isEnabled());
        QVERIFY(!find(windowless, u"busy"_s)->isVisible());
    }

    void theSupportLinkWritesToTheConfiguredAddress()
    {
        SupportSection support(u"help@talvor.example"_s);
        QCOMPARE(support.findChild<ShellLabel *>(u"settings.support.text"_s)->text(),
                 u"Have a question or technical problem? Describe it at help@talvor.example."_s);
        QVERIFY(support.findChild<ShellLabel *>(u"settings.support.link"_s)->text().contains(u"mailto:help@talvor.example?subject=Talvor"_s));
        // The braces matter: with round brackets, `unset(QString())` would declare a function
        // instead of creating a section.
        SupportSection unset{QString()};
        QVERIFY(unset.findChild<ShellLabel *>(u"settings.support.none"_s));
        QVERIFY(!unset.findChild<ShellLabel *>(u"settings.support.link"_s));

        int opened = 0;
        // Both buttons lead to the same callback, so two clicks give a count of 2.
        SharingPane sharing([&opened] { ++opened; });
        sharing.findChild<QPushButton *>(u"settings.sharing.openCalendar"_s)->click();
        sharing.findChild<QPushButton *>(u"settings.sharing.openReminders"_s)->click();
        QCOMPARE(opened, 2);
        sharing.resize(460, 400);
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            QCoreApplication::processEvents();
            fitHeight(sharing, 460);
            QVERIFY(QFile::exists(test::saveScreen(sharing, u"settings-sharing"_s, scheme)));
            fitHeight(support, 460);
            QVERIFY(QFile::exists(test::saveScreen(support, u"settings-support"_s, scheme)));
        }
    }
};

// The include below brings in the meta-object code that Qt generates for a `Q_OBJECT` class
// defined in a source file; without it the test class would not link.
TALVOR_TEST_MAIN(SettingsPanesTest)
#include "tst_settingspanes.moc"
