#pragma once

#include "planning/bridge/LocalPlanningImport.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningRecordCoding.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/planning/store/PlanningStateFixtures.h"

#include <QList>
#include <QString>

#include <optional>

// Reading what a planning import wrote, and the local objects it is given.
namespace talvor::test {

// The record stored under `name`, decoded; fails the test when it is missing or unreadable.
template <typename Record> Record storedRecord(const PlanningStoreState &state, const QString &name)
{
    const std::optional<QByteArray> payload = state.storedPayload(name);
    if (!payload)
        qFatal("no record %s", qPrintable(name));
    Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(*payload);
    if (!record)
        qFatal("record %s does not decode", qPrintable(name));
    return std::move(record).value();
}

// Every record of `type` in the state, decoded, by name order.
template <typename Record> QList<Record> storedRecords(const PlanningStoreState &state, QStringView type)
{
    return decodeStoredRecords<Record>(state, type).value();
}

// The reference the state binds to the local object (kind, key); empty when none.
inline QString boundReference(const PlanningStoreState &state, PreviewObjectKind kind, const QString &key)
{
    for (auto binding = state.bindings.cbegin(); binding != state.bindings.cend(); ++binding) {
        if (binding->reference == PreviewReference {kind, key})
            return binding.key();
    }
    return {};
}

// The time block of the reminder with external identifier `externalID`, if it has one.
inline std::optional<PlanningSlotV2> timeBlockOf(const PlanningStoreState &state, const QString &externalID)
{
    const QString reference = boundReference(state, PreviewObjectKind::Task, externalID);
    if (reference.isEmpty() || !state.records.contains(QStringLiteral("slot2-") + reference))
        return std::nullopt;
    return storedRecord<PlanningSlotV2>(state, QStringLiteral("slot2-") + reference);
}

// A reminder in the calendar store: list `calendarID`, external identifier = key.
inline PlanningCandidate reminderCandidate(const QString &externalID,
                                           const QString &calendarID = QStringLiteral("list-1"))
{
    PlanningCandidate made = candidate(PreviewObjectKind::Task, externalID, calendarID, externalID);
    made.occurrence = QStringLiteral("single");
    return made;
}

// An event occurrence keyed by its encoded identity.
inline PlanningCandidate eventCandidate(const EventLinkIdentity &identity,
                                        const QString &providerClass = QStringLiteral("caldav"))
{
    PlanningCandidate made =
        candidate(PreviewObjectKind::Event, identity.encoded(), identity.calendarID, identity.externalID);
    made.providerClass = providerClass;
    made.occurrence = identity.occurrence;
    return made;
}

} // namespace talvor::test
