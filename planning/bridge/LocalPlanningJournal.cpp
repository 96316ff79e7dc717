/*
 * Keeps local planning changes as a list of entries in one JSON file. begin appends an entry as
 * pending, markCommitted or commit settles it, and remove or setAside takes it out. Operations on
 * the file run inside locked(); apart from startFresh they begin with load() and work on the list
 * it returns, which reaches the disk through save(). Two pieces of state outlive an operation:
 * m_lastRead spares decoding the same bytes again, and m_begunPending with m_begun tells commit
 * which entries are too new to settle.
 */
#include "planning/bridge/LocalPlanningJournal.h"

#include "core/CanonicalJson.h"
#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"
#include "planning/store/Base64Member.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using Entry = LocalPlanningJournal::Entry;
using Error = LocalPlanningJournalError;
using DecodeFailure = RecoverableJSONFile::DecodeFailure;

// The file's content: version 1 or 2 as read, always 2 as written.
struct JournalFile {
    // Kept as read, so that requireOwnEncoding compares a version 1 file with a version 1
    // encoding.
    qint64 version = 2;
    QList<Entry> entries;
};

Failure<Error> failure(Error::Kind kind, QString detail = {}, std::optional<QString> path = std::nullopt)
{
    return Failure {Error {kind, std::move(detail), std::move(path)}};
}

// Matches the names exactly, letter case included. One entry with another domain makes
// decodeJournal refuse the whole file.
bool isDomain(QStringView domain)
{
    return domain == LocalPlanningDomains::schedules || domain == LocalPlanningDomains::links ||
        domain == LocalPlanningDomains::order;
}

// The members are read without a check between them; result() then gives either the entry or the
// error. An absent context stays nullopt, which encodeJournal writes by leaving the key out.
Result<Entry, JsonDecodeError> decodeEntry(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    Entry entry;
    entry.id = reader.string("id"_L1);
    entry.domain = reader.string("domain"_L1);
    entry.before = readBase64(reader, "before"_L1);
    entry.after = readBase64(reader, "after"_L1);
    entry.committed = reader.boolean("committed"_L1);
    entry.context = readOptionalBase64(reader, "context"_L1);
    return reader.result(entry);
}

// A version other than 1 or 2, or entries that break the journal's rules, are a format this
// program does not read: the shared load leaves such a file alone.
Result<JournalFile, DecodeFailure> decodeJournal(const QByteArray &bytes)
{
    const Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(bytes);
    if (!parsed)
        return Failure {DecodeFailure::damaged(parsed.error().detail)};
    if (!parsed->isObject())
        return Failure {DecodeFailure::damaged(u"The planning journal is not a JSON object."_s)};
    JsonObjectReader reader(*parsed);
    JournalFile file;
    file.version = reader.integer("version"_L1);
    if (reader.error())
        return Failure {DecodeFailure::damaged(reader.error()->detail)};
    // Checked before the entries are read: a version 3 file whose entries look different is
    // reported as an incompatible format, not as damaged, and load() replaces only damaged
    // journals.
    if (file.version != 1 && file.version != 2)
        return Failure {
            DecodeFailure(RecoverableJSONFile::IncompatibleFormat {u"Unsupported planning journal version"_s})};
    file.entries = reader.values<Entry>("entries"_L1, decodeEntry);
    if (reader.error())
        return Failure {DecodeFailure::damaged(reader.error()->detail)};

    // Ids must be unique because markCommitted stops at the first match and m_begunPending is
    // keyed by id. A single bad entry refuses the file; none is skipped, since the next save would
    // then lose it.
    QSet<QString> ids;
    for (const Entry &entry : std::as_const(file.entries)) {
        if (ids.contains(entry.id) || !isUuidText(entry.id) || !isDomain(entry.domain))
            return Failure {
                DecodeFailure(RecoverableJSONFile::IncompatibleFormat {u"Invalid planning journal operation"_s})};
        ids.insert(entry.id);
    }
    return file;
}

void appendMember(QByteArray &out, QStringView key)
{
    appendCanonicalJsonString(out, key);
    out += ':';
}

