/*
 * Picks the stored planning records that may go to the cloud and takes in what comes back, working
 * directly on the PlanningStoreState passed in. Sending runs from pendingRecords through
 * isPendingEligible, and markSaved or confirmSaved settles the dirty flag afterwards. Receiving
 * runs through applyFetchedRecord, which checks and merges a payload, stores it and hands a
 * first-version time block on to mirrorTimeBlockV1. The functions share the state's records and
 * quarantine: a name put in quarantine is held back from sending and skipped by
 * mirrorTimeBlocksV1.
 */
#include "planning/store/PlanningSyncRecords.h"

#include "core/LocalizedText.h"
#include "planning/preview/LivePlanningText.h"
#include "core/json/StrictJson.h"
#include "planning/records/PlanningRecordCheck.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/PlanningSlot.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/CodePointOrder.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/PlanningRecordReferences.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor::PlanningSyncRecords {
namespace {

const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

// Whether the record kept differs from the one fetched, as JSON: then the merge widened it
// and it goes back to the cloud. None when either is no JSON.
std::optional<bool> differsFromFetched(const QByteArray &kept, const QByteArray &fetched)
{
    // Parsed rather than compared as bytes, so key order and spacing do not count: {"a":1,"b":2}
    // and {"b":2,"a":1} are equal here.
    const Result<QJsonValue, JsonDecodeError> keptJson = parseStrictJson(kept);
    const Result<QJsonValue, JsonDecodeError> fetchedJson = parseStrictJson(fetched);
    if (!keptJson || !fetchedJson)
        return std::nullopt;
    if (keptJson->isObject() && fetchedJson->isObject())
        return keptJson->toObject() != fetchedJson->toObject();
    return keptJson->isObject() != fetchedJson->isObject();
}

} // namespace

QStringList incompatibleRecordsTexts()
{
    const LivePlanningText &text = LivePlanningTexts::incompatibleRecords;
    return localizedForms(text.russian, text.english);
}

bool isLiftableBlock(const PlanningStoreState &state)
{
    // The reason is tested first because the last term dereferences it. The match is on the stored
    // text itself, so changing the wording of the message leaves blocks saved with the old wording
    // in place.
    return state.blockedReason && !state.quarantine.isEmpty() && incompatibleRecordsTexts().contains(*state.blockedReason);
}

Result<QList<PlanningStoreEntry>, PlanningStoreError> pendingRecords(const PlanningStoreState &state,
                                                                     PlanningReferenceCache &references)
{
    if (state.blockedReason)
        return Failure{PlanningStoreError{PlanningError::IncompatibleRecords}};
    QSet<QString> quarantinedObjectIDs;
    // The quarantine is keyed by record name, and the object's identifier follows the seven
    // characters of the prefix: "object-42" gives "42". Collecting them once makes the check of an
    // entry a set lookup.
    for (auto name = state.quarantine.keyBegin(); name != state.quarantine.keyEnd(); ++name) {
        if (name->startsWith(u"object-"))
            quarantinedObjectIDs.insert(name->mid(7));
    }
    QList<PlanningStoreEntry> pending;
    for (const auto &entry : inCodePointOrder(state.records)) {
        const Result<bool, PlanningStoreError> eligible = isPendingEligible(state, *entry, quarantinedObjectIDs, references);
        // An entry whose references cannot be read fails the whole list instead of being left out
        // of it.
        if (!eligible)
            return Failure{eligible.error()};
        if (*eligible)
            pending.append(*entry);
    }
    return pending;
}

Result<bool, PlanningStoreError> isPendingEligible(const PlanningStoreState &state, const PlanningStoreEntry &entry,
                                                   const QSet<QString> &quarantinedObjectIDs,
                                                   PlanningReferenceCache &references)
{
    if (!entry.dirty || state.quarantine.contains(entry.name))
        return false;
    // Object records are accepted before the reference cache is asked, so an object is not held
    // back by what it refers to.
    if (entry.type == PlanningRecordTypes::object)
        return true;
    const Result<PlanningRecordReferences, PlanningStoreError> named = references.of(entry);
    if (!named)
        return Failure{named.error()};
    // The second version takes precedence: with "42" as first subject, a record named "slot2-42"
    // holds this one back. first() needs a non-empty list, so a time block must name at least one
    // subject.
    if (entry.type == PlanningRecordTypes::timeBlockV1 && state.records.contains(u"slot2-"_s + named->subjects.first()))
        return false;
    // An entry without subjects passes, as none_of is true for an empty list.
    return std::none_of(named->subjects.cbegin(), named->subjects.cend(),
                        [&](const QString &id) { return quarantinedObjectIDs.contains(id); });
}

