/*
 * Keeps the invitation send operations in a versioned JSON file and refuses changes that could
 * send one event twice. The coroutine calls each queue one job; the job loads the file if that has
 * not happened yet, checks the list in memory, edits a copy and passes it to `save`. The list in
 * memory is replaced only once the write has succeeded, so a failed write leaves both views as
 * they were. When the file was loaded but may not be written, reads still answer from memory and
 * changes are refused.
 */
#include "invitations/InviteOutboxStore.h"

#include "core/LocalizedText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvor {

namespace {

using Records = QList<InviteOutboxRecord>;

// Load and save share this one codec, built on the first call. Decoding is all or nothing: it
// gives the full list or a failure, never part of the records.
const RecoverableJSONFile::Codec<Records> &codec()
{
    static const RecoverableJSONFile::Codec<Records> shared{
        [](const QByteArray &bytes) -> Result<Records, RecoverableJSONFile::DecodeFailure> {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            // A parse error leaves a null document, so this one test catches broken JSON as well
            // as valid JSON whose top level is not an object.
            if (!document.isObject())
                return Failure{RecoverableJSONFile::DecodeFailure::damaged(error.errorString())};
            const QJsonObject object = document.object();
            // `toInt` gives 0 for a missing or non-numeric version, so such a file counts as
            // another format and not as damaged.
            if (object.value(QLatin1String("version")).toInt() != 1)
                return Failure{RecoverableJSONFile::DecodeFailure(
                    RecoverableJSONFile::IncompatibleFormat{QStringLiteral("The invitation outbox has another format.")})};
            const QJsonValue list = object.value(QLatin1String("records"));
            if (!list.isArray())
                return Failure{RecoverableJSONFile::DecodeFailure::damaged(QStringLiteral("The records are damaged."))};
            Records records;
            for (const QJsonValue &value : list.toArray()) {
                // An entry that is not an object reaches `fromJson` as an empty object. One
                // unreadable record fails the whole file, because skipping it would forget an
                // operation, and its source key would no longer hold back a second send.
                std::optional<InviteOutboxRecord> record = InviteOutboxRecord::fromJson(value.toObject());
                if (!record)
                    return Failure{RecoverableJSONFile::DecodeFailure::damaged(QStringLiteral("A record is damaged."))};
                records.append(std::move(*record));
            }
            return records;
        },
        [](const Records &records) -> Result<QByteArray, QString> {
            // The keys and the version written here must stay those the decoder above accepts;
            // changing one side alone makes the store refuse its own file.
            QJsonArray array;
            for (const InviteOutboxRecord &record : records)
                array.append(record.toJson());
            return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("records"), array}})
                .toJson(QJsonDocument::Compact);
        }};
    return shared;
}

// Gives the first match, or -1 when there is none. `prepare` refuses an id that is already in the
// list, so it adds no second match.
qsizetype indexOf(const Records &records, const QString &id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].id == id)
            return i;
    }
    return -1;
}

// Why another operation of `sourceKey` stands in the way of sending `id`.
std::optional<InviteOutboxError> sourceRefusal(const Records &records, const QString &sourceKey, const QString &id)
{
    const InviteOutboxRecord *owner = sourceOwner(records, sourceKey, id);
    if (!owner)
        return std::nullopt;
    // An owner in any state but Sent is reported as SourceOwned. The detail is the id of the
    // owner, not of the operation being refused.
    return InviteOutboxError{owner->state == InviteOutboxRecord::State::Sent ? InviteOutboxError::Code::SourceSent
                                                                             : InviteOutboxError::Code::SourceOwned,
                             owner->id};
}

} // namespace

// Only the storage text shows `detail`; for the other codes this store puts a record id there,
// which stays out of the text.
QString InviteOutboxError::description() const
{
    switch (code) {
    case Code::Storage:
        return localizedFormat(u"Не удалось записать очередь приглашений: %@",
                               u"Couldn't write the invitation outbox: %@", {detail});
    case Code::AlreadyStarted:
        return localized(u"Эта операция уже отправляется. Второй сетевой запрос не запущен.",
                         u"This operation is already being sent. A second network request was not started.");
    case Code::SourceOwned:
        return localized(u"Это событие уже принадлежит другой незавершённой операции отправки. Новый запрос "
                         u"заблокирован, чтобы не отправить приглашение дважды; проверьте календарь.",
                         u"Another unresolved send operation already owns this event. The new request was blocked "
                         u"to avoid a duplicate invitation; check the calendar.");
    case Code::SourceSent:
        return localized(u"Это событие уже принадлежит другой незавершённой или отправленной операции. Новый запрос "
                         u"заблокирован, чтобы избежать дубля.",
                         u"Another unresolved or sent operation already owns this event. The new request was blocked "
                         u"to avoid a duplicate.");
    case Code::NotFound:
    case Code::WrongState:
        return localized(u"Ресурс на сервере существует, но не подтверждает эту операцию.",
                         u"The server resource exists but does not confirm this operation.");
    }
    return {};
}