// Base64 text holds no character that JSON has to escape, so it goes between the quotes as it is.
void appendBytes(QByteArray &out, QStringView key, const QByteArray &bytes)
{
    appendMember(out, key);
    out += '"' + bytes.toBase64() + '"';
}

// Compact, the keys of an entry in the order id, domain, before, after, committed, context.
QByteArray encodeJournal(const JournalFile &file)
{
    // The output depends on the content alone, which lets requireOwnEncoding compare bytes.
    // Version 2 without entries gives {"version":2,"entries":[]}.
    QByteArray out;
    out += "{";
    appendMember(out, u"version");
    appendCanonicalJsonInteger(out, file.version);
    out += ',';
    appendMember(out, u"entries");
    out += '[';
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        const Entry &entry = file.entries.at(i);
        if (i > 0)
            out += ',';
        out += '{';
        appendMember(out, u"id");
        appendCanonicalJsonString(out, entry.id);
        out += ',';
        appendMember(out, u"domain");
        appendCanonicalJsonString(out, entry.domain);
        out += ',';
        appendBytes(out, u"before", entry.before);
        out += ',';
        appendBytes(out, u"after", entry.after);
        out += ',';
        appendMember(out, u"committed");
        out += entry.committed ? "true" : "false";
        if (entry.context) {
            out += ',';
            appendBytes(out, u"context", *entry.context);
        }
        out += '}';
    }
    out += "]}";
    return out;
}

// The journal's codec; a content equal to `last`'s bytes decodes to what they decoded to,
// any other is decoded and kept as `last`.
template <typename LastRead>
RecoverableJSONFile::Codec<JournalFile> rememberingCodec(std::optional<LastRead> &last)
{
    // `last` is captured by reference, so the codec must not outlive m_lastRead and may be used
    // only under the journal's lock. The match is by bytes, so a remembered content that is out of
    // date is simply decoded over.
    return {[&last](const QByteArray &bytes) -> Result<JournalFile, DecodeFailure> {
                if (last && last->bytes == bytes)
                    return JournalFile {last->version, last->entries};
                Result<JournalFile, DecodeFailure> decoded = decodeJournal(bytes);
                // Decoding proves the format but not that everything in the file would be written
                // back, so ownEncoding starts as false. A failed decode leaves the earlier `last`
                // in place.
                if (decoded)
                    last = LastRead {bytes, decoded->version, decoded->entries, false};
                return decoded;
            },
            [](const JournalFile &file) -> Result<QByteArray, QString> { return encodeJournal(file); }};
}

// The file must hold exactly what the journal would write for what was read from it, so that
// nothing the journal does not know is lost by its next save. `last` tells of a content
// found to pass already.
template <typename LastRead>
Result<void, Error> requireOwnEncoding(const QString &path, const JournalFile &file, std::optional<LastRead> &last)
{
    // The load hands over only the decoded value, so the bytes are read again here to compare them
    // with the encoding.
    const Result<QByteArray, FileError> bytes = readWholeFile(path);
    if (!bytes)
        return failure(Error::Kind::Storage, bytes.error().description, path);
    // `last` may describe another content than the one just read, so its flag counts only when the
    // bytes agree.
    const bool lastRead = last && last->bytes == *bytes;
    if (lastRead && last->ownEncoding)
        return {};
    const QByteArray encoded = encodeJournal(file);
    // What this journal wrote is its own encoding byte for byte.
    if (*bytes != encoded) {
        // Different bytes can still mean the same data: extra spaces or another key order pass,
        // because parsed values are compared. A member that decoding passed over is absent from
        // `encoded` and fails the check.
        const Result<QJsonValue, JsonDecodeError> stored = parseStrictJson(*bytes);
        if (!stored)
            return failure(Error::Kind::InvalidState, stored.error().detail, path);
        const Result<QJsonValue, JsonDecodeError> written = parseStrictJson(encoded);
        if (!written || !(*stored == *written))
            return failure(Error::Kind::InvalidState, u"The planning journal holds data it would not write back."_s,
                           path);
    }
    if (lastRead)
        last->ownEncoding = true;
    return {};
}