Result<void, PlanningStoreError> markSaved(PlanningStoreState &state, const QString &name, qint64 generation,
                                           const QByteArray &systemFields)
{
    const auto entry = state.records.find(name);
    if (entry == state.records.end())
        return Failure{unsupported};
    confirmSaved(*entry, generation, systemFields);
    return {};
}

void confirmSaved(PlanningStoreEntry &entry, qint64 generation, const QByteArray &systemFields)
{
    entry.systemFields = systemFields;
    // An entry sent at generation 4 that has reached 5 since takes the new system fields but stays
    // dirty, so the newer payload is still pending.
    if (entry.generation == generation)
        entry.dirty = false;
}

void quarantineRecord(PlanningStoreState &state, const QString &name, const QByteArray &payload)
{
    // The first payload for a name creates its quarantine entry; later ones are added behind it,
    // even when equal. From then on isPendingEligible turns the record down.
    state.quarantine[name].append(payload);
}

Result<void, PlanningStoreError> applyFetchedRecord(PlanningStoreState &state, const QString &name, const QString &type,
                                                    const QByteArray &payload, const QByteArray &systemFields)
{
    const auto stored = state.records.constFind(name);
    const bool known = stored != state.records.cend();
    if (known && stored->type != type)
        return Failure{unsupported};
    const std::optional<QByteArray> storedPayload = known ? std::optional(stored->payload) : std::nullopt;
    // The check gets the stored payload too and returns the one to keep, which may hold more than
    // the fetched one.
    const Result<QByteArray, PlanningRecordError> kept = validatePlanningRecord(type, name, storedPayload, payload);
    if (!kept)
        return Failure{PlanningStoreError::from(kept.error())};
    const std::optional<bool> widened = differsFromFetched(*kept, payload);
    if (!widened)
        return Failure{PlanningStoreError{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted, {}, u"The payload is not JSON."_s}}};

    PlanningStoreEntry entry = known ? *stored : PlanningStoreEntry{name, type, *kept, 1, true, std::nullopt};
    // The generation moves when the stored bytes change. If generation 3 is being sent while a
    // merge makes it 4, the confirmation for 3 leaves the dirty flag alone.
    if (known && stored->payload != *kept)
        entry.generation += 1;
    entry.payload = *kept;
    entry.systemFields = systemFields;
    // This replaces the earlier flag: an unsent entry turns clean when the merged result equals
    // what the cloud already holds.
    entry.dirty = *widened;
    // Stored before the mirroring, so a failed mirror leaves the fetched record in the state. The
    // mirror reads the local copy, which its own writes to the records cannot disturb.
    state.records.insert(name, entry);
    if (type == PlanningRecordTypes::timeBlockV1)
        return mirrorTimeBlockV1(state, entry);
    return {};
}

Result<void, PlanningStoreError> mirrorTimeBlockV1(PlanningStoreState &state, const PlanningStoreEntry &entry)
{
    const Result<PlanningSlot, PlanningStoreError> slot = decodeStoredRecord<PlanningSlot>(entry.payload);
    if (!slot)
        return Failure{slot.error()};
    Result<PlanningSlotV2, PlanningError> mirrored = PlanningSlotV2::upgrading(*slot);
    if (!mirrored)
        return Failure{PlanningStoreError{mirrored.error()}};
    const QString name = mirrored->id;
    if (const std::optional<QByteArray> storedPayload = state.storedPayload(name)) {
        // A second-version record that cannot be decoded stops the mirroring, so it is not
        // overwritten by the upgraded first version.
        const Result<PlanningSlotV2, PlanningStoreError> stored = decodeStoredRecord<PlanningSlotV2>(*storedPayload);
        if (!stored)
            return Failure{stored.error()};
        mirrored = stored->merge(*mirrored);
        if (!mirrored)
            return Failure{PlanningStoreError{mirrored.error()}};
    }
    return writeCheckedRecord(state, name, PlanningRecordTypes::timeBlockV2, *mirrored);
}

Result<void, PlanningStoreError> mirrorTimeBlocksV1(PlanningStoreState &state)
{
    // Gathered before any mirroring, because mirrorTimeBlockV1 writes into state.records, and the
    // loop must not walk a container that is changing.
    QList<PlanningStoreEntry> firstVersions;
    for (const PlanningStoreEntry &entry : std::as_const(state.records)) {
        if (entry.type == PlanningRecordTypes::timeBlockV1 && !state.quarantine.contains(entry.name))
            firstVersions.append(entry);
    }
    for (const PlanningStoreEntry &entry : std::as_const(firstVersions)) {
        // The first failure ends the pass; blocks mirrored before it stay written in the state.
        if (const Result<void, PlanningStoreError> mirrored = mirrorTimeBlockV1(state, entry); !mirrored)
            return mirrored;
    }
    return {};
}

} // namespace talvor::PlanningSyncRecords
