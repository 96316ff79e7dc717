/*
 * Works out which time-block revisions a change of reminder schedules adds, and keeps them in a
 * form that can be stored and read back. observedHistories gathers the known revisions of each
 * reminder from the store state; build compares the rows before and after and adds a revision to
 * the history of each reminder that changed. encoded then gives the bytes to store, and
 * decodeChecked reads them again. build and decodeChecked both end in validate, so a context from
 * either has passed the same rules. Revision ids are random, so a context has to be stored and
 * reused: building it again gives other ids.
 */
#include "planning/bridge/LocalPlanningScheduleContext.h"

#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/PlanningTextRules.h"
#include "planning/records/RevisionGraph.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/TimeBlockIndex.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using SyncRecord = ScheduleStore::SyncRecord;
using Revision = PlanningSlotV2::Revision;
using Histories = LocalPlanningScheduleContext::Histories;

const PlanningStoreError unsupported {PlanningError::UnsupportedRecord};

// The rows by external identifier; none when one identifier repeats.
std::optional<QHash<QString, SyncRecord>> indexedRows(const QList<SyncRecord> &rows)
{
    QHash<QString, SyncRecord> indexed;
    indexed.reserve(rows.size());
    for (const SyncRecord &row : rows) {
        // insert() would replace the earlier row without notice, and the comparison in build would
        // then depend on the order of the rows.
        if (indexed.contains(row.externalID))
            return std::nullopt;
        indexed.insert(row.externalID, row);
    }
    return indexed;
}

Result<QList<Revision>, JsonDecodeError> historyFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isArray())
        return Failure {
            JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, path, u"Expected an array of revisions."_s}};
    const QJsonArray array = json.toArray();
    QList<Revision> history;
    history.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Result<Revision, JsonDecodeError> revision = Revision::fromJson(array.at(i), u"%1[%2]"_s.arg(path).arg(i));
        if (!revision)
            return Failure {revision.error()};
        history.append(std::move(revision).value());
    }
    return history;
}

Result<Histories, JsonDecodeError> editsFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isObject())
        return Failure {JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, path, u"Expected a map of histories."_s}};
    const QJsonObject object = json.toObject();
    Histories edits;
    for (auto history = object.constBegin(); history != object.constEnd(); ++history) {
        // With the path "edits" and a key R1, an error in the first revision is reported under
        // "edits.R1[0]".
        Result<QList<Revision>, JsonDecodeError> read = historyFromJson(history.value(), path + u'.' + history.key());
        if (!read)
            return Failure {read.error()};
        edits.insert(history.key(), std::move(read).value());
    }
    return edits;
}

// `revisions` sorted by id with one revision per id; none when one id stands for two
// different revisions.
std::optional<QList<Revision>> uniqueById(QList<Revision> revisions)
{
    // Sorting puts equal ids side by side, so comparing each revision with the last one kept is
    // enough. Two equal revisions A followed by B give A, B; two different ones under the id A
    // give none.
    revisions = sortedById(std::move(revisions));
    const auto sameId = [](const Revision &a, const Revision &b) { return a.id == b.id; };
    if (std::adjacent_find(revisions.cbegin(), revisions.cend(), sameId) == revisions.cend())
        return revisions;
    QList<Revision> unique;
    for (const Revision &revision : std::as_const(revisions)) {
        if (unique.isEmpty() || unique.constLast().id != revision.id)
            unique.append(revision);
        else if (!(unique.constLast() == revision))
            return std::nullopt;
    }
    return unique;
}

} // namespace

