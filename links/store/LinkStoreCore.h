#pragma once

#include "core/Clock.h"
#include "core/JournalTicket.h"
#include "core/Result.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/store/ObjectLink.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

// Why links from the planning layer were not applied.
struct PlanningApplyError {
    enum class Kind {
        // The new links could not be written; the store's storage issue says why.
        WriteFailed,
        // The planning journal could not say whether committed entries wait.
        Journal,
    };

    Kind kind = Kind::WriteFailed;
    // The journal's own description, for Journal.
    QString journalDescription;

    // In the interface language; the journal's description as it is.
    QString description() const;

    bool operator==(const PlanningApplyError &) const = default;
};

// The object links and the identifiers of transcript notes, kept in "object-links.json" in
// the data folder by the shared load-and-save rules. Loaded once per run by the first
// operation that needs it; every change rewrites the whole document, and a failed write
// leaves memory as it was. Not thread-safe: LinkStore runs it on its own thread.
class LinkStoreCore {
public:
    // Why the planning journal refused to record a change.
    struct JournalRefusal {
        QString description;
        // Set when the journal's file failed by the shared rules; the store keeps it as its issue.
        std::optional<LocalStoreIssue> storageIssue;
    };

    // Records a change before it is written; given the document before and after it.
    using PlanningJournal = std::function<Result<JournalTicket, JournalRefusal>(const LinksData &before,
                                                                                  const LinksData &after)>;
    // Whether the planning journal holds committed entries, or its error's description.
    using CommittedEntriesQuery = std::function<Result<bool, QString>()>;

    struct Snapshot {
        QList<ObjectLink> links;
        // In no defined order.
        QStringList transcriptNoteIDs;
    };

    // `customFileURL` replaces "object-links.json" in the data folder.
    explicit LinkStoreCore(std::optional<QString> customFileURL = std::nullopt, const Clock &clock = Clock::system());

    // Replaces any earlier hook; local changes are handed to it before they are written.
    void setPlanningJournal(PlanningJournal journal) { m_planningJournal = std::move(journal); }

    // Loads the document the first time; whether writes are allowed.
    bool loadIfNeeded();
    Snapshot snapshot();
    const std::optional<LocalStoreIssue> &storageIssue() const { return m_storageIssue; }
    // Changes whenever the links or the identifiers may have changed (a load, a write).
    quint64 revision() const { return m_revision; }

    // Writes the whole document; whether it was written. With `journal` the installed hook
    // records the change first, and its ticket is committed after the write or aborted when
    // the write failed.
    bool persist(qint64 version, const QList<ObjectLink> &links, const QStringList &transcriptNoteIDs, bool journal);

    // Appends the link, or merges its non-empty metadata into the stored link with the same
    // ends in the same direction.
    bool add(const ObjectLink &link);
    // Removes the link of this identifier and every other link between the same two objects,
    // in either direction; true without writing when no link has the identifier.
    bool removeLink(const QString &id);
    // Removes every link with (type, id) at either end; writes even when none matched.
    bool removeLinks(LinkObjectType type, const QString &id);
    // True without writing for an empty or known identifier.
    bool addTranscriptNoteID(const QString &noteID);

    // Writes `replacement` without the journal only while the store holds `expected` (as
    // sets); true when the store holds the replacement afterwards.
    bool replaceIfUnchanged(const Snapshot &expected, qint64 version, const Snapshot &replacement);
    // replaceIfUnchanged once the planning journal holds no committed entries; false when it
    // holds some, when the store is unusable or when it changed.
    Result<bool, PlanningApplyError> applyPlanning(const CommittedEntriesQuery &committedEntries,
                                                   const Snapshot &expected, qint64 version,
                                                   const Snapshot &replacement);

private:
    Result<QString, LocalStoreIssue> location() const;
    bool holds(const Snapshot &snapshot) const;

    const std::optional<QString> m_customFileURL;
    const Clock &m_clock;
    PlanningJournal m_planningJournal;
    QList<ObjectLink> m_links;
    QSet<QString> m_transcriptNoteIDs;
    bool m_loadAttempted = false;
    bool m_allowsWrites = false;
    std::optional<LocalStoreIssue> m_storageIssue;
    quint64 m_revision = 0;
};

} // namespace talvor
