/*
 * Decides whether the program may quit, by running the registered callbacks as a chain of
 * coroutines and sending the answer as a signal. A request first flushes the note edits, then the
 * reminder drafts; if either is left unsaved and the user may be asked, an alert built from the
 * drafts report decides. A quit that goes on waits for running work, ends the session and confirms
 * the erasure last, while a refused one drops the erasure. One flag spans the whole run, so
 * requests that overlap share its answer.
 */
#include "app/QuitGuard.h"

#include "app/AppLog.h"
#include "localization/Localization.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace talvor {
namespace {

UnsavedChangesAlert::Choice showMessageBox(const UnsavedChangesAlert &alert)
{
    QMessageBox box(QMessageBox::Warning, alert.message, alert.message);
    box.setInformativeText(alert.informativeText);
    QPushButton *back = box.addButton(alert.backButton, QMessageBox::RejectRole);
    QPushButton *keep = alert.offersKeep() ? box.addButton(alert.keepButton, QMessageBox::AcceptRole) : nullptr;
    QPushButton *discard =
        alert.offersDiscard() ? box.addButton(alert.discardButton, QMessageBox::DestructiveRole) : nullptr;
    // Enter and Escape both lead back to editing, so quitting with something unsaved takes a
    // deliberate click on another button.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    // A button that was not offered is null, so the pointer is tested before it is compared with
    // the clicked one.
    if (keep && box.clickedButton() == keep)
        return UnsavedChangesAlert::Choice::QuitKeepingDraft;
    return discard && box.clickedButton() == discard ? UnsavedChangesAlert::Choice::QuitAndDiscardDraft
                                                     : UnsavedChangesAlert::Choice::BackToEditing;
}

} // namespace

UnsavedChangesAlert UnsavedChangesAlert::forDrafts(const DraftFlushReport &report)
{
    UnsavedChangesAlert alert;
    alert.message = localized(u"Изменения ещё не сохранены", u"Some changes haven't been saved yet");
    alert.backButton = localized(u"Вернуться к правке", u"Back to editing");
    // A conflict is tested before `kept`, so a report with both gets the conflict text; the keep
    // button further down depends on `kept` alone and is still offered.
    if (report.outcome == DraftFlushOutcome::Conflict) {
        alert.informativeText =
            localized(u"Запись изменили в другом приложении, поэтому черновик сохранить нельзя. Вернитесь к "
                      u"напоминанию и выберите, что оставить, — или выйдите, отбросив черновик.",
                      u"The item was changed in another app, so the draft can't be saved. Return to the reminder and "
                      u"choose which version to keep, or quit and discard the draft.");
        alert.discardButton = localized(u"Выйти и отбросить черновик", u"Quit and discard draft");
    } else if (report.kept) {
        alert.informativeText =
            localized(u"Talvor не смог его сохранить, но черновик записан на диск и вернётся на боковую панель при "
                      u"следующем запуске. Вернитесь к напоминанию — или выйдите, оставив или отбросив черновик.",
                      u"Talvor couldn't save it, but the draft is on disk and comes back in the sidebar at the next "
                      u"start. Return to the reminder, or quit keeping or discarding the draft.");
        alert.discardButton = localized(u"Выйти и отбросить черновик", u"Quit and discard draft");
    } else {
        // Neither a keep nor a discard button is set on this path, which leaves going back as the
        // only choice. It also serves a report of saved drafts, when only the note edits failed to
        // flush.
        alert.informativeText = localized(
            u"Talvor отменил выход, чтобы не потерять текст. Вернитесь к заметке или напоминанию и повторите "
            u"сохранение.",
            u"Talvor cancelled quitting to protect your text. Return to the note or reminder and retry saving.");
    }
    if (report.kept)
        alert.keepButton = localized(u"Выйти и сохранить черновик", u"Quit and keep draft");
    if (!report.reminders.isEmpty()) {
        QStringList names;
        for (const QString &title : report.reminders) {
            const QString name = title.trimmed().isEmpty() ? localized(u"Без названия", u"Untitled") : title.trimmed();
            names.append(localized(u"«", u"“") + name + localized(u"»", u"”"));
        }
        // The names go in front of the explanation chosen above, so this has to run after it. Two
        // drafts titled A and B give "Reminders: “A”, “B”", an empty line, then that text.
        alert.informativeText = (report.reminders.size() == 1 ? localized(u"Напоминание: ", u"Reminder: ")
                                                              : localized(u"Напоминания: ", u"Reminders: "))
            + names.join(QStringLiteral(", ")) + QStringLiteral("\n\n") + alert.informativeText;
    }
    return alert;
}

QuitGuard::QuitGuard(QObject *parent) : QObject(parent), m_presentAlert(showMessageBox) {}

void QuitGuard::setNoteEditsFlush(NoteEditsFlush flush)
{
    m_flushNoteEdits = std::move(flush);
}

void QuitGuard::setReminderDrafts(DraftsFlush flush, DraftsDiscard discard)
{
    m_flushDrafts = std::move(flush);
    m_discardDrafts = std::move(discard);
}

