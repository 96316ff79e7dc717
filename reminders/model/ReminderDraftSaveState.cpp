/*
 * Tracks, for each row key, the newest edit, the values its editing began with and how far saving
 * it has come. An edit enters as pending, a start moves it to saving and hands out a copy as a
 * ticket, and the returned ticket settles the entry as saved, failed or blocked. Typing during a
 * save replaces the entry under a new generation, so the late ticket no longer settles it. Blocked
 * entries are passed over by starts until they are resumed or discarded. Nothing here performs the
 * save: the caller does that between start and finish.
 */
#include "reminders/model/ReminderDraftSaveState.h"

#include "core/TextFolding.h"

#include <algorithm>
#include <limits>

namespace talvor {
namespace {

using Kind = ReminderDraftSaveState::Status::Kind;

// Saving is left out so that one edit is not started twice, and Blocked because only resume may
// release it.
bool isStartable(const ReminderDraftSaveState::Status &status)
{
    return status.kind == Kind::Pending || status.kind == Kind::Failed;
}

} // namespace

quint64 ReminderDraftSaveState::nextGeneration()
{
    // After 7 comes 8; after the largest value comes 1, so that 0 is skipped on the way round.
    m_lastGeneration = m_lastGeneration == std::numeric_limits<quint64>::max() ? 1 : m_lastGeneration + 1;
    return m_lastGeneration;
}

quint64 ReminderDraftSaveState::recordEdit(const ReminderEditDraft &draft, const QString &key,
                                           const ReminderEditDraft &base,
                                           const std::optional<ExternalEditRevision> &revision)
{
    const auto existing = m_entries.constFind(key);
    // Repeating the same text keeps the running attempt valid, since a new generation would make
    // its ticket stale. The status stays too, so a failed entry remains failed, and the base and
    // revision passed in are ignored.
    if (existing != m_entries.cend() && existing->draft == draft)
        return existing->generation;

    Entry entry;
    entry.generation = nextGeneration();
    entry.draft = draft;
    // A run of editing keeps the values it started from until a save succeeds.
    const bool continuesRun = existing != m_entries.cend() && existing->status.kind != Kind::Saved;
    // A title changed from "Milk" to "Milk 2" and then "Milk 3" with no save between keeps "Milk"
    // as its base. After a successful save the next edit takes the base passed in.
    entry.base = continuesRun ? existing->base : base;
    // The passed revision is ignored for a blocked row. Taking it would change what the save is
    // checked against without the row having been released through resume.
    if (existing != m_entries.cend() && existing->status.kind == Kind::Blocked) {
        entry.revision = existing->revision;
        entry.resumed = existing->resumed;
        entry.status = existing->status;
    } else {
        entry.revision = revision;
        entry.status = Status{Kind::Pending};
    }
    // Inserted last, because this overwrites the entry that `existing` points to and its values
    // are read above.
    m_entries.insert(key, entry);
    return entry.generation;
}

void ReminderDraftSaveState::recordRecovered(const ReminderEditDraft &draft, const QString &key,
                                             const ReminderEditDraft &base)
{
    if (m_entries.contains(key))
        return;
    Entry entry;
    entry.generation = nextGeneration();
    entry.draft = draft;
    entry.base = base;
    // No revision is known for a recovered draft. The field stays empty until resume supplies one.
    entry.status = Status::blocked(ReminderDraftBlockReason::RecoveredAfterCrash);
    m_entries.insert(key, entry);
}

std::optional<ReminderDraftSaveState::Attempt> ReminderDraftSaveState::startAttempt(const QString &key,
                                                                                    quint64 generation)
{
    const auto entry = m_entries.find(key);
    // With edits 4 and 5 recorded for a key, a request to start 4 gets nothing and only 5 can
    // start.
    if (entry == m_entries.end() || entry->generation != generation || !isStartable(entry->status))
        return std::nullopt;
    entry->status = Status{Kind::Saving};
    // The ticket carries copies, so typing that goes on during the save does not alter what is
    // being written.
    return Attempt{key, entry->generation, entry->draft, entry->base, entry->revision, entry->resumed};
}

QList<ReminderDraftSaveState::Attempt> ReminderDraftSaveState::startAllAttempts()
{
    QStringList keys = m_entries.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
    QList<Attempt> attempts;
    for (const QString &key : keys) {
        // Each key is asked with its own current generation, so the status alone decides whether
        // it starts.
        if (std::optional<Attempt> attempt = startAttempt(key, m_entries.value(key).generation))
            attempts.append(*attempt);
    }
    return attempts;
}

ReminderDraftSaveState::FinishResult ReminderDraftSaveState::finishAttempt(
    const Attempt &attempt, ReminderSaveOutcome outcome, const std::optional<ExternalEditRevision> &savedRevision)
{
    const auto entry = m_entries.find(attempt.key);
    if (entry == m_entries.end())
        return FinishResult::Stale;
    const bool written = outcome == ReminderSaveOutcome::Saved || outcome == ReminderSaveOutcome::SavedWithoutMetadata;
    // This must come before the generation check. Say generation 5 is being saved against R1,
    // typing makes generation 6 with R1 as well, and the save returns R2: entry 6 takes R2
    // although the ticket is then reported stale. The comparison leaves alone an entry that has
    // been given another revision meanwhile.
    if (written && savedRevision && entry->revision == attempt.revision)
        entry->revision = savedRevision;
    if (entry->generation != attempt.generation)
        return FinishResult::Stale;
    switch (outcome) {
    case ReminderSaveOutcome::Saved:
    case ReminderSaveOutcome::SavedWithoutMetadata:
        entry->status = Status{Kind::Saved};
        return FinishResult::Saved;
    case ReminderSaveOutcome::Failed:
        entry->status = Status{Kind::Failed};
        return FinishResult::Failed;
    case ReminderSaveOutcome::Conflict:
        entry->status = Status::blocked(ReminderDraftBlockReason::ChangedElsewhere);
        return FinishResult::Blocked;
    }
    // Reached only with a value outside the enum, as each listed outcome returns above.
    return FinishResult::Stale;
}

std::optional<quint64> ReminderDraftSaveState::resume(const QString &key,
                                                      const std::optional<ExternalEditRevision> &revision)
{
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end() || entry->status.kind != Kind::Blocked)
        return std::nullopt;
    // The new generation voids start requests and tickets that still carry the old one. Draft and
    // base are left as they were.
    entry->generation = nextGeneration();
    entry->revision = revision;
    entry->resumed = true;
    entry->status = Status{Kind::Pending};
    return entry->generation;
}

