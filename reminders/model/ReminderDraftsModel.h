#pragma once

#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "reminders/model/RecoveredReminderDraft.h"
#include "reminders/model/ReminderDraftSaveState.h"
#include "reminders/model/ReminderEditDraft.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talvor {

class ReminderDraftStore;
class RemindersViewModel;

// A reminder of the open list with a stored duration, for guessing the length of another.
struct ReminderDurationExample {
    QString title;
    double seconds = 0;

    bool operator==(const ReminderDurationExample &) const = default;
};

// The draft side of the reminders model. It keeps the autosave state of the inline editors'
// edits, mirrors every unsaved edit into the draft file so that typed text survives a crash,
// brings back the drafts an interrupted run left (blocked until the user decides), and saves
// or throws away every draft when the program quits. A draft belongs to a row key: the
// reminder's external identifier, else its calendar item identifier. The draft-file
// operations of one key run one after another in the order they were queued; their failures
// only set `draftStorageIssue`. Main thread only.
class ReminderDraftsModel : public QObject {
    Q_OBJECT

public:
    using Attempt = ReminderDraftSaveState::Attempt;
    using FinishResult = ReminderDraftSaveState::FinishResult;

    struct Options {
        // The quit flush looks this often, at most `savingPolls` times, whether attempts of the
        // editors are still saving.
        std::chrono::milliseconds savingPoll {25};
        int savingPolls = 200;
    };

    // Over the model that owns it and the program's draft store.
    ReminderDraftsModel(RemindersViewModel &model, ReminderDraftStore &store, Options options,
                        QObject *parent = nullptr);

    // The editors call recordEdit and startAttempt on it directly.
    ReminderDraftSaveState &inlineDrafts() { return m_inlineDrafts; }
    const ReminderDraftSaveState &inlineDrafts() const { return m_inlineDrafts; }
    // Drafts kept from an interrupted run that wait for the user, newest first.
    const QList<RecoveredReminderDraft> &recoveredDrafts() const { return m_recoveredDrafts; }
    // The last problem of the draft file; the next successful durable write clears it.
    const std::optional<LocalStoreIssue> &draftStorageIssue() const { return m_draftStorageIssue; }
    // The keys of all blocked rows.
    const QSet<QString> &conflictedDraftKeys() const { return m_conflictedDraftKeys; }

    // --- For the inline editors -----------------------------------------------------------
    // Mirrors the draft into the draft file (queued).
    void saveDurableDraft(const ReminderEditDraft &draft, const QString &key);
    // Closes a save attempt; a saved one forgets its durable copy when that still holds the
    // saved text.
    FinishResult finishDraftAttempt(const Attempt &attempt, const ReminderSaveResult &result);
    // Lets a blocked row autosave again against `revision`; the generation to start.
    std::optional<quint64> unblockDraft(const QString &key, const std::optional<ExternalEditRevision> &revision);
    // Throws the row's draft away, with its recovered and durable copies.
    void discardDraft(const QString &key);
    // Throws a recovered draft away; nothing when the key has none.
    void discardRecoveredDraft(const QString &key);
    // What the editor shows instead of the stored values: the unsaved draft, else the
    // recovered one.
    std::optional<ReminderEditDraft> pendingDraft(const QString &key) const;
    std::optional<ReminderDraftBlockReason> draftBlockReason(const QString &key) const;
    // The calendar item identifier of the open row a recovered draft belongs to.
    std::optional<QString> rowID(const RecoveredReminderDraft &draft) const;
    // The other open reminders with a title and a stored duration above 0, in list order.
    QList<ReminderDurationExample> durationExamples(const QString &externalIdentifier) const;

    // --- For the application core ---------------------------------------------------------
    // At start, after the first reload: drafts whose reminder holds their text are forgotten,
    // the others come back blocked as recovered after a crash.
    QCoro::Task<> loadRecoveredDrafts();
    // Saves every pending draft. None when everything is saved; otherwise whether some row is
    // blocked (true) or drafts are unsaved for another reason (false).
    QCoro::Task<std::optional<bool>> flushDraftsForQuit(std::stop_token cancellation = {});
    // Empties the draft file after the queued operations; the unsaved drafts go with it.
    QCoro::Task<bool> discardAllDrafts();

    // Finishes when the operations queued so far for the key are done; the last one's answer
    // (true when none was queued).
    QCoro::Task<bool> draftFileSettled(QString key);

Q_SIGNALS:
    void recoveredDraftsChanged();
    void draftStorageIssueChanged();
    void conflictedDraftKeysChanged();

private:
    using Operation = std::shared_ptr<QCoro::Task<bool>>;
    using Step = std::function<QCoro::Task<bool>()>;

    // Runs `step` after the key's last operation and makes it the key's last one.
    Operation enqueue(const QString &key, Step step);
    static QCoro::Task<bool> runAfter(QPointer<ReminderDraftsModel> self, Operation predecessor, Step step);
    QCoro::Task<bool> upsertStep(RecoveredReminderDraft draft);
    QCoro::Task<bool> removeIfUnchangedStep(RecoveredReminderDraft draft);
    QCoro::Task<bool> removeStep(QString key);
    static QCoro::Task<bool> settled();

    // Queues the removal of a durable copy, kept in `pendingDurableForgets` until confirmed.
    Operation queueDurableForget(const RecoveredReminderDraft &draft);
    // Forgets the durable copy of the key when it holds exactly the saved text; else only
    // waits for the key's queue.
    Operation forgetDurableDraftIfUnchanged(const QString &key, const ReminderEditDraft &saved);
    void forgetDurableDraft(const QString &key);

    void setStorageIssue(const std::optional<LocalStoreIssue> &issue);
    void storeFailed(const RecoverableJSONFile::SaveFailure &failure);
    void refreshConflictedKeys();
    void refreshRecoveredDrafts();
    bool removeRecovered(const QString &key);
    // The attempt could not be written: closed as failed.
    void failAttempt(const Attempt &attempt);
    // Whether the attempt's reminder still exists, open or in the store.
    QCoro::Task<bool> reminderExists(QString key);

    RemindersViewModel &m_model;
    ReminderDraftStore &m_store;
    Options m_options;

    ReminderDraftSaveState m_inlineDrafts;
    QHash<QString, RecoveredReminderDraft> m_recoveredDraftsByKey;
    // The copy of each row's draft most recently sent to the draft file.
    QHash<QString, RecoveredReminderDraft> m_durableDraftsByKey;
    // The last draft-file operation queued per key.
    QHash<QString, Operation> m_draftStoreOperations;
    // Durable copies whose removal was queued but not yet confirmed.
    QHash<QString, RecoveredReminderDraft> m_pendingDurableForgets;

    QList<RecoveredReminderDraft> m_recoveredDrafts;
    std::optional<LocalStoreIssue> m_draftStorageIssue;
    QSet<QString> m_conflictedDraftKeys;
};

} // namespace talvor