// Settles the pending entries of one domain against the store's current payload: one whose
// after payload it is becomes committed, one whose before payload it is is dropped, any other
// is a conflict that leaves `entries` as they were. Entries `leftAlone` says are neither.
template <typename LeftAlone>
Result<void, Error> settle(QList<Entry> &entries, const LocalPlanningJournal::Settlement &settlement, bool &changed,
                           const LeftAlone &leftAlone)
{
    // Evaluated afresh in each of the three steps below, so an entry committed by the second step
    // no longer counts in the third.
    const auto settles = [&](const Entry &entry) {
        return entry.domain == settlement.domain && !entry.committed && !leftAlone(entry);
    };
    // All entries are checked before the first one is changed; that is what keeps the list
    // untouched on a conflict.
    for (const Entry &entry : std::as_const(entries)) {
        if (settles(entry) && entry.after != settlement.current && entry.before != settlement.current)
            return failure(Error::Kind::Conflict);
    }
    // The after payload is tried first. For an entry whose before and after are both "A", with "A"
    // as the current payload, this step commits it and the removal below passes it by; in the
    // reverse order it would be dropped and never replayed.
    for (Entry &entry : entries) {
        if (settles(entry) && entry.after == settlement.current)
            entry.committed = changed = true;
    }
    // `changed` is only ever set to true, so it adds up over several calls for different domains.
    if (entries.removeIf([&](const Entry &entry) { return settles(entry) && entry.before == settlement.current; }) > 0)
        changed = true;
    return {};
}

} // namespace

LocalPlanningJournal::LocalPlanningJournal(QString path, RecoverableJSONFile::DurableWrite write)
    : m_path(std::move(path)), m_write(std::move(write))
{
}

template <typename Operation> auto LocalPlanningJournal::locked(Operation operation) -> decltype(operation())
{
    // Compared before the lock is taken, since waiting for a QMutex the same thread holds would
    // never end. Reading m_holder without the lock is enough: it can equal this thread's id only
    // if this thread stored it.
    void *const thread = QThread::currentThreadId();
    if (m_holder.load() == thread)
        return failure(Error::Kind::InvalidState,
                       u"The planning journal was called from inside one of its operations."_s);
    const QMutexLocker locker(&m_lock);
    m_holder.store(thread);
    auto result = operation();
    // Cleared while the lock is still held; the locker releases it on return. Clearing it later
    // could wipe the id of the next thread to enter.
    m_holder.store(nullptr);
    return result;
}

// Not a pure read: a damaged journal can be replaced by an empty one here, so even
// committedEntries may write to the disk.
Result<QList<Entry>, Error> LocalPlanningJournal::load()
{
    RecoverableJSONFile::LoadResult<JournalFile> loaded = RecoverableJSONFile::load(m_path, rememberingCodec(m_lastRead), m_write);
    if (!loaded.allowsWrites && loaded.damagedCopyKept && loaded.issue) {
        // Damaged with no backup to take its place, and kept in quarantine: a fresh journal
        // takes its place at once, or no schedule, link or order change would be taken again.
        if (const Result<void, Error> fresh = writeEmpty(); !fresh)
            return Failure {fresh.error()};
        // Runs with the lock held, so a callback that calls an operation of this journal on the
        // same thread gets InvalidState.
        if (m_replaced)
            m_replaced(loaded.issue->path.value_or(m_path));
        return QList<Entry>();
    }
    if (!loaded.allowsWrites) {
        const QString detail = loaded.issue ? loaded.issue->message : QString();
        // A file that could not be read this time is not damaged: only this operation fails.
        return failure(loaded.readFailed ? Error::Kind::Storage : Error::Kind::InvalidState, detail,
                       loaded.issue ? loaded.issue->path : std::nullopt);
    }
    // Writing is allowed but there is no content to hand over, which counts as an empty journal.
    if (!loaded.value)
        return QList<Entry>();
    if (const Result<void, Error> own = requireOwnEncoding(m_path, *loaded.value, m_lastRead); !own)
        return Failure {own.error()};
    return std::move(loaded.value->entries);
}

