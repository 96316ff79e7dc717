#include "app/scenes/WorkspaceLink.h"
#include "localization/Localization.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TemporaryHome.h"
#include "contacts/view/ContactsSidebar.h"
#include "people/model/MapGeometry.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/view/AddMemberPanel.h"
#include "people/view/MapForms.h"
#include "people/view/PeopleCanvasView.h"
#include "people/view/PeopleMapView.h"
#include "people/view/PeopleWorkspace.h"
#include "people/view/PersonInspector.h"
#include "people/view/ProjectSettingsPanel.h"
#include "people/view/ProjectsSidebar.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "toolkit/SymbolLabel.h"
#include "toolkit/ToolBarButton.h"
#include "notes/model/NotesViewModel.h"
#include "notes/view/NoteEditorPane.h"
#include "notes/view/NoteTextView.h"
#include "notes/view/NotesWorkspace.h"
#include "toolkit/GlassModal.h"
#include "toolkit/PopoverLayer.h"
#include "shell/view/PalettesLayer.h"
#include "shell/view/RootView.h"
#include "tests/app/scenes/AppFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
          Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget *widget, QPointF at)
{
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void drag(QWidget *widget, QPointF from, QPointF to)
{
    send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(widget, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton, Qt::NoButton);
    send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

template <typename T = QWidget>
T *shown(QWidget &root, const QString &name)
{
    auto *found = root.findChild<T *>(name);
    return found && found->isVisible() ? found : nullptr;
}

// Where a member's avatar answers on the map.
QPointF nodeOnScreen(PeopleCanvasModel &model, const QString &id)
{
    return model.viewport().toViewport(avatarGroupRect(model.layout().positions.value(id), false).center());
}

QString workspaceButton(Workspace workspace)
{
    switch (workspace) {
    case Workspace::Board:
        return u"shell.toolbar.Board"_s;
    case Workspace::Notes:
        return u"shell.toolbar.Notes"_s;
    case Workspace::People:
        return u"shell.toolbar.People"_s;
    default:
        return u"shell.toolbar.Calendar"_s;
    }
}

// A first run starts on the welcome screen: the user goes on without the tour, then to the
// calendar.
void pastTheWelcome(Application &a)
{
    auto *without = a.app.mainWindow().findChild<QAbstractButton *>(u"shell.welcome.withoutTour"_s);
    if (without && without->isVisible())
        without->click();
    if (!QTest::qWaitFor([&a] {
            const QWidget *welcome = a.app.mainWindow().findChild<QWidget *>(u"shell.welcome"_s);
            return !welcome || !welcome->isVisible();
        }))
        qFatal("the welcome screen stayed");
    QApplication::setActiveWindow(&a.app.mainWindow());
    if (!QTest::qWaitForWindowActive(&a.app.mainWindow()))
        qFatal("the main window is not active");
    // It leads to the notes; the calendar is one click away.
    a.app.mainWindow().findChild<QAbstractButton *>(u"shell.toolbar.Calendar"_s)->click();
}

bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// The controls Tab visits inside `card`, in the order it visits them, from the focused one.
QList<QWidget *> tabOrder(QWidget &card)
{
    QList<QWidget *> visited;
    QWidget *start = QApplication::focusWidget();
    for (int step = 0; step < 60 && start; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start || visited.contains(now))
            break;
        visited.append(now);
    }
    visited.prepend(start);
    Q_UNUSED(card);
    return visited;
}

// Whether `b` comes after `a` in reading order: below it, or on its row and to its right.
bool readsAfter(const QWidget *a, const QWidget *b, const QWidget &card)
{
    const QRect ra(a->mapTo(&card, QPoint()), a->size());
    const QRect rb(b->mapTo(&card, QPoint()), b->size());
    const bool sameRow = rb.top() < ra.bottom() && ra.top() < rb.bottom();
    return sameRow ? rb.left() >= ra.left() : rb.top() >= ra.top();
}

// The program over a world of the test's own that listens for later starts on a socket in
// `runtime`, as a started program does.
struct ListeningApplication {
    EnvironmentFixture world{AuthorizationStatus::FullAccess};
    QTemporaryDir runtime{temporaryHome() + u"/runtime-XXXXXX"_s};
    SingleInstance instance{u"talvor"_s, runtime.path() + u"/talvor-%1.socket"_s.arg(::getuid())};
    int quits = 0;
    TalvorApp app{instance, world.options(), [this] { ++quits; }};
};

} // namespace

