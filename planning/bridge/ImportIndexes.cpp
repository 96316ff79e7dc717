/*
 * Builds lookup tables over a planning store state and keeps them right as the state changes.
 * StateIndexes::of fills the binding, calendar and quarantine tables; the alias, locator, contact
 * locator and document hint indexes are optional and stay empty there. An optional index that is
 * present must match the state. So update, updateAt and written either patch it with the changed
 * record or drop it when the change cannot be patched in. The alias index also serves
 * mergedTimeBlock, which gathers the time blocks of all ids that stand for one reminder.
 */
#include "planning/bridge/ImportIndexes.h"

#include "core/TextFolding.h"
#include "core/json/StrictJson.h"

#include "planning/records/IdentityEdge.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/MapDifferences.h"
#include "planning/store/PlanningReferenceResolution.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace talvor::planning_import {

// Collects the ids at both ends of the stored edges, loads their objects, lets
// resolveIdentityAliases settle the classes and then inverts its map. A single record that fails
// to decode fails the whole build.
Result<AliasIndex, PlanningStoreError> AliasIndex::build(const PlanningStoreState &state)
{
    AliasIndex index;
    for (const QStringView type : {PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect}) {
        const Result<QList<PlanningExtensions::IdentityEdge>, PlanningStoreError> edges =
            decodeStoredRecords<PlanningExtensions::IdentityEdge>(state, type);
        if (!edges)
            return Failure {edges.error()};
        for (const PlanningExtensions::IdentityEdge &edge : *edges) {
            // Ends without a stored object are kept too, so that absorbs notices when such an
            // object arrives later.
            index.m_edgeEnds.insert(edge.fromReferenceID);
            index.m_edgeEnds.insert(edge.toReferenceID);
        }
    }
    // Only the objects an edge names can be in a class with another one.
    QList<PlanningObject> objects;
    for (const QString &reference : std::as_const(index.m_edgeEnds)) {
        const std::optional<QByteArray> payload = state.storedPayload(u"object-"_s + reference);
        // An edge may name an object that the state does not hold; that is no error.
        if (!payload)
            continue;
        Result<PlanningObject, PlanningStoreError> object = decodeStoredRecord<PlanningObject>(*payload);
        if (!object)
            return Failure {object.error()};
        objects.append(std::move(object).value());
    }
    Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(objects, state);
    if (!aliases)
        return Failure {aliases.error()};
    index.m_aliases = std::move(aliases).value();
    // Turns alias to canonical into canonical to aliases: b to a and c to a become a with [b, c].
    for (auto alias = index.m_aliases.aliasMap.cbegin(); alias != index.m_aliases.aliasMap.cend(); ++alias)
        index.m_members[alias.value()].append(alias.key());
    return index;
}

// The canonical id is part of the result even if the alias map does not list it: [b, c] for a
// becomes [b, c, a]. An id without a class yields just itself.
QStringList AliasIndex::members(const QString &canonical) const
{
    QStringList members = m_members.value(canonical);
    if (!members.contains(canonical))
        members.append(canonical);
    return members;
}

