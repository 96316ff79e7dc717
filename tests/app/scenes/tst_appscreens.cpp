#include "app/scenes/ExtensionButtonStyle.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "calendar/canvas/view/FocusControl.h"
#include "localization/BuiltInTranslations.h"
#include "localization/Localization.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/view/ReminderRowView.h"
#include "shell/chrome/EmptyState.h"
#include "shell/chrome/SidebarCard.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "shell/model/LiveOnboarding.h"
#include "shell/model/MainWindowState.h"
#include "toolkit/CheckBoxFrameStyle.h"
#include "toolkit/OverlayHost.h"
#include "toolkit/Popover.h"
#include "toolkit/PopoverLayer.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/ToolBarButton.h"
#include "shell/view/LiveOnboardingCard.h"
#include "shell/view/MenuBarView.h"
#include "shell/view/RootView.h"
#include "shell/view/ToastLayer.h"
#include "slots/view/SlotProposalPanel.h"
#include "tests/app/scenes/AppFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The window sizes every screen is looked at in: the least the window allows and the size a
// first run opens at.
const QSize minimumSize(900, 600);
const QSize firstRunSize(1180, 770);

// The texts under `root` that are cut: a wrapped one lower than its text at its width, a
// one-line one narrower than its text unless it ends in an ellipsis.
QStringList clippedTexts(const QWidget &root)
{
    QStringList clipped;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const auto *shell = qobject_cast<const ShellLabel *>(label);
        const bool cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                           : label->width() < label->sizeHint().width() && !(shell && shell->isElided());
        if (cut)
            clipped.append(u"%1 (%2x%3, needs %4x%5)"_s.arg(label->text())
                               .arg(label->width())
                               .arg(label->height())
                               .arg(label->sizeHint().width())
                               .arg(label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height()));
    }
    return clipped;
}

QRect frameIn(const QWidget &widget, const QWidget &ancestor)
{
    return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

// Three reminders with long titles, so that the sidebar has something to lay out, added as
// the user would.
void addReminderTasks(Application &a)
{
    RemindersViewModel &reminders = a.app.environment().reminders();
    for (const QString &title : {u"Send the quarterly report to Anna before the planning review"_s, u"Buy stamps"_s,
                                 u"Call the plumber about the kitchen sink"_s}) {
        if (!waitForTask(reminders.addReminder(title, std::nullopt, std::nullopt)))
            qFatal("cannot add a reminder");
    }
}

// The list builds rows only for what its column shows, so this waits with the calendar shown;
// the section around the rows grows to them a turn of the event loop later.
void waitForReminderRows(Application &a)
{
    if (!QTest::qWaitFor([&a] {
            const QList<ReminderRowView *> rows = a.app.mainWindow().findChildren<ReminderRowView *>();
            return rows.size() == 3 && std::all_of(rows.begin(), rows.end(), [](const ReminderRowView *row) {
                       return row->visibleRegion().boundingRect() == row->rect();
                   });
        }))
        qFatal("the program did not show the reminders");
}

void addReminders(Application &a)
{
    addReminderTasks(a);
    waitForReminderRows(a);
}

// The scheme for the program's own theme setting, which the window follows.
void useScheme(Application &a, Scheme scheme)
{
    applyScheme(scheme);
    a.app.environment().settings().setTheme(scheme == Scheme::Dark ? AppSettings::Theme::Dark
                                                                   : AppSettings::Theme::Light);
}

Popover &tourPopover(Application &a)
{
    return *qobject_cast<Popover *>(a.app.rootView().overlayHost().layer(OverlayHost::Layer::Onboarding));
}

// Waits for the card of `step`, letting the pause between two cards run out on the clock.
bool waitForCard(Application &a, LiveOnboardingStep step)
{
    Popover &popover = tourPopover(a);
    return QTest::qWaitFor([&] {
        a.world.clock().advance(LiveOnboarding::stepDelaySeconds);
        const auto *card = qobject_cast<LiveOnboardingCard *>(popover.content());
        return popover.isVisible() && card && card->step() == step;
    });
}

void addSizeAndSchemeRows()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Scheme>("scheme");
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        QTest::addRow("minimum-%s", qPrintable(schemeName(scheme))) << minimumSize << scheme;
        QTest::addRow("first-run-%s", qPrintable(schemeName(scheme))) << firstRunSize << scheme;
    }
}

