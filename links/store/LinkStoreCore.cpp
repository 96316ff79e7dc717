/*
 * Keeps the links and transcript note identifiers in memory and mirrors them to one JSON file.
 * Operations first call loadIfNeeded(), then edit a copy of the current lists and pass it to
 * persist(), which saves the file before it replaces the members. Local edits go through the
 * journal hook; planning replacements and the write-back after a load bypass it. Once writes are
 * disallowed, they stay so for the life of the object, as the load isn't repeated.
 */
#include "links/store/LinkStoreCore.h"

#include "core/LocalizedText.h"
#include "links/storage/RecoverableJSONFile.h"
#include "links/store/LinksDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

const QString fileName = u"object-links.json"_s;

// Direction counts: with A→B stored, adding B→A matches nothing here and is appended as a second
// link.
bool sameEnds(const ObjectLink &a, const ObjectLink &b)
{
    return a.sourceType == b.sourceType && a.sourceID == b.sourceID && a.targetType == b.targetType
        && a.targetID == b.targetID;
}

bool joinsSameObjects(const ObjectLink &link, const ObjectLink &other)
{
    const bool forward = link.sourceType == other.sourceType && link.sourceID == other.sourceID
        && link.targetType == other.targetType && link.targetID == other.targetID;
    const bool backward = link.sourceType == other.targetType && link.sourceID == other.targetID
        && link.targetType == other.sourceType && link.targetID == other.sourceID;
    return forward || backward;
}

QSet<ObjectLink> asSet(const QList<ObjectLink> &links)
{
    return QSet<ObjectLink>(links.begin(), links.end());
}

QSet<QString> asSet(const QStringList &identifiers)
{
    return QSet<QString>(identifiers.begin(), identifiers.end());
}

// Whether a link of the file lacks a value the decoder makes up anew at each load: its
// identifier or its creation time.
bool linksTakeDefaults(const QString &path)
{
    // The file is read again because the decoded links no longer show which values were absent. An
    // unreadable file answers false, so no write-back follows.
    const Result<QByteArray, FileError> bytes = readWholeFile(path);
    if (!bytes)
        return false;
    const QJsonArray links = QJsonDocument::fromJson(*bytes).object().value(u"links"_s).toArray();
    return std::ranges::any_of(links, [](const QJsonValue &link) {
        const QJsonObject object = link.toObject();
        // Mirrors the decoder, which fills in absent or null values; an empty identifier string is
        // kept as it is and doesn't count.
        return object.value(u"id"_s).isNull() || object.value(u"id"_s).isUndefined() ||
            object.value(u"createdAt"_s).isNull() || object.value(u"createdAt"_s).isUndefined();
    });
}

} // namespace

QString PlanningApplyError::description() const
{
    switch (kind) {
    case Kind::WriteFailed:
        return localized(u"Не удалось сохранить связи из планирования", u"Couldn't save the links from planning");
    case Kind::Journal:
        return journalDescription;
    }
    Q_UNREACHABLE();
}

LinkStoreCore::LinkStoreCore(std::optional<QString> customFileURL, const Clock &clock)
    : m_customFileURL(std::move(customFileURL)), m_clock(clock)
{
}

Result<QString, LocalStoreIssue> LinkStoreCore::location() const
{
    if (m_customFileURL)
        return *m_customFileURL;
    auto url = RecoverableJSONFile::fileURL(fileName);
    if (!url)
        return Failure{url.error().issue};
    return url.value();
}