void QuitGuard::setSessionEnd(SessionEnd end)
{
    m_endSession = std::move(end);
}

void QuitGuard::setRunningWork(QString what, std::chrono::milliseconds bound, RunningWorkWait wait)
{
    m_runningWork = std::move(what);
    m_runningWorkBound = bound;
    m_waitForRunningWork = std::move(wait);
}

void QuitGuard::setPendingErasure(ErasureConfirm confirmAtQuit, ErasureRemove removeRequest)
{
    m_confirmErasure = std::move(confirmAtQuit);
    m_removeErasure = std::move(removeRequest);
}

void QuitGuard::setAlertPresenter(AlertPresenter presenter)
{
    m_presentAlert = std::move(presenter);
}

QuitGuard::Reply QuitGuard::requestTermination(Interaction interaction)
{
    // The second request's `interaction` is dropped: the running flush keeps the permission it
    // started with, and its single signal answers both.
    if (m_flushInProgress)
        return Reply::Later;
    // Set before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension. If nothing suspends, `reply` has already cleared the flag and sent the signal by
    // the time this method returns.
    m_flushInProgress = true;
    flushAndReply(interaction);
    return Reply::Later;
}

QCoro::Task<> QuitGuard::flushAndReply(Interaction interaction)
{
    // Every awaited task is held in a variable: GCC 12 destroys temporaries of a co_await
    // expression twice. The guard may be gone when a wait ends; then nobody awaits the answer.
    const QPointer<QuitGuard> self(this);
    bool notesSaved = true;
    if (m_flushNoteEdits) {
        QCoro::Task<bool> flush = m_flushNoteEdits();
        notesSaved = co_await flush;
        if (!self)
            co_return;
    }
    // The default report says `Saved` with no reminders, so without a drafts flush only the note
    // edits can hold up the quit.
    DraftFlushReport drafts;
    if (m_flushDrafts) {
        QCoro::Task<DraftFlushReport> flush = m_flushDrafts();
        drafts = co_await flush;
        if (!self)
            co_return;
    }

    bool finishing = notesSaved && drafts.outcome == DraftFlushOutcome::Saved;
    if (!finishing && interaction == Interaction::Allowed) {
        UnsavedChangesAlert alert = UnsavedChangesAlert::forDrafts(drafts);
        // Keeping the drafts saves nothing else that is unsaved.
        if (!notesSaved)
            alert.keepButton.clear();
        const UnsavedChangesAlert::Choice choice = m_presentAlert(alert);
        // A choice counts only if the alert offered it; a presenter that returns any other one
        // gets the same result as going back to editing.
        const bool discard = choice == UnsavedChangesAlert::Choice::QuitAndDiscardDraft && alert.offersDiscard();
        if (choice == UnsavedChangesAlert::Choice::QuitKeepingDraft && alert.offersKeep())
            finishing = true;
        if (discard && m_discardDrafts) {
            QCoro::Task<bool> discarding = m_discardDrafts();
            // The discard's own result decides: when it answers false, the quit is cancelled.
            finishing = co_await discarding;
            if (!self)
                co_return;
        }
    }
    bool quit = false;
    if (finishing) {
        QCoro::Task<bool> finishingTask = finish();
        quit = co_await finishingTask;
        if (!self)
            co_return;
    } else {
        // Reached when the user went back, when a discard failed, or when something is unsaved and
        // asking is not allowed.
        quit = cancel();
    }
    reply(quit);
}

QCoro::Task<bool> QuitGuard::finish()
{
    const QPointer<QuitGuard> self(this);
    if (m_waitForRunningWork) {
        QCoro::Task<bool> waiting = m_waitForRunningWork(m_runningWorkBound);
        const bool ended = co_await waiting;
        if (!self)
            co_return false;
        // Running out of time is only logged; the quit goes on either way.
        if (!ended)
            qCWarning(appLog, "Quitting while %s still runs after %lld ms", qUtf8Printable(m_runningWork),
                      static_cast<long long>(m_runningWorkBound.count()));
    }
    if (m_endSession) {
        QCoro::Task<> ending = m_endSession();
        co_await ending;
        if (!self)
            co_return false;
    }
    // The erasure is confirmed last, once the waits above are over and with no suspension before
    // the answer. Without a callback the quit simply goes on; if confirming fails, the request is
    // removed and the answer is to stay.
    if (!m_confirmErasure || m_confirmErasure())
        co_return true;
    if (m_removeErasure)
        m_removeErasure();
    co_return false;
}

bool QuitGuard::cancel()
{
    // A deletion prepared for this quit is dropped with it.
    if (m_removeErasure)
        m_removeErasure();
    return false;
}

void QuitGuard::reply(bool quit)
{
    // Cleared before the signal, so a slot that asks to quit again starts a new flush instead of
    // being taken for part of this one.
    m_flushInProgress = false;
    Q_EMIT terminationReplied(quit);
}

} // namespace talvor
