#include "app/scenes/MeetingScene.h"
#include "app/scenes/TalvorApp.h"
#include "voice/meeting/MicrophoneConsent.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "voice/view/TranscriptionPanel.h"
#include "calendar/editors/session/EventEditorSession.h"
#include "capture/view/QuickTaskEntryView.h"
#include "capture/view/QuickTaskWindow.h"
#include "core/DurableFile.h"
#include "platform/desktop/FirstPaintWatch.h"
#include "platform/desktop/SingleInstance.h"
#include "settings/localdata/LocalDataInventory.h"
#include "settings/view/LocalDataSectionView.h"
#include "settings/view/SettingsView.h"
#include "shell/view/MenuBarView.h"
#include "shell/view/RootView.h"
#include "shell/window/WindowFrame.h"
#include "shell/window/WindowFrameSaver.h"
#include "tests/app/scenes/AppFixture.h"
#include "tests/support/FakeShortcutsPortal.h"
#include "tests/support/PrivatePulseServer.h"
#include "core/async/BlockingWait.h"
#include "notes/model/NotesViewModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/view/RemindersSidebarView.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Tells `note` every event the application delivers while it lives.
class EventTap : public QObject {
public:
    using Note = std::function<void(const QObject &watched, const QEvent &event)>;
    explicit EventTap(Note note) : m_note(std::move(note)) { qApp->installEventFilter(this); }
    ~EventTap() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_note(*watched, *event);
        return false;
    }

private:
    Note m_note;
};

// Clicks "Allow" in the consent box each time one shows, `times` times.
void allowConsent(QObject *context, int times)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, times]() mutable {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    button->click();
            }
            if (--times == 0)
                timer->deleteLater();
            return;
        }
    });
    timer->start();
}

// Answers the consent boxes with the roles of `answers`, one per box, and the access alert
// with "Not Now"; counts the alerts. Each box is answered in the program's own loop, where the
// deletion of a closed box runs before whatever awaited it goes on.
struct ScriptedConsent : QObject {
    QList<QMessageBox::ButtonRole> answers;
    int alerts = 0;

    explicit ScriptedConsent(QList<QMessageBox::ButtonRole> script) : answers(std::move(script))
    {
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, &ScriptedConsent::answerOne);
        timer->start();
    }

    void answerOne()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            const bool alert = box->objectName() == u"shell.prompt.access"_s;
            if (!alert && answers.isEmpty())
                return;
            const QMessageBox::ButtonRole role = alert ? QMessageBox::RejectRole : answers.takeFirst();
            alerts += alert ? 1 : 0;
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == role) {
                    button->click();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return;
                }
            }
        }
    }
};

// Runs the event loop, `act` its first event, until the program quits: the loop's answer, or 1
// when no quit came within 20 seconds.
int runUntilQuit(std::function<void()> act)
{
    QTimer::singleShot(0, qApp, std::move(act));
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(20000);
    return QCoreApplication::exec();
}

} // namespace

class TalvorAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The start paints the shown week's events before it reads anything else: at the first
    // paint of an event's block the calendar holds the event and not the reminder due the same
    // day, which the rest of the start reads after that paint.
    void theWeeksEventsArePaintedBeforeTheRestIsRead()
    {
        EnvironmentFixture world(AuthorizationStatus::FullAccess);
        AppEnvironment::Options options = world.options();
        QVERIFY(options.defaults->set(u"welcomeShown"_s, true));
        {
            EventStore other({world.root(), world.shareAccess(), &world.clock()});
            const EventPtr event = other.newEvent();
            event->setTitle(u"Standup"_s);
            event->setCalendar(*other.defaultCalendar(EntityType::Event));
            event->setStartDate(world.clock().now().addingSeconds(3600));
            event->setEndDate(world.clock().now().addingSeconds(5400));
            QVERIFY(other.saveEvent(event, Span::ThisEvent));
            const ReminderPtr reminder = other.newReminder();
            reminder->setTitle(u"Send the notes"_s);
            reminder->setCalendar(*other.defaultCalendar(EntityType::Reminder));
            reminder->setDueDateComponents(DateComponents::floatingMinute(world.clock().now().addingSeconds(7200)));
            QVERIFY(other.saveReminder(reminder));
        }

        TalvorApp *app = nullptr;
        std::optional<QList<PlannedItem>> painted;
        new FirstPaintWatch([](const QWidget &widget) { return widget.objectName().startsWith(u"calendar.block."_s); },
                            [&] { painted = app->environment().calendar().items(); });
        SingleInstance instance{u"talvor"_s, QString()};
        TalvorApp started(instance, options, [] {});
        app = &started;
        QTRY_VERIFY(painted);
        QCOMPARE(painted->size(), 1);
        QVERIFY(painted->first().asEvent());
        QTRY_VERIFY(started.launched());
        QCOMPARE(started.environment().calendar().items().size(), 2);
    }

    // The kept frame is the window's before it first shows: the views are laid out at the width
    // the window shows at, never at the first-run width first.
    void theWindowIsLaidOutAtItsKeptFrameFromTheStart()
    {
        EnvironmentFixture world(AuthorizationStatus::FullAccess);
        AppEnvironment::Options options = world.options();
        QVERIFY(options.defaults->set(u"welcomeShown"_s, true));
        QVERIFY(options.defaults->set(WindowFrameSaver::defaultsKey, WindowFrame::format(QRect(40, 40, 960, 640))));
        QList<int> widths;
        std::optional<EventTap> tap(std::in_place, [&widths](const QObject &watched, const QEvent &event) {
            if (event.type() == QEvent::Resize && watched.objectName() == u"shell.root"_s)
                widths.append(static_cast<const QResizeEvent &>(event).size().width());
        });
        SingleInstance instance{u"talvor"_s, QString()};
        TalvorApp started(instance, options, [] {});
        QVERIFY(QTest::qWaitForWindowExposed(&started.mainWindow()));
        QTRY_VERIFY(started.launched());
        tap.reset();
        QCOMPARE(started.mainWindow().width(), 960);
        QVERIFY(!widths.isEmpty());
        QCOMPARE(widths, QList<int>(widths.size(), 960));
    }

    // A user who allowed access before sees the calendar and the notes panel beside it from
    // the first frame: the access page never shows while the start reads access in.
    void aStartWithAccessAllowedBeforeNeverShowsTheAccessPage()
    {
        EnvironmentFixture world(AuthorizationStatus::FullAccess);
        AppEnvironment::Options options = world.options();
        QVERIFY(options.defaults->set(u"welcomeShown"_s, true));
        QStringList shown;
        std::optional<EventTap> tap(std::in_place, [&shown](const QObject &watched, const QEvent &event) {
            if (event.type() == QEvent::Show)
                shown.append(watched.objectName());
        });
        SingleInstance instance{u"talvor"_s, QString()};
        TalvorApp started(instance, options, [] {});
        QTRY_VERIFY(started.launched());
        tap.reset();
        QVERIFY(!shown.contains(u"schedule-access-empty-state"_s));
        QVERIFY(shown.contains(u"shell.calendarRow"_s));
        QVERIFY(started.rootView().isContextPanelShown());
    }

    // The meetings workspace's transcript button opens the transcription panel; the first
    // start asks for the microphone in the program's own dialog, and a yes is not asked again.
    void theMeetingsWorkspaceRecordsAfterTheMicrophoneQuestion()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        QWidget &window = a.app.mainWindow();
        e.settings().setWelcomeShown(true);
        e.interfaceState().setWorkspace(Workspace::Meetings);
        QCoreApplication::processEvents();
        QVERIFY(!e.interfaceState().transcriptionShown());
        auto *transcript = window.findChild<QAbstractButton *>(u"shell.toolbar.Transcript"_s);
        QVERIFY(transcript && transcript->isVisible());
        transcript->click();
        QVERIFY(e.interfaceState().transcriptionShown());
        QTRY_VERIFY(window.findChild<TranscriptionPanel *>());
        MeetingTranscriber &t = e.meetingTranscriber();
        QTRY_VERIFY(!t.isCheckingRecovery());
        // Closing the empty panel hides it; the button brings it back.
        window.findChild<QAbstractButton *>(u"transcription.close"_s)->click();
        QTRY_VERIFY(!e.interfaceState().transcriptionShown());
        QTRY_VERIFY(!window.findChild<TranscriptionPanel *>());
        transcript->click();
        QVERIFY(e.interfaceState().transcriptionShown());
        QTRY_VERIFY(window.findChild<TranscriptionPanel *>());
        QCoreApplication::processEvents();

        ScriptedConsent consent({QMessageBox::RejectRole});
        QPointer<QAbstractButton> start;
        QTRY_VERIFY((start = window.findChild<QAbstractButton *>(u"transcription.start.record"_s)) && start->isVisible());
        QVERIFY(!window.findChild<QWidget *>(u"transcription.start.microphoneDeclined"_s));
        start->click();
        QTRY_COMPARE(t.lastError(), std::optional(u"Microphone access denied"_s));
        QVERIFY(consent.answers.isEmpty());
        // The no is kept: the next start is refused without asking, and the start view says
        // how to allow the microphone.
        QVERIFY(e.defaults().contains(u"meetingMicrophoneConsent"_s));
        QVERIFY(!e.defaults().boolean(u"meetingMicrophoneConsent"_s));
        QTRY_VERIFY((start = window.findChild<QAbstractButton *>(u"transcription.start.record"_s)) && start->isVisible());
        start->click();
        QTRY_VERIFY(t.state() == MeetingTranscriber::State::Idle && t.lastError());
        QCoreApplication::processEvents();
        QPointer<QAbstractButton> allow;
        QTRY_VERIFY((allow = window.findChild<QAbstractButton *>(u"transcription.start.allowMicrophone"_s))
                    && allow->isVisible());
        allow->click();
        QVERIFY(e.defaults().boolean(u"meetingMicrophoneConsent"_s));
        QTRY_VERIFY(!window.findChild<QWidget *>(u"transcription.start.microphoneDeclined"_s));
        QVERIFY(waitForTask(e.requestMicrophone()));
        QTRY_VERIFY((start = window.findChild<QAbstractButton *>(u"transcription.start.record"_s)) && start->isVisible());
        start->click();
        // Without a sound server here the microphone does not open; no question is asked.
        QTRY_VERIFY(t.state() == MeetingTranscriber::State::Idle || t.state() == MeetingTranscriber::State::Recording);
        QCOMPARE(consent.alerts, 0);
        if (t.state() == MeetingTranscriber::State::Recording)
            waitForTask(t.stopMeetingRecording());
    }

    // The editor's Record opens the meeting recording titled after the event, from the
    // floating editor and from the one beside the calendar; the toolbar opens it untitled.
    void theEditorsRecordOpensTheMeetingTitledAfterTheEvent()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        QWidget &window = a.app.mainWindow();
        e.settings().setWelcomeShown(true);
        e.settings().setContextPanelShown(false);
        QCoreApplication::processEvents();
        const auto shownPanel = [&window]() -> TranscriptionPanel * {
            for (TranscriptionPanel *panel : window.findChildren<TranscriptionPanel *>()) {
                if (panel->isVisibleTo(&window))
                    return panel;
            }
            return nullptr;
        };
        const auto edit = [&e](const QString &title) {
            EditTarget event;
            event.title = title;
            event.start = Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
            event.end = event.start.addingSeconds(3600);
            e.eventEditor().setEventEditor(event);
            QCoreApplication::processEvents();
        };
        edit(u"Design review"_s);
        auto *modal = window.findChild<QWidget *>(u"editorLayer.modal"_s);
        QVERIFY(modal && modal->isVisible());
        auto *record = modal->findChild<QAbstractButton *>(u"inspector.record"_s);
        QVERIFY(record && record->isVisible());
        record->click();
        QVERIFY(!e.eventEditor().eventEditor());
        QVERIFY(e.interfaceState().transcriptionShown());
        QCOMPARE(e.interfaceState().transcriptionEventTitle(), u"Design review"_s);
        QTRY_VERIFY(shownPanel());
        QCOMPARE(shownPanel()->eventTitle(), u"Design review"_s);

        // Another event's Record while nothing was recorded yet opens the panel afresh.
        e.settings().setContextPanelShown(true);
        edit(u"Standup"_s);
        auto *panel = window.findChild<QWidget *>(u"shell.contextPanel"_s);
        QVERIFY(panel && panel->isVisible());
        QPointer<QAbstractButton> embedded;
        QTRY_VERIFY(embedded = panel->findChild<QAbstractButton *>(u"inspector.record"_s));
        embedded->click();
        QVERIFY(!e.eventEditor().eventEditor());
        QTRY_VERIFY(shownPanel() && shownPanel()->eventTitle() == u"Standup"_s);

        // The toolbar's transcript opens it for no event.
        shownPanel()->findChild<QAbstractButton *>(u"transcription.close"_s)->click();
        QTRY_VERIFY(!e.interfaceState().transcriptionShown());
        e.interfaceState().setWorkspace(Workspace::Notes);
        QCoreApplication::processEvents();
        window.findChild<QAbstractButton *>(u"shell.toolbar.Transcript"_s)->click();
        QVERIFY(e.interfaceState().transcriptionShown());
        QCOMPARE(e.interfaceState().transcriptionEventTitle(), QString());
        QTRY_VERIFY(shownPanel() && shownPanel()->eventTitle().isEmpty());
    }

    // A recording under way keeps its title: another event's Record and the toolbar's transcript
    // only bring its panel back, so what is recorded is never filed under another event.
    void aRecordingUnderWayKeepsItsTitle()
    {
        PrivatePulseServer server;
        QVERIFY(server.isReady());
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        e.settings().setWelcomeShown(true);
        QVERIFY(e.defaults().set(QString::fromLatin1(MicrophoneConsent::key), true));
        MeetingScene::recordEvent(e, u"Design review"_s);
        MeetingTranscriber &t = e.meetingTranscriber();
        QTRY_VERIFY(!t.isCheckingRecovery());
        waitForTask(t.startMeetingRecording(e.interfaceState().transcriptionEventTitle()));
        QTRY_COMPARE(t.state(), MeetingTranscriber::State::Recording);

        e.interfaceState().setTranscriptionShown(false);
        MeetingScene::recordEvent(e, u"Standup"_s);
        QVERIFY(e.interfaceState().transcriptionShown());
        QCOMPARE(e.interfaceState().transcriptionEventTitle(), u"Design review"_s);
        e.interfaceState().setTranscriptionShown(false);
        MeetingScene::openRecording(e);
        QVERIFY(e.interfaceState().transcriptionShown());
        QCOMPARE(e.interfaceState().transcriptionEventTitle(), u"Design review"_s);
        waitForTask(t.stopMeetingRecording());
    }

    void theEditorModalCoversTheWindow()
    {
        Application a(AuthorizationStatus::FullAccess);
        QWidget &window = a.app.mainWindow();
        // Past the welcome, with the notes panel beside the calendar.
        a.app.environment().settings().setWelcomeShown(true);
        a.app.environment().settings().setContextPanelShown(true);
        QCoreApplication::processEvents();
        EditTarget fresh;
        fresh.title = u"Review"_s;
        fresh.start = Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
        fresh.end = fresh.start.addingSeconds(3600);
        a.app.environment().eventEditor().setEventEditor(fresh);
        auto *modal = window.findChild<QWidget *>(u"editorLayer.modal"_s);
        QVERIFY(modal);
        // The panel beside the calendar shows the editor; the floating one gives way, in both
        // calendar workspaces.
        auto *panel = window.findChild<QWidget *>(u"shell.contextPanel"_s);
        QVERIFY(panel && panel->isVisible());
        QVERIFY(panel->findChild<QWidget *>(u"context.editor"_s));
        QVERIFY(!modal->isVisible());
        a.app.environment().interfaceState().setWorkspace(Workspace::CalendarAlternate);
        QCoreApplication::processEvents();
        QVERIFY(!modal->isVisible());
        a.app.environment().interfaceState().setWorkspace(Workspace::Calendar);

        // With the panel hidden the editor floats, and its backdrop lies over the sidebar, the
        // floating toolbar and the canvas too.
        a.app.environment().settings().setContextPanelShown(false);
        QCoreApplication::processEvents();
        QVERIFY(modal->isVisible());
        for (const QString &name : {u"shell.sidebarColumn"_s, u"shell.floatingToolbar"_s, u"shell.calendarCanvas"_s}) {
            auto *part = window.findChild<QWidget *>(name);
            QVERIFY2(part, qPrintable(name));
            QVERIFY2(part->isVisible(), qPrintable(name));
            const QPoint centre = part->mapTo(&window, part->rect().center());
            QWidget *top = window.childAt(centre);
            QVERIFY2(top && (top == modal || modal->isAncestorOf(top)), qPrintable(name));
        }
    }

    // The toolbar's "Summary & tasks for this note" floats the sheet over the note open in the
    // editor, named by the engine that will run; its close button takes it away.
    void theNoteAISheetServesTheOpenNote()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        e.settings().setWelcomeShown(true);
        waitForTask(e.notes().reload());
        const std::optional<NotesViewModel::CreatedNote> created = waitForTask(
            e.notes().createNote(u"<div>Offsite <b>plans</b></div><div>Call Anna tomorrow at 10</div>"_s, std::nullopt,
                                 NoteKind::Note));
        QVERIFY(created);
        waitForTask(e.notes().openNote(created->noteID));
        QCOMPARE(e.notes().selectedNoteID(), std::optional(created->noteID));
        e.interfaceState().setWorkspace(Workspace::Notes);
        e.interfaceState().setNoteAIShown(true);
        QWidget &window = a.app.mainWindow();
        auto *sheet = window.findChild<QWidget *>(u"notes.aiSheet"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        auto *title = sheet->findChild<QLabel *>(u"notes.aiSheet.title"_s);
        QVERIFY(title && !title->text().isEmpty() && title->text() != u"Note"_s);
        QVERIFY(sheet->findChild<QWidget *>(u"notes.aiSheet.shortText"_s)->isHidden());
        QCOMPARE(sheet->findChild<QLabel *>(u"notes.aiSheet.engine"_s)->text(),
                 u"Key sentences and explicit actions · No AI model"_s);
        sheet->findChild<QAbstractButton *>(u"notes.aiSheet.close"_s)->click();
        QVERIFY(!e.interfaceState().noteAIShown());
    }

    // The toolbar's "Suggest available slots" floats the proposal panel over the window;
    // drawing availability hands the form to the calendar's picking bar, and cancelling there
    // brings the panel back with the form as it was typed.
    void theSlotPanelLendsItsFormToTheCalendar()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        e.settings().setWelcomeShown(true);
        QCoreApplication::processEvents();
        QWidget &window = a.app.mainWindow();
        auto *suggest = window.findChild<QAbstractButton *>(u"shell.toolbar.SuggestSlots"_s);
        QVERIFY(suggest);
        QTRY_VERIFY(suggest->isVisible());
        suggest->click();
        QVERIFY(e.interfaceState().slotProposalShown());
        auto *panel = window.findChild<QWidget *>(u"slots.panel"_s);
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QTest::keyClicks(panel->findChild<QLineEdit *>(u"slots.compose.guest"_s), u"ben@example.org"_s);
        QTest::keyClicks(panel->findChild<QLineEdit *>(u"slots.compose.title"_s), u"Sync"_s);

        panel->findChild<QAbstractButton *>(u"slots.compose.draw"_s)->click();
        QVERIFY(!e.interfaceState().slotProposalShown());
        QVERIFY(e.slotPicker().active());
        QCOMPARE(e.slotPicker().title(), u"Sync"_s);
        QTRY_VERIFY(!window.findChild<QWidget *>(u"slots.panel"_s));
        auto *bar = window.findChild<QWidget *>(u"calendar.slotPickingBar"_s);
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());

        bar->findChild<QAbstractButton *>(u"calendar.slotPickingBar.cancel"_s)->click();
        QVERIFY(!e.slotPicker().active());
        QVERIFY(e.interfaceState().slotProposalShown());
        panel = window.findChild<QWidget *>(u"slots.panel"_s);
        QVERIFY(panel);
        QCOMPARE(panel->findChild<QLineEdit *>(u"slots.compose.guest"_s)->text(), u"ben@example.org"_s);
        QCOMPARE(panel->findChild<QLineEdit *>(u"slots.compose.title"_s)->text(), u"Sync"_s);
        panel->findChild<QAbstractButton *>(u"slots.panel.close"_s)->click();
        QVERIFY(!e.interfaceState().slotProposalShown());
    }

    void theLaunchStartsWithoutAsking()
    {
        Application a;
        QCOMPARE(a.world.authorizer().questions, 0);
        QVERIFY(a.app.environment().reloadChain().observerCount() > 0);
        // A first launch greets with the welcome screen.
        QVERIFY(a.app.rootView().showsWelcome());
        QVERIFY(a.welcomeStart());
        QVERIFY(a.welcomeStart()->isVisible());
    }

    void theAccessActionAsksThroughTheConsentDialog()
    {
        Application a;
        allowConsent(&a.app, 2);
        a.welcomeStart()->click();
        QTRY_VERIFY(a.app.environment().accessGranted());
        QTRY_VERIFY(!a.app.rootView().showsWelcome());
        // The program's own dialog asked, not the authorizer the store had before.
        QCOMPARE(a.world.authorizer().questions, 0);
        QTRY_VERIFY(a.world.widgetFolder().readSnapshot() && a.world.widgetFolder().readSnapshot()->hasAccess);
        QVERIFY(a.app.environment().notifications().authorized());
    }

    // "Don't Allow", the alert, then the way back from the calendar: the second start asks
    // again although the first answer was kept.
    void aDenialCanBeRevisedFromTheCalendar()
    {
        Application a;
        ScriptedConsent consent({QMessageBox::RejectRole, QMessageBox::RejectRole, QMessageBox::AcceptRole,
                                 QMessageBox::AcceptRole});
        QSignalSpy finished(&a.app.rootView(), &RootView::welcomeStartFinished);
        a.welcomeStart()->click();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(consent.alerts, 1);
        QCOMPARE(a.world.access().status(EntityType::Event), AuthorizationStatus::Denied);
        QVERIFY(!a.app.rootView().showsWelcome());
        auto *setUp = a.app.mainWindow().findChild<QPushButton *>(u"shell.access.setUp"_s);
        QVERIFY(setUp && setUp->isVisible());

        setUp->click();
        QVERIFY(a.app.rootView().showsWelcome());
        QVERIFY(a.welcomeStart()->isEnabled());
        a.welcomeStart()->click();
        QTRY_COMPARE(finished.size(), 2);
        QVERIFY(consent.answers.isEmpty());
        QVERIFY(a.app.environment().accessGranted());
        QCOMPARE(consent.alerts, 1);
        QCOMPARE(finished.at(1).at(0).value<WelcomeStart::Outcome>(), WelcomeStart::Outcome::TourStarting);
    }

    // Every way to hide a column has a way back: the canvas header's buttons, the View menu.
    void hiddenColumnsComeBackFromTheHeaderAndTheMenu()
    {
        Application a(AuthorizationStatus::FullAccess);
        a.app.environment().settings().setWelcomeShown(true);
        // A window with room for both columns beside the week.
        a.app.mainWindow().resize(1180, 770);
        RootView &root = a.app.rootView();
        QTRY_VERIFY(root.isSidebarShown());
        QVERIFY(!a.headerButton(u"sidebar"_s));
        QVERIFY(a.app.commands().sidebar()->isChecked());

        a.app.mainWindow().findChild<QAbstractButton *>(u"sidebar.hide"_s)->click();
        QVERIFY(!root.isSidebarShown());
        QVERIFY(!a.app.commands().sidebar()->isChecked());
        QTRY_VERIFY(a.headerButton(u"sidebar"_s));
        a.headerButton(u"sidebar"_s)->click();
        QVERIFY(root.isSidebarShown());
        QTRY_VERIFY(!a.headerButton(u"sidebar"_s));

        a.app.commands().sidebar()->trigger();
        QVERIFY(!root.isSidebarShown());
        a.app.commands().sidebar()->trigger();
        QVERIFY(root.isSidebarShown());

        QVERIFY(root.isContextPanelShown());
        QVERIFY(!a.headerButton(u"notes"_s));
        a.app.commands().notesPanel()->trigger();
        QVERIFY(!root.isContextPanelShown());
        QVERIFY(!a.app.commands().notesPanel()->isChecked());
        QTRY_VERIFY(a.headerButton(u"notes"_s));
        a.headerButton(u"notes"_s)->click();
        QVERIFY(root.isContextPanelShown());
        QVERIFY(a.app.commands().notesPanel()->isChecked());

        // Outside the calendar the switch changes nothing and keeps its mark.
        a.app.environment().interfaceState().setWorkspace(Workspace::Notes);
        a.app.commands().notesPanel()->trigger();
        QVERIFY(!a.app.commands().notesPanel()->isChecked());
        a.app.environment().interfaceState().setWorkspace(Workspace::Calendar);
        QVERIFY(root.isContextPanelShown());
        QVERIFY(a.app.commands().notesPanel()->isChecked());
    }

    // The reminders column is drawn whole (its list's header and rows) after the board was shown
    // in its place and after it was hidden and shown again, without a scroll or a resize.
    void theSidebarsRowsArePaintedAfterTheBoardAndAfterHiding()
    {
        Application a(AuthorizationStatus::FullAccess);
        a.app.environment().settings().setWelcomeShown(true);
        RemindersViewModel &reminders = a.app.environment().reminders();
        for (int i = 0; i < 8; ++i)
            QVERIFY(waitForTask(reminders.addReminder(u"Reminder number %1 to be seen"_s.arg(i), std::nullopt, std::nullopt)));
        RootView &root = a.app.rootView();
        QWidget &window = a.app.mainWindow();
        // At the first-run size, where the reminders column stands beside the week (narrower
        // windows fold it away for the week's sake).
        window.resize(1180, 770);
        const auto painted = [&window] {
            auto *sidebar = window.findChild<RemindersSidebarView *>();
            if (!sidebar || !sidebar->isVisible() || sidebar->sections().isEmpty())
                return false;
            const QImage shown = window.grab().toImage();
            const auto inked = [&](const QWidget *widget) {
                const QRect area = QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()) & shown.rect();
                const QColor ground = shown.pixelColor(area.topLeft());
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x) {
                        const QColor c = shown.pixelColor(x, y);
                        if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) > 150)
                            return true;
                    }
                return false;
            };
            ReminderSectionView *section = sidebar->sections().at(0);
            const QList<ReminderRowView *> rows = section->rows();
            if (rows.size() < 8 || !inked(section->header()))
                return false;
            return std::all_of(rows.begin(), rows.end(),
                               [&](const ReminderRowView *row) { return row->isVisible() && inked(row->titleLabel()); });
        };
        QTRY_VERIFY(painted());

        for (int round = 0; round < 2; ++round) {
            a.app.environment().interfaceState().setWorkspace(Workspace::Board);
            QTRY_VERIFY(!root.findChild<QWidget *>(u"shell.sidebarColumn"_s)->isVisible());
            a.app.environment().interfaceState().setWorkspace(Workspace::Calendar);
            QTRY_VERIFY2(painted(), "after the board");

            a.app.commands().sidebar()->trigger();
            QTRY_VERIFY(!root.findChild<QWidget *>(u"shell.sidebarColumn"_s)->isVisible());
            a.app.commands().sidebar()->trigger();
            QTRY_VERIFY2(painted(), "after hiding and showing");
        }
    }

    void theTrayPanelListsTodaysItems()
    {
        Application a(AuthorizationStatus::FullAccess);
        QSignalSpy changes(&a.app.environment().storeGateway().store(), &EventStore::changed);
        QString uid;
        {
            EventStore::Options options;
            options.root = a.world.root();
            options.access = a.world.shareAccess();
            EventStore other(options);
            const ReminderPtr reminder = other.newReminder();
            reminder->setTitle(u"Water the plants"_s);
            reminder->setCalendar(*other.defaultCalendar(EntityType::Reminder));
            QVERIFY(other.saveReminder(reminder));
            uid = reminder->externalIdentifier();
        }
        QVERIFY(changes.wait());
        // The panel's content is made at its first opening, not at the start.
        QVERIFY(!a.app.trayPanel().findChild<MenuBarView *>());
        a.app.trayPanel().popUp(QPoint(200, 40));
        // Today's list holds the undated open reminder.
        const auto *view = a.app.trayPanel().findChild<MenuBarView *>();
        QVERIFY(view);
        QTRY_VERIFY(view->row(u"reminder-"_s + uid));
        QVERIFY(view->emptyNote()->isHidden());
        QVERIFY(a.app.trayPanel().width() >= MenuBarView::panelWidth);
    }

    void quitCommandQuitsThroughTheGuard()
    {
        Application a;
        bool alerted = false;
        a.keepSomethingUnsaved(alerted);
        a.app.commands().quit()->trigger();
        // The reminder drafts are flushed on their store's thread first.
        QTRY_VERIFY(alerted);
        QCOMPARE(a.quits, 0);

        a.app.delegate().quitGuard().setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return true; });
        a.app.commands().quit()->trigger();
        QTRY_COMPARE(a.quits, 1);
    }

    // The settings window shows the pane the application asks for; the sidebar's choice and
    // "Done" go back to the application.
    void theSettingsWindowShowsThePanes()
    {
        Application a;
        AppEnvironment &environment = a.app.environment();
        environment.interfaceState().openSettings(SettingsDestination::Trash);
        QWidget *window = nullptr;
        QTRY_VERIFY((window = shownSettingsWindow()));
        auto *view = window->findChild<SettingsView *>();
        QVERIFY(view);
        QCOMPARE(view->currentPane(), 7);
        QVERIFY(window->findChild<LocalDataSectionView *>());
        view->sidebar().setCurrentRow(0);
        QCOMPARE(environment.interfaceState().settingsDestination(), SettingsDestination::General);
        QVERIFY(window->findChild<QComboBox *>(u"settings.general.theme"_s));
        // The invitations pane sets up the environment's own account.
        view->sidebar().setCurrentRow(3);
        QCOMPARE(environment.interfaceState().settingsDestination(), SettingsDestination::Invites);
        auto *email = window->findChild<QLineEdit *>(u"invitations.caldav.email"_s);
        QVERIFY(email);
        QTest::keyClicks(email, u"ana@example.test"_s);
        QCOMPARE(environment.invitations().account().calDAVEmail(), u"ana@example.test"_s);
        window->findChild<QPushButton *>(u"settings.done"_s)->click();
        QVERIFY(!environment.interfaceState().settingsShown());
        QTRY_VERIFY(!window || !window->isVisible());
    }

    // Every pane opens over the program's own services, and its controls reach them.
    void everySettingsPaneOpensOverTheProgram()
    {
        Application a;
        AppEnvironment &environment = a.app.environment();
        using Destination = SettingsDestination;
        const QList<std::pair<Destination, QString>> panes{
            {Destination::General, u"settings.tutorial.tour"_s},
            {Destination::AiModels, u"settings.models.engine"_s},
            {Destination::PrivacyDiagnostics, u"settings.privacy.consent"_s},
            {Destination::Invites, u"invitations.caldav.password"_s},
            {Destination::Sharing, u"settings.sharing.openCalendar"_s},
            {Destination::Planning, u"settings.planning.weekends"_s},
            {Destination::Lists, u"settings.lists"_s},
            {Destination::Trash, u"settings.deleted"_s},
            {Destination::Support, u"settings.section.support"_s},
        };
        QWidget *window = nullptr;
        for (const auto &[destination, control] : panes) {
            environment.interfaceState().openSettings(destination);
            QTRY_VERIFY((window = shownSettingsWindow()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(window->findChild<QWidget *>(control), qPrintable(control));
        }
        // The catalogue this build carries offers both models for download.
        environment.interfaceState().openSettings(Destination::AiModels);
        QVERIFY(!window->findChild<QWidget *>(u"settings.models.none"_s));
        QVERIFY(window->findChild<QWidget *>(u"settings.models.WhisperLargeV3Turbo.download"_s));
        QVERIFY(window->findChild<QWidget *>(u"settings.models.GemmaModel.download"_s));
        // Weekends are no longer kept free once the switch is off.
        environment.interfaceState().openSettings(Destination::Planning);
        QCOMPARE(bool(window->findChild<QWidget *>(u"settings.planningSync"_s)), environment.planning().available());
        window->findChild<QAbstractButton *>(u"settings.planning.weekends"_s)->click();
        QVERIFY(!environment.settings().skipWeekends());
        // The duplicate box appears with the list and repairs through the schedule store.
        environment.interfaceState().openSettings(Destination::Trash);
        QWidget *duplicates = window->findChild<QWidget *>(u"settings.duplicates"_s);
        QVERIFY(!duplicates->isVisible());
        environment.interfaceState().setDuplicateScheduleIDs({u"gone-reminder"_s});
        QVERIFY(duplicates->isVisible());
        QWidget *row = duplicates->findChild<QWidget *>(u"settings.duplicates.gone-reminder"_s);
        QCOMPARE(row->findChild<QLabel *>(u"title"_s)->text(), u"Reminder deleted"_s);
        row->findChild<QPushButton *>(u"repair"_s)->click();
        QVERIFY(environment.interfaceState().scheduleRepairInFlight().isEmpty());
        QVERIFY(environment.toasts().current());
        QVERIFY2(environment.toasts().current()->message.startsWith(u"Duplicate metadata merged"_s)
                     || environment.toasts().current()->message.startsWith(u"Couldn't merge"_s),
                 qPrintable(environment.toasts().current()->message));
        window->findChild<QPushButton *>(u"settings.done"_s)->click();
        QVERIFY(!environment.interfaceState().settingsShown());
    }

    // A deletion request that cannot be carried out refuses that one quit and says why.
    void aQuitThatFindsADamagedDeletionRequestSaysWhy()
    {
        Application a;
        const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
        QVERIFY(locations);
        const QString request = locations->dataDirectory + u"/.pending-local-data-erasure.json"_s;
        QVERIFY(writeFileDurably(request, "{\"version\":2}"));
        a.app.commands().quit()->trigger();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = a.app.mainWindow().findChild<QMessageBox *>()) && box->isVisible());
        QVERIFY(box->text().contains(u"damaged"_s));
        QCOMPARE(a.quits, 0);
        QVERIFY(!QFile::exists(request));
        box->close();

        // A request the settings prepared is armed by the next quit, which goes on.
        std::ignore = LocalDataInventory::scheduleErasure({LocalDataInventory::Entry{LocalDataInventory::Kind::Links, {}, 0}},
                                                          *locations);
        a.app.commands().quit()->trigger();
        QTRY_COMPARE(a.quits, 1);
        QVERIFY(readWholeFile(request)->contains("armed"));
    }

    void closingTheLastWindowWithoutATrayQuitsThroughTheGuard()
    {
        Application a;
        QVERIFY(a.app.mainWindow().closingQuits());
        bool alerted = false;
        a.keepSomethingUnsaved(alerted);
        a.app.mainWindow().close();
        QTRY_VERIFY(alerted);
        QCOMPARE(a.quits, 0);
        QVERIFY(a.app.mainWindow().isVisible());

        a.app.delegate().quitGuard().setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return true; });
        a.app.mainWindow().close();
        QTRY_COMPARE(a.quits, 1);
    }

    // Whether the desktop has a tray is asked after the first paint: a close that comes sooner
    // asks first, and without a tray quits as any later close does; the View menu then opens the
    // tray panel, once.
    void aCloseBeforeTheTrayIsKnownQuitsWithoutATray()
    {
        struct Unstarted {
            EnvironmentFixture world{AuthorizationStatus::NotDetermined};
            SingleInstance instance{u"talvor"_s, QString()};
            int quits = 0;
            TalvorApp app{instance, world.options(), [this] { ++quits; }};
        } a;
        const auto panelEntries = [&a] {
            int entries = 0;
            for (const QAction *menu : a.app.mainWindow().menuBar()->actions())
                entries += int(std::ranges::count_if(menu->menu()->actions(),
                                                     [](const QAction *action) { return action->text() == u"Talvor panel"_s; }));
            return entries;
        };
        QVERIFY(!a.app.mainWindow().closingQuits());
        QCOMPARE(panelEntries(), 0);
        a.app.mainWindow().close();
        QVERIFY(a.app.mainWindow().closingQuits());
        QTRY_COMPARE(a.quits, 1);
        QVERIFY(a.app.mainWindow().isVisible());

        QTRY_VERIFY(a.app.launched());
        QCOMPARE(panelEntries(), 1);
        a.app.mainWindow().close();
        QTRY_COMPARE(a.quits, 2);
    }

    // Where the answer is a tray, the close that asked only hides the window, and later closes
    // do not ask again.
    void aCloseBeforeTheTrayIsKnownOnlyHidesWhereATrayShows()
    {
        AppCommands commands;
        MainWindow window(commands);
        int asked = 0;
        window.setClosingUnsettled([&asked] { ++asked; });
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QCOMPARE(asked, 1);
        QVERIFY(!window.isVisible());
        window.present();
        window.close();
        QCOMPARE(asked, 1);
        QVERIFY(!window.isVisible());
    }

    // The quit itself, as the program runs it: the event loop's quit closes the windows, which
    // asks nothing again, the program ends, and the deletion the settings chose is armed for the
    // next launch, which carries it out.
    void anAllowedQuitEndsTheProgramAndArmsTheDeletion_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("path");
        for (const bool tray : {false, true}) {
            const QString where = tray ? u"with a tray, "_s : u"without a tray, "_s;
            QTest::newRow(qPrintable(where + u"Ctrl+Q"_s)) << tray << u"Ctrl+Q"_s;
            QTest::newRow(qPrintable(where + u"SIGTERM"_s)) << tray << u"SIGTERM"_s;
        }
        QTest::newRow("without a tray, the window closed") << false << u"close"_s;
    }

    void anAllowedQuitEndsTheProgramAndArmsTheDeletion()
    {
        QFETCH(bool, tray);
        QFETCH(QString, path);
        Application a(AuthorizationStatus::NotDetermined, QuitEnd::EventLoop);
        // The offscreen desktop has no tray; with one the window's close only hides it.
        if (tray)
            a.app.mainWindow().setClosingQuits({});
        const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
        QVERIFY(locations);
        QCoro::Task<LocalDataInventory::EraseResult> scheduling =
            LocalDataInventory::scheduleErasure({LocalDataInventory::Entry{LocalDataInventory::Kind::Links, {}, 0}}, *locations);
        QCOMPARE(waitForTask(scheduling).scheduledKinds, QList{LocalDataInventory::Kind::Links});

        QCOMPARE(runUntilQuit([&a, path] {
                     if (path == u"Ctrl+Q"_s)
                         QTest::keyClick(&a.app.mainWindow(), Qt::Key_Q, Qt::ControlModifier);
                     else if (path == u"SIGTERM"_s)
                         ::kill(::getpid(), SIGTERM);
                     else
                         a.app.mainWindow().close();
                 }),
                 0);
        QCOMPARE(a.quits, 1);
        QVERIFY(!a.app.mainWindow().isVisible());
        QVERIFY(!a.app.mainWindow().findChild<QMessageBox *>());
        const QString request = locations->dataDirectory + u"/.pending-local-data-erasure.json"_s;
        QVERIFY(readWholeFile(request)->contains("armed"));
        const LocalDataInventory::EraseResult erased = LocalDataInventory::performPendingErasure(*locations);
        QVERIFY(erased.failures.isEmpty());
        QCOMPARE(erased.erasedKinds, QList{LocalDataInventory::Kind::Links});
        QVERIFY(!QFile::exists(request));
    }

    // Without a tray, a close whose quit nothing holds back (no edit to save, no work running)
    // is allowed within the close itself: the quit's close of every window closes this one too.
    void aCloseAllowedAtOnceClosesTheWindow()
    {
        Application a(AuthorizationStatus::NotDetermined, QuitEnd::EventLoop);
        QVERIFY(a.app.mainWindow().closingQuits());
        QuitGuard &guard = a.app.delegate().quitGuard();
        guard.setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return true; });
        guard.setReminderDrafts([]() -> QCoro::Task<DraftFlushReport> { co_return DraftFlushReport(); },
                                []() -> QCoro::Task<bool> { co_return true; });
        guard.setRunningWork(u"nothing"_s, std::chrono::milliseconds(0),
                             [](std::chrono::milliseconds) -> QCoro::Task<bool> { co_return true; });
        guard.setSessionEnd([]() -> QCoro::Task<> { co_return; });
        guard.setPendingErasure([] { return true; }, {});

        QCOMPARE(runUntilQuit([&a] { a.app.mainWindow().close(); }), 0);
        QCOMPARE(a.quits, 1);
        QVERIFY(!a.app.mainWindow().isVisible());
    }

    // A click on an alarm's notification brings the window forward on its item; another
    // notification only brings the window forward.
    void aClickedNotificationBringsTheWindowForward()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &environment = a.app.environment();
        environment.settings().setWelcomeShown(true);
        QString identifier;
        {
            EventStore::Options options;
            options.root = a.world.root();
            options.access = a.world.shareAccess();
            EventStore other(options);
            const EventPtr event = other.newEvent();
            event->setTitle(u"Dentist"_s);
            event->setCalendar(*other.defaultCalendar(EntityType::Event));
            event->setStartDate(a.world.clock().now().addingSeconds(3600));
            event->setEndDate(a.world.clock().now().addingSeconds(7200));
            QVERIFY(other.saveEvent(event, Span::ThisEvent));
            identifier = event->eventIdentifier();
        }
        a.app.mainWindow().hide();
        Q_EMIT environment.notifications().notificationActivated(QString(), false);
        QTRY_VERIFY(a.app.mainWindow().isVisible());
        QVERIFY(!environment.eventEditor().eventEditor());

        a.app.mainWindow().hide();
        Q_EMIT environment.notifications().notificationActivated(identifier, false);
        QTRY_VERIFY(a.app.mainWindow().isVisible());
        QTRY_VERIFY(environment.eventEditor().eventEditor());
        QCOMPARE(environment.eventEditor().eventEditor()->title, u"Dentist"_s);
    }

    void linksReachTheLinkHandler()
    {
        Application a;
        AppEnvironment &environment = a.app.environment();
        environment.interfaceState().setWorkspace(Workspace::Board);
        environment.calendar().setAnchorDate(a.world.clock().now().addingSeconds(-30 * 86'400));
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://calendar"_s));
        QCOMPARE(environment.interfaceState().workspace(), Workspace::Calendar);
        QTRY_COMPARE(environment.calendar().anchorDate(), a.world.clock().now());

        // An item the store does not have is told in a toast.
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://item?id=missing&kind=event"_s));
        QTRY_VERIFY(environment.toasts().current());
        QCOMPARE(environment.toasts().current()->message, u"The item is unavailable. Refresh the list."_s);
        QVERIFY(!environment.eventEditor().eventEditor());

        // The quick task window shares its draft with the tray panel's entry, and a second link
        // brings the same window back.
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://new-task"_s));
        QuickTaskWindow *window = a.app.linkTarget().quickTaskWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), u"New task"_s);
        environment.quickTask().setTitle(u"pay rent"_s);
        QCOMPARE(window->entry()->field()->text(), u"pay rent"_s);
        auto *trayEntry = qobject_cast<QuickTaskEntryView *>(a.app.trayView().quickTask());
        QVERIFY(trayEntry);
        QCOMPARE(trayEntry->field()->text(), u"pay rent"_s);
        window->close();
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://new-task"_s));
        QCOMPARE(a.app.linkTarget().quickTaskWindow(), window);
        QVERIFY(window->isVisible());

        // The quick panel's links, for a shortcut the desktop binds.
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://capture"_s));
        QCOMPARE(environment.interfaceState().capture(), std::optional(CaptureRequest{QuickPanelMode::Add, false}));
        Q_EMIT a.instance.urlReceived(QUrl(u"talvor://search"_s));
        QCOMPARE(environment.interfaceState().capture(), std::optional(CaptureRequest{QuickPanelMode::Search, false}));
        // Without a portal on the bus no shortcut is bound; the links stay the way in.
        QTRY_COMPARE(a.app.globalShortcuts().state(), GlobalShortcuts::State::Unavailable);
    }

    // A sentence typed into the window's quick-add palette becomes the event its draft card
    // showed, stored in the calendar at the time the sentence named.
    void aSentenceInTheQuickAddPaletteBecomesAStoredEvent()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        const QString sentence = u"завтра в 15 встреча с Анной на час"_s;
        const QList<CaptureDraft> parsed = waitForTask(e.captureParser().parse(sentence, e.clock().now()));
        QCOMPARE(parsed.size(), 1);
        QCOMPARE(parsed.first().kind, DraftKind::Event);

        e.interfaceState().setQuickAddShown(true);
        QLineEdit *field = nullptr;
        QTRY_VERIFY((field = a.app.mainWindow().findChild<QLineEdit *>(u"capture.quickAdd.field"_s)) && field->isVisible());
        // Typed as a Russian keyboard would, then Return.
        QKeyEvent typing(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, sentence);
        QApplication::sendEvent(field, &typing);
        QTest::keyClick(field, Qt::Key_Return);
        QAbstractButton *add = nullptr;
        QTRY_VERIFY((add = a.app.mainWindow().findChild<QAbstractButton *>(u"capture.draft.add"_s)) && add->isVisible());
        auto *title = a.app.mainWindow().findChild<QLineEdit *>(u"capture.draft.title"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), parsed.first().title);
        add->click();
        // The last draft added closes the palette.
        QTRY_VERIFY(!e.interfaceState().quickAddShown());

        const CivilCalendar &days = e.calendar().calendar();
        const Date tomorrow = *days.startOfNextDay(days.startOfDay(e.clock().now()));
        const QList<EventPtr> events = e.storeGateway().events(tomorrow, tomorrow.addingSeconds(86'400));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first()->title(), parsed.first().title);
        QCOMPARE(events.first()->startDate(), std::optional(tomorrow.addingSeconds(15 * 3600)));
        QCOMPARE(events.first()->endDate(), std::optional(tomorrow.addingSeconds(16 * 3600)));
        QVERIFY(events.first()->calendar());
        QCOMPARE(std::optional(events.first()->calendar()->identifier), e.calendar().defaultEventCalendar());
        QVERIFY(parsed.first().title.contains(u"Анн"_s));
    }

    // "buy milk tomorrow" in the window's quick panel becomes a reminder due tomorrow in the
    // list the hand-off chose.
    void aSentenceInTheQuickPanelBecomesAStoredReminder()
    {
        Application a(AuthorizationStatus::FullAccess);
        AppEnvironment &e = a.app.environment();
        const QString sentence = u"buy milk tomorrow"_s;
        const QList<CaptureDraft> parsed = waitForTask(e.captureParser().parse(sentence, e.clock().now()));
        QCOMPARE(parsed.size(), 1);
        QCOMPARE(parsed.first().kind, DraftKind::Reminder);

        e.interfaceState().setCapture(CaptureRequest{QuickPanelMode::Add, false});
        QLineEdit *field = nullptr;
        QTRY_VERIFY((field = a.app.mainWindow().findChild<QLineEdit *>(u"capture.field"_s)) && field->isVisible());
        QTest::keyClicks(field, sentence);
        QTest::keyClick(field, Qt::Key_Return);
        QAbstractButton *add = nullptr;
        QTRY_VERIFY((add = a.app.mainWindow().findChild<QAbstractButton *>(u"capture.draft.add"_s)) && add->isVisible());
        add->click();
        // Adds that empty the list close the panel.
        QTRY_COMPARE(e.interfaceState().capture(), std::nullopt);

        const QList<ReminderPtr> reminders = waitForTask(e.storeGateway().allReminders());
        QCOMPARE(reminders.size(), 1);
        QCOMPARE(reminders.first()->title(), parsed.first().title);
        QCOMPARE(reminders.first()->calendar()->identifier, e.captureHandoff().resolveTarget(parsed.first()).calendarID);
        const CivilCalendar &days = e.calendar().calendar();
        const Date tomorrow = *days.startOfNextDay(days.startOfDay(e.clock().now()));
        QVERIFY(reminders.first()->dueDateComponents());
        const std::optional<Date> due = reminders.first()->dueDateComponents()->date();
        QVERIFY(due && *due >= tomorrow && *due < tomorrow.addingSeconds(86'400));
    }

    // The desktop's global shortcuts open the quick panel as the links do.
    void globalShortcutsOpenTheQuickPanel()
    {
        struct WithPortal {
            EnvironmentFixture world;
            FakeShortcutsPortal portal{world.connectOtherProgram(u"portal"_s)};
            SingleInstance instance{u"talvor"_s, QString()};
            TalvorApp app{instance, world.options(), [] {}};
        } a;
        QVERIFY(QTest::qWaitForWindowExposed(&a.app.mainWindow()));
        QTRY_VERIFY(a.app.launched());
        QVERIFY(a.portal.isRegistered());
        QTRY_COMPARE(a.app.globalShortcuts().state(), GlobalShortcuts::State::Bound);
        QCOMPARE(a.portal.bound().size(), 2);
        QCOMPARE(a.portal.bound().at(0).description, u"Talvor: quick capture"_s);
        AppEnvironment &environment = a.app.environment();
        QCOMPARE(environment.interfaceState().capture(), std::nullopt);
        a.portal.press(u"capture"_s);
        QTRY_COMPARE(environment.interfaceState().capture(), std::optional(CaptureRequest{QuickPanelMode::Add, false}));
        a.portal.press(u"search"_s);
        QTRY_COMPARE(environment.interfaceState().capture(), std::optional(CaptureRequest{QuickPanelMode::Search, false}));
    }
};

TALVOR_TEST_MAIN(TalvorAppTest)
#include "tst_talvorapp.moc"
