/*
 * Drives the application delegate's entry points (launch, activation, logout, termination, a
 * signal) over a full test environment and checks what reaches diagnostics and whether the quit
 * callback runs. DelegateFixture ties these together and counts callback runs in place of a real
 * exit. A quit passes from the delegate to its QuitGuard, which flushes note edits and reminder
 * drafts, may put up an alert, then lets the callback run or keeps the program going. Tests that
 * need a certain outcome set the flush and the alert's answer on the guard first.
 */
#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "links/storage/RecoverableJSONFile.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/ReminderDraftsModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>

using namespace talvor;

Q_DECLARE_METATYPE(QuitGuard::Interaction)

namespace {
// Member order matters: the two references bind into world, so it comes first; the delegate comes
// last, so it is built once the environment exists and destroyed before it. The callback captures
// this, so a fixture must stay where it was built.
struct DelegateFixture {
    test::EnvironmentFixture world;
    test::RecordingDiagnostics &diagnostics = world.diagnostics;
    AppEnvironment &environment = world.environment();
    int quits = 0;
    AppDelegate delegate{[this] { ++quits; }};
};
} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The workspace is set before launch so that the expected screen is the board and not the
    // calendar an untouched fixture reports. ran() hands over the calls recorded so far and starts
    // afresh, so the call before launch drops what the setup left and the exact list covers launch
    // alone.
    void launchStartsTheSessionThenReportsTheScreen()
    {
        DelegateFixture f;
        f.environment.interfaceState().setWorkspace(Workspace::Board);
        f.diagnostics.ran();
        f.delegate.applicationDidFinishLaunching();
        QCOMPARE(f.diagnostics.ran(), (QStringList{QStringLiteral("start session"), QStringLiteral("screen board")}));
    }

    // Launch is left out: activation by itself reports the engagement and the current screen, and
    // resigning closes that screen.
    void activationAndDeactivationReachDiagnostics()
    {
        DelegateFixture f;
        f.diagnostics.ran();
        f.delegate.applicationDidBecomeActive();
        f.delegate.applicationWillResignActive();
        QCOMPARE(f.diagnostics.ran(),
                 (QStringList{QStringLiteral("engagement"), QStringLiteral("screen calendar"), QStringLiteral("close screen")}));
    }

    void aClickRecordsOneInteractionAndIsDelivered()
    {
        DelegateFixture f;
        f.delegate.applicationDidFinishLaunching();
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        f.diagnostics.ran();
        // The click goes to the native window, so it takes Qt's usual route from window to widget.
        // Press and release are separate events, yet the exact list below admits one interaction
        // for the pair.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.diagnostics.ran(), QStringList{QStringLiteral("feature calendar/interaction/success")});
    }

    void terminatingSignalTakesTheGuardedQuit()
    {
        DelegateFixture f;
        f.delegate.applicationDidFinishLaunching();
        bool flushed = false;
        f.delegate.quitGuard().setNoteEditsFlush([&]() -> QCoro::Task<bool> {
            flushed = true;
            co_return true;
        });
        ::raise(SIGTERM);
        // The signal's default action would end the test process, so getting this far shows it was
        // caught. The quit may come some turns of the event loop later, hence the polling.
        QTRY_COMPARE(f.quits, 1);
        QVERIFY(flushed);
        QVERIFY(f.diagnostics.ran().contains(QStringLiteral("end session")));
    }

    // With the alert answered by going back to editing, the session may end exactly when the notes
    // are saved. Whether the user may be asked decides only if an alert appears, so unsaved notes
    // with asking forbidden are refused silently.
    void logoutFlushes_data()
    {
        QTest::addColumn<QuitGuard::Interaction>("interaction");
        QTest::addColumn<bool>("notesSaved");
        QTest::addColumn<bool>("mayEnd");
        QTest::addColumn<bool>("alerted");
        using I = QuitGuard::Interaction;
        QTest::newRow("saved, may ask") << I::Allowed << true << true << false;
        QTest::newRow("unsaved, may ask") << I::Allowed << false << false << true;
        QTest::newRow("saved, may not ask") << I::NotAllowed << true << true << false;
        QTest::newRow("unsaved, may not ask") << I::NotAllowed << false << false << false;
    }

    void logoutFlushes()
    {
        QFETCH(QuitGuard::Interaction, interaction);
        QFETCH(bool, notesSaved);
        QFETCH(bool, mayEnd);
        QFETCH(bool, alerted);

        DelegateFixture f;
        f.delegate.applicationDidFinishLaunching();
        int flushes = 0;
        bool shown = false;
        f.delegate.quitGuard().setNoteEditsFlush([&]() -> QCoro::Task<bool> {
            ++flushes;
            co_return notesSaved;
        });
        f.delegate.quitGuard().setAlertPresenter([&](const UnsavedChangesAlert &) {
            shown = true;
            return UnsavedChangesAlert::Choice::BackToEditing;
        });

        // commitData gives its verdict as a return value, so the flush has to finish inside the
        // call; the counts below can be compared at once, without polling.
        QCOMPARE(f.delegate.commitData(interaction), mayEnd);
        QCOMPARE(flushes, 1);
        QCOMPARE(shown, alerted);
        QCOMPARE(f.quits, mayEnd ? 1 : 0);
    }

    void unsavedEditsKeepTheProgramRunning()
    {
        DelegateFixture f;
        f.delegate.applicationDidFinishLaunching();
        f.delegate.quitGuard().setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return false; });
        f.delegate.quitGuard().setAlertPresenter([](const UnsavedChangesAlert &) { return UnsavedChangesAlert::Choice::BackToEditing; });
        QSignalSpy replies(&f.delegate.quitGuard(), &QuitGuard::terminationReplied);
        QCOMPARE(f.delegate.applicationShouldTerminate(), QuitGuard::Reply::Later);
        // The drafts are flushed on their store's thread: the answer may come later.
        QTRY_COMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().toBool(), false);
        QCOMPARE(f.quits, 0);
    }

    void aDraftTheFileCannotTakeKeepsTheProgramRunning()
    {
        DelegateFixture f;
        f.delegate.applicationDidFinishLaunching();
        ReminderDraftStore &drafts = f.environment.reminderDrafts();
        QCoro::Task<bool> loading = drafts.loadIfNeeded();
        QVERIFY(waitForTask(loading));
        // A folder where the drafts file belongs: no write can replace it.
        const auto file = RecoverableJSONFile::fileURL(ReminderDraftFile::fileName);
        QVERIFY(file);
        QVERIFY(QDir().mkpath(*file));
        const RecoveredReminderDraft draft{QStringLiteral("uid-1"), std::nullopt, QStringLiteral("Call Anna"),
                                           QString(), std::nullopt, QStringLiteral("Call"), f.world.clock().now()};
        QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> upserting = drafts.upsert(draft);
        // The write fails, yet the store keeps the draft: the later flush still has it to write
        // once the path is free.
        QVERIFY(!waitForTask(upserting));

        QStringList alerts;
        f.delegate.quitGuard().setAlertPresenter([&](const UnsavedChangesAlert &alert) {
            alerts.append(alert.message);
            return UnsavedChangesAlert::Choice::BackToEditing;
        });
        // No notes flush is set in this test, so the refusal comes from the draft that could not
        // be written.
        QVERIFY(!f.delegate.commitData(QuitGuard::Interaction::Allowed));
        QCOMPARE(alerts, QStringList{QStringLiteral("Some changes haven't been saved yet")});
        QCOMPARE(f.quits, 0);

        // Once the file can be written, the flush writes the draft and the quit goes ahead.
        QVERIFY(QDir(*file).removeRecursively());
        QVERIFY(f.delegate.commitData(QuitGuard::Interaction::Allowed));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(f.quits, 1);
    }

    // A title cleared in the editor cannot be saved; its draft is on disk, so the user may
    // quit keeping it, told which reminder it is.
    void aTitleClearedInTheEditorMayBeKeptAsADraft()
    {
        DelegateFixture f;
        f.delegate.applicationDidFinishLaunching();
        ReminderDraftStore &file = f.environment.reminderDrafts();
        QCoro::Task<bool> loading = file.loadIfNeeded();
        QVERIFY(waitForTask(loading));
        const QString key = QStringLiteral("uid-1");
        // The edit has an empty title while the record it started from still says “Pay the rent”:
        // the state left when a title is wiped in the editor.
        f.environment.reminders().drafts().inlineDrafts().recordEdit(
            ReminderEditDraft{QString(), QStringLiteral("keys"), std::nullopt}, key,
            ReminderEditDraft{QStringLiteral("Pay the rent"), QStringLiteral("keys"), std::nullopt}, std::nullopt);
        // The same edit as the draft store holds it. The third value is the empty title; the sixth
        // is the record's own title, the only one left to name the reminder by.
        const RecoveredReminderDraft draft{key, std::nullopt, QString(), QStringLiteral("keys"), std::nullopt,
                                           QStringLiteral("Pay the rent"), f.world.clock().now()};
        QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> upserting = file.upsert(draft);
        QVERIFY(waitForTask(upserting));

        std::optional<UnsavedChangesAlert> shown;
        f.delegate.quitGuard().setAlertPresenter([&](const UnsavedChangesAlert &alert) {
            shown = alert;
            return UnsavedChangesAlert::Choice::QuitKeepingDraft;
        });
        QVERIFY(f.delegate.commitData(QuitGuard::Interaction::Allowed));
        QVERIFY(shown);
        QVERIFY(shown->informativeText.startsWith(QStringLiteral("Reminder: “Pay the rent”")));
        QVERIFY(shown->offersKeep());
        QCOMPARE(f.quits, 1);
        // Quitting with the draft kept must not drop it, so the store still holds exactly that
        // one.
        QCoro::Task<QList<RecoveredReminderDraft>> reading = file.loadedDrafts();
        const QList<RecoveredReminderDraft> left = waitForTask(reading);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().recordTitle, QStringLiteral("Pay the rent"));
        // reminderDrafts() is the process-wide store, so a draft left here could show up in a
        // later test.
        QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> clearing = file.removeAll();
        QVERIFY(waitForTask(clearing));
    }
};

TALVOR_TEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
