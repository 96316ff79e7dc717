/*
 * Gives the time block whose revisions count their length in minutes its validation, merging, JSON
 * forms and equality. The shared work is done by templates in time_blocks; this code passes in
 * what is particular to the type, above all the durationMinutes member of a revision. A change to
 * that member concerns both writers, the reader, the comparison and the range check.
 */
#include "planning/records/PlanningSlot.h"

#include "planning/records/TimeBlockRules.h"

using namespace Qt::StringLiterals;

namespace talvor {

QJsonObject PlanningSlot::Revision::toJson() const
{
    return time_blocks::revisionJson(*this, "durationMinutes"_L1, durationMinutes);
}

void PlanningSlot::Revision::writeCanonicalJson(CanonicalJsonText &out) const
{
    time_blocks::writeRevisionJson(out, *this, [this](CanonicalObjectWriter &object) { object.integer(u"durationMinutes", durationMinutes); });
}

Result<PlanningSlot::Revision, JsonDecodeError> PlanningSlot::Revision::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    // The same reader goes on to the duration, so reader.result answers for the shared fields and
    // this one together.
    Revision revision = time_blocks::readRevision<Revision>(reader);
    revision.durationMinutes = reader.integer("durationMinutes"_L1);
    return reader.result(revision);
}

bool PlanningSlot::Revision::operator==(const Revision &other) const
{
    return time_blocks::sameRevisionBesidesDuration(*this, other) && durationMinutes == other.durationMinutes;
}

Result<void, PlanningError> PlanningSlot::validate() const
{
    return time_blocks::validateSlot(*this, 1, u"slot-", [](const Revision &revision) {
        // The range runs from one minute to 10080, which is 7 days of 24 hours at 60 minutes; 0
        // and 10081 are refused.
        return revision.durationMinutes >= 1 && revision.durationMinutes <= 10080;
    });
}

Result<PlanningSlot, PlanningError> PlanningSlot::merge(const PlanningSlot &other) const
{
    return time_blocks::mergeSlots(*this, other);
}

QJsonObject PlanningSlot::toJson() const
{
    return time_blocks::slotJson(*this);
}

void PlanningSlot::writeCanonicalJson(CanonicalJsonText &out) const
{
    time_blocks::writeSlotJson(out, *this);
}

Result<PlanningSlot, JsonDecodeError> PlanningSlot::fromJson(const QJsonValue &json, const QString &path)
{
    return time_blocks::readSlot<PlanningSlot>(json, path);
}

bool PlanningSlot::operator==(const PlanningSlot &other) const
{
    return time_blocks::sameSlot(*this, other);
}

} // namespace talvor
