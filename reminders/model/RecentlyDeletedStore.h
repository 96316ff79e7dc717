#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "platform/defaults/UserDefaults.h"
#include "store/deleted/DeletedItem.h"
#include "store/deleted/PlanningRecreationReceipt.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

struct RecentlyDeletedStoreOptions {
    // Instead of "recently-deleted.json" in the data folder.
    std::optional<QString> file;
    // How the journal, its backup and the legacy recovery file reach the disk.
    RecoverableJSONFile::DurableWrite write = RecoverableJSONFile::writeDurably;
    // Its now prunes the copies at creation.
    const Clock *clock = &Clock::system();
};

// The undo journal of deletions in "recently-deleted.json": a copy of every deleted reminder
// or event for 30 days, the marks of restores under way (kept across a crash: a marked copy is
// neither pruned nor begun again), and the receipts of completed restores until the planning
// layer has taken them over. Every change is written through RecoverableJSONFile before the
// operation returns and adopted only when written; a store blocked by a problem stays blocked
// for the life of the object. Once, when neither the file nor its backup exists, the journal
// that older versions kept in the user-defaults store is migrated. Main thread only.
class RecentlyDeletedStore : public QObject {
    Q_OBJECT

public:
    using Items = QList<DeletedItem>;
    using RestoreIDs = QSet<QUuid>;
    using Receipts = QList<PlanningRecreationReceipt>;

    static inline const QString fileName = QStringLiteral("recently-deleted.json");
    // Where older versions kept the journal: a JSON array of undo copies as data.
    static inline const QString legacyDefaultsKey = QStringLiteral("talvor.recentlyDeleted");
    static constexpr qint64 fileVersion = 4;
    static constexpr double retentionSeconds = 30 * 86400;

    using Options = RecentlyDeletedStoreOptions;

    // Loads or migrates, then prunes the expired copies.
    explicit RecentlyDeletedStore(UserDefaults &defaults, Options options = {}, QObject *parent = nullptr);

    // Oldest record first.
    const Items &items() const { return m_items; }
    const RestoreIDs &restoreInProgressIDs() const { return m_restoreInProgressIDs; }
    const Receipts &recreationReceipts() const { return m_recreationReceipts; }
    // The last problem met; a later success does not clear it.
    const std::optional<LocalStoreIssue> &storageIssue() const { return m_storageIssue; }
    bool allowsWrites() const { return m_allowsWrites; }

    // Each change answers whether it was saved (or needed no save); false when refused by its
    // precondition or by a blocked store, or when the save failed (see storageIssue).

    // Appends the copy.
    bool record(const DeletedItem &item);
    // Removes every copy with the id and its mark; an id no copy has needs no save.
    bool remove(const QUuid &id);
    // Marks the copy before it is re-created; false for an unknown or already marked id.
    bool beginRestore(const QUuid &id);
    // Removes every copy with the id and its mark, keeping the receipt when one is given; a
    // receipt must validate and match the first copy with the id (kind, original external
    // identifier and calendar).
    bool completeRestore(const QUuid &id, const std::optional<PlanningRecreationReceipt> &receipt);
    // Releases the mark so that the restore may be tried again.
    bool endRestore(const QUuid &id);
    // Drops every receipt with the id of `receipt` once a receipt equal to it in every field is stored.
    bool removeReceipt(const PlanningRecreationReceipt &receipt);
    // Drops the copies deleted `retentionSeconds` or more before `now`, except marked ones,
    // unless that would drop every copy before the last one recorded (a clock that jumped
    // ahead): then it drops none.
    bool pruneExpired(Date now);
    // Writes the journal with these contents (the current receipts without new ones) and adopts
    // them. The backup takes the new content with `refreshBackup`, else the previous file.
    // Emptying the journal is persist({}, {}, true, std::nullopt): the receipts stay.
    bool persist(const Items &items, const RestoreIDs &restoreInProgressIDs, bool refreshBackup,
                 const std::optional<Receipts> &receipts);

Q_SIGNALS:
    void itemsChanged();
    void restoreInProgressIDsChanged();
    void recreationReceiptsChanged();
    void storageIssueChanged();

private:
    void loadOrMigrate();
    void migrate(const QString &path);
    Result<QString, RecoverableJSONFile::SaveFailure> location() const;
    void setItems(const Items &items);
    void setRestoreInProgressIDs(const RestoreIDs &ids);
    void setRecreationReceipts(const Receipts &receipts);
    void setStorageIssue(const std::optional<LocalStoreIssue> &issue);
    qsizetype firstIndexOf(const QUuid &id) const;
    // The items without the copies of `id`.
    Items itemsWithout(const QUuid &id) const;

    UserDefaults &m_defaults;
    Options m_options;
    Items m_items;
    RestoreIDs m_restoreInProgressIDs;
    Receipts m_recreationReceipts;
    std::optional<LocalStoreIssue> m_storageIssue;
    bool m_allowsWrites = false;
};

} // namespace talvor
