#pragma once

#include "core/Result.h"
#include "core/TextFolding.h"
#include "core/json/CanonicalObjectWriter.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"
#include "planning/records/PlanningError.h"
#include "planning/records/PlanningTextRules.h"
#include "planning/records/RevisionGraph.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>

#include <algorithm>

// What the two time-block versions share; they differ only in their schema version, their
// id prefix and how a revision's duration is written and bounded.
namespace talvor::time_blocks {

// The members of a revision, its duration given by the version.
template <typename Revision>
QJsonObject revisionJson(const Revision &revision, QLatin1StringView durationKey, const QJsonValue &duration)
{
    QJsonObject json{
        {QStringLiteral("id"), revision.id},
        {QStringLiteral("parents"), QJsonArray::fromStringList(revision.parents)},
        {durationKey, duration},
        {QStringLiteral("timeZone"), revision.timeZone},
    };
    if (revision.startMilliseconds)
        json.insert(QStringLiteral("startMilliseconds"), *revision.startMilliseconds);
    return json;
}

// The canonical JSON of a revision, as revisionJson gives it; `writeDuration(object)` writes
// the duration member, whose key sorts before the others.
template <typename Revision, typename WriteDuration>
void writeRevisionJson(CanonicalJsonText &out, const Revision &revision, WriteDuration writeDuration)
{
    CanonicalObjectWriter object(out);
    writeDuration(object);
    object.text(u"id", revision.id);
    object.texts(u"parents", revision.parents);
    object.optionalInteger(u"startMilliseconds", revision.startMilliseconds);
    object.text(u"timeZone", revision.timeZone);
}

// Reads every member of a revision but its duration.
template <typename Revision>
Revision readRevision(JsonObjectReader &reader)
{
    Revision revision;
    revision.id = reader.string(QLatin1StringView("id"));
    revision.parents = reader.strings(QLatin1StringView("parents"));
    revision.startMilliseconds = reader.optionalInteger(QLatin1StringView("startMilliseconds"));
    revision.timeZone = reader.string(QLatin1StringView("timeZone"));
    return revision;
}

// Whether two revisions agree in every member but the duration.
template <typename Revision>
bool sameRevisionBesidesDuration(const Revision &a, const Revision &b)
{
    return canonicallyEqual(a.id, b.id) && canonicallyEqualLists(a.parents, b.parents)
           && a.startMilliseconds == b.startMilliseconds && canonicallyEqual(a.timeZone, b.timeZone);
}

template <typename Slot>
QJsonObject slotJson(const Slot &slot)
{
    QJsonArray revisions;
    for (const auto &revision : slot.revisions)
        revisions.append(revision.toJson());
    return {
        {QStringLiteral("schemaVersion"), slot.schemaVersion},
        {QStringLiteral("id"), slot.id},
        {QStringLiteral("reminderReferenceID"), slot.reminderReferenceID},
        {QStringLiteral("revisions"), revisions},
    };
}

// The canonical JSON of a slot, as slotJson gives it.
template <typename Slot>
void writeSlotJson(CanonicalJsonText &out, const Slot &slot)
{
    CanonicalObjectWriter object(out);
    object.text(u"id", slot.id);
    object.text(u"reminderReferenceID", slot.reminderReferenceID);
    object.array(u"revisions", slot.revisions,
                 [](CanonicalJsonText &to, const auto &revision) { revision.writeCanonicalJson(to); });
    object.integer(u"schemaVersion", slot.schemaVersion);
}

template <typename Slot>
Result<Slot, JsonDecodeError> readSlot(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    Slot slot;
    slot.schemaVersion = reader.integer(QLatin1StringView("schemaVersion"));
    slot.id = reader.string(QLatin1StringView("id"));
    slot.reminderReferenceID = reader.string(QLatin1StringView("reminderReferenceID"));
    slot.revisions = reader.values<typename Slot::Revision>(QLatin1StringView("revisions"), Slot::Revision::fromJson);
    return reader.result(slot);
}

template <typename Slot>
bool sameSlot(const Slot &a, const Slot &b)
{
    return a.schemaVersion == b.schemaVersion && canonicallyEqual(a.id, b.id)
           && canonicallyEqual(a.reminderReferenceID, b.reminderReferenceID) && a.revisions == b.revisions;
}

// The rules of a slot of `schemaVersion` whose ids begin with `idPrefix`; `durationIsValid`
// bounds a revision's duration. Every broken rule is the same error, so their order does not
// show.
template <typename Slot, typename DurationIsValid>
Result<void, PlanningError> validateSlot(const Slot &slot, qint64 schemaVersion, QStringView idPrefix,
                                         DurationIsValid durationIsValid)
{
    const bool valid =
        slot.schemaVersion == schemaVersion && isValidPlanningID(slot.reminderReferenceID)
        && slot.id == idPrefix.toString() + slot.reminderReferenceID && !revisionGraphFault(slot.revisions)
        && std::all_of(slot.revisions.begin(), slot.revisions.end(), [&](const auto &revision) {
               return durationIsValid(revision) && isKnownTimeZone(revision.timeZone);
           });
    if (!valid)
        return Failure{PlanningError::UnsupportedRecord};
    return {};
}

// `receiver` and `other` united into a slot with the receiver's version, id and reference.
template <typename Slot>
Result<Slot, PlanningError> mergeSlots(const Slot &receiver, const Slot &other)
{
    if (receiver.id != other.id || receiver.reminderReferenceID != other.reminderReferenceID)
        return Failure{PlanningError::UnsupportedRecord};
    auto revisions = unitedRevisions(receiver.revisions, other.revisions);
    if (!revisions)
        return Failure{PlanningError::UnsupportedRecord};
    Slot merged = receiver;
    merged.revisions = std::move(*revisions);
    if (const Result<void, PlanningError> valid = merged.validate(); !valid)
        return Failure{valid.error()};
    return merged;
}

} // namespace talvor::time_blocks
