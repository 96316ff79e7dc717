#pragma once

#include "planning/records/LinkRecord.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreState.h"
#include "planning/store/SelectedRecords.h"
#include "tests/planning/records/PlanningRecordFixtures.h"

#include <QSet>
#include <QString>

#include <optional>

// Planning states for tests and benchmarks: records put straight into a state, and generated
// states of any size with aliases, restore redirects, concurrent time blocks, links and the
// local candidates they resolve to.
namespace talvor::test {

inline QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

inline PlanningObject object(const QString &reference, const QString &objectType, const QString &title = {},
                             std::optional<QString> documentID = std::nullopt)
{
    return {1, reference, objectType, std::move(documentID), 1700000000000, {title}};
}

inline PlanningLocator storeLocator(int id, const QString &reference, const QString &calendarReference,
                                       const QString &externalID, const QString &entityType = text("reminder"))
{
    return {1,     uuid(id), reference, text("eventKit"), 1700000000000, {entityType, text("caldav"), externalID, calendarReference, {}},
            false};
}

inline PlanningExtensions::IdentityEdge edge(int id, const QString &kind, const QString &from, const QString &to,
                                             const QString &objectType = text("reminder"))
{
    const QString proof = kind == u"sameObject" ? text("userConfirmed") : text("localRecreation");
    return {1, uuid(id), kind, from, to, objectType, proof, uuid(id + 500000000), false};
}

inline LinkRecord link(const QString &id, const QString &source, const QString &target, const QString &relation = text("related"))
{
    return {1, id, source, target, relation, 1700000000000, false};
}

inline PlanningCandidate candidate(PreviewObjectKind kind, const QString &key, std::optional<QString> calendarID = std::nullopt,
                                   std::optional<QString> externalID = std::nullopt)
{
    PlanningCandidate made;
    made.reference = {kind, key};
    made.title = key;
    made.calendarID = std::move(calendarID);
    made.externalID = std::move(externalID);
    made.providerClass = text("caldav");
    return made;
}

// The record name a record is stored under.
template <typename Record>
QString nameOf(const Record &record)
{
    if constexpr (requires { record.recordName(); }) {
        if constexpr (std::is_same_v<decltype(record.recordName()), std::optional<QString>>)
            return *record.recordName();
        else
            return record.recordName();
    } else if constexpr (std::is_same_v<Record, LinkRecord>) {
        return text("link-") + record.id;
    } else {
        return record.id;
    }
}

template <typename Record>
PlanningStoreEntry entryOf(const Record &record, QStringView type)
{
    return PlanningStoreEntry{nameOf(record), type.toString(), canonical(record), 1, true, std::nullopt};
}

template <typename Record>
void put(PlanningStoreState &state, const Record &record, QStringView type)
{
    state.upsertRecord(nameOf(record), type, canonical(record));
}

// Tells the record maps' differences as a writer that knows them would: the names whose
// entries differ in any field, found here by walking both.
inline void tellRecordChanges(const PlanningStoreState &before, const PlanningStoreState &after)
{
    QSet<QString> names;
    for (const QString &name : before.records.keys() + after.records.keys()) {
        if (before.records.value(name) != after.records.value(name) || before.records.contains(name) != after.records.contains(name))
            names.insert(name);
    }
    SelectedRecordsKey::noteChange(before.records, after.records, names);
}

// A generated state and the device it is projected on.
struct GeneratedPlanning {
    PlanningStoreState state;
    QList<PlanningCandidate> localCandidates;
    QSet<QString> missingReferences;
    // Every reminder reference of the state.
    QStringList reminders;
};

// `count` reminders in ten lists, each located by an store locator. Most have a local
// reminder; every seventh has none and is missing. Every tenth is aliased to the next, every
// eleventh of the missing ones was restored as the reminder after it, every thirteenth pair
// locates one local reminder (a duplicate). Time blocks: second version for most, first
// version for every ninth, two heads for every fifth. Links join neighbours.
inline GeneratedPlanning generatedPlanning(int count)
{
    namespace Types = PlanningRecordTypes;
    GeneratedPlanning generated;
    PlanningStoreState &state = generated.state;
    for (int list = 0; list < 10; ++list) {
        const QString reference = QStringLiteral("calendar-C%1").arg(list);
        put(state, object(reference, text("calendar"), QStringLiteral("List %1").arg(list)), Types::object);
        state.calendarBindings.insert(reference, QStringLiteral("list-%1").arg(list));
    }
    for (int i = 0; i < count; ++i) {
        const QString reference = QStringLiteral("reminder-%1").arg(i);
        // The item this reminder is located at: its own, or its predecessor's for a duplicate.
        const int item = i % 13 == 1 ? i - 1 : i;
        const QString calendar = QStringLiteral("calendar-C%1").arg(item % 10);
        const QString externalID = QStringLiteral("ext-%1").arg(item);
        generated.reminders.append(reference);
        put(state, object(reference, text("reminder"), QStringLiteral("Task %1").arg(i)), Types::object);
        put(state, storeLocator(i + 1, reference, calendar, externalID), Types::locator);
        if (i % 9 == 4) {
            put(state, slotV1({revisionV1(4 * i + 1)}, reference), Types::timeBlockV1);
        } else {
            QList<PlanningSlotV2::Revision> revisions{revisionV2(4 * i + 1, {}, 1700000000000 + i * 60000)};
            revisions.append(revisionV2(4 * i + 2, {4 * i + 1}, std::nullopt, 900));
            if (i % 5 == 0)
                revisions.append(revisionV2(4 * i + 3, {4 * i + 1}, 1700003600000 + i * 60000, 2700));
            put(state, slotV2(revisions, reference), Types::timeBlockV2);
        }
        if (i % 10 == 3 && i + 1 < count)
            put(state, edge(i + 1, text("sameObject"), reference, QStringLiteral("reminder-%1").arg(i + 1)), Types::identityAlias);
        if (i > 0)
            put(state, link(QStringLiteral("L%1").arg(i), QStringLiteral("reminder-%1").arg(i - 1), reference), Types::link);
        if (i % 7 == 6) {
            generated.missingReferences.insert(reference);
            if (i % 11 == 6 && i + 1 < count)
                put(state, edge(i + 1000000, text("restoredAs"), reference, QStringLiteral("reminder-%1").arg(i + 1)),
                    Types::restoreRedirect);
            continue;
        }
        if (i % 13 != 1)
            generated.localCandidates.append(
                candidate(PreviewObjectKind::Task, QStringLiteral("local-%1").arg(i), QStringLiteral("list-%1").arg(i % 10), externalID));
    }
    return generated;
}

} // namespace talvor::test
