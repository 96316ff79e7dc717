/*
 * Turns the difference between two lists of reminder rows into revisions of the reminders' time
 * slots. `differingRows` finds the changed reminders; for each, `importSchedule` resolves the
 * reference, gathers the stored slot and the blocks kept under other bound references, merges the
 * change in and writes one slot record. The change is either the history prepared in the context
 * or a single new revision. The first failure ends the import with earlier slots already written
 * to its state, so the caller must discard the unit.
 */
#include "planning/bridge/LocalPlanningImport.h"

#include "core/TextFolding.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/RevisionGraph.h"
#include "planning/store/PlanningReferenceResolution.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using SyncRecord = ScheduleStore::SyncRecord;
using Revision = PlanningSlotV2::Revision;

Failure<PlanningBridgeError> failure(PlanningStoreError error)
{
    return Failure {PlanningBridgeError {std::move(error)}};
}

Failure<PlanningBridgeError> unsupported()
{
    return failure(PlanningStoreError {PlanningError::UnsupportedRecord});
}

// A reminder whose row differs between two lists of rows, with its row in each (none where
// it has none).
struct ChangedRow {
    QString externalID;
    // Both pointers lead into the compared lists, which must outlive this row unchanged. At least
    // one of them is set.
    const SyncRecord *before = nullptr;
    const SyncRecord *after = nullptr;
};

bool ascendingByExternalID(const QList<SyncRecord> &rows)
{
    // Looks for a neighbour that does not come strictly later, so a repeated identifier fails the
    // test as well as a wrong order. Lists of no or one row pass.
    return std::adjacent_find(rows.cbegin(), rows.cend(), [](const SyncRecord &a, const SyncRecord &b) {
               return !codePointLess(a.externalID, b.externalID);
           }) == rows.cend();
}

// The rows of `rows` by external identifier; none when one identifier repeats.
std::optional<QMap<QString, const SyncRecord *>> rowsByExternalID(const QList<SyncRecord> &rows)
{
    QMap<QString, const SyncRecord *> indexed;
    for (const SyncRecord &row : rows) {
        if (indexed.contains(row.externalID))
            return std::nullopt;
        indexed.insert(row.externalID, &row);
    }
    return indexed;
}

// The reminders whose rows differ between `before` and `after`, in code-point order of their
// external identifiers; none when one identifier repeats in either. The journal's payloads
// hold their rows in that order, and two such lists are walked side by side; others are
// indexed first.
std::optional<QList<ChangedRow>> differingRows(const QList<SyncRecord> &before, const QList<SyncRecord> &after)
{
    QList<ChangedRow> changed;
    // Strict order in both lists also rules out repeated identifiers, so this path has no need to
    // look for them.
    if (ascendingByExternalID(before) && ascendingByExternalID(after)) {
        auto old = before.cbegin();
        auto current = after.cbegin();
        while (old != before.cend() || current != after.cend()) {
            // The end checks come before the comparison, since an iterator at its end must not be
            // read. With A, C before and B, C after, the walk reports A as removed, then B as
            // added, then C only if its two rows differ.
            if (current == after.cend() || (old != before.cend() && codePointLess(old->externalID, current->externalID))) {
                changed.append({old->externalID, &*old, nullptr});
                ++old;
            } else if (old == before.cend() || codePointLess(current->externalID, old->externalID)) {
                changed.append({current->externalID, nullptr, &*current});
                ++current;
            } else {
                if (!(*old == *current))
                    changed.append({old->externalID, &*old, &*current});
                ++old;
                ++current;
            }
        }
        return changed;
    }
    const std::optional<QMap<QString, const SyncRecord *>> old = rowsByExternalID(before);
    const std::optional<QMap<QString, const SyncRecord *>> current = rowsByExternalID(after);
    if (!old || !current)
        return std::nullopt;
    // The identifiers of both lists, each once: the old ones, then those found only in the new
    // list.
    QStringList externalIDs = old->keys();
    for (auto key = current->keyBegin(); key != current->keyEnd(); ++key) {
        if (!old->contains(*key))
            externalIDs.append(*key);
    }
    // The map's own order goes by UTF-16 units, which puts a character beyond U+FFFF before
    // U+FF5E; code-point order puts it after.
    std::sort(externalIDs.begin(), externalIDs.end(),
              [](const QString &a, const QString &b) { return codePointLess(a, b); });
    for (const QString &externalID : std::as_const(externalIDs)) {
        // A missing identifier gives a null pointer, which marks the row as added or removed.
        const SyncRecord *const oldRow = old->value(externalID);
        const SyncRecord *const newRow = current->value(externalID);
        if (!oldRow || !newRow || !(*oldRow == *newRow))
            changed.append({externalID, oldRow, newRow});
    }
    return changed;
}

// `slot` with the revisions of `other` added; `other` itself when `slot` has none yet.
Result<PlanningSlotV2, PlanningBridgeError> mergedInto(const PlanningSlotV2 &slot, const PlanningSlotV2 &other)
{
    // The result then has the name and reference of `other`, so both slots must already be keyed
    // to the same reminder.
    if (slot.revisions.isEmpty())
        return other;
    Result<PlanningSlotV2, PlanningError> merged = slot.merge(other);
    if (!merged)
        return failure(PlanningStoreError {merged.error()});
    return std::move(merged).value();
}

} // namespace

