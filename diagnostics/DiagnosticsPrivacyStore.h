#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace talvor {

// The installation's diagnostics token and whether a request to erase what was sent under
// it still waits for the service's confirmation, in "PrivateDiagnosticsV3/identity.json" below
// the diagnostics base folder. The token never leaves this file but in the token header of
// the diagnostics requests. Main thread only.
class DiagnosticsPrivacyStore {
public:
    struct State {
        std::optional<QString> token;
        bool pendingErasure = false;

        bool operator==(const State &) const = default;
    };

    // The store over `directory`. A missing file is an empty state; a file that cannot be
    // read, decoded or trusted (a malformed token, an erasure pending without a token) is an
    // error and stays on disk untouched.
    static Result<std::unique_ptr<DiagnosticsPrivacyStore>, FileError> open(const QString &directory);

    const QString &file() const { return m_file; }
    const State &state() const { return m_state; }

    // Writes the two facts (the folder 0700, the file 0600, atomically and durably) and only
    // then adopts them.
    Result<void, FileError> save(const std::optional<QString> &token, bool pendingErasure);
    // The held token, or a new one of 32 random bytes in lower-case hexadecimal, saved first.
    Result<QString, FileError> ensureToken();

    // The installation identifier of a token: the first 16 bytes of its SHA-256, marked as a
    // version 4, RFC 4122 variant UUID.
    static QUuid installationID(const QString &token);
    // Exactly 64 characters, each "0"-"9" or "a"-"f".
    static bool isValidToken(const QString &token);

private:
    DiagnosticsPrivacyStore(QString file, State state) : m_file(std::move(file)), m_state(std::move(state)) {}

    const QString m_file;
    State m_state;
};

} // namespace talvor
