/*
 * Applies a prepared batch to a planning state in two passes. The first collects the ids touched
 * by the records and both binding maps and checks them against the quarantine, without changing
 * the state. The second writes the records, then the bindings, and the marker last, so a marker is
 * recorded only after everything else succeeded.
 */
#include "planning/store/PlanningBatchImport.h"

#include "core/json/StrictJson.h"
#include "planning/records/PlanningRecordCheck.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/PlanningRecordReferences.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const PlanningStoreError incompatible{PlanningError::IncompatibleRecords};
const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

// The object id follows the prefix directly, so prefix + id is the name to look up. Locators are
// handled apart, because their object id is read from the payload.
const QStringList blockingPrefixes{u"object-"_s, u"slot-"_s, u"slot2-"_s};

// Looks at names only, which spares the caller the alias resolution, a step that can fail, when
// the quarantine holds just other kinds of record.
bool quarantineCanConflict(const PlanningStoreState &state)
{
    return std::any_of(state.quarantine.keyBegin(), state.quarantine.keyEnd(), [](const QString &name) {
        return name.startsWith(u"locator-")
               || std::any_of(blockingPrefixes.cbegin(), blockingPrefixes.cend(),
                              [&name](const QString &prefix) { return name.startsWith(prefix); });
    });
}

// The text "referenceID" of a payload that is a JSON object; none for anything else.
std::optional<QString> referenceIDOf(const QByteArray &payload)
{
    // Reads one field without decoding a whole locator, so a payload the locator type would not
    // accept can still be tied to its object.
    const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonValue reference = json->toObject().value("referenceID"_L1);
    if (!reference.isString())
        return std::nullopt;
    return reference.toString();
}

Result<void, PlanningStoreError> applyBindings(PlanningStoreState &state, const PlanningImportBatch &batch)
{
    for (auto binding = batch.bindings.cbegin(); binding != batch.bindings.cend(); ++binding) {
        const auto held = state.bindings.constFind(binding.key());
        // A differing binding is replaced only if the caller saw the value held now. With A held
        // and B new, an expected A lets B in, while an expected C or no expectation fails the
        // batch. A key that is not held is inserted without looking at the expectations.
        if (held != state.bindings.cend() && !(*held == binding.value())) {
            const auto expected = batch.expectedBindings.constFind(binding.key());
            if (expected == batch.expectedBindings.cend() || !(*expected == *held))
                return Failure{unsupported};
        }
        state.bindings.insert(binding.key(), binding.value());
    }
    for (auto binding = batch.calendarBindings.cbegin(); binding != batch.calendarBindings.cend(); ++binding) {
        // Calendar bindings carry no expected values, so a held key may only be repeated with the
        // same value.
        const auto held = state.calendarBindings.constFind(binding.key());
        if (held != state.calendarBindings.cend() && *held != binding.value())
            return Failure{unsupported};
        state.calendarBindings.insert(binding.key(), binding.value());
    }
    return {};
}

} // namespace

Result<void, PlanningStoreError> checkQuarantineConflicts(const PlanningStoreState &state, const QSet<QString> &touchedIDs)
{
    // Without a quarantined object, time block or locator there is nothing to conflict with.
    if (!quarantineCanConflict(state))
        return {};
    const Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(state);
    if (!aliases)
        return Failure{aliases.error()};
    QSet<QString> canonicalTouched;
    for (const QString &id : touchedIDs)
        canonicalTouched.insert(aliases->canonicalID(id));

    // Touched ids are included because they need not have a stored object record yet. From the
    // records, "object-abc" adds "abc": the prefix is 7 characters long.
    QSet<QString> candidates = touchedIDs;
    for (const QString &name : state.records.keys()) {
        if (name.startsWith(u"object-"))
            candidates.insert(name.mid(7));
    }
    QSet<QString> affected;
    // Widens the check to whole alias classes. If a and b share a canonical id, b has an object
    // record and the batch touches only a, both are affected, and a quarantined "object-b" blocks
    // the batch.
    for (const QString &id : std::as_const(candidates)) {
        if (canonicalTouched.contains(aliases->canonicalID(id)))
            affected.insert(id);
    }

    for (const QString &id : std::as_const(affected)) {
        for (const QString &prefix : blockingPrefixes) {
            if (state.quarantine.contains(prefix + id))
                return Failure{incompatible};
        }
    }
    for (auto quarantined = state.quarantine.cbegin(); quarantined != state.quarantine.cend(); ++quarantined) {
        if (!quarantined.key().startsWith(u"locator-"))
            continue;
        // The stored payload and the quarantined ones may name different objects, so a match in
        // one of them is enough to block.
        QList<QByteArray> payloads;
        if (const std::optional<QByteArray> stored = state.storedPayload(quarantined.key()))
            payloads.append(*stored);
        payloads += quarantined.value();
        for (const QByteArray &payload : std::as_const(payloads)) {
            const std::optional<QString> reference = referenceIDOf(payload);
            if (reference && affected.contains(*reference))
                return Failure{incompatible};
        }
    }
    return {};
}

Result<bool, PlanningStoreError> applyImportBatch(PlanningStoreState &state, const PlanningImportBatch &batch)
{
    // An unset marker set counts as having no marker recorded.
    if (state.importMarkers && state.importMarkers->contains(batch.importMarker))
        return false;

    QSet<QString> touchedIDs;
    for (auto key = batch.bindings.keyBegin(); key != batch.bindings.keyEnd(); ++key)
        touchedIDs.insert(*key);
    for (auto key = batch.calendarBindings.keyBegin(); key != batch.calendarBindings.keyEnd(); ++key)
        touchedIDs.insert(*key);
    for (const PlanningStoreEntry &record : batch.records) {
        // This tests the exact record name, whatever its type; the check below goes by object id
        // instead.
        if (state.quarantine.contains(record.name))
            return Failure{incompatible};
        const Result<PlanningRecordReferences, PlanningStoreError> references =
            PlanningRecordReferences::of(record.type, record.payload);
        if (!references)
            return Failure{references.error()};
        for (const QString &id : references->all())
            touchedIDs.insert(id);
    }
    if (const Result<void, PlanningStoreError> clear = checkQuarantineConflicts(state, touchedIDs); !clear)
        return Failure{clear.error()};

    // A separate pass, so that a conflict found through the last record stops the batch before the
    // first is written.
    for (const PlanningStoreEntry &record : batch.records) {
        const auto stored = state.records.constFind(record.name);
        if (stored != state.records.cend() && stored->type != record.type)
            return Failure{unsupported};
        // The stored payload is read from the state in each round, so a second record with the
        // same name is checked against the one just written. What the check returns is stored, not
        // the payload handed in.
        const Result<QByteArray, PlanningRecordError> accepted = validatePlanningRecord(
            record.type, record.name, state.storedPayload(record.name), record.payload);
        if (!accepted)
            return Failure{PlanningStoreError::from(accepted.error())};
        state.upsertRecord(record.name, record.type, *accepted);
    }
    if (const Result<void, PlanningStoreError> bound = applyBindings(state, batch); !bound)
        return Failure{bound.error()};
    if (!state.importMarkers)
        state.importMarkers = QSet<QString>();
    state.importMarkers->insert(batch.importMarker);
    // The first digest stays: a later migration batch adds only its marker.
    if (batch.recordsMigration && !state.migrationDigest)
        state.migrationDigest = batch.importMarker;
    return true;
}

} // namespace talvor
