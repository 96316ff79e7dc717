#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <utility>

namespace talvor {

// How flushing the reminder drafts before a quit ended.
enum class DraftFlushOutcome { Saved, Conflict, Failed };

// What flushing the reminder drafts before a quit left behind.
struct DraftFlushReport {
    DraftFlushReport(DraftFlushOutcome outcome = DraftFlushOutcome::Saved, QStringList reminders = {},
                     bool kept = false)
        : outcome(outcome), reminders(std::move(reminders)), kept(kept)
    {
    }

    DraftFlushOutcome outcome;
    // The reminders whose drafts are left, by the titles they had before the edit.
    QStringList reminders;
    // The drafts left are in the draft file: they come back at the next start.
    bool kept;
};

// What the unsaved-changes alert offers and what the user chose.
struct UnsavedChangesAlert {
    enum class Choice { BackToEditing, QuitKeepingDraft, QuitAndDiscardDraft };

    QString message;
    QString informativeText;
    QString backButton;
    // Empty when the alert offers no such way to quit.
    QString keepButton;
    QString discardButton;

    // The alert for what the drafts flush left, in the interface language.
    static UnsavedChangesAlert forDrafts(const DraftFlushReport &report);
    bool offersKeep() const { return !keepButton.isEmpty(); }
    bool offersDiscard() const { return !discardButton.isEmpty(); }
};

// The one deferred, guarded quit. Every quit path asks it; it flushes the participants in
// order, shows the unsaved-changes alert when something could not be saved, and answers.
// A request while a flush runs is answered by that flush.
class QuitGuard : public QObject {
    Q_OBJECT

public:
    enum class Reply { Cancel, Now, Later };
    // Whether the quit may ask the user; a session that ends without interaction still flushes
    // everything, but never shows the alert (something unsaved then just answers "stay").
    enum class Interaction { Allowed, NotAllowed };

    using NoteEditsFlush = std::function<QCoro::Task<bool>()>;
    using DraftsFlush = std::function<QCoro::Task<DraftFlushReport>()>;
    using DraftsDiscard = std::function<QCoro::Task<bool>()>;
    using SessionEnd = std::function<QCoro::Task<>()>;
    // Waits at most the given time for the work to end; true when none runs any more.
    using RunningWorkWait = std::function<QCoro::Task<bool>(std::chrono::milliseconds)>;
    using ErasureConfirm = std::function<bool()>;
    using ErasureRemove = std::function<void()>;
    using AlertPresenter = std::function<UnsavedChangesAlert::Choice(const UnsavedChangesAlert &)>;

    explicit QuitGuard(QObject *parent = nullptr);

    // Participants register when their subsystem exists; a missing one has nothing to flush.
    void setNoteEditsFlush(NoteEditsFlush flush);
    void setReminderDrafts(DraftsFlush flush, DraftsDiscard discard);
    void setSessionEnd(SessionEnd end);
    // Work a quit must not cut short (`what` names it in the log): a quit that may go on
    // waits for its end at most `bound`, then quits anyway and logs that it did not wait longer.
    void setRunningWork(QString what, std::chrono::milliseconds bound, RunningWorkWait wait);
    // Arms a pending deletion of local data at quit (false: it could not be armed) and drops it.
    void setPendingErasure(ErasureConfirm confirmAtQuit, ErasureRemove removeRequest);
    // Shows the alert modally; the default is a message box (its own event loop: a quit may
    // come from a signal handler or the session manager, where nothing can await).
    void setAlertPresenter(AlertPresenter presenter);

    bool flushInProgress() const { return m_flushInProgress; }

    // Asks to quit. `Later` is followed by exactly one terminationReplied for all requests
    // made while the flush runs; that flush decides whether it may ask.
    Reply requestTermination(Interaction interaction = Interaction::Allowed);

Q_SIGNALS:
    void terminationReplied(bool quit);

private:
    QCoro::Task<> flushAndReply(Interaction interaction);
    QCoro::Task<bool> finish();
    bool cancel();
    void reply(bool quit);

    NoteEditsFlush m_flushNoteEdits;
    DraftsFlush m_flushDrafts;
    DraftsDiscard m_discardDrafts;
    SessionEnd m_endSession;
    QString m_runningWork;
    std::chrono::milliseconds m_runningWorkBound{0};
    RunningWorkWait m_waitForRunningWork;
    ErasureConfirm m_confirmErasure;
    ErasureRemove m_removeErasure;
    AlertPresenter m_presentAlert;
    bool m_flushInProgress = false;
};

} // namespace talvor