Result<LocalPlanningScheduleContext, PlanningStoreError>
LocalPlanningScheduleContext::build(const QList<SyncRecord> &before, const QList<SyncRecord> &after,
                                  const Histories &observed)
{
    const std::optional<QHash<QString, SyncRecord>> old = indexedRows(before);
    const std::optional<QHash<QString, SyncRecord>> current = indexedRows(after);
    if (!old || !current)
        return Failure {unsupported};
    // The keys of both sides, so that a reminder added or removed by the change gets a revision
    // too.
    QSet<QString> keys;
    for (auto key = old->keyBegin(); key != old->keyEnd(); ++key)
        keys.insert(*key);
    for (auto key = current->keyBegin(); key != current->keyEnd(); ++key)
        keys.insert(*key);

    // Read once, so that all revisions of one change carry the same zone.
    const QString timeZone = systemTimeZoneName();
    LocalPlanningScheduleContext context;
    for (const QString &key : std::as_const(keys)) {
        const auto oldRow = old->constFind(key);
        const auto newRow = current->constFind(key);
        const bool hasOld = oldRow != old->cend();
        const bool hasNew = newRow != current->cend();
        if (hasOld && hasNew && *oldRow == *newRow)
            continue;

        // Empty for a reminder not observed before; its revision then starts a history without
        // parents.
        const QList<Revision> history = observed.value(key);
        Revision revision;
        revision.id = newUuidText();
        // All heads become parents: where a history has split into two, the new revision descends
        // from both.
        for (const Revision &head : PlanningSlotV2::heads(history))
            revision.parents.append(head.id);
        // A reminder removed or taken off the calendar leaves the start unset, and the revision
        // still records that change.
        if (hasNew && newRow->isOnCalendar) {
            const Result<std::optional<qint64>, PlanningStoreError> start = epochMilliseconds(newRow->plannedStart);
            if (!start)
                return Failure {start.error()};
            revision.startMilliseconds = *start;
        }
        // A key without a new row came from the old ones, so oldRow can be read here.
        revision.durationSeconds = hasNew ? newRow->duration : oldRow->duration;
        revision.timeZone = timeZone;
        // The new id is random and may fall anywhere among the others, so the history is sorted
        // again and not just extended.
        context.edits.insert(key, sortedById(history + QList<Revision> {revision}));
    }
    // Covers the observed revisions as well as the new ones, and refuses an empty identifier.
    // Without any changed row the edits are empty, which is valid.
    if (const Result<void, PlanningStoreError> valid = validate(context.version, context.edits); !valid)
        return Failure {valid.error()};
    return context;
}

// Identity aliases are resolved first because the block index is built with them. Each task
// binding then looks up its merged block by candidate key, while the histories are collected under
// the reminder's key, so several candidates bound to one reminder add to one history.
Result<Histories, PlanningStoreError>
LocalPlanningScheduleContext::observedHistories(const PlanningStoreState &state, const PlanningProjection &projection)
{
    const Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(state);
    if (!aliases)
        return Failure {aliases.error()};
    const Result<TimeBlockIndex, PlanningStoreError> blocks = TimeBlockIndex::build(
        state, ReferenceResolutionInputs {std::nullopt, {}, aliases->aliasMap, aliases->restoreTargets});
    if (!blocks)
        return Failure {blocks.error()};

    // Each reminder's revisions so far, one per id, sorted by id.
    QHash<QString, QList<Revision>> seen;
    for (auto binding = projection.resolvedCandidates.cbegin(); binding != projection.resolvedCandidates.cend();
         ++binding) {
        if (binding->reference.kind != PreviewObjectKind::Task)
            continue;
        Result<std::optional<PlanningSlotV2>, PlanningStoreError> block = blocks->mergedSlotV2(binding.key());
        if (!block)
            return Failure {block.error()};
        if (!*block)
            continue;
        const auto known = seen.find(binding->reference.key);
        // The first block of a reminder is only cleared of repeats; a later one is united with
        // what was gathered so far. The iterator is used before the insert below, which may move
        // the table's contents.
        std::optional<QList<Revision>> history = known == seen.end()
            ? uniqueById(std::move((*block)->revisions))
            : unitedRevisions(*known, (*block)->revisions);
        if (!history)
            return Failure {unsupported};
        seen.insert(binding->reference.key, std::move(*history));
    }
    // Inserted in key order, each at the end.
    std::vector<QHash<QString, QList<Revision>>::const_iterator> inOrder;
    // Iterators are sorted instead of the histories; they stay valid because `seen` is not changed
    // any more.
    inOrder.reserve(size_t(seen.size()));
    for (auto history = seen.cbegin(); history != seen.cend(); ++history)
        inOrder.push_back(history);
    std::sort(inOrder.begin(), inOrder.end(), [](const auto &a, const auto &b) { return a.key() < b.key(); });
    Histories histories;
    for (const auto &history : inOrder)
        histories.insert(histories.cend(), history.key(), history.value());
    return histories;
}

