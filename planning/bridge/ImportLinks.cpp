/*
 * Turns changed links between planning objects, and new orders of the reminder lists, into records
 * of the import's state. Links arrive as whole lists, before and after; importLinks pairs them by
 * id and hands each one that differs to importLink, which updates the stored record or resolves
 * both ends and writes a new one. importListOrder adds a revision to one shared record, so the
 * orders already in it stay as history. Both paths end in writeRecord and return the first failure
 * at once, with nothing here undoing the records written before it.
 */
#include "planning/bridge/LocalPlanningImport.h"

#include "core/TextFolding.h"
#include "planning/records/LinkRecord.h"
#include "planning/records/ListOrder.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/RevisionGraph.h"
#include "planning/store/PlanningRecordCoding.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Every new order goes into the record of this name, as one more revision.
const QString listOrderName = u"listOrder-reminderLists"_s;

Failure<PlanningBridgeError> failure(PlanningStoreError error)
{
    return Failure {PlanningBridgeError {std::move(error)}};
}

Failure<PlanningBridgeError> unsupported()
{
    return failure(PlanningStoreError {PlanningError::UnsupportedRecord});
}

// Gives nullopt on a repeated id: insert would replace the earlier link, and the comparison of the
// two lists would then miss it.
std::optional<QMap<QString, ObjectLink>> linksByID(const QList<ObjectLink> &links)
{
    QMap<QString, ObjectLink> indexed;
    for (const ObjectLink &link : links) {
        if (indexed.contains(link.id))
            return std::nullopt;
        indexed.insert(link.id, link);
    }
    return indexed;
}

// The planning kind of a link end: a reminder is a task, a contact a person.
PreviewObjectKind previewObjectKind(LinkObjectType type)
{
    switch (type) {
    case LinkObjectType::Project:
        return PreviewObjectKind::Project;
    case LinkObjectType::ReminderList:
        return PreviewObjectKind::ReminderList;
    case LinkObjectType::Reminder:
        return PreviewObjectKind::Task;
    case LinkObjectType::Note:
        return PreviewObjectKind::Note;
    case LinkObjectType::Contact:
        return PreviewObjectKind::Person;
    // Leaves the switch for the return below, which also gives a value outside the enumerators a
    // result.
    case LinkObjectType::Event:
        break;
    }
    return PreviewObjectKind::Event;
}

// Ends have a direction, so a link from A to B differs from one from B to A. Creation time and
// metadata are not compared: a new title alone is no change of ends.
bool sameEnds(const ObjectLink &a, const ObjectLink &b)
{
    return a.sourceType == b.sourceType && a.sourceID == b.sourceID && a.targetType == b.targetType &&
        a.targetID == b.targetID;
}

} // namespace

QStringList LocalPlanningImport::canonicalOrder(const QStringList &references, const QHash<QString, QString> &aliasMap)
{
    QStringList order;
    QSet<QString> seen;
    for (const QString &reference : references) {
        // A reference without an alias stands for itself, and the first of several with the same
        // canonical form sets the place. With b an alias of a, the list b, c, a becomes a, c.
        const QString canonical = aliasMap.value(reference, reference);
        if (!seen.contains(canonical)) {
            seen.insert(canonical);
            order.append(canonical);
        }
    }
    return order;
}

Result<void, PlanningBridgeError> LocalPlanningImport::importLinks(const QList<ObjectLink> &before,
                                                                 const QList<ObjectLink> &after)
{
    const std::optional<QMap<QString, ObjectLink>> old = linksByID(before);
    const std::optional<QMap<QString, ObjectLink>> current = linksByID(after);
    if (!old || !current)
        return unsupported();
    // The union of both key sets: an id in both lists is taken from `before` alone, so no link is
    // imported twice.
    QStringList ids = old->keys();
    for (auto id = current->keyBegin(); id != current->keyEnd(); ++id) {
        if (!old->contains(*id))
            ids.append(*id);
    }
    // The keys of `before` and the additions are two separate runs; sorting them together makes
    // the order of writes depend on the ids alone, not on which list a link came from.
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });

    for (const QString &id : std::as_const(ids)) {
        const auto oldLink = old->constFind(id);
        const auto newLink = current->constFind(id);
        const std::optional<ObjectLink> was = oldLink != old->cend() ? std::optional(*oldLink) : std::nullopt;
        const std::optional<ObjectLink> is = newLink != current->cend() ? std::optional(*newLink) : std::nullopt;
        // Equal links are passed over even when no record is stored for them.
        if (was && is && *was == *is)
            continue;
        if (const Result<void, PlanningBridgeError> imported = importLink(id, was, is); !imported)
            return imported;
    }
    return {};
}