// Replaces the whole list in the file, so callers pass what load() returned with their change
// applied, never just the changed entry.
Result<void, Error> LocalPlanningJournal::save(const QList<Entry> &entries)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (const Result<void, FileError> made = makeFolder(folder); !made)
        return failure(Error::Kind::Storage, made.error().description, folder);
    // The file on disk must decode by the journal's rules before it is overwritten; a file of
    // version 1 passes and is written back as version 2.
    const Result<void, RecoverableJSONFile::SaveFailure> saved =
        RecoverableJSONFile::save(JournalFile {2, entries}, m_path, rememberingCodec(m_lastRead), false, {}, m_write);
    if (!saved)
        return failure(Error::Kind::Storage, saved.error().issue.message, saved.error().issue.path);
    return {};
}

// One pending entry per domain at most: a pending "links" entry refuses another "links" change but
// not an "order" one. Committed entries don't block and may pile up until they are removed.
Result<QString, Error> LocalPlanningJournal::begin(const QString &domain, const QByteArray &before,
                                                 const QByteArray &after, const std::optional<QByteArray> &context)
{
    return locked([&]() -> Result<QString, Error> {
        Result<QList<Entry>, Error> entries = load();
        if (!entries)
            return Failure {entries.error()};
        const bool pending = std::any_of(entries->cbegin(), entries->cend(), [&](const Entry &entry) {
            return entry.domain == domain && !entry.committed;
        });
        if (pending)
            return failure(Error::Kind::Conflict);
        const QString id = newUuidText();
        entries->append(Entry {id, domain, before, after, false, context});
        if (const Result<void, Error> saved = save(*entries); !saved)
            return Failure {saved.error()};
        // Counted once saved: a mark taken while this entry was being begun is before it.
        m_begunPending.insert(id, ++m_begun);
        return id;
    });
}

Result<void, Error> LocalPlanningJournal::markCommitted(const QString &id)
{
    return locked([&]() -> Result<void, Error> {
        Result<QList<Entry>, Error> entries = load();
        if (!entries)
            return Failure {entries.error()};
        const auto entry =
            std::find_if(entries->begin(), entries->end(), [&](const Entry &held) { return held.id == id; });
        if (entry == entries->end())
            return failure(Error::Kind::MissingEntry);
        entry->committed = true;
        if (const Result<void, Error> saved = save(*entries); !saved)
            return saved;
        // Dropped only after the save, so that a failed save leaves the entry known as begun here.
        m_begunPending.remove(id);
        return {};
    });
}

Result<void, Error> LocalPlanningJournal::commit(const QString &domain, const QByteArray &current)
{
    // Gives no mark, so entries this journal has only just begun are settled too.
    return commit(QList<Settlement> {{domain, current}});
}

Result<void, Error> LocalPlanningJournal::commit(const QList<Settlement> &settlements, std::optional<Mark> readAt)
{
    return locked([&]() -> Result<void, Error> {
        Result<QList<Entry>, Error> entries = load();
        if (!entries)
            return Failure {entries.error()};
        // With a mark of 4, the entry counted as 5 is left alone and the one counted as 4 is
        // settled. Entries missing from the table, such as those of an earlier run, are always
        // settled.
        const auto begunLater = [&](const Entry &entry) {
            const auto begun = m_begunPending.constFind(entry.id);
            return readAt && begun != m_begunPending.cend() && *begun > *readAt;
        };
        const auto saved = [&](bool changed) -> Result<void, Error> {
            if (!changed)
                return {};
            if (const Result<void, Error> written = save(*entries); !written)
                return written;
            // Forgets the ids that are no longer pending in the saved list, whether committed or
            // dropped. Entries left to their writer keep their count.
            m_begunPending.removeIf([&](const auto &begun) {
                return std::none_of(entries->cbegin(), entries->cend(), [&](const Entry &entry) {
                    return !entry.committed && entry.id == begun.key();
                });
            });
            return {};
        };
        // A pass settles every domain each time; most of the time nothing is pending, and the
        // file is not rewritten for nothing.
        bool changed = false;
        for (const Settlement &settlement : settlements) {
            if (const Result<void, Error> settled = settle(*entries, settlement, changed, begunLater); !settled) {
                // settle() changes nothing on a conflict, so `changed` speaks only of the domains
                // before it. If saving those fails, that error is returned in place of the
                // conflict.
                if (const Result<void, Error> written = saved(changed); !written)
                    return written;
                return settled;
            }
        }
        return saved(changed);
    });
}

