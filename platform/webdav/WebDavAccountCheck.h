#pragma once

#include "platform/webdav/WebDavEndpoint.h"

#include <QString>

namespace talvor {

// What a check of a sync server found, in the order it is checked.
enum class WebDavCheckOutcome {
    Usable,
    // Not an http or https address with a host.
    InvalidAddress,
    // Plain http to another computer that the user did not confirm.
    InsecureUnconfirmed,
    // No answer: no such host, no network, or no answer in time.
    Unreachable,
    // The computer answered, but nothing listens at that port.
    ConnectionRefused,
    // The certificate or the TLS handshake failed.
    TlsFailed,
    // The server refused the user name or password.
    CredentialsRefused,
    // The server answers, but not as a WebDAV server (no listing of the folder).
    NotWebDav,
    // The folder cannot be created or written.
    NoWriteAccess,
    // The server lets a create-only write replace a file (If-None-Match ignored).
    IgnoresConditionalWrites,
};

struct WebDavCheckResult {
    WebDavCheckOutcome outcome = WebDavCheckOutcome::Usable;
    // What the server or the network said, for the record; never holds the password.
    QString detail;

    // One sentence for the user, in the interface language, naming what is wrong.
    QString description() const;
};

// Checks that a sync server can hold Talvor's data: reaches it, lists the folder (creating it
// when it is missing), writes a probe file twice create-only and removes it. Blocks; runs on
// any thread.
WebDavCheckResult checkWebDavServer(const WebDavEndpoint &endpoint);

} // namespace talvor
