#pragma once

#include "links/store/LinkStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace talvor {

// The main-thread face of the object links: the store's links in canonical form (see
// canonicalLinks), the transcript note identifiers and the storage issue, re-read from the
// store after every change. Callers decide on their own messages from the results. A
// property notifies only when its value changes.
class LinksViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(bool lastMutationSucceeded READ lastMutationSucceeded NOTIFY lastMutationSucceededChanged)

public:
    explicit LinksViewModel(std::unique_ptr<LinkStore> store = std::make_unique<LinkStore>(),
                            QObject *parent = nullptr);
    ~LinksViewModel() override;

    // For the application core's re-keying and the planning coordinator; others go through
    // the view model.
    LinkStore &store() const { return *m_store; }

    const QList<ObjectLink> &links() const { return m_links; }
    const QSet<QString> &transcriptNoteIDs() const { return m_transcriptNoteIDs; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::optional<LocalStoreIssue> &storageIssue() const { return m_storageIssue; }
    void setStorageIssue(const std::optional<LocalStoreIssue> &issue);
    bool lastMutationSucceeded() const { return m_lastMutationSucceeded; }
    // Loaded, and the storage issue (if any) does not block writes: deletions that depend on
    // the links may go ahead.
    bool linksUsable() const;

    // Loads the store on first use and publishes its links, identifiers and issue.
    QCoro::Task<> reload();

    // The links that start (outgoing) or end (incoming) at the object, in `links` order.
    QList<ObjectLink> outgoingLinks(LinkObjectType type, const QString &id) const;
    QList<ObjectLink> incomingLinks(LinkObjectType type, const QString &id) const;
    // The first link from the project to a reminder list.
    std::optional<ObjectLink> reminderListLink(const QString &projectID) const;
    std::optional<QString> reminderListID(const QString &projectID) const;

    // The store's operation of the same name, then a reload; the store's result.
    QCoro::Task<bool> add(ObjectLink link);
    QCoro::Task<bool> removeLink(QString id);
    QCoro::Task<bool> removeLinks(LinkObjectType type, QString id);
    QCoro::Task<bool> addTranscriptNoteID(QString noteID);

    // Writes links that come from the planning layer while the store still holds what the
    // coordinator read and the journal has no committed entries, then reloads; false when it
    // did not apply them.
    QCoro::Task<Result<bool, PlanningApplyError>> applyPlanning(LinkStore::Snapshot expected, qint64 version,
                                                                LinkStore::Snapshot replacement,
                                                                LinkStore::CommittedEntriesQuery committedEntries);

Q_SIGNALS:
    void linksChanged();
    void transcriptNoteIDsChanged();
    void hasLoadedChanged();
    void storageIssueChanged();
    void lastMutationSucceededChanged();

private:
    using End = std::pair<LinkObjectType, QString>;

    QCoro::Task<bool> finishMutation(QCoro::Task<bool> mutation);
    void setLinks(QList<ObjectLink> links);
    QList<ObjectLink> linksAt(const QHash<End, QList<qsizetype>> &index, LinkObjectType type, const QString &id) const;

    std::unique_ptr<LinkStore> m_store;
    // The store's revision the lists were built from; none before the first reload.
    std::optional<quint64> m_revision;
    QList<ObjectLink> m_links;
    // Positions in m_links by source and by target.
    QHash<End, QList<qsizetype>> m_bySource;
    QHash<End, QList<qsizetype>> m_byTarget;
    QSet<QString> m_transcriptNoteIDs;
    bool m_hasLoaded = false;
    std::optional<LocalStoreIssue> m_storageIssue;
    bool m_lastMutationSucceeded = true;
};

} // namespace talvor
