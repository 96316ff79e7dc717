/*
 * Carries local changes into the planning store by way of a journal. `commit` settles a snapshot's
 * schedules, links and order in the journal; `importSnapshot` replays the committed entries,
 * feeding each to an import of its own through `apply`. An entry leaves the journal only after the
 * store has taken it in or its content has been refused, so an interrupted replay can be taken up
 * again. Recreations and event edits go straight to `apply`. Markers tell the store which units it
 * already holds, and the kept indexes pass from one unit to the next.
 */
#include "planning/bridge/LocalPlanningBridge.h"

#include "core/UuidText.h"
#include "planning/store/PlanningBatchImport.h"
#include "planning/store/SelectedRecords.h"

#include <QDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using Entry = LocalPlanningJournal::Entry;

Failure<PlanningBridgeError> failure(PlanningStoreError error)
{
    return Failure {PlanningBridgeError {std::move(error)}};
}

// Wraps a decoding error in the bridge's error type, so the importers below can return it as it
// is.
template <typename Value> Result<Value, PlanningBridgeError> decoded(Result<Value, JsonDecodeError> value)
{
    if (!value)
        return failure(PlanningStoreError {value.error()});
    return std::move(value).value();
}

// Feeds one journal entry to the import of its unit of work, the payloads decoded.
Result<void, PlanningBridgeError> importEntry(LocalPlanningImport &import, const Entry &entry,
                                              const QMap<QString, PlanningCandidate> &bindings)
{
    if (entry.domain == LocalPlanningDomains::schedules) {
        const Result<QList<ScheduleStore::SyncRecord>, PlanningBridgeError> before =
            decoded(LocalPlanningPayloads::decodeSchedules(entry.before));
        if (!before)
            return Failure {before.error()};
        // The payload after the change is decoded with the one before it at hand, so both must
        // come from the same entry.
        const Result<QList<ScheduleStore::SyncRecord>, PlanningBridgeError> after =
            decoded(LocalPlanningPayloads::decodeSchedules(entry.after, entry.before));
        if (!after)
            return Failure {after.error()};
        // An entry without a context is imported with a default one, whose edits name no reminder
        // unless the type itself supplies some.
        LocalPlanningScheduleContext context;
        if (entry.context) {
            Result<LocalPlanningScheduleContext, PlanningStoreError> stored =
                LocalPlanningScheduleContext::decodeChecked(*entry.context);
            if (!stored)
                return failure(stored.error());
            context = std::move(stored).value();
        }
        return import.importSchedule(*before, *after, entry.id, bindings, context);
    }
    if (entry.domain == LocalPlanningDomains::links) {
        const Result<LinksData, PlanningBridgeError> before = decoded(LocalPlanningPayloads::decodeLinks(entry.before));
        if (!before)
            return Failure {before.error()};
        const Result<LinksData, PlanningBridgeError> after = decoded(LocalPlanningPayloads::decodeLinks(entry.after));
        if (!after)
            return Failure {after.error()};
        return import.importLinks(before->links, after->links);
    }
    if (entry.domain == LocalPlanningDomains::order) {
        // Only the order after the change counts.
        const Result<QStringList, PlanningBridgeError> after = decoded(LocalPlanningPayloads::decodeOrder(entry.after));
        if (!after)
            return Failure {after.error()};
        return import.importListOrder(*after, entry.id);
    }
    // An unknown domain is an error and not skipped, since a skipped entry would count as applied
    // and be removed from the journal.
    return Failure {PlanningBridgeError {LocalPlanningJournalError {
        LocalPlanningJournalError::Kind::InvalidState, u"Unknown planning journal domain."_s, std::nullopt}}};
}

LocalStoreIssue setAsideIssue(const Entry &entry, const QString &copy, const PlanningBridgeError &why)
{
    // The three values are filled in by one call, so a percent sign followed by a digit in an
    // identifier is not taken for a placeholder.
    return LocalStoreIssue {
        u"A planning change that could not be imported was set aside (journal entry %1, %2): %3"_s.arg(
            entry.id, entry.domain, why.description()),
        copy, false};
}

Result<void, PlanningBridgeError> journalOutcome(const Result<void, LocalPlanningJournalError> &outcome)
{
    if (!outcome)
        return Failure {PlanningBridgeError {outcome.error()}};
    return {};
}

} // namespace

// The parameter is moved into `m_directory`, so the store and the journal have to read the member,
// which must be initialized before them.
LocalPlanningBridge::LocalPlanningBridge(QString directory, const Clock &clock,
                                     RecoverableJSONFile::DurableWrite journalWrite)
    : m_clock(clock),
      m_directory(std::move(directory)),
      m_store(m_directory, clock),
      m_journal(QDir(m_directory).filePath(LocalPlanningJournal::fileName.toString()), std::move(journalWrite))
{
}

