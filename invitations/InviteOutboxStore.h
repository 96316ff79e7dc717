#pragma once

#include "core/Result.h"
#include "core/async/SerialQueue.h"
#include "invitations/InviteOutboxRecord.h"
#include "links/storage/RecoverableJSONFile.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// Why the outbox refused or failed a change.
struct InviteOutboxError {
    enum class Code {
        // The file could not be read or written; nothing changed.
        Storage,
        // The operation is in the outbox and not waiting to be sent.
        AlreadyStarted,
        // Another unresolved operation owns the same source key.
        SourceOwned,
        // The source key was already sent (or a sent operation of it was compacted).
        SourceSent,
        NotFound,
        // The record is not in a state the change starts from.
        WrongState,
    };

    Code code = Code::Storage;
    QString detail;

    // In the interface language.
    QString description() const;

    bool operator==(const InviteOutboxError &) const = default;
};

// The durable outbox of invitation sends, "invite-outbox.json" in the data folder: every
// change is written (with its backup, through RecoverableJSONFile) before it is adopted, so a
// send is on the disk as prepared before any request and as sending before the request
// leaves. A record is never removed; after its age a settled one becomes a tombstone. A
// serial store: the calls run one at a time on its own thread; the file is read on first use.
class InviteOutboxStore {
public:
    static inline const QString fileName = QStringLiteral("invite-outbox.json");

    // An empty `path` is the outbox of the data folder, found at first use.
    explicit InviteOutboxStore(QString path = {},
                               RecoverableJSONFile::DurableWrite write = RecoverableJSONFile::writeDurably);
    // The outbox of the data folder.
    static Result<QString, InviteOutboxError> defaultPath();

    // Every record, in the order they were prepared.
    QCoro::Task<Result<QList<InviteOutboxRecord>, InviteOutboxError>> records();
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> record(QString id);

    // Records a new operation as prepared. Refused when its id is already there, when another
    // unresolved operation owns its source key, or when its source key was sent already.
    QCoro::Task<Result<void, InviteOutboxError>> prepare(InviteOutboxRecord record);
    // Moves a record from one of `from` to `to`, with the message and the time of the change.
    // A settled record taken up again is refused like a new one while its source key is
    // another operation's.
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> transition(QString id,
                                                                          QList<InviteOutboxRecord::State> from,
                                                                          InviteOutboxRecord::State to, QString message,
                                                                          Date now);
    // Settled records whose last change is more than `ageSeconds` before `now` become
    // tombstones; how many did.
    QCoro::Task<Result<int, InviteOutboxError>> compactTerminalRecords(double ageSeconds, Date now);

private:
    Result<void, InviteOutboxError> loadOnce();
    Result<void, InviteOutboxError> save(const QList<InviteOutboxRecord> &records);

    // Touched on the queue's thread only once the store is in use.
    QString m_path;
    RecoverableJSONFile::DurableWrite m_write;
    SerialQueue m_queue;
    // Touched on the queue's thread only.
    bool m_loaded = false;
    std::optional<InviteOutboxError> m_blocked;
    QList<InviteOutboxRecord> m_records;
};

} // namespace talvor