// Compares the rows itself, so equal lists write nothing. `operationID` goes into the identifiers
// of new revisions, and `bindings` supplies further references under which a reminder may have
// time blocks.
Result<void, PlanningBridgeError> LocalPlanningImport::importSchedule(const QList<SyncRecord> &before,
                                                                    const QList<SyncRecord> &after,
                                                                    const QString &operationID,
                                                                    const QMap<QString, PlanningCandidate> &bindings,
                                                                    const LocalPlanningScheduleContext &context)
{
    const std::optional<QList<ChangedRow>> changed = differingRows(before, after);
    if (!changed)
        return unsupported();

    // The further references of each changed reminder, by its external identifier.
    QSet<QString> changedIDs;
    for (const ChangedRow &row : *changed)
        changedIDs.insert(row.externalID);
    QHash<QString, QStringList> boundReferences;
    // One pass over the bindings serves all the changed reminders, and is skipped when nothing
    // changed.
    for (auto binding = bindings.cbegin(); binding != bindings.cend() && !changedIDs.isEmpty(); ++binding) {
        if (binding->reference.kind == PreviewObjectKind::Task && changedIDs.contains(binding->reference.key))
            boundReferences[binding->reference.key].append(binding.key());
    }

    bool contextChecked = false;
    for (const ChangedRow &row : *changed) {
        const QString &externalID = row.externalID;
        const SyncRecord *const oldRow = row.before;
        const SyncRecord *const newRow = row.after;
        const bool hasOld = oldRow != nullptr;
        const bool hasNew = newRow != nullptr;

        // Done for removed reminders too: a removal is recorded as a revision of the slot and does
        // not delete it.
        const Result<QString, PlanningBridgeError> own = referenceID(PreviewObjectKind::Task, externalID, QString());
        if (!own)
            return Failure {own.error()};
        const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
        if (!index)
            return Failure {index.error()};
        const QString reminder = (*index)->canonicalID(*own);
        // Named after the canonical reference, so aliases of one reminder share a single slot
        // record.
        const QString name = u"slot2-"_s + reminder;

        const QStringList others = boundReferences.value(externalID);
        // The whole group is checked before any block is merged, so a quarantined reference cannot
        // bring its revisions into the slot.
        QSet<QString> group(others.cbegin(), others.cend());
        group.insert(reminder);
        if (const Result<void, PlanningBridgeError> clear = ensureNotQuarantined(group); !clear)
            return clear;

        const Result<std::optional<PlanningSlotV2>, PlanningBridgeError> stored = mergedSlot(reminder);
        if (!stored)
            return Failure {stored.error()};
        PlanningSlotV2 slot = stored->value_or(PlanningSlotV2 {2, name, reminder, {}});
        for (const QString &other : others) {
            const Result<std::optional<PlanningSlotV2>, PlanningBridgeError> block = mergedSlot(other);
            if (!block)
                return Failure {block.error()};
            if (!*block)
                continue;
            // The block is keyed to the canonical reminder first, so that its revisions join this
            // slot.
            Result<PlanningSlotV2, PlanningBridgeError> merged = mergedInto(slot, rekeyedTimeBlock(**block, reminder));
            if (!merged)
                return Failure {merged.error()};
            slot = std::move(merged).value();
        }

        // A reminder that was removed or is not on the calendar has no start. Its duration still
        // comes from the newest row there is: removing one of 1800 seconds gives a change without
        // a start and with 1800 seconds.
        const std::optional<Date> plannedStart = hasNew && newRow->isOnCalendar ? newRow->plannedStart : std::nullopt;
        const Result<std::optional<qint64>, PlanningStoreError> start = epochMilliseconds(plannedStart);
        if (!start)
            return failure(start.error());
        const double duration = hasNew ? newRow->duration : hasOld ? oldRow->duration : 0;

        // The context is the same for all rows, so it is checked once, and not at all when no row
        // changed.
        if (!contextChecked) {
            if (const Result<void, PlanningStoreError> valid =
                    LocalPlanningScheduleContext::validate(context.version, context.edits);
                !valid)
                return failure(valid.error());
            contextChecked = true;
        }
        PlanningSlotV2 change {2, name, reminder, {}};
        if (const auto edit = context.edits.constFind(externalID); edit != context.edits.cend()) {
            // The history the editor prepared must end in the change the rows describe.
            const QList<Revision> heads = PlanningSlotV2::heads(*edit);
            // With several heads there is no single final state to compare with the rows.
            if (heads.size() != 1)
                return unsupported();
            const Revision &head = heads.first();
            // The comparison is exact, and an absent start matches only an absent start.
            if (head.startMilliseconds != *start || head.durationSeconds != duration)
                return unsupported();
            change.revisions = *edit;
        } else {
            // The identifier is made from the operation and the reminder, not at random, so it
            // stays tied to this journal entry.
            const Result<QString, PlanningStoreError> id = scheduleContextID(operationID, externalID);
            if (!id)
                return failure(id.error());
            change.revisions = {Revision {*id, {}, *start, duration, u"UTC"_s}};
        }
        Result<PlanningSlotV2, PlanningBridgeError> merged = mergedInto(slot, change);
        if (!merged)
            return Failure {merged.error()};
        slot = std::move(merged).value();
        // Sorted after the last merge, so the stored order does not depend on the order in which
        // blocks were merged.
        slot.revisions = sortedById(std::move(slot.revisions));
        if (const Result<void, PlanningBridgeError> written = writeRecord(slot, name, PlanningRecordTypes::timeBlockV2);
            !written)
            return written;
    }
    return {};
}

} // namespace talvor
