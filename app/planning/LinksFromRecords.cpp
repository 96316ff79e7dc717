/*
 * Applies the planning link records to the current links in steps whose order matters: decode the
 * link records, set aside links with a repeated id, remove those with a deletion record, then
 * insert or replace a link for each live record whose ends are bound. A map by id carries the
 * result between the steps, and the sort at the end makes the output independent of the map's
 * order.
 */
#include "app/planning/LinksFromRecords.h"

#include "core/TextFolding.h"
#include "planning/records/LinkRecord.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningRecordCoding.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace talvor {
namespace {

// The link end of a candidate's kind; none for a recording.
std::optional<LinkObjectType> linkObjectType(PreviewObjectKind kind)
{
    switch (kind) {
    case PreviewObjectKind::Task:
        return LinkObjectType::Reminder;
    case PreviewObjectKind::Event:
        return LinkObjectType::Event;
    case PreviewObjectKind::Note:
        return LinkObjectType::Note;
    case PreviewObjectKind::Recording:
        return std::nullopt;
    case PreviewObjectKind::Person:
        return LinkObjectType::Contact;
    case PreviewObjectKind::Project:
        return LinkObjectType::Project;
    case PreviewObjectKind::ReminderList:
        break;
    }
    return LinkObjectType::ReminderList;
}

} // namespace

Result<LinksData, PlanningStoreError> linksFromRecords(const QList<ObjectLink> &links,
                                                       const QStringList &transcriptNoteIDs,
                                                       const PlanningStoreState &state,
                                                       const PlanningProjection &projection)
{
    QList<LinkRecord> records;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type != PlanningRecordTypes::link)
            continue;
        Result<LinkRecord, PlanningStoreError> record = decodeValidLink(entry.payload);
        // One record that does not decode fails the whole call, so no caller gets a list built
        // from part of the records.
        if (!record)
            return Failure {record.error()};
        records.append(std::move(record).value());
    }

    QHash<QString, qsizetype> uses;
    for (const ObjectLink &link : links)
        ++uses[link.id];
    QList<ObjectLink> shared;
    QHash<QString, ObjectLink> byID;
    for (const ObjectLink &link : links) {
        if (uses.value(link.id) > 1)
            shared.append(link);
        else
            byID.insert(link.id, link);
    }
    // An id without a current link has zero uses and passes, which lets a record add a new link.
    // An id used twice does not pass, and its records are ignored.
    const auto touchable = [&uses](const QString &id) { return uses.value(id) <= 1; };

    // Deletions run over all records before any insertion, so if an id had both a deleted and a
    // live record, the live one would decide, whatever their order.
    for (const LinkRecord &record : std::as_const(records)) {
        if (record.deleted && touchable(record.id))
            byID.remove(record.id);
    }
    for (const LinkRecord &record : std::as_const(records)) {
        if (record.deleted || !touchable(record.id))
            continue;
        const auto source = projection.resolvedCandidates.constFind(record.sourceReferenceID);
        const auto target = projection.resolvedCandidates.constFind(record.targetReferenceID);
        // An end that is not bound leaves a link already in the map as it is; only a deletion
        // record removes one.
        if (source == projection.resolvedCandidates.cend() || target == projection.resolvedCandidates.cend())
            continue;
        // Two references can resolve to the same local object, and the link would then join that
        // object to itself.
        if (source->reference.kind == target->reference.kind && source->reference.key == target->reference.key)
            continue;
        const std::optional<LinkObjectType> sourceType = linkObjectType(source->reference.kind);
        const std::optional<LinkObjectType> targetType = linkObjectType(target->reference.kind);
        if (!sourceType || !targetType)
            continue;
        // Milliseconds become seconds with their fraction, so 1500 gives 1.5. The metadata is read
        // from the map before the insertion below replaces the old link; with no old link, value()
        // yields a default one.
        ObjectLink link {record.id,
                         *sourceType,
                         source->reference.key,
                         *targetType,
                         target->reference.key,
                         Date::fromUnixSeconds(double(record.createdAtMilliseconds) / 1000.0),
                         byID.value(record.id).metadata};
        byID.insert(record.id, std::move(link));
    }

    // values() comes in no fixed order. An id is either in the map or among the shared links,
    // never in both, so the stable sort has only to keep shared links of one id in their given
    // order.
    QList<ObjectLink> result = byID.values();
    result.append(shared);
    std::stable_sort(result.begin(), result.end(),
                     [](const ObjectLink &a, const ObjectLink &b) { return codePointLess(a.id, b.id); });
    return LinksData {1, std::move(result), transcriptNoteIDs};
}

} // namespace talvor
