/*
 * List-to-list steps of a planning pass: candidates from receipts, schedule rows from slots, a
 * merged list order and a sort by title. They do not call one another and write to no store. Only
 * candidatesByTitle() keeps something between calls, its last input and result; the others work
 * from their arguments alone.
 */
#include "app/planning/PlanningPassSteps.h"

#include "core/TextFolding.h"
#include "planning/store/LastResult.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace talvor {

QList<PlanningCandidate> receiptCandidates(const QList<EventIdentityJournal::Receipt> &completed,
                                           const QList<PlanningCandidate> &localCandidates)
{
    QSet<PreviewReference> local;
    for (const PlanningCandidate &candidate : localCandidates)
        local.insert(candidate.reference);
    QList<PlanningCandidate> candidates;
    for (const EventIdentityJournal::Receipt &receipt : completed) {
        const EventLinkIdentity &identity = receipt.before.identity;
        // The values are matched by position, so their order must follow the declaration of
        // PlanningCandidate.
        const PlanningCandidate candidate {{PreviewObjectKind::Event, identity.encoded()},
                                           QString(),
                                           identity.calendarID,
                                           identity.externalID,
                                           receipt.before.provider,
                                           identity.occurrence,
                                           std::nullopt,
                                           std::nullopt,
                                           std::nullopt};
        // The two tests differ: a local candidate wins on an equal reference, while among receipts
        // only a wholly equal candidate counts as a duplicate.
        if (!local.contains(candidate.reference) && !candidates.contains(candidate))
            candidates.append(candidate);
    }
    return candidates;
}

QList<ScheduleStore::SyncRecord> syncRecordsFromSlots(const PlanningProjection &projection)
{
    // The projection keys the revisions by the key string of the reminder's reference.
    const QString task = PreviewReference {PreviewObjectKind::Task, QString()}.keyString();
    QList<ScheduleStore::SyncRecord> records;
    records.reserve(projection.slotRevisions.size());
    for (auto slot = projection.slotRevisions.cbegin(); slot != projection.slotRevisions.cend(); ++slot) {
        // Keys of other object kinds are skipped; cutting the same prefix off below leaves the
        // bare identifier.
        if (!slot.key().startsWith(task))
            continue;
        const std::optional<qint64> start = slot->startMilliseconds;
        // Dividing as a double keeps fractions of a second: 1500 ms becomes 1.5 s. A slot without
        // a start still gives a row, with no date, its duration and false.
        records.append({slot.key().mid(task.size()),
                        start ? std::optional(Date::fromUnixSeconds(double(*start) / 1000.0)) : std::nullopt,
                        slot->durationSeconds, start.has_value()});
    }
    return records;
}

QStringList mergedListOrder(const QStringList &planning, const QStringList &local)
{
    QStringList order = planning;
    // Built from the planning order alone: planning [B, A] with local [A, C, B, D] gives [B, A, C,
    // D]. A planning name that is missing locally stays in the result.
    const QSet<QString> named(planning.cbegin(), planning.cend());
    for (const QString &list : local) {
        if (!named.contains(list))
            order.append(list);
    }
    return order;
}

QList<PlanningCandidate> candidatesByTitle(QList<PlanningCandidate> candidates)
{
    // Each pass sorts the candidates it collected, mostly the same as the pass before:
    // comparing them costs a fraction of sorting them.
    static LastResult<QList<PlanningCandidate>, QList<PlanningCandidate>> last;
    if (std::optional<QList<PlanningCandidate>> known = last.find(candidates))
        return std::move(*known);
    // Sorting works on a copy because the unsorted input is the key to remember; the next call is
    // looked up by its own unsorted list.
    QList<PlanningCandidate> sorted = candidates;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PlanningCandidate &a, const PlanningCandidate &b) {
        return codePointLess(a.title, b.title);
    });
    last.remember(std::move(candidates), sorted);
    return sorted;
}

} // namespace talvor