bool LinkStoreCore::loadIfNeeded()
{
    if (m_loadAttempted)
        return m_allowsWrites;
    // Set before the work, so a failed load isn't retried: later calls return the remembered
    // false, and the first issue isn't replaced by another attempt.
    m_loadAttempted = true;

    const auto path = location();
    if (!path) {
        m_storageIssue = LocalStoreIssue{u"Cannot open object links storage: "_s + path.error().message, std::nullopt, true};
        m_allowsWrites = false;
        return false;
    }
    auto loaded = RecoverableJSONFile::load(path.value(), LinksDocument::codec(m_clock));
    // Without a value the lists stay empty and the revision stays 0; the issue and the write
    // permission are still taken over below.
    if (loaded.value) {
        m_links = std::move(loaded.value->links);
        m_transcriptNoteIDs = asSet(loaded.value->transcriptNoteIDs);
        ++m_revision;
    }
    m_storageIssue = std::move(loaded.issue);
    m_allowsWrites = loaded.allowsWrites;
    // What the decoder filled in (a new identifier, the current time) is written back at once:
    // read again it would come out different, and the planning journal's entries of this run
    // must match what the next run reads.
    if (loaded.value && m_allowsWrites && linksTakeDefaults(path.value()))
        persist(loaded.value->version, m_links, m_transcriptNoteIDs.values(), false);
    return m_allowsWrites;
}

LinkStoreCore::Snapshot LinkStoreCore::snapshot()
{
    loadIfNeeded();
    return Snapshot{m_links, m_transcriptNoteIDs.values()};
}

bool LinkStoreCore::persist(qint64 version, const QList<ObjectLink> &links, const QStringList &transcriptNoteIDs,
                            bool journal)
{
    // Starts out false, so a call made before loadIfNeeded() can't overwrite a file that hasn't
    // been read.
    if (!m_allowsWrites)
        return false;

    const LinksData next{version, links, transcriptNoteIDs};
    std::optional<JournalTicket> ticket;
    // Shared exit for failures from here on. The ticket is still empty when the journal itself
    // refused, so only a recorded change is aborted. An issue that blocks writes also makes later
    // edits return false.
    const auto fail = [&](const LocalStoreIssue &issue) {
        if (ticket)
            ticket->aborted();
        m_storageIssue = issue;
        if (issue.blocksWrites)
            m_allowsWrites = false;
        return false;
    };

    if (journal && m_planningJournal) {
        // A set has no stable order, so the identifiers are sorted to give the journal the same
        // `before` list for the same content.
        QStringList before = m_transcriptNoteIDs.values();
        before.sort();
        auto recorded = m_planningJournal(LinksData{LinksData::currentVersion, m_links, before}, next);
        if (!recorded) {
            const JournalRefusal &refusal = recorded.error();
            return fail(refusal.storageIssue.value_or(
                LocalStoreIssue{u"Cannot save object links: "_s + refusal.description, std::nullopt, false}));
        }
        ticket = std::move(recorded).value();
    }

    const auto path = location();
    if (!path)
        return fail(path.error());
    // Answers false for bytes that are damaged or of another format version, as decode() refuses
    // both.
    const auto checkExisting = [this](const QByteArray &bytes) { return LinksDocument::decode(bytes, m_clock).hasValue(); };
    auto saved = RecoverableJSONFile::save(next, path.value(), LinksDocument::codec(m_clock), false, checkExisting);
    if (!saved)
        return fail(saved.error().issue);

    // Reached only after a successful save, so memory doesn't run ahead of the file. The revision
    // rises before the ticket is committed.
    m_links = links;
    m_transcriptNoteIDs = asSet(transcriptNoteIDs);
    ++m_revision;
    if (ticket)
        ticket->committed();
    return true;
}

bool LinkStoreCore::add(const ObjectLink &link)
{
    if (!loadIfNeeded())
        return false;
    QList<ObjectLink> links = m_links;
    // The search runs on the copy, so the merge below changes `links` and leaves m_links intact if
    // the write fails.
    const auto stored = std::ranges::find_if(links, [&link](const ObjectLink &known) { return sameEnds(known, link); });
    if (stored == links.end()) {
        links.append(link);
    } else {
        // The stored link keeps its identifier and creation time; those of `link` are dropped.
        // Empty values can't clear a stored one: {k: x} merged with {k: empty, m: y} gives {k: x,
        // m: y}.
        for (auto entry = link.metadata.begin(); entry != link.metadata.end(); ++entry) {
            if (!entry.value().isEmpty())
                stored->metadata.insert(entry.key(), entry.value());
        }
    }
    return persist(LinksData::currentVersion, links, m_transcriptNoteIDs.values(), true);
}