Result<QList<Entry>, Error> LocalPlanningJournal::committedEntries()
{
    return locked([&]() -> Result<QList<Entry>, Error> {
        Result<QList<Entry>, Error> entries = load();
        if (!entries)
            return Failure {entries.error()};
        // Filters the loaded copy only; the file keeps its entries until remove or setAside is
        // called.
        entries->removeIf([](const Entry &entry) { return !entry.committed; });
        return entries;
    });
}

Result<QString, Error> LocalPlanningJournal::setAside(const Entry &entry)
{
    return locked([&]() -> Result<QString, Error> {
        Result<QList<Entry>, Error> entries = load();
        if (!entries)
            return Failure {entries.error()};
        // Equality covers `committed` and `context` as well, so an entry copied while it was
        // pending is not found once it has been committed.
        if (entries->removeAll(entry) == 0)
            return failure(Error::Kind::MissingEntry);
        // The copy is written before the entry leaves the journal. If it fails, the file still
        // holds the entry; if the save after it fails, the copy exists already.
        const Result<QString, FileError> copy = Quarantine::keep(m_path, encodeJournal(JournalFile {2, {entry}}));
        if (!copy)
            return failure(Error::Kind::Storage, copy.error().description, Quarantine::folderBeside(m_path));
        if (const Result<void, Error> saved = save(*entries); !saved)
            return Failure {saved.error()};
        return *copy;
    });
}

Result<void, Error> LocalPlanningJournal::startFresh()
{
    // Does not call load(), which would fail on the very files this operation is meant to replace.
    return locked([&]() -> Result<void, Error> {
        for (const QString &file : {m_path, RecoverableJSONFile::backupPath(m_path)}) {
            if (!QFileInfo::exists(file))
                continue;
            // Both copies must succeed before writeEmpty() overwrites either file.
            if (const Result<QString, FileError> copy = Quarantine::copy(file); !copy)
                return failure(Error::Kind::Storage, copy.error().description, Quarantine::folderBeside(file));
        }
        return writeEmpty();
    });
}

Result<void, Error> LocalPlanningJournal::writeEmpty()
{
    const QByteArray empty = encodeJournal(JournalFile {2, {}});
    // The backup goes first. If the second write fails, the old journal stands beside an empty
    // backup, instead of a fresh journal beside a backup that still holds the old entries.
    for (const QString &file : {RecoverableJSONFile::backupPath(m_path), m_path}) {
        if (const Result<void, FileError> written = m_write(empty, file); !written && !written.error().inPlace)
            return failure(Error::Kind::Storage, written.error().description, file);
    }
    // The entries both members describe are gone. m_begun is not reset: with a mark of 7 taken
    // earlier, the next entry begun counts as 8 and is still recognised as later.
    m_begunPending.clear();
    m_lastRead.reset();
    return {};
}

Result<void, Error> LocalPlanningJournal::remove(const Entry &entry)
{
    return locked([&]() -> Result<void, Error> {
        Result<QList<Entry>, Error> entries = load();
        if (!entries)
            return Failure {entries.error()};
        // Callers pass an entry as committedEntries returned it. m_begunPending is not touched; a
        // row left behind does no harm, as lookups start from entries in the file, and the next
        // commit that saves clears it.
        if (entries->removeAll(entry) == 0)
            return failure(Error::Kind::MissingEntry);
        return save(*entries);
    });
}

} // namespace talvor
