/*
 * Keeps the order of reminder lists as a revision graph: checks it, unites two versions and
 * flattens the heads into one list. validate() leaves the graph rules to revisionGraphFault() and
 * adds those on version, scope and references. merge() validates both inputs, unites their
 * revisions and validates the outcome again. currentOrder() builds on currentRevisions() and
 * validates nothing itself.
 */
#include "planning/records/ListOrder.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"
#include "planning/records/PlanningTextRules.h"
#include "planning/records/RevisionGraph.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor::PlanningExtensions {
namespace {

const QString reminderListsScope = u"reminderLists"_s;

bool hasValidCalendarReferences(const ListOrder::Revision &revision)
{
    // A set drops repeats, so the references a, b, a give a set of 2 against a list of 3 and fail.
    // An empty list passes both tests.
    const QStringList &references = revision.calendarReferenceIDs;
    return std::all_of(references.begin(), references.end(), [](const QString &reference) { return isValidPlanningID(reference); })
           && QSet<QString>(references.begin(), references.end()).size() == references.size();
}

} // namespace

QJsonObject ListOrder::Revision::toJson() const
{
    return {
        {u"id"_s, id},
        {u"parents"_s, QJsonArray::fromStringList(parents)},
        {u"calendarReferenceIDs"_s, QJsonArray::fromStringList(calendarReferenceIDs)},
    };
}

Result<ListOrder::Revision, JsonDecodeError> ListOrder::Revision::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    Revision revision;
    revision.id = reader.string("id"_L1);
    revision.parents = reader.strings("parents"_L1);
    revision.calendarReferenceIDs = reader.strings("calendarReferenceIDs"_L1);
    return reader.result(revision);
}

bool ListOrder::Revision::operator==(const Revision &other) const
{
    return canonicallyEqual(id, other.id) && canonicallyEqualLists(parents, other.parents)
           && canonicallyEqualLists(calendarReferenceIDs, other.calendarReferenceIDs);
}

Result<void, Invalid> ListOrder::validate() const
{
    if (schemaVersion != 1 || scope != reminderListsScope)
        return Failure{Invalid::InvalidRecord};
    const std::optional<RevisionGraphFault> fault = revisionGraphFault(revisions);
    // Malformed graphs and bad references are tested before the cycle, so an order that has both a
    // cycle and a bad reference reports InvalidRecord.
    if (fault == RevisionGraphFault::Malformed || !std::all_of(revisions.begin(), revisions.end(), hasValidCalendarReferences))
        return Failure{Invalid::InvalidRecord};
    if (fault == RevisionGraphFault::Cycle)
        return Failure{Invalid::RevisionCycle};
    return {};
}

QString ListOrder::recordName() const
{
    return u"listOrder-"_s + scope;
}

QList<ListOrder::Revision> ListOrder::currentRevisions(const QList<Revision> &revisions)
{
    return headRevisions(revisions);
}

QStringList ListOrder::currentOrder(const QList<Revision> &revisions)
{
    // The list holds the order and the set only answers whether a reference is already placed.
    // Heads with a, b, c and c, d, a give a, b, c, d: the first head keeps its order and later
    // heads add only what is new.
    QStringList order;
    QSet<QString> placed;
    for (const Revision &head : currentRevisions(revisions)) {
        for (const QString &reference : head.calendarReferenceIDs) {
            if (!placed.contains(reference)) {
                placed.insert(reference);
                order.append(reference);
            }
        }
    }
    return order;
}

Result<ListOrder, Invalid> ListOrder::merge(const ListOrder &stored, const ListOrder &incoming)
{
    // The incoming order is checked first, so its error is the one returned when both are invalid.
    if (const Result<void, Invalid> valid = incoming.validate(); !valid)
        return Failure{valid.error()};
    if (const Result<void, Invalid> valid = stored.validate(); !valid)
        return Failure{valid.error()};
    if (stored.scope != incoming.scope)
        return Failure{Invalid::ConflictingChange};
    std::optional<QList<Revision>> revisions = unitedRevisions(incoming.revisions, stored.revisions);
    if (!revisions)
        return Failure{Invalid::ConflictingChange};
    // Version 1 can be written outright, because both inputs have passed validate(), which admits
    // no other.
    ListOrder merged{1, incoming.scope, std::move(*revisions)};
    // The union is a new graph, so the rules that span revisions, such as freedom from cycles, are
    // checked on it anew.
    if (const Result<void, Invalid> valid = merged.validate(); !valid)
        return Failure{valid.error()};
    return merged;
}

QJsonObject ListOrder::toJson() const
{
    QJsonArray revisionArray;
    for (const Revision &revision : revisions)
        revisionArray.append(revision.toJson());
    return {
        {u"schemaVersion"_s, schemaVersion},
        {u"scope"_s, scope},
        {u"revisions"_s, revisionArray},
    };
}

Result<ListOrder, JsonDecodeError> ListOrder::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    ListOrder order;
    order.schemaVersion = reader.integer("schemaVersion"_L1);
    order.scope = reader.string("scope"_L1);
    // Each element is decoded by Revision::fromJson; the rules on ids, parents and references are
    // left to validate().
    order.revisions = reader.values<Revision>("revisions"_L1, Revision::fromJson);
    return reader.result(order);
}

bool ListOrder::operator==(const ListOrder &other) const
{
    // The revisions compare position by position, so the same revisions in another sequence make
    // an unequal order.
    return schemaVersion == other.schemaVersion && canonicallyEqual(scope, other.scope) && revisions == other.revisions;
}

} // namespace talvor::PlanningExtensions
