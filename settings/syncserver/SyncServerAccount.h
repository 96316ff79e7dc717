#pragma once

#include "platform/secrets/SecretStore.h"
#include "platform/webdav/WebDavAccountCheck.h"
#include "platform/webdav/WebDavEndpoint.h"

#include <QCoroTask>
#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

namespace talvor {

class UserDefaults;

// What the user types for a sync server.
struct SyncServerEntry {
    QString address;
    QString user;
    QString password;
    QString folder;
    // Plain http to another computer, which the user allowed.
    bool allowsHttp = false;

    WebDavEndpoint endpoint() const;
};

// How a sign-in ended: the server's check, and whether the account was kept.
struct SyncServerSignIn {
    WebDavCheckResult check;
    bool kept = false;

    // One sentence for the user, in the interface language.
    QString message() const;
};

// The sync server account: the address, user name, folder and http consent kept in the
// preferences, the password in the desktop's secret service only (service
// "com.ostrelvandrik.Talvor.sync", item "webdav"). An account is kept only after a check found
// the server usable; without one, notes, links and schedules stay on this computer. The
// interface thread owns it; `endpoint` may be read from any thread.
class SyncServerAccount : public QObject {
    Q_OBJECT

public:
    static inline const QString secretService = QStringLiteral("com.ostrelvandrik.Talvor.sync");

    SyncServerAccount(UserDefaults &defaults, const SecretStore &secrets, QObject *parent = nullptr);

    // Reads the password of the stored account; until it is in, there is no account.
    QCoro::Task<> load();

    bool isSignedIn() const;
    // The stored entry without its password.
    SyncServerEntry storedEntry() const;
    // The account's server now; none without an account. Any thread.
    std::optional<WebDavEndpoint> endpoint() const;

    // Checks the server (on a thread of its own) and, when it is usable, keeps the account: the
    // password in the secret service first, then the rest. A usable server whose password the
    // secret service did not take keeps nothing and says so.
    QCoro::Task<SyncServerSignIn> signIn(SyncServerEntry entry);
    // Checks the stored account's server again; changes nothing.
    QCoro::Task<WebDavCheckResult> check() const;
    // Forgets the account and deletes its password; false when the secret service did not
    // delete it (the account is forgotten all the same).
    QCoro::Task<bool> signOut();

    // What the secret service said when it last failed, for the pane; empty when it did not.
    QString secretProblem() const { return m_secretProblem; }

Q_SIGNALS:
    // Signed in, signed out, or another server.
    void accountChanged();

private:
    void setPassword(std::optional<QString> password);

    UserDefaults &m_defaults;
    const SecretStore &m_secrets;
    mutable QMutex m_mutex;
    std::optional<WebDavEndpoint> m_endpoint;
    QString m_secretProblem;
};

} // namespace talvor
