/*
 * Checks how a request to quit is decided: the guard runs the flushes handed to it as coroutines,
 * puts up an alert when something stays unsaved, and gives its verdict through a signal, while the
 * request itself only returns Later. Most tests install recording participants, make one request
 * and compare the verdict with what the participants were asked. Where the time between request
 * and verdict matters, a coroutine is held on an object's name change and let go by setting that
 * name. The alert's texts and buttons are also checked directly, without a guard.
 */
#include "app/QuitGuard.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>

#include <memory>
#include <optional>

using namespace talvor;
using Choice = UnsavedChangesAlert::Choice;

// The columns of a data table hold their values by meta type, so both types are declared to it.
Q_DECLARE_METATYPE(DraftFlushOutcome)
Q_DECLARE_METATYPE(Choice)

namespace {

// Participants of the test's own, recording what the guard asked of them.
struct Participants {
    // The defaults describe a quit with nothing unsaved; a test changes just the answers it is
    // about, and does so before the request.
    bool notesSaved = true;
    DraftFlushOutcome drafts = DraftFlushOutcome::Saved;
    // The reminders left with drafts, and whether their drafts are on disk.
    QStringList reminders;
    bool kept = false;
    Choice choice = Choice::BackToEditing;
    bool discardSucceeds = true;
    std::optional<bool> erasureConfirms; // none: no erasure participant

    // Counts rather than flags, so that a participant asked twice does not look like one asked
    // once.
    int noteFlushes = 0;
    int sessionEnds = 0;
    int erasureRemovals = 0;
    int discards = 0;
    // Empty until an alert is presented, which lets a test tell a silent decision from one put to
    // the user.
    std::optional<UnsavedChangesAlert> shownAlert;

    // The closures keep a pointer to this struct, so it must stay in place for as long as the
    // guard may call them. The tests declare the participants before the guard, which destroys the
    // guard first.
    void install(QuitGuard &guard)
    {
        // Like the other coroutines here it ends without suspending, so a guard with these
        // participants alone can decide within the request.
        guard.setNoteEditsFlush([this]() -> QCoro::Task<bool> {
            ++noteFlushes;
            co_return notesSaved;
        });
        guard.setReminderDrafts([this]() -> QCoro::Task<DraftFlushReport> { co_return {drafts, reminders, kept}; },
                                [this]() -> QCoro::Task<bool> {
                                    ++discards;
                                    co_return discardSucceeds;
                                });
        guard.setSessionEnd([this]() -> QCoro::Task<> {
            ++sessionEnds;
            co_return;
        });
        // Whether there is an erasure is settled at install time, so the field must be set before;
        // the answer itself is read only when the guard asks.
        if (erasureConfirms) {
            guard.setPendingErasure([this] { return *erasureConfirms; }, [this] { ++erasureRemovals; });
        }
        // Gives the prepared choice even if the alert does not offer it, so a test can see what
        // the guard makes of a choice it never offered.
        guard.setAlertPresenter([this](const UnsavedChangesAlert &alert) {
            shownAlert = alert;
            return choice;
        });
    }
};

} // namespace