// Touches no file: an empty path is resolved and the file read by the first queued call, so a
// failure shows up there.
InviteOutboxStore::InviteOutboxStore(QString path, RecoverableJSONFile::DurableWrite write)
    : m_path(std::move(path)), m_write(std::move(write))
{
}

Result<QString, InviteOutboxError> InviteOutboxStore::defaultPath()
{
    Result<QString, RecoverableJSONFile::SaveFailure> path = RecoverableJSONFile::fileURL(fileName);
    if (!path)
        return Failure{InviteOutboxError{InviteOutboxError::Code::Storage, path.error().description()}};
    return std::move(path).value();
}

// Has three results. After a failed path lookup or read it gives an error with `m_loaded` still
// false. After a load that forbids writes it gives an error with `m_loaded` true and the records
// usable. Otherwise it succeeds. Readers test `m_loaded` to tell the first two apart; changes stop
// at either error.
Result<void, InviteOutboxError> InviteOutboxStore::loadOnce()
{
    if (m_loaded)
        return m_blocked ? Result<void, InviteOutboxError>(Failure{*m_blocked}) : Result<void, InviteOutboxError>();
    if (m_path.isEmpty()) {
        Result<QString, InviteOutboxError> found = defaultPath();
        if (!found)
            return Failure{found.error()};
        // Kept in the member, so a retry after a failed read does not look the path up again.
        m_path = std::move(found).value();
    }
    RecoverableJSONFile::LoadResult<Records> loaded = RecoverableJSONFile::load(m_path, codec(), m_write);
    // Returning before `m_loaded` is set makes the next call read the file again, so a passing
    // read error does not stick.
    if (loaded.readFailed)
        return Failure{InviteOutboxError{InviteOutboxError::Code::Storage,
                                         loaded.issue ? loaded.issue->message : QString()}};
    m_loaded = true;
    m_records = loaded.value.value_or(Records());
    // Nothing clears this block later, so every change through this store object is refused with
    // the same reason, while the records stay readable.
    if (!loaded.allowsWrites)
        m_blocked = InviteOutboxError{InviteOutboxError::Code::Storage, loaded.issue ? loaded.issue->message : QString()};
    return m_blocked ? Result<void, InviteOutboxError>(Failure{*m_blocked}) : Result<void, InviteOutboxError>();
}

// Writes the whole list, not a difference. `m_records` is assigned last, so callers must pass an
// edited copy and leave the member alone; otherwise a failed write would leave memory ahead of the
// disk.
Result<void, InviteOutboxError> InviteOutboxStore::save(const Records &records)
{
    Result<void, RecoverableJSONFile::SaveFailure> saved =
        RecoverableJSONFile::save(records, m_path, codec(), true, {}, m_write);
    if (!saved)
        return Failure{InviteOutboxError{InviteOutboxError::Code::Storage, saved.error().description()}};
    m_records = records;
    return {};
}

QCoro::Task<Result<QList<InviteOutboxRecord>, InviteOutboxError>> InviteOutboxStore::records()
{
    QCoro::Task<Result<Records, InviteOutboxError>> running =
        m_queue.run([this]() -> Result<Records, InviteOutboxError> {
            Result<void, InviteOutboxError> loaded = loadOnce();
            // A blocked store has `m_loaded` set and passes this test, so its records can still be
            // listed.
            if (!loaded && !m_loaded)
                return Failure{loaded.error()};
            return m_records;
        });
    co_return co_await running;
}

QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> InviteOutboxStore::record(QString id)
{
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> running =
        m_queue.run([this, id]() -> Result<InviteOutboxRecord, InviteOutboxError> {
            Result<void, InviteOutboxError> loaded = loadOnce();
            if (!loaded && !m_loaded)
                return Failure{loaded.error()};
            const qsizetype index = indexOf(m_records, id);
            if (index < 0)
                return Failure{InviteOutboxError{InviteOutboxError::Code::NotFound, id}};
            return m_records[index];
        });
    co_return co_await running;
}

