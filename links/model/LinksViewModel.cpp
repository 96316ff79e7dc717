/*
 * Keeps a canonical copy of the store's links with two hash indexes over it, and answers look-ups
 * from that copy without asking the store. Changes go to the store first and reach the copy only
 * through reload(), which compares revisions to skip needless rebuilds. The indexes hold positions
 * in the list, so setLinks() replaces all three together.
 */
#include "links/model/LinksViewModel.h"

#include "links/model/CanonicalLinks.h"

namespace talvor {

// Awaited tasks are held in named variables: GCC 12 destroys temporaries of a co_await
// expression twice.

LinksViewModel::LinksViewModel(std::unique_ptr<LinkStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
}

LinksViewModel::~LinksViewModel() = default;

void LinksViewModel::setStorageIssue(const std::optional<LocalStoreIssue> &issue)
{
    if (issue == m_storageIssue)
        return;
    m_storageIssue = issue;
    Q_EMIT storageIssueChanged();
}

bool LinksViewModel::linksUsable() const
{
    // Before the first reload an empty list only means that nothing was read yet, so it must not
    // pass for "no links".
    return m_hasLoaded && (!m_storageIssue || !m_storageIssue->blocksWrites);
}

void LinksViewModel::setLinks(QList<ObjectLink> links)
{
    if (links == m_links)
        return;
    m_links = std::move(links);
    // Old positions refer to the replaced list and must go before the new ones are added. A link
    // at position 0 from event E to note N is entered as 0 under (Event, E) by source and under
    // (Note, N) by target.
    m_bySource.clear();
    m_byTarget.clear();
    for (qsizetype position = 0; position < m_links.size(); ++position) {
        const ObjectLink &link = m_links[position];
        m_bySource[End(link.sourceType, link.sourceID)].append(position);
        m_byTarget[End(link.targetType, link.targetID)].append(position);
    }
    // Emitted last, so that a slot which looks links up finds the list and both indexes in step.
    Q_EMIT linksChanged();
}

QCoro::Task<> LinksViewModel::reload()
{
    QCoro::Task<LinkStore::State> reading = m_store->state();
    LinkStore::State state = co_await reading;
    // Lists of an unchanged store are not rebuilt.
    if (state.revision != m_revision) {
        // m_revision is empty before the first reload and differs from any revision, so the first
        // pass always gets here.
        m_revision = state.revision;
        setLinks(canonicalLinks(std::move(state.snapshot.links)));
        QSet<QString> identifiers(state.snapshot.transcriptNoteIDs.begin(), state.snapshot.transcriptNoteIDs.end());
        if (identifiers != m_transcriptNoteIDs) {
            m_transcriptNoteIDs = std::move(identifiers);
            Q_EMIT transcriptNoteIDsChanged();
        }
    }
    // Outside the revision check, because the issue can change while the revision stays the same.
    // It is set before hasLoaded, so slots of hasLoadedChanged see the current issue.
    setStorageIssue(state.storageIssue);
    if (!m_hasLoaded) {
        m_hasLoaded = true;
        Q_EMIT hasLoadedChanged();
    }
}

QList<ObjectLink> LinksViewModel::linksAt(const QHash<End, QList<qsizetype>> &index, LinkObjectType type,
                                          const QString &id) const
{
    QList<ObjectLink> found;
    const auto positions = index.constFind(End(type, id));
    if (positions == index.constEnd())
        return found;
    found.reserve(positions->size());
    for (const qsizetype position : *positions)
        found.append(m_links[position]);
    return found;
}

QList<ObjectLink> LinksViewModel::outgoingLinks(LinkObjectType type, const QString &id) const
{
    return linksAt(m_bySource, type, id);
}

QList<ObjectLink> LinksViewModel::incomingLinks(LinkObjectType type, const QString &id) const
{
    return linksAt(m_byTarget, type, id);
}

std::optional<ObjectLink> LinksViewModel::reminderListLink(const QString &projectID) const
{
    const auto positions = m_bySource.constFind(End(LinkObjectType::Project, projectID));
    if (positions == m_bySource.constEnd())
        return std::nullopt;
    // Positions were appended in list order, so with several reminder lists the link with the
    // smallest id wins.
    for (const qsizetype position : *positions) {
        if (m_links[position].targetType == LinkObjectType::ReminderList)
            return m_links[position];
    }
    return std::nullopt;
}

std::optional<QString> LinksViewModel::reminderListID(const QString &projectID) const
{
    const auto link = reminderListLink(projectID);
    if (!link)
        return std::nullopt;
    return link->targetID;
}

QCoro::Task<bool> LinksViewModel::finishMutation(QCoro::Task<bool> mutation)
{
    const bool succeeded = co_await mutation;
    // This signal comes before the reload, so its slots still see the links from before the
    // change.
    if (succeeded != m_lastMutationSucceeded) {
        m_lastMutationSucceeded = succeeded;
        Q_EMIT lastMutationSucceededChanged();
    }
    // Reloads after a failed change too, which publishes a storage issue the store reports by
    // then.
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return succeeded;
}

QCoro::Task<bool> LinksViewModel::add(ObjectLink link)
{
    return finishMutation(m_store->add(std::move(link)));
}

QCoro::Task<bool> LinksViewModel::removeLink(QString id)
{
    return finishMutation(m_store->removeLink(std::move(id)));
}

QCoro::Task<bool> LinksViewModel::removeLinks(LinkObjectType type, QString id)
{
    return finishMutation(m_store->removeLinks(type, std::move(id)));
}

QCoro::Task<bool> LinksViewModel::addTranscriptNoteID(QString noteID)
{
    return finishMutation(m_store->addTranscriptNoteID(std::move(noteID)));
}

QCoro::Task<Result<bool, PlanningApplyError>> LinksViewModel::applyPlanning(
    LinkStore::Snapshot expected, qint64 version, LinkStore::Snapshot replacement,
    LinkStore::CommittedEntriesQuery committedEntries)
{
    QCoro::Task<Result<bool, PlanningApplyError>> applying =
        m_store->applyPlanning(std::move(committedEntries), std::move(expected), version, std::move(replacement));
    Result<bool, PlanningApplyError> applied = co_await applying;
    // An error and a plain false both skip the reload and go back to the caller as they are.
    // lastMutationSucceeded is not touched on this path.
    if (applied && applied.value()) {
        QCoro::Task<> reloading = reload();
        co_await reloading;
    }
    co_return applied;
}

} // namespace talvor