// Tells whether the index stays right when a record of this type and name is written or removed.
// An edge can change the classes, so it is not absorbed. An object matters only if an edge names
// it; other types are absorbed.
bool AliasIndex::absorbs(QStringView type, const QString &name) const
{
    if (type == PlanningRecordTypes::identityAlias || type == PlanningRecordTypes::restoreRedirect)
        return false;
    // Cuts off the 7 characters of "object-", the prefix that build puts before the id.
    return type != PlanningRecordTypes::object || !m_edgeEnds.contains(name.mid(7));
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError>
mergedTimeBlock(const PlanningStoreState &state, const AliasIndex &aliases, const QString &reminder)
{
    // Any member's id gives the same result, because the lookup starts from the canonical one.
    const QString canonical = aliases.canonicalID(reminder);
    QStringList names;
    for (const QString &member : aliases.members(canonical)) {
        for (const QString &name : {u"slot2-"_s + member, u"slot-"_s + member}) {
            if (state.records.contains(name))
                names.append(name);
        }
    }
    // In the order of the state's records, as mergedSlotV2 merges them.
    std::sort(names.begin(), names.end());
    QList<PlanningSlotV2> blocks;
    for (const QString &name : std::as_const(names)) {
        Result<std::optional<PlanningSlotV2>, PlanningStoreError> block =
            storedTimeBlock(state.records.value(name), state.records);
        if (!block)
            return Failure {block.error()};
        // A record's name and its content can disagree, so the reminder inside the block decides.
        // The blocks kept are rekeyed to the canonical id, so that the merge sees a single
        // reminder.
        if (*block && aliases.canonicalID((*block)->reminderReferenceID) == canonical)
            blocks.append(rekeyedTimeBlock(*std::move(*block), canonical));
    }
    return mergedTimeBlocks(blocks);
}

// Reads the id by a byte search, without parsing the JSON. No result means that this shortcut does
// not apply, not that the record has no reference. For {"id":"x","referenceID":"r1"} it gives r1.
std::optional<QString> plainReferenceID(const QByteArray &payload)
{
    // In canonical JSON a quote inside a text is escaped, so this key with its quotes is a
    // key; the records read here have no other object with such a key.
    static const QByteArray key = QByteArrayLiteral("\"referenceID\":\"");
    const qsizetype at = payload.indexOf(key);
    // With a second such key it would be unclear which one counts.
    if (at < 0 || payload.indexOf(key, at + 1) >= 0)
        return std::nullopt;
    const qsizetype start = at + key.size();
    const qsizetype end = payload.indexOf('"', start);
    if (end < 0)
        return std::nullopt;
    const QByteArray text = payload.mid(start, end - start);
    // A backslash means an escape that would need decoding. It also catches an escaped quote, at
    // which the search above stops too early: the text then ends in the backslash.
    if (text.contains('\\'))
        return std::nullopt;
    return QString::fromUtf8(text);
}

CandidateIndex CandidateIndex::of(const QList<PlanningCandidate> &candidates)
{
    CandidateIndex index;
    index.candidates.reserve(candidates.size());
    for (const PlanningCandidate &candidate : candidates)
        index.add(candidate);
    return index;
}

// The tables hold positions in `candidates`, so entries may only be appended, not moved or
// removed.
void CandidateIndex::add(PlanningCandidate candidate)
{
    // The size before the append is the new candidate's position: the third one gets 2. The
    // candidate is moved into the list last, since the lines before still read it.
    byReference[candidate.reference].append(candidates.size());
    if (candidate.reference.kind == PreviewObjectKind::Event && candidate.externalID &&
        candidate.occurrence == PlanningCandidate::singleOccurrence)
        singleEventsByExternalID[*candidate.externalID].append(candidates.size());
    candidates.append(std::move(candidate));
}

namespace {

// The reference ids that the quarantined locator and contact locator records name, in their
// set-aside payloads and in the live record of the same name. Payloads that are no JSON
// object name nothing.
QSet<QString> quarantinedLocatorReferencesOf(const PlanningStoreState &state)
{
    QSet<QString> references;
    for (auto quarantined = state.quarantine.cbegin(); quarantined != state.quarantine.cend(); ++quarantined) {
        if (!quarantined.key().startsWith(u"locator-") && !quarantined.key().startsWith(u"contactLocator-"))
            continue;
        // A copy, so that adding the live payload leaves the state as it is.
        QList<QByteArray> payloads = quarantined.value();
        if (const std::optional<QByteArray> live = state.storedPayload(quarantined.key()))
            payloads.append(*live);
        for (const QByteArray &payload : std::as_const(payloads)) {
            const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
            if (!json || !json->isObject())
                continue;
            const QJsonValue reference = json->toObject().value("referenceID"_L1);
            if (reference.isString())
                references.insert(reference.toString());
        }
    }
    return references;
}

// Inverts reference to calendar id into calendar id to references; r1 and r2 both bound to c give
// c with [r1, r2].
QHash<QString, QStringList> calendarReferencesOf(const QMap<QString, QString> &calendarBindings)
{
    QHash<QString, QStringList> byID;
    for (auto binding = calendarBindings.cbegin(); binding != calendarBindings.cend(); ++binding)
        byID[binding.value()].append(binding.key());
    for (QStringList &references : byID)
        std::sort(references.begin(), references.end(),
                  [](const QString &a, const QString &b) { return codePointLess(a, b); });
    return byID;
}

// Whether two entries are the same record to the indexes, which read only its type and payload.
bool sameRecord(const PlanningStoreEntry &a, const PlanningStoreEntry &b)
{
    return a.samePayload(b) && a.type == b.type;
}

// Carries one changed record into an index, if that index exists. Without `before` the record is
// new, without `after` it is gone, and a record that changed to another type is only removed.
template <typename Record>
void takeIn(std::optional<RecordsByReference<Record>> &index, QStringView type, const QString &name,
            const PlanningStoreEntry *before, const PlanningStoreEntry *after)
{
    if (!index)
        return;
    if (before && before->type == type)
        index->remove(name);
    // A payload that refresh refuses drops the whole index, since the old entry is already removed
    // and the index would silently lack the record.
    if (after && after->type == type && !index->refresh(name, after->payload))
        index.reset();
}

} // namespace

StateIndexes StateIndexes::of(const PlanningStoreState &state)
{
    StateIndexes indexes;
    // The bindings map a reference to its candidate; this gathers the references under the
    // candidate's own reference, as several may share one.
    for (auto binding = state.bindings.cbegin(); binding != state.bindings.cend(); ++binding)
        indexes.bindingsByReference[binding->reference].insert(binding.key());
    indexes.calendarReferencesByID = calendarReferencesOf(state.calendarBindings);
    indexes.quarantinedLocatorReferences = quarantinedLocatorReferencesOf(state);
    return indexes;
}

namespace {

// Brings `indexes` right for `after`: `walkBindings` and `walkRecords` call the function they
// are given for every binding and record that changed, as forEachDifference does.
template <typename WalkBindings, typename WalkRecords>
void updateIndexes(StateIndexes &indexes, const PlanningStoreState &after, WalkBindings walkBindings,
                   bool calendarBindingsDiffer, bool quarantineDiffers, WalkRecords walkRecords)
{
    walkBindings([&indexes](const QString &reference, const PlanningCandidate *old, const PlanningCandidate *now) {
        // The old entry must go first. If a binding changed but still has the same candidate
        // reference, the opposite order would remove what was just inserted. A set that becomes
        // empty stays in the table, so an empty set means the same as a missing one.
        if (old)
            indexes.bindingsByReference[old->reference].remove(reference);
        if (now)
            indexes.bindingsByReference[now->reference].insert(reference);
    });
    if (calendarBindingsDiffer)
        indexes.calendarReferencesByID = calendarReferencesOf(after.calendarBindings);

    bool recordsDiffer = false;
    walkRecords([&indexes, &recordsDiffer](const QString &name, const PlanningStoreEntry *old,
                                           const PlanningStoreEntry *now) {
        // Remembered for the quarantine check after the walk.
        recordsDiffer = true;
        std::optional<AliasIndex> &aliases = indexes.aliases;
        // Both versions are tested, because a record that stops being an edge matters as much as
        // one that becomes an edge. The classes cannot be patched, so the index is dropped.
        if (aliases && ((old && !aliases->absorbs(old->type, name)) || (now && !aliases->absorbs(now->type, name))))
            aliases.reset();
        takeIn(indexes.locators, PlanningRecordTypes::locator, name, old, now);
        takeIn(indexes.contactLocators, PlanningRecordTypes::contactLocator, name, old, now);
        takeIn(indexes.documentHints, PlanningRecordTypes::documentHint, name, old, now);
    });
    // The quarantined references also read the live records of the quarantined names.
    if (quarantineDiffers || (recordsDiffer && !after.quarantine.isEmpty()))
        indexes.quarantinedLocatorReferences = quarantinedLocatorReferencesOf(after);
}

} // namespace

// Compares both states in full; updateAt does the same work from maps of entries.
void StateIndexes::update(const PlanningStoreState &before, const PlanningStoreState &after)
{
    updateIndexes(
        *this, after,
        [&](const auto &changed) {
            forEachDifference(before.bindings, after.bindings, std::equal_to<PlanningCandidate>(), changed);
        },
        before.calendarBindings != after.calendarBindings, before.quarantine != after.quarantine,
        [&](const auto &changed) { forEachDifference(before.records, after.records, sameRecord, changed); });
}

// Passes on that the quarantine did not change, so it may be used only when `after` has the same
// quarantine as before.
void StateIndexes::updateAt(const QMap<QString, PlanningStoreEntry> &records,
                            const QMap<QString, PlanningCandidate> &bindings,
                            const QMap<QString, QString> &calendarBindings, const PlanningStoreState &after)
{
    bool calendarBindingsDiffer = false;
    // One difference is enough, because the calendar table is rebuilt as a whole.
    forEachDifferenceAt(calendarBindings, after.calendarBindings, std::equal_to<QString>(),
                        [&](const QString &, const QString *, const QString *) { calendarBindingsDiffer = true; });
    updateIndexes(
        *this, after,
        [&](const auto &changed) {
            forEachDifferenceAt(bindings, after.bindings, std::equal_to<PlanningCandidate>(), changed);
        },
        calendarBindingsDiffer, false,
        [&](const auto &changed) { forEachDifferenceAt(records, after.records, sameRecord, changed); });
}

// Takes in a single written record and leaves the binding, calendar and quarantine tables alone.
// Unlike takeIn, it returns the error of a failed refresh to the caller and does not drop the
// index.
Result<void, PlanningStoreError> StateIndexes::written(const QString &name, QStringView type,
                                                       const QByteArray &payload)
{
    if (aliases && !aliases->absorbs(type, name))
        aliases.reset();
    // An index that is not there needs no care: the call falls through and succeeds.
    if (locators && type == PlanningRecordTypes::locator)
        return locators->refresh(name, payload);
    if (contactLocators && type == PlanningRecordTypes::contactLocator)
        return contactLocators->refresh(name, payload);
    if (documentHints && type == PlanningRecordTypes::documentHint)
        return documentHints->refresh(name, payload);
    return {};
}

} // namespace talvor::planning_import
