/*
 * Checks the empty page, the hour scale, the keyboard shortcuts and the floating toolbar around
 * the workspace. Shortcuts are tested twice: as a table from modifiers and key code to an action,
 * and as presses sent to a real window, where the monitor either performs an action or lets the
 * press go on to the focused widget. The toolbar is tested in both directions against a fake host,
 * whose state decides what the buttons show and whose state and recorded calls change when they
 * are clicked.
 */
#include "shell/chrome/EmptyState.h"
#include "shell/chrome/TimeGrid.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "shell/chrome/WorkspaceShortcutMonitor.h"
#include "toolkit/ToolBarButton.h"
#include "tests/shell/support/FakeShellHost.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Action = PhysicalShortcutKey::Action;
using Button = WorkspaceFloatingToolbar::Button;
// Test data columns need their types known to the meta-object system, and the macro has to stand
// outside any namespace, ahead of the columns that use them.
Q_DECLARE_METATYPE(talvor::PhysicalShortcutKey::Action)
Q_DECLARE_METATYPE(std::optional<talvor::PhysicalShortcutKey::Action>)

namespace {

// Evdev codes plus 8, as X11 and Wayland report them.
constexpr quint32 scanK = 37 + 8;
// The constants stand for places on the keyboard, whatever letter the layout gives there: 49 + 8
// makes 57 for the N key.
constexpr quint32 scanN = 49 + 8;
constexpr quint32 scanT = 20 + 8;
constexpr quint32 scanZ = 44 + 8;
constexpr quint32 scanD = 32 + 8;
constexpr quint32 scanComma = 51 + 8;
constexpr quint32 scanBracketLeft = 26 + 8;
constexpr quint32 scanBracketRight = 27 + 8;
constexpr quint32 scanQ = 16 + 8;

// A key press as the desktop delivers it, with a Cyrillic key the layout gives.
QKeyEvent press(quint32 scanCode, Qt::KeyboardModifiers modifiers, bool repeat = false)
{
    // The key is the same for every press, so only the scan code can tell one press from another.
    // A monitor that went by the Qt key would fail the tests below.
    return QKeyEvent(QEvent::KeyPress, Qt::Key(0x0435), modifiers, scanCode, 0, 0, QString(), repeat);
}

// Counts the key presses that reach a widget.
struct KeyCounter : QObject {
    int presses = 0;
    // Adds 1 for a key press and 0 for other events, and returns false so that the widget still
    // gets the event.
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::KeyPress;
        return false;
    }
};

// A shown, active window with the monitor in it, a button with the focus and a text field.
struct MonitoredWindow {
    // The three widgets below are its children and are deleted with it. Being declared first, it
    // is destroyed last, after the monitor that works on the owner.
    QWidget window;
    QWidget *owner = new QWidget(&window);
    QPushButton *button = new QPushButton(u"button"_s, &window);
    QLineEdit *field = new QLineEdit(&window);
    QList<Action> performed;
    KeyCounter reached;
    // Created before the window is shown. It appends to the list declared above it, which
    // therefore outlives it.
    WorkspaceShortcutMonitor monitor{*owner, [this](Action action) { performed.append(action); }};

    MonitoredWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(owner);
        layout->addWidget(button);
        layout->addWidget(field);
        // Both widgets that can hold the focus are counted, so a press that gets through is
        // noticed in either.
        button->installEventFilter(&reached);
        field->installEventFilter(&reached);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus is set once the window is active, so that a press the monitor lets through has a
        // known place to arrive.
        button->setFocus();
    }

    // Whether the press went on to the focused widget.
    bool send(QKeyEvent event)
    {
        const int before = reached.presses;
        // Sent to the native window, where input from the desktop enters, and not straight to the
        // button, which would skip the stage the monitor watches. True means the press got
        // through, false that it was taken.
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        return reached.presses > before;
    }
};

} // namespace

class ChromeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The column sits in the middle of whatever width it is given, as wide as there is room
    // for up to its own width, and everything in it stays inside the page.
    void emptyStateColumnIsCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<bool>("withButton");
        QTest::newRow("narrow") << 320 << true << true;
        QTest::newRow("column width") << 510 << true << false;
        QTest::newRow("wide") << 900 << true << true;
        QTest::newRow("wide, title only") << 1400 << false << false;
    }

    void emptyStateColumnIsCentred()
    {
        QFETCH(int, width);
        QFETCH(bool, withMessage);
        QFETCH(bool, withButton);
        EmptyState page(u"note.text"_s, u"Select a note"_s,
                        withMessage ? u"Select a note on the right or click New note below."_s : QString());
        QPushButton *button = withButton ? page.addButton(u"New note"_s, true) : nullptr;
        page.resize(width, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        auto *title = page.findChild<QLabel *>(u"emptyState.title"_s);
        // The column has no name of its own here; it is reached as the parent of the title.
        QWidget *column = title->parentWidget();
        const QRect columnRect(column->mapTo(&page, QPoint(0, 0)), column->size());
        // Whole pixels allow no exact middle when one width is even and the other odd, so a
        // difference of one is accepted.
        QVERIFY2(qAbs(columnRect.center().x() - page.rect().center().x()) <= 1,
                 qPrintable(u"column %1..%2 in %3"_s.arg(columnRect.left()).arg(columnRect.right()).arg(width)));
        // The page keeps 80 pixels of its width free: at 320 the column gets at most 240, and on a
        // wide page its own maximum takes over.
        QCOMPARE(columnRect.width(), qMin(EmptyState::maximumColumnWidth, width - 80));
        // Hidden parts are left out, as their geometry says nothing about the page.
        for (QWidget *part : column->findChildren<QWidget *>()) {
            if (part->isVisible())
                QVERIFY(page.rect().contains(QRect(part->mapTo(&page, QPoint(0, 0)), part->size())));
        }
        if (button)
            QVERIFY(qAbs(button->mapTo(&page, button->rect().center()).x() - page.rect().center().x()) <= 1);
    }

    void timeGridScale()
    {
        QCOMPARE(TimeGridGeometry::dayHeight, 1344);
        QCOMPARE(TimeGridGeometry::lineY(0), 0.0);
        QCOMPARE(TimeGridGeometry::lineY(13), 728.0);
        QCOMPARE(TimeGridGeometry::labelText(1), u"01:00"_s);
        QCOMPARE(TimeGridGeometry::labelText(13), u"13:00"_s);
        QCOMPARE(TimeGridGeometry::labelText(23), u"23:00"_s);
        // The first and last lines are the edges of the day and carry no label.
        QCOMPARE(TimeGridGeometry::labelText(0), QString());
        QCOMPARE(TimeGridGeometry::labelText(24), QString());
        // A label is centred on its line, not placed below it, so the one for 5 has its middle at
        // 280.
        QCOMPARE(TimeGridGeometry::labelRect(5, 12).center().y(), TimeGridGeometry::lineY(5));
        QCOMPARE(HoursRuler().sizeHint(), QSize(50, 1344));
    }

    void shortcutTable_data()
    {
        // Modifiers travel as a plain integer, which makes combinations easy to write in the rows;
        // the test turns them back into flags.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<bool>("editingText");
        QTest::addColumn<std::optional<Action>>("action");

        const int ctrl = Qt::ControlModifier;
        const int shiftCtrl = int(Qt::ShiftModifier | Qt::ControlModifier);
        const auto none = std::optional<Action>();
        // These key codes are a different numbering from the scan codes above. K is 40 here, while
        // 45, the scan code of K, means N in this table.
        QTest::newRow("Ctrl-K") << ctrl << 40 << false << std::optional(Action::Search);
        QTest::newRow("Ctrl-N") << ctrl << 45 << false << std::optional(Action::NewReminder);
        QTest::newRow("Ctrl-comma") << ctrl << 43 << false << std::optional(Action::ShowSettings);
        QTest::newRow("Ctrl-[") << ctrl << 33 << false << std::optional(Action::CollapseLists);
        QTest::newRow("Ctrl-]") << ctrl << 30 << false << std::optional(Action::ExpandLists);
        QTest::newRow("Ctrl-T") << ctrl << 17 << false << std::optional(Action::ShowToday);
        QTest::newRow("Ctrl-Z") << ctrl << 6 << false << std::optional(Action::RestoreDeleted);
        // Undo is given up to the text being edited. The other shortcuts hold while editing, as
        // the rows for Ctrl-4 and Shift-Ctrl-R show.
        QTest::newRow("Ctrl-Z while editing") << ctrl << 6 << true << none;
        QTest::newRow("Ctrl-1") << ctrl << 18 << false << std::optional(Action::ShowCalendar);
        QTest::newRow("Ctrl-2") << ctrl << 19 << false << std::optional(Action::ShowBoard);
        QTest::newRow("Ctrl-3") << ctrl << 20 << false << std::optional(Action::ShowNotes);
        QTest::newRow("Ctrl-4 while editing") << ctrl << 21 << true << std::optional(Action::ShowPeople);
        QTest::newRow("Ctrl-5") << ctrl << 23 << false << std::optional(Action::ShowMeetings);
        // The codes do not follow the digits: 5 is 23 and 6 is 22, so a range check in place of
        // single codes would mix them up.
        QTest::newRow("Ctrl-6") << ctrl << 22 << false << none;
        QTest::newRow("Shift-Ctrl-D") << shiftCtrl << 2 << false << std::optional(Action::Dictation);
        QTest::newRow("Shift-Ctrl-T") << shiftCtrl << 17 << false << std::optional(Action::TodaysReminders);
        QTest::newRow("Shift-Ctrl-R while editing") << shiftCtrl << 15 << true << std::optional(Action::RecordMeeting);
        QTest::newRow("Ctrl-R") << ctrl << 15 << false << none;
        // Modifiers have to match exactly: one more than the shortcut asks for, be it Shift, Alt
        // or Meta, gives no action.
        QTest::newRow("Shift-Ctrl-K") << shiftCtrl << 40 << false << none;
        QTest::newRow("Alt-Ctrl-K") << int(ctrl | Qt::AltModifier) << 40 << false << none;
        QTest::newRow("Meta-Ctrl-K") << int(ctrl | Qt::MetaModifier) << 40 << false << none;
        // The keypad flag only tells where a key sits, so it is ignored when modifiers are
        // compared.
        QTest::newRow("Ctrl-K on the keypad flag") << int(ctrl | Qt::KeypadModifier) << 40 << false
                                                   << std::optional(Action::Search);
        QTest::newRow("K alone") << 0 << 40 << false << none;
        QTest::newRow("Ctrl-Q") << ctrl << 12 << false << none;
    }

    void shortcutTable()
    {
        QFETCH(int, modifiers);
        QFETCH(int, keyCode);
        QFETCH(bool, editingText);
        QFETCH(std::optional<Action>, action);
        QCOMPARE(WorkspaceShortcuts::action(Qt::KeyboardModifiers(modifiers), quint16(keyCode), editingText), action);
    }

    void monitorCatchesPhysicalKeysInItsActiveWindow()
    {
        MonitoredWindow w;
        QVERIFY(w.monitor.watchedWindow());
        const QList<std::pair<quint32, Qt::KeyboardModifiers>> presses{
            {scanK, Qt::ControlModifier},          {scanN, Qt::ControlModifier},
            {scanComma, Qt::ControlModifier},      {scanBracketLeft, Qt::ControlModifier},
            {scanBracketRight, Qt::ControlModifier}, {scanT, Qt::ControlModifier},
            {scanZ, Qt::ControlModifier},          {scanD, Qt::ShiftModifier | Qt::ControlModifier},
            {scanT, Qt::ShiftModifier | Qt::ControlModifier}};
        // False from send() means the monitor kept the press from the button.
        for (const auto &[scan, modifiers] : presses)
            QVERIFY(!w.send(press(scan, modifiers)));
        // Nine presses give nine actions in the same order, so none is lost or performed twice.
        QCOMPARE(w.performed,
                 (QList<Action>{Action::Search, Action::NewReminder, Action::ShowSettings, Action::CollapseLists,
                                Action::ExpandLists, Action::ShowToday, Action::RestoreDeleted, Action::Dictation,
                                Action::TodaysReminders}));

        // Emptied so that the final check covers just the presses that should pass.
        w.performed.clear();
        // Held keys, other keys and other modifiers pass.
        QVERIFY(w.send(press(scanN, Qt::ControlModifier, true)));
        QVERIFY(w.send(press(scanQ, Qt::ControlModifier)));
        QVERIFY(w.send(press(scanK, Qt::ControlModifier | Qt::AltModifier)));
        // Text editing keeps its own undo.
        w.field->setFocus();
        // The same press restored a deleted item above while the button had the focus; now it has
        // to reach the field.
        QVERIFY(w.send(press(scanZ, Qt::ControlModifier)));
        QVERIFY(w.performed.isEmpty());
    }

    void monitorIgnoresAnInactiveWindow()
    {
        MonitoredWindow w;
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The press is sent to the inactive window itself, so only the monitor's own check of
        // activity can hold the action back.
        QVERIFY(w.send(press(scanK, Qt::ControlModifier)));
        QVERIFY(w.performed.isEmpty());
    }

    void toolbarFollowsTheWorkspace_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<int>("highlighted");
        // An integer rather than a button, so that -1 can say that no button is highlighted.
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("calendarGroup");
        QTest::addColumn<bool>("notesGroup");

        QTest::newRow("calendar") << Workspace::Calendar << int(Button::Calendar) << true << true << false;
        // Shares the buttons of the calendar but highlights none, so the two cases cannot be
        // treated as one.
        QTest::newRow("second calendar case") << Workspace::CalendarAlternate << -1 << true << true << false;
        QTest::newRow("notes") << Workspace::Notes << int(Button::Notes) << false << false << true;
        QTest::newRow("second notes case") << Workspace::Meetings << -1 << false << false << true;
        QTest::newRow("board") << Workspace::Board << int(Button::Board) << true << false << false;
        QTest::newRow("people") << Workspace::People << int(Button::People) << true << false << false;
    }

    void toolbarFollowsTheWorkspace()
    {
        QFETCH(Workspace, workspace);
        QFETCH(int, highlighted);
        QFETCH(bool, search);
        QFETCH(bool, calendarGroup);
        QFETCH(bool, notesGroup);

        FakeShellHost host;
        WorkspaceFloatingToolbar toolbar(host);
        toolbar.show();
        // Changed after the toolbar exists, so the test covers following a change and not just the
        // first state.
        host.setWorkspace(workspace);

        for (Button button : {Button::Calendar, Button::Board, Button::Notes, Button::People})
            QCOMPARE(toolbar.button(button)->isHighlighted(), int(button) == highlighted);
        // The toolbar has been shown, so isVisible() reflects the choice made for each button.
        QCOMPARE(toolbar.button(Button::Search)->isVisible(), search);
        QCOMPARE(toolbar.button(Button::NewEvent)->isVisible(), calendarGroup);
        QCOMPARE(toolbar.button(Button::NewNote)->isVisible(), notesGroup);
        QCOMPARE(toolbar.button(Button::Add)->toolTip(), u"Add task or event"_s);
        QCOMPARE(toolbar.button(Button::Add)->accessibleName(), u"Add task or event"_s);
    }

    void toolbarButtonsWriteTheApplicationState()
    {
        FakeShellHost host;
        // Set directly and before the toolbar is built, which then reads it as its starting state.
        host.currentWorkspace = Workspace::Notes;
        WorkspaceFloatingToolbar toolbar(host);
        toolbar.show();
        QVERIFY(!toolbar.button(Button::NoteSummary)->isEnabled());
        host.selectedNote = true;
        // Setting the field alone announces nothing; the toolbar learns of the selected note
        // through this signal.
        Q_EMIT host.notesStateChanged();
        QVERIFY(toolbar.button(Button::NoteSummary)->isEnabled());

        toolbar.button(Button::NoteSummary)->click();
        toolbar.button(Button::Board)->click();
        toolbar.button(Button::Add)->click();
        toolbar.button(Button::Search)->click();
        toolbar.button(Button::Settings)->click();
        // Goes to the calendar before the next two clicks, since a new event belongs to the group
        // shown there.
        toolbar.button(Button::Calendar)->click();
        toolbar.button(Button::NewEvent)->click();
        toolbar.button(Button::SuggestSlots)->click();
        QCOMPARE(host.currentWorkspace, Workspace::Calendar);
        // Leaving for People and coming back makes the calendar check below depend on the last
        // click and not on the earlier one.
        toolbar.button(Button::People)->click();
        QCOMPARE(host.currentWorkspace, Workspace::People);
        toolbar.button(Button::Calendar)->click();

        QVERIFY(host.palettes.value(ShellHost::Palette::NoteAI));
        QVERIFY(host.palettes.value(ShellHost::Palette::QuickAdd));
        QVERIFY(host.palettes.value(ShellHost::Palette::SlotProposal));
        QCOMPARE(host.currentWorkspace, Workspace::Calendar);
        QVERIFY(host.calls.contains(u"focusSearch"_s));
        QVERIFY(host.calls.contains(u"openSettings"_s));
        QVERIFY(host.calls.contains(u"newEvent"_s));
        // The button of the workspace shown leaves it as it is.
        host.calls.clear();
        toolbar.button(Button::Calendar)->click();
        QCOMPARE(host.currentWorkspace, Workspace::Calendar);
    }
};

TALVOR_TEST_MAIN(ChromeTest)
#include "tst_chrome.moc"