void ReminderDraftSaveState::discard(const QString &key)
{
    m_entries.remove(key);
}

void ReminderDraftSaveState::discardUnsaved()
{
    // Entries being saved go as well, and their tickets then come back as Stale. Saved entries
    // stay, together with their revision.
    m_entries.removeIf([](const auto &entry) { return entry.value().status.kind != Kind::Saved; });
}

std::optional<ReminderEditDraft> ReminderDraftSaveState::unsavedDraft(const QString &key) const
{
    const auto entry = m_entries.constFind(key);
    if (entry == m_entries.cend() || entry->status.kind == Kind::Saved)
        return std::nullopt;
    return entry->draft;
}

std::optional<ReminderDraftBlockReason> ReminderDraftSaveState::blockReason(const QString &key) const
{
    const auto entry = m_entries.constFind(key);
    // The reason field has a default value in every status, so it means something only after this
    // check.
    if (entry == m_entries.cend() || entry->status.kind != Kind::Blocked)
        return std::nullopt;
    return entry->status.reason;
}

std::optional<ReminderDraftSaveState::Status> ReminderDraftSaveState::status(const QString &key) const
{
    const auto entry = m_entries.constFind(key);
    if (entry == m_entries.cend())
        return std::nullopt;
    return entry->status;
}

std::optional<ExternalEditRevision> ReminderDraftSaveState::revision(const QString &key) const
{
    const auto entry = m_entries.constFind(key);
    return entry == m_entries.cend() ? std::nullopt : entry->revision;
}

QSet<QString> ReminderDraftSaveState::blockedKeys() const
{
    QSet<QString> keys;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        if (entry->status.kind == Kind::Blocked)
            keys.insert(entry.key());
    }
    return keys;
}

bool ReminderDraftSaveState::anyEntry(Status::Kind kind) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [kind](const Entry &entry) { return entry.status.kind == kind; });
}

bool ReminderDraftSaveState::hasSavingAttempt() const
{
    return anyEntry(Kind::Saving);
}

bool ReminderDraftSaveState::hasUnsavedDrafts() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [](const Entry &entry) { return entry.status.kind != Kind::Saved; });
}

QStringList ReminderDraftSaveState::unsavedTitles() const
{
    QStringList keys = m_entries.keys();
    std::sort(keys.begin(), keys.end());
    QStringList titles;
    for (const QString &key : keys) {
        const Entry &entry = *m_entries.constFind(key);
        // A base without a title adds an empty string, so the list has one item for each unsaved
        // entry.
        if (entry.status.kind != Kind::Saved)
            titles.append(entry.base.title);
    }
    return titles;
}

bool ReminderDraftSaveState::hasBlockedDrafts() const
{
    return anyEntry(Kind::Blocked);
}

} // namespace talvor
