/*
 * Works out which live document a deleted one continues in, by following the restore redirects
 * that trash archives imply. build() feeds a RecoveryGraphBuilder in a fixed order: quarantined
 * names, archive groups, stored redirects, then result(). Archives yield candidates, and a stored
 * redirect either confirms its candidate or blocks the documents involved. result() walks each
 * chain and separates redirects still to be stored from mappings whose whole chain is stored.
 * Ambiguous or blocked documents merely drop out, while an invalid redirect fails the whole build.
 */
#include "planning/records/PlanningDocumentRecoveryGraph.h"

#include "core/TextFolding.h"

#include <QMap>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using PlanningExtensions::DocumentRestoreRedirect;
using PlanningExtensions::Invalid;

// Ids compare as Unicode text, so every id is kept and looked up in its NFC form.
QSet<QString> normalized(const QSet<QString> &texts)
{
    QSet<QString> result;
    result.reserve(texts.size());
    for (const QString &text : texts)
        result.insert(nfc(text));
    return result;
}

// The working sets of one construction.
class RecoveryGraphBuilder {
public:
    RecoveryGraphBuilder(const QSet<QString> &deleted, const QSet<QString> &live, const QSet<QString> &quarantined)
        : m_deleted(normalized(deleted)), m_live(normalized(live)), m_quarantined(normalized(quarantined))
    {
        // The prefix "note-" is 5 characters long, so the quarantined name "note-abc" blocks the
        // document "abc".
        for (const QString &name : std::as_const(m_quarantined)) {
            if (name.startsWith(u"note-"))
                m_blocked.insert(name.mid(5));
        }
    }

    // Takes in the archives of one archive id; fails when the redirect they imply is invalid.
    Result<void, Invalid> addArchiveGroup(const QString &archiveID, const QList<PlanningDocumentRecoveryGraph::Archive> &group)
    {
        // The group must not be empty, as its first archive is the yardstick for the rest; build()
        // creates a group only by appending to it.
        const QString original = nfc(group.first().originalDocumentID);
        const bool restored = group.first().restored;
        const bool agree = std::all_of(group.begin(), group.end(), [&](const auto &archive) {
            return nfc(archive.originalDocumentID) == original && archive.restored == restored;
        });
        // Archives that share an id but disagree give no candidate, and each document they name is
        // blocked. This is not an error, so the other groups are still taken in.
        if (!agree) {
            for (const auto &archive : group)
                m_blocked.insert(nfc(archive.originalDocumentID));
            return {};
        }
        const DocumentRestoreRedirect candidate{1, original, archiveID,
                                                PlanningExtensions::restoredDocumentIDForArchive(archiveID), false};
        // Validation comes before the look at `restored`, so even an archive that was not restored
        // fails the build when its ids are invalid.
        if (const Result<void, Invalid> valid = candidate.validate(); !valid)
            return valid;
        // A group skipped here leaves no candidate, so a stored redirect for the same archive will
        // later block its documents.
        if (!restored || !m_deleted.contains(original) || m_live.contains(original))
            return {};
        // A second archive restored from the same original adds a second successor, which walk()
        // refuses as ambiguous. The entry in m_candidateOfOriginal is then overwritten, but walk()
        // tests the number of successors before it reads that entry.
        m_successors[original].insert(candidate.restoredDocumentID);
        m_candidates.insert(archiveID, candidate);
        m_candidateOfOriginal.insert(original, archiveID);
        if (m_quarantined.contains(u"documentRestore-"_s + archiveID) || m_quarantined.contains(u"trash-"_s + archiveID))
            m_blocked.insert(original);
        return {};
    }

    // Takes in one stored redirect: it counts when it is what the archives imply, and blocks
    // its documents otherwise.
    void addStoredRedirect(const DocumentRestoreRedirect &redirect)
    {
        const QString archiveID = nfc(redirect.archiveID);
        const auto candidate = m_candidates.constFind(archiveID);
        const bool hasCandidate = candidate != m_candidates.cend();
        if (hasCandidate && !redirect.revoked && nfc(redirect.originalDocumentID) == candidate->originalDocumentID
            && nfc(redirect.restoredDocumentID) == candidate->restoredDocumentID
            && !m_quarantined.contains(u"documentRestore-"_s + archiveID)) {
            m_storedArchives.insert(archiveID);
            return;
        }
        // A revoked redirect ends here too. Blocking its original keeps the archive from proposing
        // the same redirect again.
        m_blocked.insert(nfc(redirect.originalDocumentID));
        // The archive may name another original than the stored redirect does, so both are
        // blocked.
        if (hasCandidate)
            m_blocked.insert(candidate->originalDocumentID);
    }

