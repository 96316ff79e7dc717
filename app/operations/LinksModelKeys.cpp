/*
 * Translates between the stored links and the plain ends that the re-keying works on. snapshot()
 * keeps the complete links in m_read and answers their ends by position; write() puts changed ids
 * back at the same positions. Each write therefore needs a fresh snapshot: after a save m_read
 * still holds the old links.
 */
#include "app/operations/LinksModelKeys.h"

#include "links/model/LinksViewModel.h"

#include <QSet>

namespace talvor {
namespace {

// Types other than event and reminder all become Other. Nothing is lost by this, because write()
// takes back ids only and leaves the stored types as they are.
LinkEnd endOf(LinkObjectType type, const QString &id)
{
    switch (type) {
    case LinkObjectType::Event:
        return {LinkEnd::Kind::Event, id};
    case LinkObjectType::Reminder:
        return {LinkEnd::Kind::Reminder, id};
    default:
        return {LinkEnd::Kind::Other, id};
    }
}

// Order does not count: links A, B equal links B, A.
bool sameAsSets(const LinkStore::Snapshot &one, const LinkStore::Snapshot &other)
{
    return QSet<ObjectLink>(one.links.begin(), one.links.end()) ==
        QSet<ObjectLink>(other.links.begin(), other.links.end()) &&
        QSet<QString>(one.transcriptNoteIDs.begin(), one.transcriptNoteIDs.end()) ==
        QSet<QString>(other.transcriptNoteIDs.begin(), other.transcriptNoteIDs.end());
}

} // namespace

LinksModelKeys::LinksModelKeys(LinksViewModel &links) : m_links(links) {}

QCoro::Task<QList<LinkEnds>> LinksModelKeys::snapshot()
{
    QCoro::Task<bool> loading = m_links.store().loadIfNeeded();
    std::ignore = co_await loading; // a store that cannot load gives no links and refuses the write
    QCoro::Task<LinkStore::Snapshot> reading = m_links.store().snapshot();
    m_read = co_await reading;
    QList<LinkEnds> ends;
    ends.reserve(m_read.links.size());
    for (const ObjectLink &link : std::as_const(m_read.links))
        ends.append({endOf(link.sourceType, link.sourceID), endOf(link.targetType, link.targetID)});
    co_return ends;
}

QCoro::Task<LinkKeyStore::WriteOutcome> LinksModelKeys::write(QList<LinkEnds> rewritten)
{
    QCoro::Task<LinkStore::State> reading = m_links.store().state();
    const LinkStore::State state = co_await reading;
    // The size test also protects the indexing below: three ends for two links are refused. A
    // storage issue that does not block writes lets the write go on.
    if ((state.storageIssue && state.storageIssue->blocksWrites) || rewritten.size() != m_read.links.size())
        co_return WriteOutcome::NotWritable;
    if (!sameAsSets(state.snapshot, m_read))
        co_return WriteOutcome::ChangedMeanwhile;
    LinkStore::Snapshot replacement = m_read;
    for (qsizetype index = 0; index < replacement.links.size(); ++index) {
        ObjectLink &link = replacement.links[index];
        link.sourceID = rewritten.at(index).source.id;
        link.targetID = rewritten.at(index).target.id;
    }
    if (replacement.links == m_read.links)
        co_return WriteOutcome::NothingToWrite;
    // m_read is passed as the expected content once more, because state() was an earlier visit to
    // the store and another change may have come in between.
    QCoro::Task<bool> replacing = m_links.store().replaceIfUnchanged(m_read, LinksData::currentVersion, replacement);
    co_return co_await replacing ? WriteOutcome::Saved : WriteOutcome::SaveFailed;
}

QCoro::Task<> LinksModelKeys::reloadModel()
{
    QCoro::Task<> reloading = m_links.reload();
    co_await reloading;
}

} // namespace talvor
