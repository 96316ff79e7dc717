#pragma once

#include "reminders/model/ReminderEditDraft.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// Why a row's autosave is stopped until the user decides.
enum class ReminderDraftBlockReason {
    // A save found the reminder changed in another program since the editor took its revision.
    ChangedElsewhere,
    // The draft was left on disk by a run that ended before it was saved.
    RecoveredAfterCrash,
};

// The result of saving one inline reminder edit.
enum class ReminderSaveOutcome {
    Saved,
    Failed,
    // The reminder changed or was deleted in another program and was not overwritten.
    Conflict,
    // The store holds the edit, but its local planning metadata could not be written.
    SavedWithoutMetadata,
};

// What a save of a reminder edit answers: the outcome and, when the edit was written, the
// revision the reminder has after the write.
struct ReminderSaveResult {
    ReminderSaveOutcome outcome = ReminderSaveOutcome::Failed;
    std::optional<ExternalEditRevision> revision;

    bool operator==(const ReminderSaveResult &) const = default;
};

// The autosave bookkeeping of inline reminder edits, one entry per row key: which edit a save
// attempt may write, which attempts were overtaken by newer typing, and which rows are blocked.
// A plain value used on the main thread. Every recorded edit gets a generation that is unique
// across all rows (never 0); an attempt only settles the entry whose generation it carries.
class ReminderDraftSaveState {
public:
    struct Status {
        enum class Kind { Pending, Saving, Failed, Saved, Blocked };

        Kind kind = Kind::Pending;
        // Only for Blocked.
        ReminderDraftBlockReason reason = ReminderDraftBlockReason::ChangedElsewhere;

        static Status blocked(ReminderDraftBlockReason reason) { return {Kind::Blocked, reason}; }

        bool operator==(const Status &other) const
        {
            return kind == other.kind && (kind != Kind::Blocked || reason == other.reason);
        }
    };

    // The ticket of one save attempt, given back to finishAttempt when the save is over.
    struct Attempt {
        QString key;
        quint64 generation = 0;
        ReminderEditDraft draft;
        // The values the run of editing started from.
        ReminderEditDraft base;
        std::optional<ExternalEditRevision> revision;
        // The user released a blocked draft: write it even when it equals its base.
        bool resumed = false;

        bool operator==(const Attempt &) const = default;
    };

    enum class FinishResult { Saved, Failed, Blocked, Stale };

    // `lastGeneration` is the last one handed out; the next edit gets the one after it.
    explicit ReminderDraftSaveState(quint64 lastGeneration = 0) : m_lastGeneration(lastGeneration) {}

    // Records an edit and returns its generation. A draft equal to the entry's changes nothing
    // and returns the entry's generation; an edit of a blocked row stays blocked.
    quint64 recordEdit(const ReminderEditDraft &draft, const QString &key, const ReminderEditDraft &base,
                       const std::optional<ExternalEditRevision> &revision);
    // Inserts a draft read back after a crash, blocked; a row edited in this run keeps its entry.
    void recordRecovered(const ReminderEditDraft &draft, const QString &key, const ReminderEditDraft &base);

    // Starts saving the entry with that generation when it is pending or failed.
    std::optional<Attempt> startAttempt(const QString &key, quint64 generation);
    // Starts every pending or failed entry, keys in code point order.
    QList<Attempt> startAllAttempts();
    // Settles the attempt's entry by the outcome; Stale when the entry is gone or has a newer
    // generation. When the edit was written, an entry that still holds the attempt's revision
    // (also one edited meanwhile) takes `savedRevision`, so that its next attempt is not
    // checked against the state before our own write.
    FinishResult finishAttempt(const Attempt &attempt, ReminderSaveOutcome outcome,
                               const std::optional<ExternalEditRevision> &savedRevision = std::nullopt);

    // Releases a blocked entry with a new generation and the given revision; none otherwise.
    std::optional<quint64> resume(const QString &key, const std::optional<ExternalEditRevision> &revision);
    void discard(const QString &key);
    // Drops every entry that is not saved.
    void discardUnsaved();

    // The entry's draft unless it is saved.
    std::optional<ReminderEditDraft> unsavedDraft(const QString &key) const;
    std::optional<ReminderDraftBlockReason> blockReason(const QString &key) const;
    std::optional<Status> status(const QString &key) const;
    // The revision the entry's next attempt is checked against.
    std::optional<ExternalEditRevision> revision(const QString &key) const;
    QSet<QString> blockedKeys() const;
    bool hasSavingAttempt() const;
    bool hasUnsavedDrafts() const;
    // The titles the reminders of the unsaved entries had when their editing began, in key order.
    QStringList unsavedTitles() const;
    bool hasBlockedDrafts() const;

    quint64 lastGeneration() const { return m_lastGeneration; }

private:
    struct Entry {
        quint64 generation = 0;
        ReminderEditDraft draft;
        ReminderEditDraft base;
        std::optional<ExternalEditRevision> revision;
        bool resumed = false;
        Status status;
    };

    quint64 nextGeneration();
    bool anyEntry(Status::Kind kind) const;

    QHash<QString, Entry> m_entries;
    quint64 m_lastGeneration = 0;
};

} // namespace talvor