LocalPlanningBridge::~LocalPlanningBridge() = default;

// Runs one unit of work as a single change of the store: `feed` fills an import, and its batch is
// applied whole or not at all. Success also covers a marker the store already holds, in which case
// `feed` is not called.
QCoro::Task<Result<void, PlanningBridgeError>> LocalPlanningBridge::apply(QString marker, bool recordsMigration,
                                                                        QList<PlanningCandidate> candidates, Feed feed)
{
    // What the unit itself failed with; the store's change only learns that it failed.
    std::optional<PlanningBridgeError> refused;
    const Clock &clock = m_clock;
    KeptImportIndexes &kept = m_keptIndexes;
    // The function refers to this coroutine's parameters and locals. They stay alive because the
    // coroutine awaits the change before it ends.
    auto applying = m_store.modify([&](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
        // An entry can be applied and still be in the journal when its removal failed. Finding its
        // marker here ends the unit without a second import, and the replay goes on to remove the
        // entry.
        if (state.importMarkers && state.importMarkers->contains(marker))
            return false;
        LocalPlanningImport import(state, kept.candidates(candidates), kept.indexesFor(state), clock);
        if (const Result<void, PlanningBridgeError> fed = feed(import); !fed) {
            // The store's error type cannot carry the bridge's error, so the reason is put aside
            // here and the error returned only makes the store give up the change.
            refused = fed.error();
            return Failure {PlanningStoreError {PlanningError::UnsupportedRecord}};
        }
        // The batch has to be made while the import still has its state, which `takeApart` hands
        // over.
        const PlanningImportBatch batch = import.batch(marker, recordsMigration);
        // Applied to the import's own copy of the state, set back to `state`: the store's copy
        // is left alone until the batch is in.
        LocalPlanningImport::Leftovers left = import.takeApart(state);
        Result<bool, PlanningStoreError> applied = applyImportBatch(left.state, batch);
        if (applied) {
            // The records as they were, held on to because `noteChange` compares them with the new
            // ones after `state` has been replaced.
            const QMap<QString, PlanningStoreEntry> given = state.records;
            state = std::move(left.state);
            // The batch's records are the only ones it changed.
            QSet<QString> written;
            for (auto name = import.writtenEntries().keyBegin(); name != import.writtenEntries().keyEnd(); ++name)
                written.insert(*name);
            SelectedRecordsKey::noteChange(given, state.records, written);
            // The store's checks may have taken the batch in otherwise than the import wrote it.
            left.indexes.updateAt(import.writtenEntries(), import.changedBindings(), import.newCalendarBindings(),
                                  state);
            // Reached only when the batch was applied; a refused unit leaves the earlier indexes
            // in place. They are kept with the state they describe, so the next unit can update
            // them from there even if the store's state has moved on.
            kept.keep(state, std::move(left.indexes));
        }
        return applied;
    });
    const Result<bool, PlanningStoreError> applied = co_await applying;
    if (refused)
        co_return Failure {*refused};
    if (!applied)
        co_return failure(applied.error());
    co_return {};
}

// Settles the three domains in the journal and leaves the store untouched; the entries reach the
// store with the next replay. `readAt` is handed to the journal with the settlements.
QCoro::Task<Result<void, PlanningBridgeError>> LocalPlanningBridge::commit(Snapshot snapshot, LocalPlanningJournal::Mark readAt)
{
    // Normalized on the journal's thread: sorting thousands of rows takes longer than the
    // main thread may stand still.
    auto committing = m_files.run([this, given = std::move(snapshot), readAt]() -> Result<void, PlanningBridgeError> {
        const Snapshot snapshot = given.normalized();
        const Result<QByteArray, JsonEncodeError> payloads[] = {LocalPlanningPayloads::schedules(snapshot.schedules),
                                                                LocalPlanningPayloads::links(snapshot.links),
                                                                LocalPlanningPayloads::order(snapshot.order)};
        const QStringView domains[] = {LocalPlanningDomains::schedules, LocalPlanningDomains::links,
                                       LocalPlanningDomains::order};
        // One reading of the journal for the three; a payload that cannot be made ends the
        // settling before its domain, as a conflict does.
        QList<LocalPlanningJournal::Settlement> settlements;
        std::optional<JsonEncodeError> unencoded;
        // Stops at the first payload that cannot be encoded. If that is the links, the schedules
        // alone are settled, the order is left out, and the encoding error is returned after the
        // commit.
        for (std::size_t i = 0; i < std::size(domains) && !unencoded; ++i) {
            if (payloads[i])
                settlements.append({domains[i].toString(), *payloads[i]});
            else
                unencoded = payloads[i].error();
        }
        // A journal failure is reported ahead of an encoding error, as it concerns the domains
        // that could be encoded.
        if (const Result<void, PlanningBridgeError> committed = journalOutcome(m_journal.commit(settlements, readAt));
            !committed)
            return committed;
        if (unencoded)
            return failure(PlanningStoreError {*unencoded});
        return {};
    });
    co_return co_await committing;
}