    // Follows every chain from a document with successors, in code-point order of the start.
    PlanningDocumentRecoveryGraph result() const
    {
        // A QHash returns its keys in no fixed order; sorting makes the walks run in the same
        // sequence each time.
        QStringList starts = m_successors.keys();
        std::sort(starts.begin(), starts.end(), codePointLess);
        QMap<QString, DocumentRestoreRedirect> newRedirects;
        PlanningDocumentRecoveryGraph graph;
        for (const QString &start : std::as_const(starts)) {
            const std::optional<QList<DocumentRestoreRedirect>> chain = walk(start);
            if (!chain)
                continue;
            bool allStored = true;
            // Say A was restored as B, B was deleted and restored as C, and C is live. From A the
            // chain is A to B, B to C. If only the first is stored, the second becomes a new
            // redirect and A gets no mapping; once both are stored, A maps straight to C. The walk
            // from B meets the second redirect again, and the map keyed by archive id keeps it
            // once.
            for (const DocumentRestoreRedirect &redirect : *chain) {
                if (!m_storedArchives.contains(redirect.archiveID)) {
                    newRedirects.insert(redirect.archiveID, redirect);
                    allStored = false;
                }
            }
            if (allStored)
                graph.documentMapping.insert(start, chain->last().restoredDocumentID);
        }
        graph.redirects = newRedirects.values();
        // QMap sorts its keys by UTF-16 code units, so the list is sorted once more to stand in
        // code-point order.
        std::sort(graph.redirects.begin(), graph.redirects.end(),
                  [](const auto &a, const auto &b) { return codePointLess(a.archiveID, b.archiveID); });
        return graph;
    }

private:
    // The chain of redirects from the deleted document `start` to a live one, if there is
    // exactly one such path through unblocked, deleted, once-restored documents.
    std::optional<QList<DocumentRestoreRedirect>> walk(const QString &start) const
    {
        QList<DocumentRestoreRedirect> chain;
        QSet<QString> visited;
        QString current = start;
        for (;;) {
            if (m_live.contains(current)) {
                // An empty chain means that the start itself is live and has nothing to follow. A
                // document listed as both live and deleted is contradictory and ends the walk
                // without a result.
                if (m_deleted.contains(current) || m_blocked.contains(current) || chain.isEmpty())
                    return std::nullopt;
                return chain;
            }
            // Each further pass adds another deleted document to `visited`, so the loop ends even
            // when redirects lead back to an earlier document.
            if (m_blocked.contains(current) || !m_deleted.contains(current) || visited.contains(current))
                return std::nullopt;
            visited.insert(current);
            const QSet<QString> successors = m_successors.value(current);
            if (successors.size() != 1)
                return std::nullopt;
            const DocumentRestoreRedirect candidate = m_candidates.value(m_candidateOfOriginal.value(current));
            if (candidate.restoredDocumentID != *successors.begin())
                return std::nullopt;
            chain.append(candidate);
            current = candidate.restoredDocumentID;
        }
    }

    QSet<QString> m_deleted;
    QSet<QString> m_live;
    QSet<QString> m_quarantined;
    // Documents that no chain may pass through or end at. The constructor and both add methods
    // fill it, so result() has to come after them.
    QSet<QString> m_blocked;
    QHash<QString, QSet<QString>> m_successors;
    QHash<QString, DocumentRestoreRedirect> m_candidates;
    // From an original document to the archive id that is its key in m_candidates.
    QHash<QString, QString> m_candidateOfOriginal;
    // Archive ids whose stored redirect matches the candidate; result() treats any other redirect
    // in a chain as new.
    QSet<QString> m_storedArchives;
};

} // namespace

Result<PlanningDocumentRecoveryGraph, Invalid>
PlanningDocumentRecoveryGraph::build(const QList<Archive> &archives, const QSet<QString> &deletedDocumentIDs,
                                     const QSet<QString> &liveDocumentIDs,
                                     const QList<DocumentRestoreRedirect> &storedRedirects,
                                     const QSet<QString> &quarantinedNames)
{
    // The stored redirects are checked before anything is built, so an invalid one fails the build
    // instead of just blocking its documents.
    for (const DocumentRestoreRedirect &redirect : storedRedirects) {
        if (const Result<void, Invalid> valid = redirect.validate(); !valid)
            return Failure{valid.error()};
    }
    RecoveryGraphBuilder builder(deletedDocumentIDs, liveDocumentIDs, quarantinedNames);

    QHash<QString, QList<Archive>> groups;
    // Keeps the archive ids in order of first appearance, which the hash does not. That order
    // settles whose error is returned when several groups are invalid.
    QStringList archiveIDs;
    for (const Archive &archive : archives) {
        const QString archiveID = nfc(archive.archiveID);
        if (!groups.contains(archiveID))
            archiveIDs.append(archiveID);
        groups[archiveID].append(archive);
    }
    for (const QString &archiveID : std::as_const(archiveIDs)) {
        if (const Result<void, Invalid> added = builder.addArchiveGroup(archiveID, groups.value(archiveID)); !added)
            return Failure{added.error()};
    }
    // The archive groups have to be in before this loop: a redirect taken in earlier would find no
    // candidate and block its documents.
    for (const DocumentRestoreRedirect &redirect : storedRedirects)
        builder.addStoredRedirect(redirect);
    return builder.result();
}

} // namespace talvor
