#pragma once

#include "core/Result.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace talvor {

// The record of edits that can give an event a new identity (a move to another calendar, a
// switch between all-day and timed, a change of the repetition), kept in
// "event-identity-edits-v1.json" so that links and planning data can follow the event. A
// receipt is recorded before the store write (open), completed with the identity the event
// has afterwards, and adopted (dropped) once its readers applied it. Every operation reads,
// checks and writes the whole file; a file that is not exactly in the written form blocks the
// journal until it is repaired. Main thread only.
class EventIdentityJournal {
public:
    struct Endpoint {
        EventLinkIdentity identity;
        // The kind of account of the event's calendar ("local", "caldav", ...); never empty.
        QString provider;
        // Informative only.
        std::optional<QString> title;

        bool operator==(const Endpoint &) const = default;
    };

    struct Receipt {
        QUuid id;
        Endpoint before;
        // None while the receipt is open.
        std::optional<Endpoint> after;

        bool operator==(const Receipt &) const = default;
    };

    struct State {
        qint64 version = 1;
        // In the order of recording.
        QList<Receipt> receipts;

        bool operator==(const State &) const = default;
    };

    struct Error {
        enum class Kind {
            // The journal cannot be used (the file is damaged, not valid or not in the written
            // form; `path` names it), or the receipt named is missing or in another state.
            Invalid,
            // An open receipt already exists for the identity.
            Conflict,
            // The file could not be located, read or written; `detail` says why.
            Storage,
        };

        Kind kind = Kind::Invalid;
        QString path;
        QString detail;

        QString description() const;
        bool operator==(const Error &) const = default;
    };

    // `file` replaces "event-identity-edits-v1.json" in the data folder.
    explicit EventIdentityJournal(std::optional<QString> file = std::nullopt);

    // No file gives version 1 without receipts.
    Result<State, Error> load() const;
    Result<void, Error> save(const State &state) const;

    // Appends an open receipt for the event as it is before the edit.
    Result<QUuid, Error> recordEdit(const Endpoint &before) const;
    // Completes the open receipt; drops it when identity and provider stayed the same.
    Result<void, Error> updateReceipt(const QUuid &id, const Endpoint &after) const;
    // Drops the open receipt after a failed store write.
    Result<void, Error> removeReceipt(const QUuid &id) const;
    // Drops a completed receipt, as its reader loaded it, once applied.
    Result<void, Error> adoptReceipt(const Receipt &receipt) const;

    // Version 1, unique ids, well-formed identities and non-empty providers.
    static Result<void, Error> validateReceipts(const State &state);

private:
    Result<QString, Error> location() const;
    // Loads, edits and saves the whole journal; nothing is written when the edit fails.
    Result<void, Error> change(const std::function<Result<void, Error>(State &)> &edit) const;

    std::optional<QString> m_file;
};

} // namespace talvor