Result<void, PlanningBridgeError> LocalPlanningImport::importLink(const QString &id,
                                                                const std::optional<ObjectLink> &before,
                                                                const std::optional<ObjectLink> &after)
{
    const QString name = u"link-"_s + id;
    if (const std::optional<QByteArray> stored = m_state.storedPayload(name)) {
        // A stored link keeps its ends; only its deletion spreads.
        Result<LinkRecord, PlanningStoreError> record = decodeValidLink(*stored);
        if (!record)
            return failure(record.error());
        // With only one of the two given there is nothing to compare, so an added or removed link
        // passes on to the write below.
        if (before && after && !sameEnds(*before, *after))
            return unsupported();
        if (!after)
            record->deleted = true;
        return writeRecord(*record, name, PlanningRecordTypes::link);
    }

    // importLinks passes at least one of the two, as each id comes from one of its lists; with
    // neither, this would dereference an empty optional.
    const ObjectLink &link = after ? *after : *before;
    const Result<QString, PlanningBridgeError> source =
        referenceID(previewObjectKind(link.sourceType), link.sourceID, QString());
    if (!source)
        return Failure {source.error()};
    const Result<QString, PlanningBridgeError> target =
        referenceID(previewObjectKind(link.targetType), link.targetID, link.metadata.value(u"title"_s));
    if (!target)
        return Failure {target.error()};
    const Result<std::optional<qint64>, PlanningStoreError> created = epochMilliseconds(link.createdAt);
    if (!created)
        return failure(created.error());
    // A time before the epoch is stored as 0, so -5000 becomes 0. A link that was removed before
    // any record of it was stored still gets one, marked deleted.
    const LinkRecord record {1, id, *source, *target, u"related"_s, std::max<qint64>(**created, 0), !after};
    if (const Result<void, LinkRecord::Invalid> valid = record.validate(); !valid)
        return failure(PlanningStoreError {valid.error()});
    return writeRecord(record, name, PlanningRecordTypes::link);
}

Result<void, PlanningBridgeError> LocalPlanningImport::importListOrder(const QStringList &lists,
                                                                     const QString &operationID)
{
    PlanningExtensions::ListOrder order {1, u"reminderLists"_s, {}};
    if (const std::optional<QByteArray> stored = m_state.storedPayload(listOrderName)) {
        Result<PlanningExtensions::ListOrder, PlanningStoreError> decoded =
            decodeStoredRecord<PlanningExtensions::ListOrder>(*stored);
        if (!decoded)
            return failure(decoded.error());
        order = std::move(decoded).value();
    }
    // The operation's id is also the id of its revision, so repeating an operation finds its
    // earlier revision and writes nothing.
    const bool imported = std::any_of(
        order.revisions.cbegin(), order.revisions.cend(),
        [&](const PlanningExtensions::ListOrder::Revision &revision) { return revision.id == operationID; });
    if (imported)
        return {};

    QStringList named;
    for (const QString &list : lists) {
        const Result<QString, PlanningBridgeError> reference = calendarReference(list);
        if (!reference)
            return Failure {reference.error()};
        if (!named.contains(*reference))
            named.append(*reference);
    }
    const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
    if (!index)
        return Failure {index.error()};
    // This refers into the alias index, which a write may drop, so it is used up before
    // writeRecord below.
    const QHash<QString, QString> &aliasMap = (*index)->aliases().aliasMap;
    named = canonicalOrder(named, aliasMap);
    QStringList current = canonicalOrder(PlanningExtensions::ListOrder::currentOrder(order.revisions), aliasMap);
    // Lists the stored order lacks go to its end first. After this each named reference is in
    // `current` exactly once, which the replacement below depends on.
    for (const QString &reference : std::as_const(named)) {
        if (!current.contains(reference))
            current.append(reference);
    }
    // The lists the new order names take the places such lists held, in the new order; the
    // others keep theirs.
    const QSet<QString> renamed(named.cbegin(), named.cend());
    // There are as many places to fill as names, so `next` stays within `named`. For a current
    // order A, B, C, D and the new order D, A, the places of A and D are refilled to give D, B, C,
    // A.
    qsizetype next = 0;
    for (QString &reference : current) {
        if (renamed.contains(reference))
            reference = named.at(next++);
    }

    // The parents are the heads as they stood before this revision is appended; collected
    // afterwards, they could include the revision itself. Concurrent heads all become parents and
    // so are joined. A record not stored before has none.
    PlanningExtensions::ListOrder::Revision revision {operationID, {}, current};
    for (const PlanningExtensions::ListOrder::Revision &head :
         PlanningExtensions::ListOrder::currentRevisions(order.revisions))
        revision.parents.append(head.id);
    order.revisions.append(revision);
    order.revisions = sortedById(std::move(order.revisions));
    return writeRecord(order, listOrderName, PlanningRecordTypes::listOrder);
}

} // namespace talvor