bool LinkStoreCore::removeLink(const QString &id)
{
    if (!loadIfNeeded())
        return false;
    const auto found = std::ranges::find_if(m_links, [&id](const ObjectLink &link) { return link.id == id; });
    if (found == m_links.end())
        return true;
    const ObjectLink removed = *found;
    QList<ObjectLink> links = m_links;
    // With A→B (id 1), B→A (id 2) and A→C (id 3), removing id 1 drops the first two and keeps the
    // third.
    links.removeIf([&removed](const ObjectLink &link) { return joinsSameObjects(link, removed); });
    return persist(LinksData::currentVersion, links, m_transcriptNoteIDs.values(), true);
}

bool LinkStoreCore::removeLinks(LinkObjectType type, const QString &id)
{
    if (!loadIfNeeded())
        return false;
    QList<ObjectLink> links = m_links;
    links.removeIf([&](const ObjectLink &link) {
        // Type and identifier must match at the same end, so an object of another type with an
        // equal identifier keeps its links.
        return (link.sourceType == type && link.sourceID == id) || (link.targetType == type && link.targetID == id);
    });
    return persist(LinksData::currentVersion, links, m_transcriptNoteIDs.values(), true);
}

bool LinkStoreCore::addTranscriptNoteID(const QString &noteID)
{
    if (!loadIfNeeded())
        return false;
    // Checked after the load, so identifiers from the file count as known and an unusable store
    // answers false even for them.
    if (noteID.isEmpty() || m_transcriptNoteIDs.contains(noteID))
        return true;
    QStringList identifiers = m_transcriptNoteIDs.values();
    identifiers.append(noteID);
    return persist(LinksData::currentVersion, m_links, identifiers, true);
}

// Order and repeats don't matter: [a, b] holds [b, a, a]. Snapshots list identifiers in set order,
// so comparing lists could report a change where there is none.
bool LinkStoreCore::holds(const Snapshot &snapshot) const
{
    return asSet(m_links) == asSet(snapshot.links) && m_transcriptNoteIDs == asSet(snapshot.transcriptNoteIDs);
}

bool LinkStoreCore::replaceIfUnchanged(const Snapshot &expected, qint64 version, const Snapshot &replacement)
{
    // The load has to precede holds(), or `expected` would be compared with empty lists on the
    // first call.
    if (!loadIfNeeded() || !holds(expected))
        return false;
    if (holds(replacement))
        return true;
    return persist(version, replacement.links, replacement.transcriptNoteIDs, false);
}

Result<bool, PlanningApplyError> LinkStoreCore::applyPlanning(const CommittedEntriesQuery &committedEntries,
                                                              const Snapshot &expected, qint64 version,
                                                              const Snapshot &replacement)
{
    if (!loadIfNeeded())
        return false;
    const auto committed = committedEntries();
    if (!committed)
        return Failure{PlanningApplyError{PlanningApplyError::Kind::Journal, committed.error()}};
    // Both cases return false rather than a Failure: nothing went wrong, but `replacement` wasn't
    // applied.
    if (committed.value() || !holds(expected))
        return false;
    if (holds(replacement))
        return true;
    // Writes were allowed when loadIfNeeded() returned true, so a failure here comes from
    // persist()'s fail step, which has stored the issue that WriteFailed refers to.
    if (!persist(version, replacement.links, replacement.transcriptNoteIDs, false))
        return Failure{PlanningApplyError{PlanningApplyError::Kind::WriteFailed, {}}};
    return true;
}

} // namespace talvor
