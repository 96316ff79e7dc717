/*
 * Ties together three records of unsaved edits by key: the save-state entries, the copies kept in
 * the draft file, and the drafts read back after a crash. Keeping a draft queues a write of its
 * copy, and a successful save queues the removal, provided the copy still equals what was saved.
 * File operations of one key are chained so that each starts after the one before it has ended,
 * while different keys have separate chains. Loading, quitting and discarding everything are
 * coroutines built on these chains, and after a wait they check that the model still exists before
 * using it again.
 */
#include "reminders/model/ReminderDraftsModel.h"

#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/ReminderOrders.h"
#include "reminders/model/RemindersViewModel.h"
#include "store/gateway/StoreGateway.h"

#include <QCoroTimer>

namespace talvor {
namespace {

// The first reminder a draft read back belongs to: by external identifier, by calendar item
// identifier, or by the row it was typed into, all three tried on each reminder in turn.
ReminderPtr reminderOfDraft(const QList<ReminderPtr> &reminders, const RecoveredReminderDraft &draft)
{
    for (const ReminderPtr &reminder : reminders) {
        const QString external = reminder->externalIdentifier();
        const QString item = reminder->calendarItemIdentifier();
        // The order of the list decides, not the kind of match: an earlier reminder that fits only
        // by row wins over a later one that fits by external identifier. The empty check keeps
        // reminders without an external identifier from matching an empty key.
        if ((!external.isEmpty() && external == draft.key) || item == draft.key ||
            (draft.rowID && item == *draft.rowID))
            return reminder;
    }
    return nullptr;
}

ReminderEditDraft draftOfRow(const ReminderRowData &row)
{
    return ReminderEditDraft {row.title, row.notes, row.due, row.dueHasTime};
}

} // namespace

ReminderDraftsModel::ReminderDraftsModel(RemindersViewModel &model, ReminderDraftStore &store, Options options,
                                         QObject *parent)
    : QObject(parent), m_model(model), m_store(store), m_options(options)
{
}

// --- The queue of draft-file operations --------------------------------------------------------

ReminderDraftsModel::Operation ReminderDraftsModel::enqueue(const QString &key, Step step)
{
    Operation predecessor = m_draftStoreOperations.value(key);
    // A QCoro task starts running at once, so without a predecessor the step begins inside this
    // call, before the operation is in the map. The task is shared because the next step of the
    // key and other callers may both wait for it.
    auto operation =
        std::make_shared<QCoro::Task<bool>>(runAfter(QPointer(this), std::move(predecessor), std::move(step)));
    // The map keeps just the last operation of each key, also after it has finished. That is
    // enough, since waiting for it includes all the earlier ones.
    m_draftStoreOperations.insert(key, operation);
    return operation;
}

QCoro::Task<bool> ReminderDraftsModel::runAfter(QPointer<ReminderDraftsModel> self, Operation predecessor, Step step)
{
    if (predecessor) {
        const bool predecessorDone = co_await *predecessor;
        // A failed operation does not stop the chain: the next one still has to run, for example a
        // newer draft after a write that failed.
        Q_UNUSED(predecessorDone);
        // Let go once finished, so that a long run of edits to one key does not keep every old
        // task alive through the next.
        predecessor.reset();
    }
    // The steps capture a bare `this`, so this check must come before the call.
    if (!self)
        co_return false;
    QCoro::Task<bool> run = step();
    const bool done = co_await run;
    co_return done;
}

QCoro::Task<bool> ReminderDraftsModel::upsertStep(RecoveredReminderDraft draft)
{
    // Taken before the wait, because the model can be destroyed while this coroutine is suspended
    // and its members must not be touched then.
    const QPointer self(this);
    QCoro::Task<Result<void, RecoverableJSONFile::SaveFailure>> write = m_store.upsert(std::move(draft));
    const Result<void, RecoverableJSONFile::SaveFailure> written = co_await write;
    if (!self)
        co_return false;
    if (!written) {
        storeFailed(written.error());
        co_return false;
    }
    // A successful write of any key clears the issue. The removal steps report failures but do not
    // clear it.
    setStorageIssue(std::nullopt);
    co_return true;
}

QCoro::Task<bool> ReminderDraftsModel::removeIfUnchangedStep(RecoveredReminderDraft draft)
{
    const QPointer self(this);
    QCoro::Task<Result<bool, RecoverableJSONFile::SaveFailure>> removal = m_store.removeIfUnchanged(draft);
    const Result<bool, RecoverableJSONFile::SaveFailure> removed = co_await removal;
    if (!self)
        co_return false;
    if (!removed) {
        storeFailed(removed.error());
        co_return false;
    }
    // The file holds a newer draft of the key: the removal is still to be confirmed.
    if (!*removed)
        co_return false;
    // While the file was working, a newer draft may have cancelled the plan or another removal may
    // have replaced it. Only the plan for this very draft is confirmed.
    const auto pending = m_pendingDurableForgets.constFind(draft.key);
    if (pending != m_pendingDurableForgets.cend() && *pending == draft)
        m_pendingDurableForgets.remove(draft.key);
    co_return true;
}

QCoro::Task<bool> ReminderDraftsModel::removeStep(QString key)
{
    const QPointer self(this);
    QCoro::Task<Result<void, RecoverableJSONFile::SaveFailure>> removal = m_store.remove(std::move(key));
    const Result<void, RecoverableJSONFile::SaveFailure> removed = co_await removal;
    if (!self)
        co_return false;
    if (!removed) {
        storeFailed(removed.error());
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ReminderDraftsModel::settled()
{
    co_return true;
}

QCoro::Task<bool> ReminderDraftsModel::draftFileSettled(QString key)
{
    // The local copy keeps the task alive if a newer operation replaces it in the map during the
    // wait. Operations queued after this call are not waited for.
    const Operation last = m_draftStoreOperations.value(key);
    if (!last)
        co_return true;
    const bool done = co_await *last;
    co_return done;
}

ReminderDraftsModel::Operation ReminderDraftsModel::queueDurableForget(const RecoveredReminderDraft &draft)
{
    // Noted before queueing, so that a removal that fails stays on record and the quit path can
    // try it again.
    m_pendingDurableForgets.insert(draft.key, draft);
    return enqueue(draft.key, [this, draft] { return removeIfUnchangedStep(draft); });
}

ReminderDraftsModel::Operation ReminderDraftsModel::forgetDurableDraftIfUnchanged(const QString &key,
                                                                                  const ReminderEditDraft &saved)
{
    const auto durable = m_durableDraftsByKey.constFind(key);
    // If "Milk" was saved while "Milk 2" had already been kept, the copy differs and stays. The
    // operation returned then removes nothing, but it still ends only after the earlier ones of
    // the key, and it answers true whatever they answered.
    if (durable == m_durableDraftsByKey.cend() || durable->draft() != saved)
        return enqueue(key, [] { return settled(); });
    // Copied first, because the removal on the next line invalidates the iterator.
    const RecoveredReminderDraft copy = *durable;
    m_durableDraftsByKey.remove(key);
    if (removeRecovered(key))
        refreshRecoveredDrafts();
    return queueDurableForget(copy);
}

void ReminderDraftsModel::forgetDurableDraft(const QString &key)
{
    // Unlike the removal after a save, this one compares nothing: whatever the file holds for the
    // key goes. A planned conditional removal is therefore no longer needed.
    m_durableDraftsByKey.remove(key);
    m_pendingDurableForgets.remove(key);
    enqueue(key, [this, key] { return removeStep(key); });
}

// --- Observable state ----------------------------------------------------------------------

void ReminderDraftsModel::setStorageIssue(const std::optional<LocalStoreIssue> &issue)
{
    if (issue == m_draftStorageIssue)
        return;
    m_draftStorageIssue = issue;
    Q_EMIT draftStorageIssueChanged();
}

void ReminderDraftsModel::storeFailed(const RecoverableJSONFile::SaveFailure &failure)
{
    setStorageIssue(failure.issue);
}

void ReminderDraftsModel::refreshConflictedKeys()
{
    QSet<QString> keys = m_inlineDrafts.blockedKeys();
    if (keys == m_conflictedDraftKeys)
        return;
    m_conflictedDraftKeys = std::move(keys);
    Q_EMIT conflictedDraftKeysChanged();
}

void ReminderDraftsModel::refreshRecoveredDrafts()
{
    QList<RecoveredReminderDraft> drafts = m_recoveredDraftsByKey.values();
    // The hash has no fixed order, so the list is sorted before it is compared. Otherwise the same
    // drafts in another order would count as a change and be signalled.
    sortNewestUpdatedFirst(drafts);
    if (drafts == m_recoveredDrafts)
        return;
    m_recoveredDrafts = std::move(drafts);
    Q_EMIT recoveredDraftsChanged();
}

bool ReminderDraftsModel::removeRecovered(const QString &key)
{
    return m_recoveredDraftsByKey.remove(key) > 0;
}

// --- For the inline editors ----------------------------------------------------------------

void ReminderDraftsModel::saveDurableDraft(const ReminderEditDraft &draft, const QString &key)
{
    const ReminderPtr reminder = m_model.localReminderForKey(key);
    RecoveredReminderDraft durable;
    durable.key = key;
    if (reminder)
        durable.rowID = reminder->calendarItemIdentifier();
    durable.title = draft.title;
    durable.notes = draft.notes;
    durable.due = draft.due;
    durable.dueHasTime = draft.dueHasTime;
    // With no reminder found, or one without a title, a typed "  Milk " is recorded here as
    // "Milk", while the draft's own title keeps its spaces.
    durable.recordTitle = reminder && !reminder->title().isEmpty() ? reminder->title() : draft.title.trimmed();
    durable.updatedAt = m_model.clock().now();
    // Memory changes right away, ahead of the file. A save that finishes before the write then
    // compares with this newest draft and does not remove it.
    m_durableDraftsByKey.insert(key, durable);
    // A newer draft cancels a planned removal.
    m_pendingDurableForgets.remove(key);
    // The step holds its own copy, so later typing does not change what this operation writes.
    enqueue(key, [this, durable] { return upsertStep(durable); });
}

ReminderDraftsModel::FinishResult ReminderDraftsModel::finishDraftAttempt(const Attempt &attempt,
                                                                          const ReminderSaveResult &result)
{
    const FinishResult finished = m_inlineDrafts.finishAttempt(attempt, result.outcome, result.revision);
    refreshConflictedKeys();
    // A failed, blocked or stale attempt leaves the durable copy, so the text survives a crash.
    if (finished == FinishResult::Saved)
        forgetDurableDraftIfUnchanged(attempt.key, attempt.draft);
    return finished;
}

std::optional<quint64> ReminderDraftsModel::unblockDraft(const QString &key,
                                                         const std::optional<ExternalEditRevision> &revision)
{
    // Only the save state changes here. The durable copy stays, so the text is still on disk while
    // the resumed save is under way.
    const std::optional<quint64> generation = m_inlineDrafts.resume(key, revision);
    refreshConflictedKeys();
    return generation;
}

void ReminderDraftsModel::discardDraft(const QString &key)
{
    m_inlineDrafts.discard(key);
    refreshConflictedKeys();
    if (removeRecovered(key))
        refreshRecoveredDrafts();
    forgetDurableDraft(key);
}

void ReminderDraftsModel::discardRecoveredDraft(const QString &key)
{
    // A key that is not among the recovered drafts is left alone, so this call cannot drop an
    // ordinary edit.
    if (!removeRecovered(key))
        return;
    m_inlineDrafts.discard(key);
    refreshConflictedKeys();
    refreshRecoveredDrafts();
    forgetDurableDraft(key);
}

std::optional<ReminderEditDraft> ReminderDraftsModel::pendingDraft(const QString &key) const
{
    // The live entry goes first because it may hold newer typing. The fallback matters during
    // loading, when the recovered drafts are already known but their entries are not recorded yet.
    if (std::optional<ReminderEditDraft> unsaved = m_inlineDrafts.unsavedDraft(key))
        return unsaved;
    const auto recovered = m_recoveredDraftsByKey.constFind(key);
    if (recovered == m_recoveredDraftsByKey.cend())
        return std::nullopt;
    return recovered->draft();
}

std::optional<ReminderDraftBlockReason> ReminderDraftsModel::draftBlockReason(const QString &key) const
{
    return m_inlineDrafts.blockReason(key);
}

std::optional<QString> ReminderDraftsModel::rowID(const RecoveredReminderDraft &draft) const
{
    QList<ReminderDraftRowIdentity> rows;
    rows.reserve(m_model.unscheduled().size());
    for (const ReminderPtr &reminder : m_model.unscheduled())
        rows.append({reminder->calendarItemIdentifier(), reminder->externalIdentifier()});
    return resolveDraftRowID(draft, rows);
}

QList<ReminderDurationExample> ReminderDraftsModel::durationExamples(const QString &externalIdentifier) const
{
    QList<ReminderDurationExample> examples;
    for (const ReminderPtr &reminder : m_model.unscheduled()) {
        const QString external = reminder->externalIdentifier();
        // Schedules are looked up by external identifier, so a reminder without one is passed
        // over, as are the reminder asked about and untitled ones.
        if (external.isEmpty() || external == externalIdentifier || reminder->title().isEmpty())
            continue;
        const std::shared_ptr<ReminderSchedule> schedule = m_model.scheduleStore().schedule(external);
        if (schedule && schedule->duration() > 0)
            examples.append({reminder->title(), schedule->duration()});
    }
    return examples;
}

// --- For the application core --------------------------------------------------------------

QCoro::Task<> ReminderDraftsModel::loadRecoveredDrafts()
{
    const QPointer self(this);
    QCoro::Task<bool> load = m_store.loadIfNeeded();
    const bool writable = co_await load;
    // Whether writes are allowed makes no difference here: drafts that could be read are offered
    // even when the store is blocked.
    Q_UNUSED(writable);
    if (!self)
        co_return;
    QCoro::Task<QList<RecoveredReminderDraft>> read = m_store.loadedDrafts();
    QList<RecoveredReminderDraft> drafts = co_await read;
    if (!self || drafts.isEmpty())
        co_return;
    sortNewestUpdatedFirst(drafts);
    // Filled before the reminders are fetched, so that pendingDraft can already answer during that
    // wait.
    for (const RecoveredReminderDraft &draft : drafts) {
        m_recoveredDraftsByKey.insert(draft.key, draft);
        m_durableDraftsByKey.insert(draft.key, draft);
    }

    QCoro::Task<QList<ReminderPtr>> fetch = m_model.storeGateway().allReminders();
    const QList<ReminderPtr> reminders = co_await fetch;
    if (!self)
        co_return;
    for (const RecoveredReminderDraft &draft : drafts) {
        // The text was saved before the interruption: only the durable copy is left to go.
        if (const ReminderPtr stored = reminderOfDraft(reminders, draft);
            stored && draftOfRow(m_model.makeRow(stored)).hasSameContent(draft.draft())) {
            // This also takes the draft out of the recovered map, and no blocked entry is made for
            // it. A failed removal is not handled here because it stays among the planned ones,
            // which the quit path runs again.
            const Operation forget = forgetDurableDraftIfUnchanged(draft.key, draft.draft());
            const bool forgotten = co_await *forget;
            Q_UNUSED(forgotten);
            if (!self)
                co_return;
            continue;
        }
        // The draft serves as its own base unless an open reminder is found, whose present values
        // are then used instead.
        ReminderEditDraft base = draft.draft();
        if (const ReminderPtr open = reminderOfDraft(m_model.unscheduled(), draft)) {
            base = draftOfRow(m_model.makeRow(open));
            // The row shows a placeholder for a missing title. Cleared here, so that the
            // placeholder is not taken for a title the reminder really had.
            if (base.title == ReminderRowData::untitled())
                base.title.clear();
        }
        m_inlineDrafts.recordRecovered(draft.draft(), draft.key, base);
    }
    refreshConflictedKeys();
    refreshRecoveredDrafts();
}

void ReminderDraftsModel::failAttempt(const Attempt &attempt)
{
    m_inlineDrafts.finishAttempt(attempt, ReminderSaveOutcome::Failed);
    refreshConflictedKeys();
}

QCoro::Task<bool> ReminderDraftsModel::reminderExists(QString key)
{
    // A reminder known locally is answered without a wait; the store is asked only for the others.
    if (m_model.localReminderForKey(key))
        co_return true;
    QCoro::Task<ReminderPtr> fetch = m_model.storeGateway().reminder(key);
    const ReminderPtr stored = co_await fetch;
    co_return stored != nullptr;
}

// Answers none when nothing is left unsaved, and otherwise whether blocked drafts remain. It works
// in three stages: planned removals are confirmed, running saves are waited for, and then the
// remaining edits are saved one after another.
QCoro::Task<std::optional<bool>> ReminderDraftsModel::flushDraftsForQuit(std::stop_token cancellation)
{
    const QPointer self(this);
    using Answer = std::optional<bool>;
    // A model gone meanwhile cannot vouch for anything.
    const Answer gone = false;

    // Removals queued earlier and not confirmed come first.
    QList<RecoveredReminderDraft> forgets = m_pendingDurableForgets.values();
    sortByKeyAsFileNames(forgets);
    for (const RecoveredReminderDraft &draft : forgets) {
        // Queued behind whatever the key still has running. If an earlier try did remove the
        // draft, the file finds none and answers true, so repeating it costs nothing.
        const Operation removal = queueDurableForget(draft);
        const bool removed = co_await *removal;
        if (!self)
            co_return gone;
        // False means that the disk refused or that the file holds a different draft of the key.
        // Either way a copy may remain, so quitting is not cleared.
        if (!removed)
            co_return Answer(m_inlineDrafts.hasBlockedDrafts());
    }

    // The editors' own attempts are not ours to await: look until they are over.
    for (int poll = 0; m_inlineDrafts.hasSavingAttempt(); ++poll) {
        // With savingPolls at 3 the loop waits three times and gives up on the fourth look. At 0
        // it gives up at once if a save is running.
        if (poll == m_options.savingPolls || cancellation.stop_requested())
            co_return Answer(m_inlineDrafts.hasBlockedDrafts());
        QCoro::Task<> wait = QCoro::sleepFor(m_options.savingPoll);
        co_await wait;
        if (!self)
            co_return gone;
    }
    // The last look at the cancellation. The next step marks entries as saving, and each ticket
    // must then be given back, so the loop below runs to its end while the model lives.
    if (cancellation.stop_requested())
        co_return Answer(m_inlineDrafts.hasBlockedDrafts());

    const QList<Attempt> attempts = m_inlineDrafts.startAllAttempts();
    bool allSaved = true;
    for (const Attempt &attempt : attempts) {
        const QString title = attempt.draft.title.trimmed();
        bool found = false;
        if (!title.isEmpty()) {
            QCoro::Task<bool> exists = reminderExists(attempt.key);
            found = co_await exists;
            if (!self)
                co_return gone;
        }
        // An empty title or a reminder that no longer exists fails the attempt without a write.
        // The entry can be started again later, its durable copy stays, and the loop goes on to
        // the other drafts.
        if (!found) {
            failAttempt(attempt);
            allSaved = false;
            continue;
        }
        // The revision names the reminder and is compared with it before anything is written.
        QCoro::Task<ReminderSaveResult> save =
            m_model.saveReminderEdit(title, attempt.draft.notes, attempt.draft.due, attempt.revision,
                                     attempt.draft.dueHasTime);
        const ReminderSaveResult result = co_await save;
        if (!self)
            co_return gone;
        // A stale result counts as unsaved too: the entry was edited or discarded during the save,
        // and newer text may be waiting.
        if (finishDraftAttempt(attempt, result) != FinishResult::Saved) {
            allSaved = false;
            continue;
        }
        // The successful save has just queued the removal of the durable copy. Without this wait
        // the program could quit first, and a saved draft would be read back as a recovered one at
        // the next start.
        QCoro::Task<bool> forgotten = draftFileSettled(attempt.key);
        const bool removed = co_await forgotten;
        if (!self)
            co_return gone;
        allSaved = allSaved && removed;
    }
    refreshConflictedKeys();
    // Looked at again because blocked entries were not started above and new edits may have
    // arrived during the waits.
    if (allSaved && !m_inlineDrafts.hasUnsavedDrafts())
        co_return std::nullopt;
    co_return Answer(m_inlineDrafts.hasBlockedDrafts());
}

QCoro::Task<bool> ReminderDraftsModel::discardAllDrafts()
{
    const QPointer self(this);
    // No queued write may land after the file was emptied.
    const QList<Operation> queued = m_draftStoreOperations.values();
    // The loop works on its own list of shared tasks and touches no member, so the check for a
    // vanished model can wait until after it. The answers do not matter, as the whole file is
    // emptied next.
    for (const Operation &operation : queued) {
        const bool done = co_await *operation;
        Q_UNUSED(done);
    }
    if (!self)
        co_return false;
    QCoro::Task<Result<void, RecoverableJSONFile::SaveFailure>> clear = m_store.removeAll();
    const Result<void, RecoverableJSONFile::SaveFailure> cleared = co_await clear;
    if (!self)
        co_return false;
    // Memory is cleared only after the file was. On failure the drafts stay in both places and the
    // user loses nothing.
    if (!cleared) {
        storeFailed(cleared.error());
        co_return false;
    }
    // Saved entries stay, since their text is already in the reminder store. Everything that
    // mirrors the draft file is emptied along with it.
    m_inlineDrafts.discardUnsaved();
    refreshConflictedKeys();
    m_recoveredDraftsByKey.clear();
    m_durableDraftsByKey.clear();
    m_pendingDurableForgets.clear();
    refreshRecoveredDrafts();
    m_draftStoreOperations.clear();
    co_return true;
}

} // namespace talvor