Q_DECLARE_METATYPE(talvor::Workspace)
Q_DECLARE_METATYPE(talvor::ShellHost::Palette)
Q_DECLARE_METATYPE(std::optional<talvor::WorkspaceLink>)

class AppReachTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localization::shared().setLanguage(Localization::Language::English); }

    // Each palette the user opens has its first text field focused, and Tab walks the card in
    // reading order and stays in it.
    void palettesOpenOnTheirFirstField_data()
    {
        QTest::addColumn<ShellHost::Palette>("palette");
        QTest::newRow("search") << ShellHost::Palette::QuickPanel;
        QTest::newRow("quick add") << ShellHost::Palette::QuickAdd;
        QTest::newRow("new reminder") << ShellHost::Palette::NewReminder;
        QTest::newRow("new folder") << ShellHost::Palette::NewFolder;
        QTest::newRow("slot proposal") << ShellHost::Palette::SlotProposal;
    }

    void palettesOpenOnTheirFirstField()
    {
        QFETCH(ShellHost::Palette, palette);
        Application a(AuthorizationStatus::FullAccess);
        pastTheWelcome(a);
        MainWindow &window = a.app.mainWindow();
        window.resize(1180, 770);
        // As the user opens them: the keys, the toolbar's buttons.
        if (palette == ShellHost::Palette::QuickPanel)
            QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
        else if (palette == ShellHost::Palette::NewReminder)
            QTest::keyClick(window.windowHandle(), Qt::Key_N, Qt::ControlModifier);
        else if (palette == ShellHost::Palette::QuickAdd)
            shown<QAbstractButton>(window, u"shell.toolbar.Add"_s)->click();
        else if (palette == ShellHost::Palette::SlotProposal) {
            auto *slots = shown<QAbstractButton>(window, u"shell.toolbar.SuggestSlots"_s);
            QVERIFY(slots);
            slots->click();
        }
        else
            a.app.environment().interfaceState().setNewFolderShown(true);
        GlassModal *modal = a.app.rootView().palettes().modal(palette);
        QVERIFY(modal);
        QWidget *card = modal->content();
        QTRY_VERIFY(QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(isTextField(focused), qPrintable(QString::fromLatin1(focused->metaObject()->className()) + u" "_s + focused->objectName()));

        // Typing goes into the field.
        QTest::keyClicks(focused, u"lunch"_s);
        const QString typed = qobject_cast<QLineEdit *>(focused) ? qobject_cast<QLineEdit *>(focused)->text()
                              : qobject_cast<QTextEdit *>(focused) ? qobject_cast<QTextEdit *>(focused)->toPlainText()
                              : qobject_cast<QPlainTextEdit *>(focused)
                                  ? qobject_cast<QPlainTextEdit *>(focused)->toPlainText()
                                  : u"lunch"_s;
        QVERIFY(typed.contains(u"lunch"_s));

        QList<QWidget *> order = tabOrder(*card);
        for (QWidget *widget : order)
            QVERIFY2(card->isAncestorOf(widget), qPrintable(widget->objectName()));
        // Tab goes round: the round read from the card's first control on.
        const auto first = std::min_element(order.cbegin(), order.cend(), [card](QWidget *x, QWidget *y) {
            return readsAfter(x, y, *card) && !readsAfter(y, x, *card);
        });
        std::rotate(order.begin(), order.begin() + (first - order.cbegin()), order.end());
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(readsAfter(order.at(i - 1), order.at(i), *card),
                     qPrintable(order.at(i - 1)->objectName() + u" then "_s + order.at(i)->objectName()));
    }

    // "New note" puts the cursor into the note it made: what the user types next is the
    // note's text, not more notes.
    void aNewNoteTakesTheTyping()
    {
        Application a(AuthorizationStatus::FullAccess);
        pastTheWelcome(a);
        AppEnvironment &e = a.app.environment();
        MainWindow &window = a.app.mainWindow();
        QTest::keyClick(window.windowHandle(), Qt::Key_3, Qt::ControlModifier);
        auto *notes = window.findChild<NotesWorkspace *>();
        QVERIFY(notes);
        QTRY_VERIFY(!e.notes().folders().isEmpty());
        const qsizetype before = e.notes().allNotes().size();
        auto *button = shown<QAbstractButton>(*notes, u"notes.sidebar.newNote"_s);
        QVERIFY(button);
        button->setFocus();
        button->click();
        QTRY_COMPARE(e.notes().allNotes().size(), before + 1);
        QTRY_VERIFY(notes->editor().textView().hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), u"Buy milk"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(e.notes().allNotes().size(), before + 1);
        QVERIFY(notes->editor().textView().toPlainText().startsWith(u"Buy milk"_s));

        // The toolbar's "New note" does the same.
        auto *toolbarNew = shown<QAbstractButton>(window, u"shell.toolbar.NewNote"_s);
        QVERIFY(toolbarNew);
        toolbarNew->setFocus();
        toolbarNew->click();
        QTRY_COMPARE(e.notes().allNotes().size(), before + 2);
        QTRY_VERIFY(notes->editor().textView().hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(e.notes().allNotes().size(), before + 2);
    }

    // A talvor: link opened from the desktop through xdg-open and the entry ./scripts/run
    // installs starts the program a second time, which hands the link to the running one.
    void aLinkFromTheDesktopReachesTheRunningProgram()
    {
        if (QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty())
            QSKIP("no xdg-open");
        ListeningApplication a;
        QCOMPARE(a.instance.start({}), SingleInstance::Role::Primary);
        QVERIFY(a.instance.isListening());
        QVERIFY(QTest::qWaitForWindowExposed(&a.app.mainWindow()));
        QTRY_VERIFY(a.app.launched());

        // The second start's world: a home of its own, the same runtime folder.
        QTemporaryDir home(temporaryHome() + u"/desktop-XXXXXX"_s);
        QProcessEnvironment environment;
        environment.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"DISPLAY"_s, u":0"_s);
        environment.insert(u"XDG_DATA_HOME"_s, home.path() + u"/data"_s);
        environment.insert(u"XDG_DATA_DIRS"_s, home.path() + u"/data"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/config"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, a.runtime.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess install;
        install.setProcessEnvironment(environment);
        install.start(u"bash"_s, {u"-c"_s, u"source \"$0/scripts/lib.sh\" && talvor_install_desktop_entry \"$1\" \"$2\""_s,
                                  QStringLiteral(TALVOR_SOURCE_DIR), home.path() + u"/data"_s,
                                  QStringLiteral(TALVOR_PROGRAM)});
        QVERIFY(install.waitForFinished(30'000));
        QCOMPARE(install.exitCode(), 0);

        QProcess open;
        open.setProcessEnvironment(environment);
        open.start(u"xdg-open"_s, {u"talvor://people"_s});
        QVERIFY(open.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(a.app.environment().interfaceState().workspace(), Workspace::People, 30'000);
        // The second start exits once the running program has taken the link.
        QTRY_COMPARE_WITH_TIMEOUT(open.state(), QProcess::NotRunning, 30'000);
        QCOMPARE(open.exitCode(), 0);
    }

    void workspaceLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<WorkspaceLink>>("link");
        const auto to = [](Workspace w, std::optional<QString> project = std::nullopt) {
            return std::optional(WorkspaceLink{w, std::move(project)});
        };
        QTest::newRow("people") << u"talvor://people"_s << to(Workspace::People);
        QTest::newRow("a project") << u"talvor://people?project=p%201"_s << to(Workspace::People, u"p 1"_s);
        QTest::newRow("an empty project") << u"talvor://people?project="_s << to(Workspace::People);
        QTest::newRow("board") << u"talvor://board"_s << to(Workspace::Board);
        QTest::newRow("notes") << u"talvor://notes"_s << to(Workspace::Notes);
        QTest::newRow("meetings") << u"talvor://meetings"_s << to(Workspace::Meetings);
        QTest::newRow("scheme in capitals") << u"TALVOR://people"_s << to(Workspace::People);
        QTest::newRow("the widget's calendar") << u"talvor://calendar"_s << std::optional<WorkspaceLink>();
        QTest::newRow("quick panel") << u"talvor://capture"_s << std::optional<WorkspaceLink>();
        QTest::newRow("another scheme") << u"https://people"_s << std::optional<WorkspaceLink>();
        QTest::newRow("project on the board") << u"talvor://board?project=p1"_s << to(Workspace::Board);
    }

    void workspaceLinks()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<WorkspaceLink>, link);
        QCOMPARE(WorkspaceLink::parse(QUrl(url), u"talvor"_s), link);
    }

    // From the calendar, every workspace comes by its toolbar button, by its key and by its
    // View menu item, and each of them leads back.
    void everyWorkspaceComesByAClickAKeyAndTheMenu_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<int>("digit");
        QTest::newRow("board") << Workspace::Board << int(Qt::Key_2);
        QTest::newRow("notes") << Workspace::Notes << int(Qt::Key_3);
        QTest::newRow("people") << Workspace::People << int(Qt::Key_4);
        QTest::newRow("meetings") << Workspace::Meetings << int(Qt::Key_5);
    }

    void everyWorkspaceComesByAClickAKeyAndTheMenu()
    {
        QFETCH(Workspace, workspace);
        QFETCH(int, digit);
        Application a(AuthorizationStatus::FullAccess);
        pastTheWelcome(a);
        InterfaceState &state = a.app.environment().interfaceState();
        MainWindow &window = a.app.mainWindow();
        QCOMPARE(state.workspace(), Workspace::Calendar);

        QTest::keyClick(window.windowHandle(), Qt::Key(digit), Qt::ControlModifier);
        QCOMPARE(state.workspace(), workspace);
        QVERIFY(a.app.commands().workspace(workspace)->isChecked());
        QTest::keyClick(window.windowHandle(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(state.workspace(), Workspace::Calendar);

        // The View menu lists it with its key.
        QMenu *view = nullptr;
        for (QAction *menu : window.menuBar()->actions())
            if (menu->text() == u"View"_s)
                view = menu->menu();
        QVERIFY(view);
        QVERIFY(view->actions().contains(a.app.commands().workspace(workspace)));
        QCOMPARE(a.app.commands().workspace(workspace)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(digit)));
        a.app.commands().workspace(workspace)->trigger();
        QCOMPARE(state.workspace(), workspace);
        state.setWorkspace(Workspace::Calendar);

        // The meetings workspace has no button of its own (the menu item is its click); the
        // others a button of the floating toolbar.
        if (workspace == Workspace::Meetings)
            return;
        auto *button = shown<QAbstractButton>(window, workspaceButton(workspace));
        QVERIFY(button);
        button->click();
        QCOMPARE(state.workspace(), workspace);
        // And the way back, from the people workspace's own toolbar there.
        auto *back = workspace == Workspace::People ? shown<QAbstractButton>(window, u"people.toolbar.calendar"_s)
                                                    : shown<QAbstractButton>(window, u"shell.toolbar.Calendar"_s);
        QVERIFY(back);
        back->click();
        QCOMPARE(state.workspace(), Workspace::Calendar);
    }

    // From the calendar, Ctrl+5 shows the notes screen with the transcripts; the meeting
    // recording opens from there by the toolbar's transcript button, by Shift+Ctrl+R and by
    // the View menu, and closing it leaves the transcripts in place.
    void theMeetingsWorkspaceListsTranscriptsAndOpensTheRecording()
    {
        Application a(AuthorizationStatus::FullAccess);
        pastTheWelcome(a);
        InterfaceState &state = a.app.environment().interfaceState();
        MainWindow &window = a.app.mainWindow();
        QTest::keyClick(window.windowHandle(), Qt::Key_5, Qt::ControlModifier);
        QCOMPARE(state.workspace(), Workspace::Meetings);
        auto *notes = window.findChild<NotesWorkspace *>();
        QVERIFY(notes && notes->isVisible());
        QCOMPARE(notes->sidebar().kindFilter(), NoteKindFilter::Transcripts);
        QCOMPARE(shown<SymbolLabel>(window, u"notes.sidebar.heading"_s)->text(), u"Meetings"_s);
        QVERIFY(!state.transcriptionShown());

        const auto closePanel = [&] {
            state.setTranscriptionShown(false);
            QCOMPARE(state.workspace(), Workspace::Meetings);
            QVERIFY(notes->isVisible());
        };
        auto *transcript = shown<QAbstractButton>(window, u"shell.toolbar.Transcript"_s);
        QVERIFY(transcript);
        transcript->click();
        QVERIFY(state.transcriptionShown());
        QTRY_VERIFY(shown(window, u"transcription.panel"_s));
        closePanel();

        QTest::keyClick(window.windowHandle(), Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
        QVERIFY(state.transcriptionShown());
        closePanel();

        QMenu *view = nullptr;
        for (QAction *menu : window.menuBar()->actions())
            if (menu->text() == u"View"_s)
                view = menu->menu();
        QVERIFY(view && view->actions().contains(a.app.commands().recordMeeting()));
        QCOMPARE(a.app.commands().recordMeeting()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        a.app.commands().recordMeeting()->trigger();
        QVERIFY(state.transcriptionShown());
        closePanel();

        // The notes workspace shows every note again.
        QTest::keyClick(window.windowHandle(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(notes->sidebar().kindFilter(), NoteKindFilter::All);
        QCOMPARE(shown<SymbolLabel>(window, u"notes.sidebar.heading"_s)->text(), u"Notes"_s);
    }

    // Tab from the calendar reaches every button of the floating toolbar, so that what they
    // open comes by the keyboard too.
    void theToolbarIsInTheTabChain()
    {
        Application a(AuthorizationStatus::FullAccess);
        pastTheWelcome(a);
        MainWindow &window = a.app.mainWindow();
        auto *toolbar = window.findChild<WorkspaceFloatingToolbar *>();
        QVERIFY(toolbar);
        QSet<QWidget *> reached;
        QWidget *start = window.nextInFocusChain();
        QWidget *at = start;
        for (int step = 0; step < 2000; ++step) {
            if (at->isVisible() && at->focusPolicy() & Qt::TabFocus && at->isEnabled())
                reached.insert(at);
            at = at->nextInFocusChain();
            if (at == start)
                break;
        }
        for (ToolBarButton *button : toolbar->findChildren<ToolBarButton *>()) {
            if (button->isVisible())
                QVERIFY2(reached.contains(button), qPrintable(button->objectName()));
        }
    }

    // The people workspace and each of its screens, reached from the calendar by the user's
    // own clicks and keys: the projects, a new project's map, its members, the inspector, the
    // project settings, a link, a group, the project chat and the contacts.
    void everyPeopleScreenIsReachedFromTheCalendar()
    {
        Application a(AuthorizationStatus::FullAccess);
        pastTheWelcome(a);
        AppEnvironment &e = a.app.environment();
        MainWindow &window = a.app.mainWindow();
        window.resize(1180, 770);
        QCOMPARE(e.interfaceState().workspace(), Workspace::Calendar);
        shown<QAbstractButton>(window, u"shell.toolbar.People"_s)->click();
        auto *people = window.findChild<PeopleWorkspace *>();
        QVERIFY(people);
        QTRY_VERIFY(people->isVisible());

        // A new project from the toolbar, named in place.
        shown<QAbstractButton>(window, u"people.toolbar.newProject"_s)->click();
        QLineEdit *name = people->projectsSidebar()->nameField();
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, u"Garden"_s);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(people->canvas() && people->canvas()->isVisible());
        PeopleCanvasView *canvas = people->canvas();
        QCOMPARE(e.people().projects().size(), 1);
        // The map's sheets stand in the window's overlay, over the whole window.
        PopoverLayer &sheets = a.app.rootView().popoverLayer();

        // Two members, each typed into the add-member panel.
        for (const QString &member : {u"Ann Lee"_s, u"Ben Roe"_s}) {
            shown<QAbstractButton>(*canvas, u"people.canvas.member"_s)->click();
            auto *panel = sheets.findChild<AddMemberPanel *>();
            QVERIFY(panel);
            QTRY_VERIFY(panel->queryField()->hasFocus());
            QTest::keyClicks(panel->queryField(), member);
            QTest::keyClick(panel->queryField(), Qt::Key_Return);
            QTest::keyClick(panel->queryField(), Qt::Key_Return);
            QTRY_VERIFY(!sheets.findChild<AddMemberPanel *>());
        }
        PeopleCanvasModel &model = canvas->model();
        QCOMPARE(model.project().members.size(), 2);
        const QString ann = model.project().members.at(0);
        const QString ben = model.project().members.at(1);
        QTRY_COMPARE(canvas->map()->nodeAt(nodeOnScreen(model, ann)), ann);

        // A click on a member opens the inspector.
        click(canvas->map(), nodeOnScreen(model, ann));
        QTRY_VERIFY(sheets.findChild<PersonInspector *>());
        model.setInspectedPersonID(std::nullopt);

        shown<QAbstractButton>(*canvas, u"people.canvas.settings"_s)->click();
        QVERIFY(sheets.findChild<ProjectSettingsPanel *>());
        model.setShowsProjectSettings(false);

        shown<QAbstractButton>(*canvas, u"people.canvas.link"_s)->click();
        click(canvas->map(), nodeOnScreen(model, ann));
        click(canvas->map(), nodeOnScreen(model, ben));
        auto *linkForm = sheets.findChild<LinkForm *>();
        QVERIFY(linkForm);
        shown<QAbstractButton>(*linkForm, u"people.linkForm.cancel"_s)->click();

        shown<QAbstractButton>(*canvas, u"people.canvas.group"_s)->click();
        const QPointF at = nodeOnScreen(model, ann);
        drag(canvas->map(), at + QPointF(-80, -80), at + QPointF(80, 80));
        QVERIFY(sheets.findChild<GroupForm *>(u"people.groupForm"_s));
        QTest::keyClick(canvas, Qt::Key_Escape);

        // The chat asks for its model where none is installed.
        shown<QAbstractButton>(*canvas, u"people.canvas.ai"_s)->click();
        QCOMPARE(e.interfaceState().requiredModel(), std::optional(RequiredModel::Language));
        QMessageBox *prompt = nullptr;
        QTRY_VERIFY((prompt = window.findChild<QMessageBox *>(u"shell.prompt.model"_s)) && prompt->isVisible());
        for (QAbstractButton *button : prompt->buttons())
            if (prompt->buttonRole(button) == QMessageBox::RejectRole)
                button->click();
        QTRY_VERIFY(!e.interfaceState().requiredModel());

        // The calendar and back to the same map.
        shown<QAbstractButton>(*people, u"people.toolbar.calendar"_s)->click();
        QCOMPARE(e.interfaceState().workspace(), Workspace::Calendar);
        shown<QAbstractButton>(window, u"shell.toolbar.People"_s)->click();
        QCOMPARE(e.interfaceState().workspace(), Workspace::People);
        QTRY_VERIFY(people->canvas() && people->canvas()->isVisible());

        shown<QAbstractButton>(*people, u"people.mode.contacts"_s)->click();
        QTRY_VERIFY(people->findChild<ContactsSidebar *>() && people->findChild<ContactsSidebar *>()->isVisible());
        shown<QAbstractButton>(*people, u"people.toolbar.calendar"_s)->click();
        QCOMPARE(e.interfaceState().workspace(), Workspace::Calendar);

        // The link of the project brings its map.
        const QString project = e.people().projects().constFirst().id;
        e.people().setSelectedProjectID(std::nullopt);
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://people?project="_s + project));
        QCOMPARE(e.interfaceState().workspace(), Workspace::People);
        QCOMPARE(e.people().selectedProjectID(), std::optional(project));
        QTRY_VERIFY(people->canvas() && people->canvas()->isVisible());
        // A project the graph does not have chooses none.
        e.interfaceState().setWorkspace(Workspace::Calendar);
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://people?project=gone"_s));
        QCOMPARE(e.interfaceState().workspace(), Workspace::People);
        QCOMPARE(e.people().selectedProjectID(), std::optional(project));
    }
};

TALVOR_TEST_MAIN(AppReachTest)
#include "tst_appreach.moc"
