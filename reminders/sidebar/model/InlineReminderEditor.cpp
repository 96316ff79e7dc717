/*
 * Runs the edit session of one row. loadEditorState fills the fields and the base draft; a setter
 * that changes a field goes through scheduleAutosave, which records and mirrors the draft and arms
 * the deadline unless the draft is blocked. The deadline or finishEditing then leads to
 * runSaveAttempt, which claims the recorded generation, saves it and moves base and revision
 * forward. keepStoredVersion and applyDraft settle a blocked draft after reading the store again.
 * The editor may be destroyed during a wait, so coroutines that touch it afterwards check a
 * QPointer first.
 */
#include "reminders/sidebar/model/InlineReminderEditor.h"

#include "core/LocalizedText.h"
#include "core/QuarterHour.h"
#include "preferences/AppSettings.h"
#include "reminders/model/ReminderCalendar.h"
#include "reminders/model/ReminderDraftsModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "reminders/sidebar/model/DurationEstimate.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"
#include "text/TaskDurationGuess.h"

#include <QPointer>

namespace talvor {
namespace {

// A save without metadata counts as written too, so the editor takes over its revision as after a
// full save.
bool wasWritten(ReminderSaveOutcome outcome)
{
    return outcome == ReminderSaveOutcome::Saved || outcome == ReminderSaveOutcome::SavedWithoutMetadata;
}

} // namespace

// The autosave action reads m_autosaveGeneration when it runs, not when it is created, so it saves
// the generation that was scheduled last. Title and notes stay empty and there is no base draft
// until loadEditorState is called.
InlineReminderEditor::InlineReminderEditor(Services services, ReminderRowData row, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_row(std::move(row)),
      m_autosave(m_services.reminders.clock(), [this] { startSave(m_autosaveGeneration); })
{
    if (!m_services.save) {
        RemindersViewModel &reminders = m_services.reminders;
        // Captures the model and not the editor, because a save may still be running when the
        // editor is gone.
        m_services.save = [&reminders](QString title, QString notes, std::optional<Date> due,
                                       std::optional<ExternalEditRevision> revision, bool dueHasTime) {
            return reminders.saveReminderEdit(std::move(title), std::move(notes), due, std::move(revision),
                                              dueHasTime);
        };
    }
    if (!m_services.move)
        m_services.move = modelMove(m_services.reminders);
    m_due = snappedToQuarterHour(m_services.reminders.clock().now());
    m_blocked = isBlocked();
    connect(&m_services.reminders.drafts(), &ReminderDraftsModel::conflictedDraftKeysChanged, this, [this] {
        // The signal covers the drafts of all rows, so the last known state is compared and
        // blockedChanged is emitted only when this row's own state flips.
        const bool blocked = isBlocked();
        if (blocked == m_blocked)
            return;
        m_blocked = blocked;
        Q_EMIT blockedChanged();
    });
}

InlineReminderEditor::Move InlineReminderEditor::modelMove(RemindersViewModel &reminders)
{
    return [&reminders](QString externalID, QString listID, std::optional<ExternalEditRevision> revision) {
        return reminders.moveReminder(std::move(externalID), std::move(listID), std::move(revision));
    };
}

// Swaps the row alone: fields, base draft and m_revision stay, so a reload does not replace text
// being typed. Saves go on using m_revision, while moveToList uses the revision of the new row.
void InlineReminderEditor::setRow(ReminderRowData row)
{
    m_row = std::move(row);
}

QString InlineReminderEditor::externalID() const
{
    return m_row.reminder ? m_row.reminder->externalIdentifier() : QString();
}

QString InlineReminderEditor::draftKey() const
{
    const QString external = externalID();
    return external.isEmpty() ? m_row.id : external;
}

ReminderEditDraft InlineReminderEditor::storedDraft(const ReminderRowData &row)
{
    // Emptiness comes from the stored title: a reminder really called "Untitled" keeps it.
    QString title = row.reminder ? row.reminder->title() : row.title;
    // Without a reminder only the row's display title is at hand, so the placeholder is turned
    // back into an empty title and cannot be saved as text.
    if (!row.reminder && title == ReminderRowData::untitled())
        title.clear();
    return {title, row.notes, row.due, row.dueHasTime};
}

void InlineReminderEditor::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    // Taken before the title changes, so titleStateChanged is emitted only when the answer flips
    // and not on each keystroke.
    const bool needed = needsTitle();
    m_title = title;
    if (needsTitle() != needed)
        Q_EMIT titleStateChanged();
    Q_EMIT edited();
    scheduleAutosave();
}

void InlineReminderEditor::setNotes(const QString &notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    Q_EMIT edited();
    scheduleAutosave();
}

void InlineReminderEditor::setHasDue(bool hasDue)
{
    if (hasDue == m_hasDue)
        return;
    // m_due keeps its value while the due is off, so switching it on again brings back the same
    // date; currentDraft leaves it out meanwhile.
    m_hasDue = hasDue;
    Q_EMIT edited();
    scheduleAutosave();
}

void InlineReminderEditor::setDue(Date due)
{
    // Done before the comparison, so another time on the same day is no change for a date-only
    // due.
    if (!m_dueHasTime)
        due = m_services.calendar.calendar().startOfDay(due);
    if (due == m_due)
        return;
    m_due = due;
    Q_EMIT edited();
    scheduleAutosave();
}

void InlineReminderEditor::setDueHasTime(bool hasTime)
{
    if (hasTime == m_dueHasTime)
        return;
    m_dueHasTime = hasTime;
    const CivilCalendar &calendar = m_services.calendar.calendar();
    if (hasTime) {
        const CivilComponents now = calendar.components(snappedToQuarterHour(m_services.reminders.clock().now()));
        // Only the hour and minute are replaced, the day of m_due stays. When the calendar gives
        // no result for that time, m_due is left as it was.
        m_due = calendar.settingTime(m_due, now.hour, now.minute).value_or(m_due);
    } else {
        m_due = calendar.startOfDay(m_due);
    }
    Q_EMIT edited();
    scheduleAutosave();
}

// False before a load, when there is no base, and for a reminder whose stored title is blank
// itself: that one may be saved without a title.
bool InlineReminderEditor::needsTitle() const
{
    return m_title.trimmed().isEmpty() && m_baseDraft && !m_baseDraft->title.trimmed().isEmpty();
}

ReminderEditDraft InlineReminderEditor::currentDraft() const
{
    return {m_title, m_notes, m_hasDue ? std::optional(m_due) : std::nullopt, m_dueHasTime};
}

void InlineReminderEditor::loadEditorState(const ReminderRowData &row)
{
    // Set first, because draftKey and isBlocked below read the key from m_row.
    m_row = row;
    const ReminderEditDraft base = storedDraft(row);
    m_baseDraft = base;
    m_revision = row.revision;
    // An unsaved draft fills the fields, but the base stays the stored text. The next save is
    // therefore compared with what the store holds, not with the draft itself.
    const ReminderEditDraft shown = m_services.reminders.drafts().pendingDraft(draftKey()).value_or(base);
    m_title = shown.title;
    m_notes = shown.notes;
    m_hasDue = shown.due.has_value();
    m_due = shown.due.value_or(snappedToQuarterHour(m_services.reminders.clock().now()));
    // A due switched on later has the time it opens with.
    m_dueHasTime = !shown.due || shown.dueHasTime;
    if (row.duration && *row.duration > 0) {
        // Whole minutes with the rest cut off: 5430 seconds give 90.
        m_durationMinutes = int(*row.duration / 60);
        m_durationSuggested = false;
    } else {
        suggestDuration(row);
    }
    Q_EMIT loaded();
    Q_EMIT durationChanged();
    Q_EMIT titleStateChanged();
    // An unsaved draft of an earlier session is saved again; a blocked one waits for the user.
    if (!isBlocked())
        scheduleAutosave();
}

// Offers a length guessed from the title and earlier examples. A fallback result is not shown as a
// suggestion and leaves 0 minutes. A guess of 3000 seconds is 50 minutes and becomes the preset
// 45. Nothing is stored here; finishEditing does that if the suggestion is still there.
void InlineReminderEditor::suggestDuration(const ReminderRowData &row)
{
    QList<DurationExample> examples;
    for (const ReminderDurationExample &example : m_services.reminders.drafts().durationExamples(externalID()))
        examples.append({example.title, example.seconds});
    const double fallback = double(m_services.calendar.reminderDurationMinutes()) * 60;
    const DurationGuess guess = guessTaskDuration(row.title, examples, fallback);
    if (guess.source == DurationGuessSource::Fallback) {
        m_durationMinutes = 0;
        m_durationSuggested = false;
        return;
    }
    m_durationMinutes = nearestDurationPreset(guess.seconds / 60);
    m_durationSuggested = true;
}

void InlineReminderEditor::scheduleAutosave()
{
    // Text typed back to the stored version still goes on while a pending draft exists, since that
    // older draft has to be replaced.
    if (isUntouched())
        return;
    m_autosave.stop();
    // Recorded before the block check, so text typed into a blocked draft is kept and mirrored
    // although no save is armed.
    const quint64 generation = recordDraft();
    if (isBlocked())
        return;
    m_autosaveGeneration = generation;
    m_autosave.start(autosaveSeconds);
}

quint64 InlineReminderEditor::recordDraft()
{
    const ReminderEditDraft edited = currentDraft();
    const QString key = draftKey();
    // Without a loaded base the draft serves as its own base.
    const quint64 generation = m_services.reminders.drafts().inlineDrafts().recordEdit(
        edited, key, m_baseDraft.value_or(edited), m_revision);
    m_services.mirror.mirror(edited, key);
    return generation;
}

void InlineReminderEditor::startSave(quint64 generation)
{
    // Held only so that savesSettled can wait; the save goes on when the editor goes.
    m_saving = std::make_shared<QCoro::Task<>>(runSaveAttempt(generation));
}

QCoro::Task<> InlineReminderEditor::savesSettled()
{
    // The copied pointer keeps the task alive if another save replaces m_saving during the wait.
    const std::shared_ptr<QCoro::Task<>> saving = m_saving;
    if (saving)
        co_await *saving;
}

QCoro::Task<> InlineReminderEditor::runSaveAttempt(quint64 generation)
{
    const QPointer self(this);
    // The save goes on when the row goes: everything after the first wait is held here.
    ReminderDraftsModel &drafts = m_services.reminders.drafts();
    ReminderCalendar &calendar = m_services.calendar;
    const QPointer draftsAlive(&drafts);
    const QPointer calendarAlive(&calendar);
    // Copied, so the function object lives until the save is done even when the editor does not.
    const Save save = m_services.save;
    const std::optional<ReminderDraftSaveState::Attempt> attempt =
        drafts.inlineDrafts().startAttempt(draftKey(), generation);
    // Nothing was claimed, so nothing is reported. Once there is an attempt, each way out hands
    // its result to finishDraftAttempt unless the drafts model itself is gone.
    if (!attempt)
        co_return;

    const QString title = attempt->draft.title.trimmed();
    const QString baseTitle = attempt->base.title.trimmed();
    // An untitled reminder keeps its empty title; a title the user cleared is not written.
    if (title.isEmpty() && !baseTitle.isEmpty()) {
        drafts.finishDraftAttempt(*attempt, {ReminderSaveOutcome::Failed, std::nullopt});
        co_return;
    }
    const ReminderEditDraft edited{title, attempt->draft.notes, attempt->draft.due, attempt->draft.dueHasTime};
    // Titles are compared trimmed, so added spaces around the same title finish as saved without a
    // write. A resumed attempt does not take this shortcut and is written even when it equals its
    // base.
    if (!attempt->resumed &&
        edited == ReminderEditDraft{baseTitle, attempt->base.notes, attempt->base.due, attempt->base.dueHasTime}) {
        drafts.finishDraftAttempt(*attempt, {ReminderSaveOutcome::Saved, std::nullopt});
        co_return;
    }

    QCoro::Task<ReminderSaveResult> saving =
        save(title, attempt->draft.notes, attempt->draft.due, attempt->revision, attempt->draft.dueHasTime);
    const ReminderSaveResult result = co_await saving;
    // The program may be closing: what the save left is for a model still there.
    if (!draftsAlive)
        co_return;
    const ReminderDraftsModel::FinishResult finished = drafts.finishDraftAttempt(*attempt, result);
    // A load during the wait may have given the editor another revision; the comparison with the
    // attempt's revision leaves that one in place.
    if (self && wasWritten(result.outcome)) {
        // The editor's next edits are checked against what this save left.
        if (result.revision && self->m_revision == attempt->revision)
            self->m_revision = result.revision;
        // The base takes the draft as typed, not the trimmed title: after "Milk " is saved as
        // "Milk", the field still equals the base and the editor counts as untouched.
        if (finished == ReminderDraftsModel::FinishResult::Saved)
            self->m_baseDraft = attempt->draft;
    }
    // The reload follows a failed save as well; only the early returns above skip it.
    if (!calendarAlive)
        co_return;
    QCoro::Task<> reloading = calendar.reload();
    co_await reloading;
}

// False until a load has set the base, so callers that got true may read m_baseDraft.
bool InlineReminderEditor::isUntouched() const
{
    return m_baseDraft && *m_baseDraft == currentDraft() && !m_services.reminders.drafts().pendingDraft(draftKey());
}

void InlineReminderEditor::finishEditing()
{
    // Comes before the untouched check, so a suggestion is stored even when no text was changed.
    if (m_durationSuggested && m_durationMinutes > 0)
        selectDuration(m_durationMinutes);
    if (isUntouched())
        return;
    // The save below takes the place of the pending autosave, which would otherwise fire later for
    // an older generation.
    m_autosave.stop();
    const quint64 generation = recordDraft();
    if (isBlocked())
        return;
    startSave(generation);
}

QCoro::Task<> InlineReminderEditor::refreshFromStore()
{
    const QPointer self(this);
    if (!isUntouched())
        co_return;
    const QString key = draftKey();
    QCoro::Task<std::optional<ReminderRowData>> refreshing = m_services.reminders.refreshReminder(key);
    const std::optional<ReminderRowData> fresh = co_await refreshing;
    // The user may have typed or the row may have been swapped during the wait, so the conditions
    // are checked again: an answer for another key or over fresh edits must not fill the fields.
    if (!self || !fresh || self->draftKey() != key || !self->isUntouched())
        co_return;
    if (storedDraft(*fresh).hasSameContent(*self->m_baseDraft)) {
        // Our own save came back: the fields stay as typed.
        self->m_row = *fresh;
        self->m_revision = fresh->revision;
        co_return;
    }
    self->loadEditorState(*fresh);
}

void InlineReminderEditor::selectDuration(int minutes)
{
    m_durationMinutes = minutes;
    m_durationSuggested = false;
    Q_EMIT durationChanged();
    Q_EMIT edited();
    // Stored directly, without the autosave: 45 minutes are passed as 2700 seconds, and anything
    // below 1 as no duration.
    const bool stored = m_services.reminders.setDuration(
        minutes >= 1 ? std::optional(double(minutes) * 60) : std::nullopt, externalID());
    Q_UNUSED(stored); // a failure is reported by the model; the menu keeps the choice
    if (m_row.due) {
        QCoro::Task<> reloading = m_services.calendar.reload();
        Q_UNUSED(reloading);
    }
}

void InlineReminderEditor::dismissSuggestion()
{
    if (!m_durationSuggested)
        return;
    m_durationSuggested = false;
    m_durationMinutes = 0;
    Q_EMIT durationChanged();
}

QCoro::Task<> InlineReminderEditor::moveToList(QString listID)
{
    Q_EMIT edited();
    // Taken before the wait, as the editor may be gone when the move ends.
    ReminderCalendar &calendar = m_services.calendar;
    QCoro::Task<bool> moving = m_services.move(externalID(), listID, m_row.revision);
    if (co_await moving) {
        QCoro::Task<> reloading = calendar.reload();
        co_await reloading;
    }
}

QCoro::Task<> InlineReminderEditor::deleteReminder()
{
    QCoro::Task<bool> deleting = m_services.host.deleteReminder(m_row.reminder);
    // No member is used after this wait, so no QPointer is needed.
    const bool deleted = co_await deleting;
    Q_UNUSED(deleted); // the host reports its own failures
}

bool InlineReminderEditor::isBlocked() const
{
    return m_services.reminders.drafts().conflictedDraftKeys().contains(draftKey());
}

std::optional<ReminderDraftBlockReason> InlineReminderEditor::blockReason() const
{
    return m_services.reminders.drafts().draftBlockReason(draftKey());
}

void InlineReminderEditor::setResolving(bool resolving)
{
    if (resolving == m_isResolving)
        return;
    m_isResolving = resolving;
    Q_EMIT resolvingChanged();
}

// Claims the resolving state for one action and stops the pending autosave, so that it cannot fire
// in the middle. After true, the caller must call setResolving(false) on each way out where the
// editor still lives, or both actions stay locked.
bool InlineReminderEditor::resolveStarts()
{
    if (m_isResolving)
        return false;
    setResolving(true);
    m_autosave.stop();
    return true;
}

QCoro::Task<> InlineReminderEditor::keepStoredVersion()
{
    if (!resolveStarts())
        co_return;
    const QPointer self(this);
    RemindersViewModel &reminders = m_services.reminders;
    DurableDraftMirror &mirror = m_services.mirror;
    // Taken once, so that a row swapped in during the waits cannot redirect the discard to another
    // draft.
    const QString key = draftKey();
    QCoro::Task<> reloading = reminders.reload();
    co_await reloading;
    // An editor closed meanwhile leaves the draft as it was, still asking.
    if (!self)
        co_return;
    // Goes before the discard: a draft still waiting in the mirror would otherwise be written to
    // the file afterwards.
    mirror.drop(key);
    // Must come before loadEditorState, which prefers a pending draft and would put the dropped
    // text back into the fields.
    reminders.drafts().discardDraft(key);
    QCoro::Task<std::optional<ReminderRowData>> refreshing = reminders.refreshReminder(key);
    const std::optional<ReminderRowData> fresh = co_await refreshing;
    if (!self)
        co_return;
    // When no row comes back, the fields and the base stay as they are.
    if (fresh)
        self->loadEditorState(*fresh);
    self->setResolving(false);
}

QCoro::Task<> InlineReminderEditor::applyDraft()
{
    if (!resolveStarts())
        co_return;
    const QPointer self(this);
    RemindersViewModel &reminders = m_services.reminders;
    const QString key = draftKey();
    QCoro::Task<> reloading = reminders.reload();
    co_await reloading;
    if (!self)
        co_return;
    QCoro::Task<std::optional<ReminderRowData>> refreshing = reminders.refreshReminder(key);
    const std::optional<ReminderRowData> fresh = co_await refreshing;
    if (!self)
        co_return;
    const std::optional<ExternalEditRevision> revision = fresh ? fresh->revision.value() : std::nullopt;
    const std::optional<quint64> generation = reminders.drafts().unblockDraft(key, revision);
    // Without a generation there is nothing to hand to runSaveAttempt, so the editor keeps its old
    // revision and is released.
    if (!generation) {
        self->setResolving(false);
        co_return;
    }
    // The draft is written over the version just read: the editor takes its revision.
    self->m_revision = revision;
    // Called directly and not through startSave, so this action can wait for the result;
    // savesSettled does not cover this save.
    QCoro::Task<> saving = self->runSaveAttempt(*generation);
    co_await saving;
    if (!self)
        co_return;
    QCoro::Task<std::optional<ReminderRowData>> rereading = reminders.refreshReminder(key);
    const std::optional<ReminderRowData> written = co_await rereading;
    if (!self)
        co_return;
    // The base becomes the text as read back from the store, but not if the draft is blocked
    // again, since its conflict is still open.
    if (written && !self->isBlocked())
        self->m_baseDraft = storedDraft(*written);
    self->setResolving(false);
}

// A missing reason gets the texts for a change in another app, like each reason other than
// RecoveredAfterCrash.
InlineReminderEditor::BannerTexts InlineReminderEditor::bannerTexts(std::optional<ReminderDraftBlockReason> reason)
{
    if (reason == ReminderDraftBlockReason::RecoveredAfterCrash)
        return {localized(u"Текст восстановлен после сбоя — выберите, что сохранить",
                          u"Text recovered after a crash — choose what to keep"),
                localized(u"Оставить свежую версию", u"Keep current version"),
                localized(u"Применить восстановленный текст", u"Apply recovered text")};
    return {localized(u"Изменено в другом приложении — автосохранение остановлено",
                      u"Changed in another app — autosave paused"),
            localized(u"Загрузить свежую версию", u"Load newer version"),
            localized(u"Перезаписать моей версией", u"Overwrite with mine")};
}

} // namespace talvor
