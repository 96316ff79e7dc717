#pragma once

#include "core/Result.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/PlanningReferenceResolution.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace talvor {

// The time blocks of one state decoded once and grouped by the reference their reminder
// resolves to, for callers that ask for many reminders of the same state with the same
// inputs. Answers exactly as mergedSlotV2, which decodes every block on each call.
//
// The blocks grouped by the alias step alone, each group merged, are kept for the last record
// map and aliases they were worked out from, and brought to another record map with the same
// aliases by placing again only the records that differ: a planning pass asks for the time
// blocks of its final state twice (for its projection and for its schedule histories), and
// from one pass to the next a few blocks of thousands change.
class TimeBlockIndex {
public:
    // Fails with the first time block that does not decode or upgrade, as every
    // mergedSlotV2 call over the state would.
    static Result<TimeBlockIndex, PlanningStoreError> build(const PlanningStoreState &state, ReferenceResolutionInputs inputs);

    // mergedSlotV2(reminder, state, inputs) of the state and inputs given to build.
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> mergedSlotV2(const QString &reminder) const;

    // A stored block with the name of its record: the blocks of one reminder merge in the
    // order of their records.
    struct StoredBlock {
        QString record;
        PlanningSlotV2 slot;
    };
    // Canonical reference -> its blocks in record order, under their stored references.
    using Groups = QHash<QString, QList<StoredBlock>>;

    // What a projection shows of a reminder's merged block: whether it has two or more heads,
    // and its current revision.
    struct Effective {
        bool conflicted = false;
        std::optional<PlanningSlotV2::Revision> current;
    };
    // The same as worked out from mergedSlotV2(reminder).
    Result<std::optional<Effective>, PlanningStoreError> effectiveBlock(const QString &reminder) const;

    // A group's blocks re-keyed to its reference and merged, or why they do not merge.
    struct MergedGroup {
        std::optional<PlanningSlotV2> block;
        std::optional<PlanningStoreError> error;
        Effective effective;
    };
    using MergedGroups = QHash<QString, MergedGroup>;

    // The merged groups this index answers from; they stay as they are while shared.
    const std::shared_ptr<const MergedGroups> &mergedGroups() const { return m_merged; }
    // The references whose merged groups differ between `earlier` and this index's, when
    // these are those or were brought from those by placing again the records that differ;
    // none when that is not known, or when this index follows restore redirects.
    std::optional<QSet<QString>> changedGroupsSince(const std::shared_ptr<const MergedGroups> &earlier) const;

private:
    ReferenceResolutionInputs m_inputs;
    std::shared_ptr<const Groups> m_byCanonical;
    // Those of m_byCanonical, each merged.
    const MergedGroup *merged(const QString &target, MergedGroup &redirected) const;
    std::shared_ptr<const MergedGroups> m_merged;
    // The groups the restore redirects of m_inputs change, in place of those of
    // m_byCanonical: a target with the blocks redirected to it, a reference redirected away
    // (or to none) empty.
    Groups m_redirected;
    // The merged groups m_merged was brought from, and the references whose groups differ.
    std::shared_ptr<const MergedGroups> m_from;
    QSet<QString> m_touched;
};

} // namespace talvor
