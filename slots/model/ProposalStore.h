#pragma once

#include "core/Result.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "platform/defaults/UserDefaults.h"
#include "slots/model/SlotProposal.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

struct ProposalStoreOptions {
    // Instead of "slot-proposals.json" in the data folder.
    std::optional<QString> file;
    // How the file, its backup and the legacy recovery copy reach the disk.
    RecoverableJSONFile::DurableWrite write = RecoverableJSONFile::writeDurably;
};

// The pending slot proposals in "slot-proposals.json" ({"version": 1, "proposals": [...]},
// newest first), loaded at creation and written through RecoverableJSONFile before a change
// is adopted; the previous content goes to the backup. Once, when neither the file nor its
// backup exists, the list older versions kept in the user-defaults entry "slotProposals.v1"
// is migrated, its bytes first copied to "<file>.legacy-backup". A store blocked by a problem
// stays blocked for the life of the object and never touches the file. The ids whose booking
// invitation went out are kept in memory only. Problems are reported in `storageIssue`
// (English). Main thread only.
class ProposalStore : public QObject {
    Q_OBJECT

public:
    using Proposals = QList<SlotProposal>;
    using Options = ProposalStoreOptions;

    static inline const QString fileName = QStringLiteral("slot-proposals.json");
    static inline const QString legacyDefaultsKey = QStringLiteral("slotProposals.v1");
    static constexpr qint64 fileVersion = 1;

    explicit ProposalStore(UserDefaults &defaults, Options options = {}, QObject *parent = nullptr);

    // Newest first.
    const Proposals &proposals() const { return m_proposals; }
    const std::optional<LocalStoreIssue> &storageIssue() const { return m_storageIssue; }
    const QSet<QString> &sentProposalIDs() const { return m_sentProposalIDs; }
    bool allowsWrites() const { return m_allowsWrites; }

    // Puts the proposal first and saves; on success its id is no longer marked sent.
    bool add(const SlotProposal &proposal);
    // Removes every proposal with the id and saves (an id no proposal has needs no save); on
    // success the id is no longer marked sent.
    bool remove(const QString &id);
    // Marks the proposal's invitation as sent for this run; writes nothing.
    void markSent(const QString &id);
    // Writes the list as the file's content and adopts it.
    bool save(const Proposals &proposals);

Q_SIGNALS:
    void proposalsChanged();
    void storageIssueChanged();
    void sentProposalIDsChanged();

private:
    void load();
    void migrate(const QString &path);
    Result<QString, RecoverableJSONFile::SaveFailure> location() const;
    void setProposals(const Proposals &proposals);
    void setStorageIssue(const std::optional<LocalStoreIssue> &issue);
    void unmarkSent(const QString &id);

    UserDefaults &m_defaults;
    Options m_options;
    bool m_allowsWrites = false;
    Proposals m_proposals;
    std::optional<LocalStoreIssue> m_storageIssue;
    QSet<QString> m_sentProposalIDs;
};

} // namespace talvor