QString sizeName(QSize size)
{
    return size == minimumSize ? u"minimum"_s : u"first-run"_s;
}

} // namespace

class AppScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The style the program runs with.
    void initTestCase() { QApplication::setStyle(new ExtensionButtonStyle(new CheckBoxFrameStyle)); }

    // Every screen starts in the system's language (English here) with no notes file: the
    // notes folder a screen made is named in the language it ran in, and the test home is the
    // same for every screen.
    void cleanup()
    {
        Localization::shared().setLanguage(Localization::Language::System);
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/Notes"_s).removeRecursively();
    }

    // The welcome screen and the calendar in each language the tables translate, with fonts
    // that show them; the window's own words come from the tables.
    void languages_data()
    {
        QTest::addColumn<Localization::Language>("language");
        for (const Localization::Language language :
             {Localization::Language::Chinese, Localization::Language::Japanese, Localization::Language::Spanish,
              Localization::Language::German})
            QTest::newRow(qPrintable(Localization::rawValue(language))) << language;
    }

    void languages()
    {
        QFETCH(Localization::Language, language);
        Localization::shared().setLanguage(language);
        const QString code = Localization::localeIdentifier(language).left(2);
        const auto translated = [language](const QString &english) {
            return builtInTranslationTables().texts.value(english).value(language);
        };
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, Scheme::Light);
        a.app.mainWindow().resize(firstRunSize);
        QTRY_COMPARE(a.app.mainWindow().size(), firstRunSize);
        QApplication::processEvents();
        QCOMPARE(a.welcomeStart()->text(), translated(u"Start tour"_s));
        QCOMPARE(a.app.mainWindow().locale().name(), Localization::localeIdentifier(language));
        saveScreen(a.app.mainWindow(), u"app-welcome-%1"_s.arg(code), Scheme::Light);

        a.app.environment().settings().setWelcomeShown(true);
        addReminders(a);
        RootView &root = a.app.rootView();
        QTRY_VERIFY(root.isSidebarShown());
        QApplication::processEvents();
        const QStringList sidebarCut = clippedTexts(*root.findChild<QWidget *>(u"shell.sidebarColumn"_s));
        QVERIFY2(sidebarCut.isEmpty(), qPrintable(sidebarCut.join(u"; ")));
        saveScreen(a.app.mainWindow(), u"app-calendar-%1"_s.arg(code), Scheme::Light);
    }

    // Every settings pane in the settings window over the program's own services.
    void settingsPanes_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::newRow("light") << Scheme::Light;
        QTest::newRow("dark") << Scheme::Dark;
    }
    void settingsPanes()
    {
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        a.app.environment().settings().setWelcomeShown(true);
        addReminderTasks(a);
        using Destination = SettingsDestination;
        const QList<std::pair<Destination, QString>> panes{
            {Destination::General, u"general"_s},   {Destination::AiModels, u"aimodels"_s},
            {Destination::PrivacyDiagnostics, u"privacy"_s}, {Destination::Invites, u"invites"_s},
            {Destination::Sharing, u"sharing"_s},   {Destination::Planning, u"planning"_s},
            {Destination::Lists, u"lists"_s},       {Destination::Trash, u"trash"_s},
            {Destination::Support, u"support"_s}};
        for (const auto &[destination, name] : panes) {
            a.app.environment().interfaceState().openSettings(destination);
            QWidget *window = nullptr;
            QTRY_VERIFY((window = shownSettingsWindow()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            saveScreen(*window, u"settings-window-%1"_s.arg(name), scheme);
        }
    }

    // The calendar with the reminders column and the notes panel open.
    void calendar_data() { addSizeAndSchemeRows(); }

    void calendar()
    {
        QFETCH(QSize, size);
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        a.app.environment().settings().setWelcomeShown(true);
        a.app.mainWindow().resize(size);
        RootView &root = a.app.rootView();
        if (size == firstRunSize) {
            addReminders(a);
            QTRY_VERIFY(root.isSidebarShown());
        } else {
            // The smallest window: the reminders column gives way to the week, the header
            // offers it back.
            addReminderTasks(a);
            QTRY_VERIFY(!root.isSidebarShown());
            QVERIFY(a.headerButton(u"sidebar"_s));
        }
        QVERIFY(root.isContextPanelShown());
        QTRY_COMPARE(a.app.mainWindow().size(), size);
        QApplication::processEvents();
        const QWidget *canvas = root.findChild<QWidget *>(u"shell.calendarCanvas"_s);
        QVERIFY2(canvas->width() >= MainWindowState::calendarLeastWidth, qPrintable(QString::number(canvas->width())));

        const QWidget *sidebar = root.findChild<QWidget *>(u"shell.sidebarColumn"_s);
        const QStringList sidebarCut = clippedTexts(*sidebar);
        QVERIFY2(sidebarCut.isEmpty(), qPrintable(sidebarCut.join(u"; ")));
        // The toolbar lies over the calendar, clear of the notes panel's card.
        const WorkspaceFloatingToolbar &toolbar = root.toolbar();
        const QRect capsule = toolbar.capsuleRect().translated(toolbar.mapTo(&root, QPoint(0, 0)));
        const auto *panel = root.findChild<SidebarCard *>(u"shell.contextPanel"_s);
        const QRect card = panel->cardRect().translated(panel->mapTo(&root, QPoint(0, 0)));
        const QRect detail = frameIn(*root.findChild<QWidget *>(u"shell.detail"_s), root);
        QVERIFY(!capsule.intersects(card));
        QVERIFY(detail.contains(capsule));
        // Where there is room beside the panel it stays beside it.
        if (size == firstRunSize)
            QVERIFY(capsule.right() < card.left());
        saveScreen(a.app.mainWindow(), u"app-calendar-%1"_s.arg(sizeName(size)), scheme);
    }

    // A new event open in the editor: every control of the editor lies in the window and can be
    // reached, and the week keeps columns a title fits in.
    void eventEditor_data() { addSizeAndSchemeRows(); }

    void eventEditor()
    {
        QFETCH(QSize, size);
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        a.app.environment().settings().setWelcomeShown(true);
        a.app.mainWindow().resize(size);
        addReminderTasks(a);
        RootView &root = a.app.rootView();
        QTRY_COMPARE(a.app.mainWindow().size(), size);
        root.findChild<QAbstractButton *>(u"shell.toolbar.NewEvent"_s)->click();
        QWidget *inspector = nullptr;
        QTRY_VERIFY((inspector = root.findChild<QWidget *>(u"inspector"_s)) && inspector->isVisible());
        // In the smallest window the reminders column gives way to the week, and the header
        // offers it back.
        const QWidget *column = root.findChild<QWidget *>(u"shell.sidebarColumn"_s);
        if (size == minimumSize) {
            QTRY_VERIFY(!column->isVisible());
            QVERIFY(a.headerButton(u"sidebar"_s));
        } else {
            QVERIFY(column->isVisible());
        }
        QApplication::processEvents();
        saveScreen(a.app.mainWindow(), u"app-editor-%1"_s.arg(sizeName(size)), scheme);

        const QRect window = a.app.mainWindow().rect();
        auto *save = inspector->findChild<QPushButton *>(u"inspector.save"_s);
        QVERIFY(save && save->isVisible());
        QVERIFY2(window.contains(frameIn(*save, a.app.mainWindow())),
                 qPrintable(u"save at %1,%2"_s.arg(frameIn(*save, a.app.mainWindow()).x()).arg(frameIn(*save, a.app.mainWindow()).y())));
        // On the panel's card, not past its edge.
        const auto *panel = root.findChild<SidebarCard *>(u"shell.contextPanel"_s);
        const QRect card = panel->cardRect().translated(panel->mapTo(&a.app.mainWindow(), QPoint(0, 0)));
        for (const char *name : {"inspector.save", "inspector.cancel", "inspector.title", "inspector.calendar"}) {
            auto *control = inspector->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(control && card.contains(frameIn(*control, a.app.mainWindow())), name);
        }
        // Asked for from the header, the column comes back beside the editor and stays.
        if (size == minimumSize) {
            a.headerButton(u"sidebar"_s)->click();
            QTRY_VERIFY(column->isVisible());
            QVERIFY(root.isSidebarShown());
            QVERIFY(!a.headerButton(u"sidebar"_s));
        }
        // Seven days a date fits in.
        const QWidget *canvas = root.findChild<QWidget *>(u"shell.calendarCanvas"_s);
        QVERIFY2(canvas->width() >= MainWindowState::calendarLeastWidth, qPrintable(QString::number(canvas->width())));
        // The toolbar stays off the editor's buttons.
        const WorkspaceFloatingToolbar &toolbar = root.toolbar();
        const QRect capsule = toolbar.capsuleRect().translated(toolbar.mapTo(&a.app.mainWindow(), QPoint(0, 0)));
        QVERIFY(!capsule.intersects(frameIn(*save, a.app.mainWindow())));
    }

    // The meetings workspace: the transcription panel over the window, its texts whole.
    void meetings_data() { addSizeAndSchemeRows(); }

    void meetings()
    {
        QFETCH(QSize, size);
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        a.app.environment().settings().setWelcomeShown(true);
        a.app.mainWindow().resize(size);
        QTRY_COMPARE(a.app.mainWindow().size(), size);
        a.app.environment().interfaceState().setWorkspace(Workspace::Meetings);
        QApplication::processEvents();
        // The notes screen with the transcripts, whole at every size.
        auto *notes = a.app.mainWindow().findChild<QWidget *>(u"shell.workspace.%1"_s.arg(int(Workspace::Notes)));
        QVERIFY(notes && notes->isVisible());
        const QStringList notesCut = clippedTexts(*notes);
        QVERIFY2(notesCut.isEmpty(), qPrintable(notesCut.join(u"; ")));
        // The default folder is named in the interface language, whatever a screen before
        // this one ran in.
        auto *folders = notes->findChild<QListWidget *>(u"notes.sidebar.folders"_s);
        QVERIFY(folders);
        QTRY_COMPARE(folders->count(), 1);
        QCOMPARE(folders->item(0)->text(), u"Notes  (0)"_s);
        // Nothing of the notes lies under the floating toolbar.
        const WorkspaceFloatingToolbar &toolbar = a.app.rootView().toolbar();
        QVERIFY(toolbar.isVisible());
        const QWidget &window = a.app.mainWindow();
        const QRect capsule = toolbar.capsuleRect().translated(toolbar.mapTo(&window, QPoint(0, 0)));
        for (const char *name : {"notes.sidebar.cloudSwitch", "notes.sidebar.cloudStatus", "notes.sidebar.newNote"}) {
            const auto *control = notes->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY(control && control->isVisible());
            QVERIFY2(!QRect(control->mapTo(&window, QPoint()), control->size()).intersects(capsule), name);
        }
        saveScreen(a.app.mainWindow(), u"meetings-notes-app-%1"_s.arg(sizeName(size)), scheme);
        a.app.mainWindow().findChild<QAbstractButton *>(u"shell.toolbar.Transcript"_s)->click();
        QTRY_VERIFY(a.app.mainWindow().findChild<QWidget *>(u"transcription.panel"_s));
        QTest::qWait(20);
        QTRY_VERIFY(!a.app.environment().meetingTranscriber().isCheckingRecovery());
        // The views the check replaced are gone, the start view is up.
        QTest::qWait(20);
        QWidget *start = nullptr;
        QTRY_VERIFY((start = a.app.mainWindow().findChild<QWidget *>(u"transcription.start"_s)) && start->isVisible());
        // The card has come in: it is drawn without its entrance's effect.
        QWidget *card = a.app.mainWindow().findChild<QWidget *>(u"transcription.card"_s);
        QVERIFY(card);
        QTRY_VERIFY(!card->graphicsEffect());
        QApplication::processEvents();
        const QStringList cut = clippedTexts(*a.app.mainWindow().findChild<QWidget *>(u"transcription.panel"_s));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
        saveScreen(a.app.mainWindow(), u"meetings-app-%1"_s.arg(sizeName(size)), scheme);
    }

    // The focus timer's popover opens in the window's popover layer, below the toasts: a toast
    // shown while it is open is drawn over it, and the toast's action takes the click there.
    void popoverUnderAToast_data() { addSchemeRows(); }

    void popoverUnderAToast()
    {
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        AppEnvironment &e = a.app.environment();
        e.settings().setWelcomeShown(true);
        QWidget &window = a.app.mainWindow();
        window.resize(firstRunSize);
        QTRY_COMPARE(window.size(), firstRunSize);
        RootView &root = a.app.rootView();
        FocusControl *focus = nullptr;
        QTRY_VERIFY((focus = root.findChild<FocusControl *>()) && focus->isVisible());
        focus->button()->click();
        auto *popover = root.findChild<Popover *>(u"calendar.focus.popover"_s);
        QVERIFY(popover && popover->isOpen());
        QCOMPARE(popover->parentWidget(), &root.popoverLayer());
        QCOMPARE(frameIn(*popover, window), frameIn(root.overlayHost(), window));

        int undone = 0;
        e.toasts().show(u"Reminder deleted"_s, false, {ToastCenter::Action {u"Undo"_s, [&undone] { ++undone; }}});
        auto *toasts = qobject_cast<ToastLayer *>(root.overlayHost().layer(OverlayHost::Layer::Toasts));
        QTRY_VERIFY(toasts->shownToastID() && toasts->actionRects().size() == 1);
        const QObjectList layers = root.overlayHost().children();
        QVERIFY(layers.indexOf(&root.popoverLayer()) < layers.indexOf(toasts));
        const QPoint action = toasts->mapTo(&window, toasts->actionRects().first().center());
        QCOMPARE(window.childAt(action), toasts);
        // Elsewhere the open popover takes the click that closes it.
        QCOMPARE(window.childAt(QPoint(20, firstRunSize.height() / 2)), popover);
        // The pill has risen in.
        QTest::qWait(ToastLayer::appearMilliseconds + 100);
        saveScreen(window, u"app-popover-toast"_s, scheme);

        QTest::mouseClick(toasts, Qt::LeftButton, {}, toasts->actionRects().first().center());
        QCOMPARE(undone, 1);
        QVERIFY(popover->isOpen());
    }

    // The slot proposal panel over the calendar: the free slots found for a meeting, then the
    // offer that waits for the guest's answer, each inside the window with its texts whole.
    void slotPanel_data() { addSizeAndSchemeRows(); }

    void slotPanel()
    {
        QFETCH(QSize, size);
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        AppEnvironment &e = a.app.environment();
        e.settings().setWelcomeShown(true);
        a.app.mainWindow().resize(size);
        QTRY_COMPARE(a.app.mainWindow().size(), size);
        // One offer waits, whatever an earlier row left in the test's home.
        for (const SlotProposal &left : e.proposals().proposals())
            QVERIFY(e.proposals().remove(left.id));
        SlotProposal waiting = SlotProposal::create(e.clock().now());
        waiting.guestEmail = u"anna.petrova@example.org"_s;
        waiting.guestName = u"Anna Petrova"_s;
        waiting.title = u"Quarterly planning review"_s;
        waiting.durationMinutes = 45;
        waiting.slots = {e.clock().now().addingSeconds(93600), e.clock().now().addingSeconds(180000)};
        QVERIFY(e.proposals().add(waiting));

        e.interfaceState().setSlotProposalShown(true);
        QWidget &window = a.app.mainWindow();
        auto *panel = window.findChild<SlotProposalPanel *>(u"slots.panel"_s);
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QTest::keyClicks(panel->findChild<QLineEdit *>(u"slots.compose.guest"_s), u"ben@example.org"_s);
        QTest::keyClicks(panel->findChild<QLineEdit *>(u"slots.compose.title"_s), u"Design sync"_s);
        panel->findChild<QAbstractButton *>(u"slots.compose.find"_s)->click();
        QTRY_COMPARE(panel->findChildren<QCheckBox *>(u"slots.compose.slot"_s).size(), 3);
        // The card follows its content's new height once the layout has run.
        QTRY_VERIFY2(clippedTexts(*panel).isEmpty(), qPrintable(clippedTexts(*panel).join(u"; ")));
        QVERIFY(window.rect().contains(frameIn(*panel, window)));
        saveScreen(window, u"slots-compose-%1"_s.arg(sizeName(size)), scheme);

        panel->showTab(SlotProposalPanel::Tab::Pending);
        QTRY_COMPARE(panel->findChildren<QWidget *>(u"slots.pending.card"_s).size(), 1);
        // The cards take the width the scroll bar leaves them.
        auto *scroll = panel->findChild<QScrollArea *>();
        QTRY_COMPARE(scroll->widget()->width(), scroll->viewport()->width());
        QTRY_VERIFY2(clippedTexts(*panel).isEmpty(), qPrintable(clippedTexts(*panel).join(u"; ")));
        QVERIFY(window.rect().contains(frameIn(*panel, window)));
        saveScreen(window, u"slots-pending-%1"_s.arg(sizeName(size)), scheme);
    }

    // The tray panel with its quick task field between the day's items and the bottom bar.
    void trayPanel_data() { addSchemeRows(); }

    void trayPanel()
    {
        QFETCH(Scheme, scheme);
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, scheme);
        a.app.environment().quickTask().setTitle(u"Pay rent"_s);
        MenuBarPanel &panel = a.app.trayPanel();
        panel.popUp(QPoint(700, 30));
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget *entry = a.app.trayView().quickTask();
        QTRY_VERIFY(entry && entry->isVisible());
        QVERIFY(panel.rect().contains(QRect(entry->mapTo(&panel, QPoint(0, 0)), entry->size())));
        saveScreen(panel, u"app-traypanel"_s, scheme);
    }

    // Without access the calendar says what is needed, its whole text shown.
    void accessState_data() { addSizeAndSchemeRows(); }

    void accessState()
    {
        QFETCH(QSize, size);
        QFETCH(Scheme, scheme);
        Application a;
        useScheme(a, scheme);
        a.app.environment().settings().setWelcomeShown(true);
        a.app.mainWindow().resize(size);
        QTRY_COMPARE(a.app.mainWindow().size(), size);
        QWidget *state = a.app.rootView().currentPage();
        QCOMPARE(state->objectName(), u"schedule-access-empty-state"_s);
        QApplication::processEvents();
        const QStringList cut = clippedTexts(*state);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
        const auto *message = state->findChild<QLabel *>(u"emptyState.message"_s);
        QVERIFY(message->width() <= EmptyState::maximumColumnWidth);
        QVERIFY(message->width() > EmptyState::maximumColumnWidth / 2);
        saveScreen(a.app.mainWindow(), u"app-access-%1"_s.arg(sizeName(size)), scheme);
    }

    // The whole tour at the first-run size, by keyboard: every step shows its card inside the
    // window and Return goes on.
    void tour()
    {
        Application a(AuthorizationStatus::FullAccess);
        useScheme(a, Scheme::Light);
        a.app.mainWindow().resize(firstRunSize);
        QTRY_COMPARE(a.app.mainWindow().size(), firstRunSize);
        addReminderTasks(a);
        QApplication::setActiveWindow(&a.app.mainWindow());
        a.welcomeStart()->click();
        waitForReminderRows(a);
        Popover &popover = tourPopover(a);
        const QList<LiveOnboardingStep> steps = LiveOnboardingSteps::all();
        for (qsizetype index = 0; index < steps.size(); ++index) {
            const LiveOnboardingStep step = steps.at(index);
            QVERIFY2(waitForCard(a, step), qPrintable(LiveOnboardingSteps::title(step)));
            const QRect cardFrame = popover.cardGeometry().translated(popover.mapTo(&a.app.mainWindow(), QPoint(0, 0)));
            QVERIFY2(a.app.mainWindow().rect().contains(cardFrame), qPrintable(LiveOnboardingSteps::title(step)));
            QApplication::processEvents();
            saveScreen(a.app.mainWindow(), u"tour-%1"_s.arg(index + 1), Scheme::Light);
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QTRY_COMPARE(a.app.environment().settings().onboardingStatus(), AppSettings::OnboardingStatus::Completed);
        QVERIFY(!popover.isVisible());
    }
};

TALVOR_TEST_MAIN(AppScreensTest)
#include "tst_appscreens.moc"