// The tests share no state: guards, participants and spies are locals of each function, so a test
// can run alone or in any order.
class QuitGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decidesFromTheFlushes_data()
    {
        QTest::addColumn<bool>("notesSaved");
        QTest::addColumn<DraftFlushOutcome>("drafts");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("discardSucceeds");
        QTest::addColumn<int>("erasure"); // -1 none, 0 cannot be armed, 1 armed
        QTest::addColumn<bool>("quits");
        QTest::addColumn<int>("alert"); // 0 none, 1 without discard, 2 with discard
        QTest::addColumn<bool>("sessionEnded");
        QTest::addColumn<bool>("erasureRemoved");

        const auto saved = DraftFlushOutcome::Saved;
        const auto conflict = DraftFlushOutcome::Conflict;
        const auto failed = DraftFlushOutcome::Failed;
        const auto back = Choice::BackToEditing;
        const auto discard = Choice::QuitAndDiscardDraft;
        QTest::newRow("nothing unsaved") << true << saved << back << true << -1 << true << 0 << true << false;
        QTest::newRow("nothing unsaved, erasure armed") << true << saved << back << true << 1 << true << 0 << true << false;
        // The session end has run here although the quit is refused, because the refusal comes
        // from the erasure's confirmation and not from anything unsaved. No alert is shown for it.
        QTest::newRow("erasure cannot be armed") << true << saved << back << true << 0 << false << 0 << true << true;
        // In this table a refused quit that has an erasure also removes it, whatever the cause of
        // the refusal; a quit that goes on leaves it in place.
        QTest::newRow("note not saved") << false << saved << back << true << 1 << false << 1 << false << true;
        QTest::newRow("draft failed") << true << failed << back << true << -1 << false << 1 << false << false;
        // The presenter answers with discard, but the alert had no such button, so the app must
        // stay open.
        QTest::newRow("draft failed, no discard offered") << true << failed << discard << true << -1 << false << 1 << false << false;
        QTest::newRow("conflict, back to editing") << true << conflict << back << true << 1 << false << 2 << false << true;
        QTest::newRow("conflict, discarded") << true << conflict << discard << true << 1 << true << 2 << true << false;
        // Choosing to discard is not enough: if the discard reports failure, the quit is refused
        // and the session goes on.
        QTest::newRow("conflict, discard fails") << true << conflict << discard << false << 1 << false << 2 << false << true;
        // One alert covers both the note and the draft, and its discard choice lets the quit go on
        // although the note flush reported false.
        QTest::newRow("note not saved and conflict, discarded") << false << conflict << discard << true << -1 << true << 2 << true << false;
    }

    void decidesFromTheFlushes()
    {
        QFETCH(bool, notesSaved);
        QFETCH(DraftFlushOutcome, drafts);
        QFETCH(Choice, choice);
        QFETCH(bool, discardSucceeds);
        QFETCH(int, erasure);
        QFETCH(bool, quits);
        QFETCH(int, alert);
        QFETCH(bool, sessionEnded);
        QFETCH(bool, erasureRemoved);

        Participants participants;
        participants.notesSaved = notesSaved;
        participants.drafts = drafts;
        participants.choice = choice;
        participants.discardSucceeds = discardSucceeds;
        // With -1 the optional stays empty and no erasure is installed; 0 installs one that
        // answers false, 1 one that answers true.
        if (erasure >= 0)
            participants.erasureConfirms = erasure == 1;
        QuitGuard guard;
        participants.install(guard);
        QSignalSpy replies(&guard, &QuitGuard::terminationReplied);

        QCOMPARE(guard.requestTermination(), QuitGuard::Reply::Later);
        // No participant suspends, so flushes, alert and verdict are all done by the time the
        // request returns, and the reply can be read without running the event loop.
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().toBool(), quits);
        QVERIFY(!guard.flushInProgress());
        // Values 1 and 2 both call for an alert; only 2 calls for the discard button, checked
        // next.
        QCOMPARE(participants.shownAlert.has_value(), alert > 0);
        if (participants.shownAlert)
            QCOMPARE(participants.shownAlert->offersDiscard(), alert == 2);
        QCOMPARE(participants.sessionEnds, sessionEnded ? 1 : 0);
        QCOMPARE(participants.erasureRemovals, erasureRemoved ? 1 : 0);
    }

    // A draft that could not be saved but is on disk may stay for the next start.
    void keepingTheDraftQuitsWithoutDiscarding_data()
    {
        QTest::addColumn<bool>("notesSaved");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("keepOffered");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<int>("discards");
        const auto keep = Choice::QuitKeepingDraft;
        QTest::newRow("kept, quit keeping it") << true << true << keep << true << true << 0;
        // A draft on disk can still be given up: this choice quits as well, but calls the discard
        // once, where keeping the draft calls it not at all.
        QTest::newRow("kept, quit discarding it") << true << true << Choice::QuitAndDiscardDraft << true << true << 1;
        QTest::newRow("kept, back to editing") << true << true << Choice::BackToEditing << true << false << 0;
        // The draft on disk does not cover the unsaved note, so keeping is not offered and the
        // prepared choice to keep does not quit.
        QTest::newRow("kept, but a note is unsaved") << false << true << keep << false << false << 0;
        QTest::newRow("not on disk") << true << false << keep << false << false << 0;
    }

    void keepingTheDraftQuitsWithoutDiscarding()
    {
        QFETCH(bool, notesSaved);
        QFETCH(bool, kept);
        QFETCH(Choice, choice);
        QFETCH(bool, keepOffered);
        QFETCH(bool, quits);
        QFETCH(int, discards);
        Participants participants;
        participants.notesSaved = notesSaved;
        // The outcome is a failure in each row, so the difference in what the alert offers comes
        // from the kept flag and the note flush.
        participants.drafts = DraftFlushOutcome::Failed;
        participants.reminders = {QStringLiteral("Pay the rent")};
        participants.kept = kept;
        participants.choice = choice;
        QuitGuard guard;
        participants.install(guard);
        QSignalSpy replies(&guard, &QuitGuard::terminationReplied);

        guard.requestTermination();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().toBool(), quits);
        QVERIFY(participants.shownAlert);
        QCOMPARE(participants.shownAlert->offersKeep(), keepOffered);
        // The alert names the reminder first in each row, whether or not its draft can be kept.
        QVERIFY(participants.shownAlert->informativeText.startsWith(QStringLiteral("Reminder: “Pay the rent”")));
        QCOMPARE(participants.discards, discards);
        QCOMPARE(participants.sessionEnds, quits ? 1 : 0);
    }

    void withoutInteractionEverythingIsFlushedAndNothingShown_data()
    {
        QTest::addColumn<bool>("notesSaved");
        QTest::addColumn<DraftFlushOutcome>("drafts");
        QTest::addColumn<bool>("quits");
        QTest::newRow("nothing unsaved") << true << DraftFlushOutcome::Saved << true;
        QTest::newRow("note not saved") << false << DraftFlushOutcome::Saved << false;
        QTest::newRow("draft conflicts") << true << DraftFlushOutcome::Conflict << false;
    }

    void withoutInteractionEverythingIsFlushedAndNothingShown()
    {
        QFETCH(bool, notesSaved);
        QFETCH(DraftFlushOutcome, drafts);
        QFETCH(bool, quits);

        Participants participants;
        participants.notesSaved = notesSaved;
        participants.drafts = drafts;
        // If the guard did ask the presenter, this choice would let the conflict row quit and
        // raise the discard count, so a wrongly shown alert shows up in several checks below.
        participants.choice = Choice::QuitAndDiscardDraft;
        participants.erasureConfirms = true;
        QuitGuard guard;
        participants.install(guard);
        QSignalSpy replies(&guard, &QuitGuard::terminationReplied);

        guard.requestTermination(QuitGuard::Interaction::NotAllowed);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().toBool(), quits);
        // Forbidding interaction takes away the question, not the saving: the notes are still
        // flushed, once.
        QCOMPARE(participants.noteFlushes, 1);
        QVERIFY(!participants.shownAlert);
        // Nobody chose to discard a draft that could not be saved.
        QCOMPARE(participants.discards, 0);
        QCOMPARE(participants.sessionEnds, quits ? 1 : 0);
    }

    void alertTextsFollowTheDraftOutcome()
    {
        // A bare outcome carries no reminder titles, so the text opens with the explanation
        // instead of a list of names.
        const UnsavedChangesAlert conflict = UnsavedChangesAlert::forDrafts(DraftFlushOutcome::Conflict);
        QCOMPARE(conflict.message, QStringLiteral("Some changes haven't been saved yet"));
        QVERIFY(conflict.informativeText.startsWith(QStringLiteral("The item was changed in another app")));
        QCOMPARE(conflict.discardButton, QStringLiteral("Quit and discard draft"));

        const UnsavedChangesAlert failed = UnsavedChangesAlert::forDrafts(DraftFlushOutcome::Failed);
        QVERIFY(failed.informativeText.startsWith(QStringLiteral("Talvor cancelled quitting to protect your text.")));
        QCOMPARE(failed.backButton, QStringLiteral("Back to editing"));
        QVERIFY(!failed.offersDiscard());
        QVERIFY(!failed.offersKeep());

        // A title cleared in the editor still names its reminder by the title it had; one
        // without any is untitled.
        const UnsavedChangesAlert kept = UnsavedChangesAlert::forDrafts(
            {DraftFlushOutcome::Failed, {QStringLiteral("Pay the rent"), QString()}, true});
        // Two titles give the plural heading and a blank line before the explanation; a single one
        // gives "Reminder:", as the test of the kept draft expects.
        QVERIFY(kept.informativeText.startsWith(QStringLiteral("Reminders: “Pay the rent”, “Untitled”\n\n")));
        QVERIFY(kept.informativeText.contains(QStringLiteral("the draft is on disk")));
        QCOMPARE(kept.keepButton, QStringLiteral("Quit and keep draft"));
        // The outcome is a failure as above, but with the draft on disk both ways of quitting are
        // offered.
        QCOMPARE(kept.discardButton, QStringLiteral("Quit and discard draft"));
    }

    void secondRequestWhileFlushingIsAnsweredOnce()
    {
        QuitGuard guard;
        QObject gate;
        int flushes = 0;
        guard.setNoteEditsFlush([&]() -> QCoro::Task<bool> {
            ++flushes;
            // Holds the flush open until the gate's name changes. The signal comes only with a
            // real change, so the name set later must differ from the empty one the gate starts
            // with.
            co_await qCoro(&gate, &QObject::objectNameChanged);
            co_return true;
        });
        QSignalSpy replies(&guard, &QuitGuard::terminationReplied);

        QCOMPARE(guard.requestTermination(), QuitGuard::Reply::Later);
        QVERIFY(guard.flushInProgress());
        // The second request gets the same answer as the first but joins the flush already
        // running, so the flush count stays at one.
        QCOMPARE(guard.requestTermination(), QuitGuard::Reply::Later);
        QCOMPARE(flushes, 1);
        QCOMPARE(replies.size(), 0);

        gate.setObjectName(QStringLiteral("open"));
        // One reply serves both requests; a second would make the count two.
        QTRY_COMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().toBool(), true);
        QCOMPARE(flushes, 1);
    }

    // A quit that may go on waits for work still running, but not beyond its bound, and says
    // in the log that it quit anyway; a quit that stays never waits.
    void aQuitWaitsForRunningWorkAtMostItsBound_data()
    {
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("notesSaved");
        QTest::newRow("ends in time") << true << true;
        QTest::newRow("never ends") << false << true;
        // The refused note flush decides this row and the test returns before it looks at the
        // first column, whose value has no effect.
        QTest::newRow("the quit stays") << false << false;
    }

    void aQuitWaitsForRunningWorkAtMostItsBound()
    {
        QFETCH(bool, ends);
        QFETCH(bool, notesSaved);
        Participants participants;
        participants.notesSaved = notesSaved;
        QuitGuard guard;
        participants.install(guard);
        QObject work;
        int waits = 0;
        guard.setRunningWork(QStringLiteral("the test's work"), std::chrono::milliseconds(200),
                             [&](std::chrono::milliseconds bound) -> QCoro::Task<bool> {
                                 ++waits;
                                 // With a bound the awaited result is an optional: it holds a
                                 // value if the signal came in time and is empty once the bound
                                 // has run out, which becomes the answer to whether the work
                                 // ended.
                                 auto ending = qCoro(&work, &QObject::objectNameChanged, bound);
                                 const auto ended = co_await ending;
                                 co_return ended.has_value();
                             });
        QSignalSpy replies(&guard, &QuitGuard::terminationReplied);

        guard.requestTermination();
        // The wait is asked for within the request itself, and only when the quit may go on; an
        // unsaved note refuses it first.
        QCOMPARE(waits, notesSaved ? 1 : 0);
        if (!notesSaved) {
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies.first().first().toBool(), false);
            return;
        }
        // The wait is suspended here, so the verdict must still be open.
        QCOMPARE(replies.size(), 0);
        // The session ends only after the wait.
        QCOMPARE(participants.sessionEnds, 0);
        // Either the work ends now, or nothing is done and the bound of 200 ms runs out.
        // Announcing the warning also checks it, since the test fails if an expected message never
        // comes.
        if (ends)
            work.setObjectName(QStringLiteral("done"));
        else
            QTest::ignoreMessage(QtWarningMsg, "Quitting while the test's work still runs after 200 ms");
        // Both rows end in a quit; work that overruns its bound delays the verdict but does not
        // turn it into a refusal.
        QTRY_COMPARE(replies.size(), 1);
        QCOMPARE(replies.first().first().toBool(), true);
        QCOMPARE(participants.sessionEnds, 1);
    }

    void aGuardGoneDuringItsFlushIsLeftAlone()
    {
        // Held by pointer so that the test can destroy the guard while its flush is suspended.
        auto guard = std::make_unique<QuitGuard>();
        QObject gate;
        bool resumed = false;
        // What the flush touches after its wait is its frame's own, not the guard's closure.
        guard->setReminderDrafts(
            [&gate, &resumed] {
                // The inner lambda captures nothing: its two references are parameters, kept in
                // the coroutine's frame, and name locals of the test that outlive the wait.
                // Captures of the outer closure could not be used after the wait, as that closure
                // may be gone with the guard.
                return [](QObject &opened, bool &done) -> QCoro::Task<DraftFlushReport> {
                    co_await qCoro(&opened, &QObject::objectNameChanged);
                    done = true;
                    co_return DraftFlushOutcome::Saved;
                }(gate, resumed);
            },
            []() -> QCoro::Task<bool> { co_return true; });

        QCOMPARE(guard->requestTermination(), QuitGuard::Reply::Later);
        // From here on the flush is still waiting but the guard that asked for it no longer
        // exists.
        guard.reset();
        gate.setObjectName(QStringLiteral("open"));
        // Shows that the flush ran on to its end after the guard was gone. The events processed
        // next give anything still queued behind it the chance to run within the test.
        QTRY_VERIFY(resumed);
        QCoreApplication::processEvents();
    }

    void requestDuringTheAlertStartsNoSecondFlush()
    {
        QuitGuard guard;
        int flushes = 0;
        guard.setNoteEditsFlush([&]() -> QCoro::Task<bool> {
            ++flushes;
            // Reporting the notes as unsaved is what brings up the alert, and with it the nested
            // request.
            co_return false;
        });
        // Starts at the value not expected, so that Later can only have come from the nested call.
        QuitGuard::Reply nested = QuitGuard::Reply::Now;
        guard.setAlertPresenter([&](const UnsavedChangesAlert &) {
            // Asks again from inside the presenter, while the first request is still waiting for
            // the user's choice.
            nested = guard.requestTermination();
            return Choice::BackToEditing;
        });
        QSignalSpy replies(&guard, &QuitGuard::terminationReplied);

        guard.requestTermination();
        QCOMPARE(nested, QuitGuard::Reply::Later);
        QCOMPARE(flushes, 1);
        // The nested request gets no reply of its own; the refusal of the first one answers both.
        QCOMPARE(replies.size(), 1);
    }
};

TALVOR_TEST_MAIN(QuitGuardTest)
#include "tst_quitguard.moc"
