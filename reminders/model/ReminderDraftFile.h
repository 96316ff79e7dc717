#pragma once

#include "core/Result.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "reminders/model/RecoveredReminderDraft.h"

#include <QHash>
#include <QString>

#include <optional>

namespace talvor {

struct ReminderDraftFileOptions {
    // Instead of "reminder-drafts.json" in the data folder.
    std::optional<QString> file;
    // How documents and backups reach the disk.
    RecoverableJSONFile::DurableWrite write = RecoverableJSONFile::writeDurably;
};

// The drafts of "reminder-drafts.json" and the rules for writing them: loaded once on first
// use, every accepted change written whole (newest first) through RecoverableJSONFile with the
// backup refreshed, and a store blocked by its load stays blocked for the life of the object.
// A draft in memory is never dropped to keep the file small: a new row beyond `capacity` is
// refused instead. Not thread-safe; ReminderDraftStore runs it on its own queue.
class ReminderDraftFile {
public:
    using SaveFailure = RecoverableJSONFile::SaveFailure;

    static inline const QString fileName = QStringLiteral("reminder-drafts.json");
    // The most rows the file takes.
    static constexpr qsizetype capacity = 64;

    using Options = ReminderDraftFileOptions;

    explicit ReminderDraftFile(Options options = {});

    // Reads the file on the first call; answers whether writes are allowed.
    bool loadIfNeeded();
    // The drafts by key, after loading.
    const QHash<QString, RecoveredReminderDraft> &drafts();
    // The problem the load met; a later failed write does not change it.
    const std::optional<LocalStoreIssue> &storageIssue();

    // Every change is compared with what the file was last written with, not with memory: after
    // a failed write the same change is written again.

    // Stores the draft under its key and writes; a draft the file holds already writes nothing.
    Result<void, SaveFailure> upsert(const RecoveredReminderDraft &draft);
    // Removes the key's draft and writes; a key the file does not hold writes nothing.
    Result<void, SaveFailure> remove(const QString &key);
    // Removes the key's draft only while it equals `draft`: false when another draft is stored
    // under the key (it stays), true when removed or when there was none.
    Result<bool, SaveFailure> removeIfUnchanged(const RecoveredReminderDraft &draft);
    Result<void, SaveFailure> removeAll();
    // Writes the drafts when the file lags behind memory (the last write failed); nothing to do
    // otherwise.
    Result<void, SaveFailure> flush();

private:
    Result<QString, SaveFailure> location() const;
    // The blocked-store error when writes are not allowed.
    Result<void, SaveFailure> ensureWritable();
    // Writes memory unless the file holds it already.
    Result<void, SaveFailure> persist();

    Options m_options;
    QHash<QString, RecoveredReminderDraft> m_drafts;
    bool m_loadAttempted = false;
    bool m_allowsWrites = false;
    std::optional<LocalStoreIssue> m_storageIssue;
    // The drafts as the file holds them: loaded, or last written.
    QHash<QString, RecoveredReminderDraft> m_written;
};

} // namespace talvor