Result<LocalPlanningScheduleContext, PlanningStoreError>
LocalPlanningScheduleContext::decodeChecked(const QByteArray &bytes)
{
    // Decoding comes first, since fromJson looks at neither the version nor whether the revisions
    // fit together; validate does that on the decoded values.
    Result<LocalPlanningScheduleContext, CanonicalDecodeError> context =
        decodeCanonical<LocalPlanningScheduleContext>(bytes);
    if (!context)
        return Failure {PlanningStoreError::from(context.error())};
    if (const Result<void, PlanningStoreError> valid = validate(context->version, context->edits); !valid)
        return Failure {valid.error()};
    return std::move(context).value();
}

Result<void, PlanningStoreError> LocalPlanningScheduleContext::validate(qint64 version, const Histories &edits)
{
    if (version != 1)
        return Failure {unsupported};
    for (auto history = edits.cbegin(); history != edits.cend(); ++history) {
        if (history.key().isEmpty())
            return Failure {unsupported};
        // A block whose id and reference pass the naming rule, so that only the revisions count.
        const PlanningSlotV2 block {2, u"slot2-reminder-validation"_s, u"reminder-validation"_s, history.value()};
        if (const Result<void, PlanningError> valid = block.validate(); !valid)
            return Failure {PlanningStoreError {valid.error()}};
    }
    return {};
}

// Does not validate: a context filled by hand or by fromJson is encoded as it stands.
Result<QByteArray, PlanningStoreError> LocalPlanningScheduleContext::encoded() const
{
    Result<QByteArray, JsonEncodeError> json = canonicalPlanningJson(toJson());
    if (!json)
        return Failure {PlanningStoreError {json.error()}};
    return std::move(json).value();
}

QJsonObject LocalPlanningScheduleContext::toJson() const
{
    QJsonObject histories;
    for (auto history = edits.cbegin(); history != edits.cend(); ++history) {
        QJsonArray revisions;
        for (const Revision &revision : history.value())
            revisions.append(revision.toJson());
        histories.insert(history.key(), revisions);
    }
    return {{u"version"_s, version}, {u"edits"_s, histories}};
}

Result<LocalPlanningScheduleContext, JsonDecodeError> LocalPlanningScheduleContext::fromJson(const QJsonValue &json,
                                                                                         const QString &path)
{
    JsonObjectReader reader(json, path);
    LocalPlanningScheduleContext context;
    context.version = reader.integer("version"_L1);
    context.edits = reader.value<Histories>("edits"_L1, editsFromJson);
    return reader.result(context);
}

Result<QString, PlanningStoreError> scheduleContextID(const QString &operation, const QString &reminder)
{
    // An unpaired surrogate has no UTF-8 form, so such a text is refused before anything is
    // hashed.
    if (!operation.isValidUtf16() || !reminder.isValidUtf16())
        return Failure {unsupported};
    // The quotes and the comma keep the two texts apart: "a" with "bc" and "ab" with "c" would be
    // the same when simply joined, but hash differently as arrays. Another escaping or order would
    // give the same pair another id.
    QByteArray json = "[";
    appendCanonicalJsonString(json, operation, SlashEscaping::Escaped);
    json += ',';
    appendCanonicalJsonString(json, reminder, SlashEscaping::Escaped);
    json += ']';
    QByteArray bytes = QCryptographicHash::hash(json, QCryptographicHash::Sha256).left(16);
    // Sets the version digit to 5 and, in byte 8, the two top bits to the RFC 4122 variant: A7
    // becomes 57, and FF becomes BF. The other bits stay those of the hash.
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x50);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    return uuidText(QUuid::fromRfc4122(bytes));
}

Result<std::optional<qint64>, PlanningStoreError> epochMilliseconds(const std::optional<Date> &date)
{
    if (!date)
        return std::optional<qint64>();
    const double seconds = date->unixSeconds();
    // The finite test is needed for NaN, which passes the comparison. Below 10^12 seconds the
    // product stays under 10^15, well inside qint64; converting a double outside its range would
    // be undefined.
    if (!std::isfinite(seconds) || std::abs(seconds) >= 1e12)
        return Failure {unsupported};
    // The conversion drops the fraction: -1.2345 seconds become -1234 milliseconds, not -1235.
    return std::optional(qint64(seconds * 1000));
}

} // namespace talvor