QCoro::Task<Result<QList<LocalStoreIssue>, PlanningBridgeError>>
LocalPlanningBridge::importSnapshot(QList<PlanningCandidate> candidates, QList<PlanningSource> sources,
                                  QMap<QString, PlanningCandidate> bindings)
{
    // One replay at a time. A call made during another returns an empty list at once, which means
    // that nothing was done and not that the journal is empty.
    if (m_replaying.exchange(true))
        co_return QList<LocalStoreIssue>();
    auto replaying = replay(std::move(candidates), std::move(sources), std::move(bindings));
    Result<QList<LocalStoreIssue>, PlanningBridgeError> replayed = co_await replaying;
    // Failures arrive as values, so the flag is cleared after a failed replay too and the next
    // call can try again.
    m_replaying = false;
    co_return replayed;
}

QCoro::Task<Result<QList<LocalStoreIssue>, PlanningBridgeError>>
LocalPlanningBridge::replay(QList<PlanningCandidate> candidates, QList<PlanningSource> sources,
                          QMap<QString, PlanningCandidate> bindings)
{
    // The sources are registered before any entry is applied, and a failure here leaves the
    // journal as it is.
    auto registering = m_store.registerSources(std::move(sources));
    if (const Result<void, PlanningStoreError> registered = co_await registering; !registered)
        co_return failure(registered.error());
    // Entries committed from here on wait for the next replay.
    auto listing = m_files.run([this] { return m_journal.committedEntries(); });
    const Result<QList<Entry>, LocalPlanningJournalError> entries = co_await listing;
    if (!entries)
        co_return Failure {PlanningBridgeError {entries.error()}};

    QList<LocalStoreIssue> setAside;
    // One after another, in the order the journal lists them, since a later entry may build on
    // what an earlier one wrote.
    for (const Entry &entry : *entries) {
        auto applying = apply(entry.id, false, candidates, [&entry, &bindings](LocalPlanningImport &import) {
            return importEntry(import, entry, bindings);
        });
        const Result<void, PlanningBridgeError> applied = co_await applying;
        // Two kinds of failure part here. Refused content would be refused again, so the entry is
        // set aside and the replay goes on; any other failure ends it, with this entry and the
        // later ones still in the journal.
        if (!applied && !applied.error().refusesContent())
            co_return Failure {applied.error()};
        if (!applied) {
            // Kept, it would stop every later replay here: out of the way, with a copy.
            auto removing = m_files.run([this, entry] { return m_journal.setAside(entry); });
            const Result<QString, LocalPlanningJournalError> copy = co_await removing;
            if (!copy)
                co_return Failure {PlanningBridgeError {copy.error()}};
            setAside.append(setAsideIssue(entry, *copy, applied.error()));
            continue;
        }
        // Removed only after the store has taken the entry in. The other way round, a failure in
        // between would lose the change.
        auto removing = m_files.run([this, entry] { return m_journal.remove(entry); });
        const Result<void, LocalPlanningJournalError> removed = co_await removing;
        if (!removed)
            co_return Failure {PlanningBridgeError {removed.error()}};
    }
    co_return setAside;
}

QCoro::Task<Result<void, PlanningBridgeError>> LocalPlanningBridge::recordRecreation(PlanningRecreationReceipt receipt,
                                                                                   QList<PlanningCandidate> candidates)
{
    // The marker is made from the receipt's identifier, so handing in the same receipt again
    // changes nothing once its marker is stored.
    auto applying = apply(u"mac-recreation-"_s + uuidText(receipt.id), false, std::move(candidates),
                          [receipt](LocalPlanningImport &import) { return import.recordRecreation(receipt); });
    co_return co_await applying;
}

QCoro::Task<Result<void, PlanningBridgeError>> LocalPlanningBridge::recordEventEdit(EventIdentityJournal::Receipt receipt)
{
    // The prefix differs from that of recreations, so equal receipt identifiers of the two kinds
    // do not block each other. No candidates are passed, so the import works from the receipt and
    // the stored state.
    auto applying = apply(u"mac-event-edit-"_s + uuidText(receipt.id), false, {},
                          [receipt](LocalPlanningImport &import) { return import.recordEventEdit(receipt); });
    co_return co_await applying;
}

} // namespace talvor
