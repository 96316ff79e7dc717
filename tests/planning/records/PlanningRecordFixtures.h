/*
 * Builds small valid planning records with predictable ids and turns them into canonical payloads.
 * The builders take plain numbers and pass them through uuid, uuids and digest, so a test can
 * describe a revision graph by numbers alone. The graph cases pair such shapes with the verdict a
 * validator should reach, and `changed` makes a variant of a record for a single test.
 */
#pragma once

#include "core/Sha256.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/DocumentRestoreRedirect.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/ListOrder.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningSlot.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/records/SourceDescriptor.h"

#include <QString>
#include <QStringList>
#include <QTest>

// Small valid planning records for tests, and the helpers to write them as payloads.
namespace talvor::test {

// A fixed UUID text per number, so that ids sort by number.
inline QString uuid(int number)
{
    // The number is written in decimal and padded with zeros to 12 places: 12 gives
    // 00000000-0000-4000-8000-000000000012. Without the padding, 10 would sort before 9.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

inline QStringList uuids(const QList<int> &numbers)
{
    // The given order is kept and nothing is sorted, so parents can be put in a wrong order on
    // purpose.
    QStringList texts;
    for (int number : numbers)
        texts.append(uuid(number));
    return texts;
}

// A lower-case digest per number.
inline QString digest(int number)
{
    // Hashes the decimal text of the number, so digest(1) is the SHA-256 of the one character "1".
    return sha256Hex(QByteArray::number(number));
}

// The canonical payload of a record that can be encoded.
template <typename Record>
QByteArray canonical(const Record &record)
{
    const auto bytes = encodeCanonical(record);
    // qFatal ends the whole test program, so callers need not check the result. A test that
    // expects encoding to fail must call encodeCanonical itself.
    if (!bytes)
        qFatal("fixture cannot be encoded");
    return *bytes;
}

inline PlanningSlotV2::Revision revisionV2(int id, QList<int> parents = {}, std::optional<qint64> start = 1700000000000,
                                           double durationSeconds = 1800)
{
    // The values follow the order of the record's members, here and in the builders below.
    // Reordering members of the same type would still compile but fill the wrong ones.
    return {uuid(id), uuids(parents), start, durationSeconds, QStringLiteral("Europe/Berlin")};
}

inline PlanningSlotV2 slotV2(QList<PlanningSlotV2::Revision> revisions, const QString &reference = QStringLiteral("reminder-R1"))
{
    // The id is derived from the reference, as in "slot2-reminder-R1"; version 1 slots use the
    // prefix "slot-" and schema version 1.
    return {2, QStringLiteral("slot2-") + reference, reference, std::move(revisions)};
}

inline PlanningSlot::Revision revisionV1(int id, QList<int> parents = {}, qint64 durationMinutes = 30)
{
    // This version counts whole minutes: the default of 30 is the same length as the 1800 seconds
    // in revisionV2.
    return {uuid(id), uuids(parents), 1700000000000, durationMinutes, QStringLiteral("Europe/Berlin")};
}

inline PlanningSlot slotV1(QList<PlanningSlot::Revision> revisions, const QString &reference = QStringLiteral("reminder-R1"))
{
    return {1, QStringLiteral("slot-") + reference, reference, std::move(revisions)};
}

inline PlanningExtensions::ListOrder::Revision orderRevision(int id, QList<int> parents, QStringList lists)
{
    return {uuid(id), uuids(parents), std::move(lists)};
}

inline PlanningExtensions::ListOrder listOrder(QList<PlanningExtensions::ListOrder::Revision> revisions)
{
    return {1, QStringLiteral("reminderLists"), std::move(revisions)};
}

inline PlanningObject planningObject()
{
    return {1, QStringLiteral("event-E1"), QStringLiteral("event"), std::nullopt, 1700000000000, {QStringLiteral("Standup")}};
}

inline PlanningLocator planningLocator()
{
    return {1,
            uuid(1),
            QStringLiteral("event-E1"),
            QStringLiteral("eventKit"),
            1700000000000,
            {QStringLiteral("event"), QStringLiteral("caldav"), QStringLiteral("ABC@example.org"),
             QStringLiteral("calendar-C1"), QStringLiteral("2024-05-01T09:00:00Z")},
            false};
}

inline PlanningExtensions::SourceDescriptor sourceDescriptor()
{
    return {1, uuid(1), QStringLiteral("calendar-C1"), QStringLiteral("caldav"), QStringLiteral("event"), QStringLiteral("Work")};
}

inline PlanningExtensions::DocumentHint documentHint()
{
    return {1, uuid(1), QStringLiteral("note-D1"), QStringLiteral("D1"), QStringLiteral("note")};
}

inline PlanningExtensions::ContactLocator contactLocator()
{
    // Just one of the two optional texts is set, so the payload has no phone and a test can add
    // one as null.
    return {1, uuid(1), QStringLiteral("person-P1"), QStringLiteral("ann@example.org"), std::nullopt, false};
}

inline PlanningExtensions::IdentityEdge identityEdge()
{
    return {1,
            uuid(1),
            QStringLiteral("sameObject"),
            QStringLiteral("reminder-A"),
            QStringLiteral("reminder-B"),
            QStringLiteral("reminder"),
            QStringLiteral("userConfirmed"),
            uuid(2),
            false};
}

inline PlanningExtensions::DocumentRestoreRedirect restoreRedirect(const QString &original = QStringLiteral("D1"), int archive = 1)
{
    // The digest appears both on its own and inside the restored id, so both must come from the
    // same `archive` number. Another number gives a redirect of the same original to a different
    // target.
    return {1, original, digest(archive), QStringLiteral("restored-") + digest(archive), false};
}

// A small revision graph: each revision's number and its parents' numbers, in list order.
using RevisionGraphShape = QList<std::pair<int, QList<int>>>;

// Malformed means that a rule about ids or parent lists is broken: no revisions, a repeated id, an
// unknown parent, or parents not in strictly ascending order. Cycle means that these rules hold
// but following parents leads round in a loop. A revision that names itself counts as Malformed.
enum class GraphVerdict { Valid, Malformed, Cycle };

struct RevisionGraphCase {
    const char *name;
    RevisionGraphShape shape;
    GraphVerdict verdict;
};

// Graphs that time blocks and list orders must judge alike.
inline QList<RevisionGraphCase> revisionGraphCases()
{
    // Revisions may come in any order, so a parent can follow its child. In "three-cycle beside a
    // root" 2 leads to 4, 4 to 3 and 3 back to 2, although 2 also has the proper root 1. In "child
    // of a cycle" revision 3 is outside the loop, but its ancestors never reach a root.
    return {
        {"single root", {{1, {}}}, GraphVerdict::Valid},
        {"chain in order", {{1, {}}, {2, {1}}, {3, {2}}}, GraphVerdict::Valid},
        {"chain in reverse order", {{3, {2}}, {2, {1}}, {1, {}}}, GraphVerdict::Valid},
        {"diamond", {{4, {2, 3}}, {2, {1}}, {3, {1}}, {1, {}}}, GraphVerdict::Valid},
        {"two roots", {{1, {}}, {2, {}}}, GraphVerdict::Valid},
        {"no revisions", {}, GraphVerdict::Malformed},
        {"repeated id", {{1, {}}, {1, {}}}, GraphVerdict::Malformed},
        {"names itself", {{1, {1}}}, GraphVerdict::Malformed},
        {"unknown parent", {{1, {}}, {2, {9}}}, GraphVerdict::Malformed},
        {"parents descending", {{1, {}}, {2, {}}, {3, {2, 1}}}, GraphVerdict::Malformed},
        {"parent twice", {{1, {}}, {2, {1, 1}}}, GraphVerdict::Malformed},
        {"mutual parents", {{1, {2}}, {2, {1}}}, GraphVerdict::Cycle},
        {"three-cycle beside a root", {{1, {}}, {2, {1, 4}}, {3, {2}}, {4, {3}}}, GraphVerdict::Cycle},
        {"child of a cycle", {{1, {2}}, {2, {1}}, {3, {1}}}, GraphVerdict::Cycle},
    };
}

// The ids of `revisions`, in their order.
template <typename Revision>
QStringList revisionIDs(const QList<Revision> &revisions)
{
    QStringList ids;
    for (const Revision &revision : revisions)
        ids.append(revision.id);
    return ids;
}

// `record` with one change made by `change`.
template <typename Record, typename Change>
Record changed(Record record, Change change)
{
    // `record` was taken by value, so the caller's own record stays as it was.
    change(record);
    return record;
}

} // namespace talvor::test
