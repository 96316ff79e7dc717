/*
 * Turns revisions and whole slots to and from JSON, checks and merges them, and picks the
 * effective revision. Most methods hand the shared templates of time_blocks what is particular to
 * this version: the durationSeconds member, the "slot2-" prefix and the duration bound. Decoding
 * checks the shape of the JSON and not the rules of a slot, so a decoded slot still needs
 * validate(); upgrading() and merge() run it themselves.
 */
#include "planning/records/PlanningSlotV2.h"

#include "planning/records/TimeBlockRules.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {

QJsonObject PlanningSlotV2::Revision::toJson() const
{
    return time_blocks::revisionJson(*this, "durationSeconds"_L1, durationSeconds);
}

void PlanningSlotV2::Revision::writeCanonicalJson(CanonicalJsonText &out) const
{
    // The key and value have to stay those of toJson(), since both describe the same object.
    time_blocks::writeRevisionJson(out, *this, [this](CanonicalObjectWriter &object) { object.number(u"durationSeconds", durationSeconds); });
}

Result<PlanningSlotV2::Revision, JsonDecodeError> PlanningSlotV2::Revision::fromJson(const QJsonValue &json,
                                                                                     const QString &path)
{
    JsonObjectReader reader(json, path);
    Revision revision = time_blocks::readRevision<Revision>(reader);
    // Any number is taken here: -5 decodes and is refused later by validate().
    revision.durationSeconds = reader.number("durationSeconds"_L1);
    return reader.result(revision);
}

bool PlanningSlotV2::Revision::operator==(const Revision &other) const
{
    // unitedRevisions relies on this comparison during a merge: one id with 60 seconds on one side
    // and 90 on the other counts as two different revisions, and the merge fails.
    return time_blocks::sameRevisionBesidesDuration(*this, other) && durationSeconds == other.durationSeconds;
}

Result<PlanningSlotV2, PlanningError> PlanningSlotV2::upgrading(const PlanningSlot &slot)
{
    if (const Result<void, PlanningError> valid = slot.validate(); !valid)
        return Failure{valid.error()};
    PlanningSlotV2 upgraded;
    // Built from the reference, as validate() expects; the old id carries the prefix "slot-" and
    // would be refused.
    upgraded.id = u"slot2-"_s + slot.reminderReferenceID;
    upgraded.reminderReferenceID = slot.reminderReferenceID;
    // Ids and parents are carried over as they are, so the graph keeps its shape and two devices
    // upgrading equal slots get revisions that merge. 90 minutes become 5400 seconds.
    for (const PlanningSlot::Revision &revision : slot.revisions)
        upgraded.revisions.append({revision.id, revision.parents, revision.startMilliseconds,
                                   double(revision.durationMinutes) * 60, revision.timeZone});
    if (const Result<void, PlanningError> valid = upgraded.validate(); !valid)
        return Failure{valid.error()};
    return upgraded;
}

QList<PlanningSlotV2::Revision> PlanningSlotV2::heads(const QList<Revision> &revisions)
{
    return headRevisions(revisions);
}

std::optional<PlanningSlotV2::Revision> PlanningSlotV2::currentRevision(const QList<Revision> &revisions)
{
    const QList<Revision> current = heads(revisions);
    // With heads A (placed) and B (unplaced), B wins although A sorts first. The heads come sorted
    // by id, so the result doesn't depend on the order of the list.
    const auto unplaced = std::find_if(current.begin(), current.end(),
                                       [](const Revision &revision) { return !revision.startMilliseconds; });
    if (unplaced != current.end())
        return *unplaced;
    if (current.isEmpty())
        return std::nullopt;
    return current.first();
}

Result<void, PlanningError> PlanningSlotV2::validate() const
{
    return time_blocks::validateSlot(*this, 2, u"slot2-", [](const Revision &revision) {
        // Infinity would pass the comparison with zero, so isfinite is needed to refuse it.
        return std::isfinite(revision.durationSeconds) && revision.durationSeconds >= 0;
    });
}

Result<PlanningSlotV2, PlanningError> PlanningSlotV2::merge(const PlanningSlotV2 &other) const
{
    // mergeSlots checks the united slot, which has the receiver's version and one revision per id;
    // a wrong version in `other` or an id repeated in one input would no longer show there.
    if (const Result<void, PlanningError> valid = validate(); !valid)
        return Failure{valid.error()};
    if (const Result<void, PlanningError> valid = other.validate(); !valid)
        return Failure{valid.error()};
    return time_blocks::mergeSlots(*this, other);
}

QJsonObject PlanningSlotV2::toJson() const
{
    return time_blocks::slotJson(*this);
}

void PlanningSlotV2::writeCanonicalJson(CanonicalJsonText &out) const
{
    time_blocks::writeSlotJson(out, *this);
}

Result<PlanningSlotV2, JsonDecodeError> PlanningSlotV2::fromJson(const QJsonValue &json, const QString &path)
{
    return time_blocks::readSlot<PlanningSlotV2>(json, path);
}

bool PlanningSlotV2::operator==(const PlanningSlotV2 &other) const
{
    return time_blocks::sameSlot(*this, other);
}

} // namespace talvor