QCoro::Task<Result<void, InviteOutboxError>> InviteOutboxStore::prepare(InviteOutboxRecord record)
{
    QCoro::Task<Result<void, InviteOutboxError>> running =
        m_queue.run([this, record = std::move(record)]() mutable -> Result<void, InviteOutboxError> {
            Result<void, InviteOutboxError> loaded = loadOnce();
            if (!loaded)
                return loaded;
            // Matches a record in any state, tombstones included, so an operation id can be
            // prepared only once. It is tested before the source key, so repeating an id gives
            // AlreadyStarted.
            if (indexOf(m_records, record.id) >= 0)
                return Failure{InviteOutboxError{InviteOutboxError::Code::AlreadyStarted, record.id}};
            if (std::optional<InviteOutboxError> refused = sourceRefusal(m_records, record.sourceKey, record.id))
                return Failure{std::move(*refused)};
            // Overrides whatever the caller filled in: a new record starts as Prepared and with
            // its payload live.
            record.state = InviteOutboxRecord::State::Prepared;
            record.tombstone = false;
            Records next = m_records;
            next.append(std::move(record));
            return save(next);
        });
    co_return co_await running;
}

// Checks the state and writes the new one in a single queued job, which makes it a guard against
// double starts. If two callers both ask for Prepared to Sending, the first succeeds and the
// second finds Sending and gets AlreadyStarted.
QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>>
InviteOutboxStore::transition(QString id, QList<InviteOutboxRecord::State> from, InviteOutboxRecord::State to,
                              QString message, Date now)
{
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> running =
        m_queue.run([=, this]() -> Result<InviteOutboxRecord, InviteOutboxError> {
            Result<void, InviteOutboxError> loaded = loadOnce();
            if (!loaded)
                return Failure{loaded.error()};
            const qsizetype index = indexOf(m_records, id);
            if (index < 0)
                return Failure{InviteOutboxError{InviteOutboxError::Code::NotFound, id}};
            const InviteOutboxRecord &current = m_records[index];
            // A tombstone is refused whatever `from` lists, because compaction has emptied its
            // payload and nothing is left to send.
            if (current.tombstone || !from.contains(current.state)) {
                const bool started = current.state == InviteOutboxRecord::State::Sending;
                return Failure{InviteOutboxError{
                    started ? InviteOutboxError::Code::AlreadyStarted : InviteOutboxError::Code::WrongState, id}};
            }
            // A settled operation taken up again must own its source as a new one would.
            if (!current.isUnresolved() && InviteOutboxRecord::isUnresolved(to)) {
                // Another operation may have taken the source key after this one settled, so the
                // check made in `prepare` no longer holds.
                if (std::optional<InviteOutboxError> refused = sourceRefusal(m_records, current.sourceKey, id))
                    return Failure{std::move(*refused)};
            }
            Records next = m_records;
            next[index].state = to;
            next[index].message = message;
            next[index].updatedAt = now;
            Result<void, InviteOutboxError> saved = save(next);
            if (!saved)
                return Failure{saved.error()};
            // `save` has replaced `m_records`, so `current` must not be used any more. The index
            // still fits, since no record was added or moved.
            return m_records[index];
        });
    co_return co_await running;
}

// The age must be exceeded, not just reached. With `ageSeconds` 60 and `now` at 1000, a settled
// record updated at 940 stays and one updated at 939 is compacted.
QCoro::Task<Result<int, InviteOutboxError>> InviteOutboxStore::compactTerminalRecords(double ageSeconds, Date now)
{
    QCoro::Task<Result<int, InviteOutboxError>> running =
        m_queue.run([=, this]() -> Result<int, InviteOutboxError> {
            Result<void, InviteOutboxError> loaded = loadOnce();
            if (!loaded)
                return Failure{loaded.error()};
            Records next = m_records;
            int compacted = 0;
            for (InviteOutboxRecord &record : next) {
                if (record.tombstone || record.isUnresolved()
                    || now.secondsSinceReference() - record.updatedAt.secondsSinceReference() <= ageSeconds)
                    continue;
                record.tombstone = true;
                // Only the payload goes. The id, source key and state stay, so the record can
                // still be found and still tells whether the event was sent.
                record.payload = {};
                ++compacted;
            }
            // With nothing to compact the file is not rewritten.
            if (compacted == 0)
                return 0;
            Result<void, InviteOutboxError> saved = save(next);
            if (!saved)
                return Failure{saved.error()};
            return compacted;
        });
    co_return co_await running;
}

} // namespace talvor
