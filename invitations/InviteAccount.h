#pragma once

#include "core/Date.h"
#include "platform/secrets/SecretStore.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace talvor {

class UserDefaults;

// The channel an invitation goes through: an Exchange account (Exchange Web Services) or a
// CalDAV account. The raw texts ("exchange", "icloud") name the preferences and secret items.
enum class InviteProvider { Exchange, CalDAV };

QString rawValue(InviteProvider provider);
std::optional<InviteProvider> inviteProviderFrom(QStringView raw);
// "Exchange" or "CalDAV", the same in every language.
QString displayName(InviteProvider provider);

// Where a provider's account stands: nothing checked, a check running, signed in, or a check
// that failed with a message for the user.
struct InviteAccountStatus {
    enum class Kind { Idle, Checking, Verified, Failed };

    Kind kind = Kind::Idle;
    QString message;

    static InviteAccountStatus idle() { return {}; }
    static InviteAccountStatus checking() { return {Kind::Checking, {}}; }
    static InviteAccountStatus verified() { return {Kind::Verified, {}}; }
    static InviteAccountStatus failed(QString message) { return {Kind::Failed, std::move(message)}; }

    bool isVerified() const { return kind == Kind::Verified; }
    bool operator==(const InviteAccountStatus &) const = default;
};

// What a successful check stored in the secret service for one provider: JSON with
// "version", "email", "host" (absent when none), "sourceIdentifier", "password" and
// "verifiedAt" (seconds since 2001).
struct InviteCredential {
    int version = 2;
    QString email;
    std::optional<QString> host;
    QString sourceIdentifier;
    QString password;
    Date verifiedAt;

    QByteArray encoded() const;
    // None unless every key is there with its type and the e-mail and password are not empty.
    static std::optional<InviteCredential> decoded(const QByteArray &bytes);

    bool operator==(const InviteCredential &) const = default;
};

// The user's two invitation accounts: the e-mail, server and calendar account of each, kept
// in the preferences, the password in the desktop's secret service (service
// "com.ostrelvandrik.Talvor.invite", item = the provider's raw value), and the state of the
// last check. A change of a provider's e-mail, server or calendar account makes its last
// check stale: its generation moves on and its status returns to idle. Main thread.
class InviteAccount : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString exchangeEmail READ exchangeEmail WRITE setExchangeEmail NOTIFY exchangeChanged)
    Q_PROPERTY(QString exchangeHost READ exchangeHost WRITE setExchangeHost NOTIFY exchangeChanged)
    Q_PROPERTY(QString calDAVEmail READ calDAVEmail WRITE setCalDAVEmail NOTIFY calDAVChanged)
    Q_PROPERTY(QString calDAVServer READ calDAVServer WRITE setCalDAVServer NOTIFY calDAVChanged)
    Q_PROPERTY(int calDAVCalendarCount READ calDAVCalendarCount NOTIFY calDAVChanged)

public:
    static inline const QString secretService = QStringLiteral("com.ostrelvandrik.Talvor.invite");
    // The CalDAV server a new account starts with.
    static inline const QString defaultCalDAVServer = QStringLiteral("https://caldav.icloud.com/");

    InviteAccount(UserDefaults &defaults, const SecretStore &secrets, QObject *parent = nullptr);

    QString exchangeEmail() const { return m_exchangeEmail; }
    QString exchangeHost() const { return m_exchangeHost; }
    QString calDAVEmail() const { return m_calDAVEmail; }
    // The base address of the CalDAV service ("https://host[:port]/").
    QString calDAVServer() const { return m_calDAVServer; }
    std::optional<QString> exchangeSourceIdentifier() const { return m_exchangeSource; }
    std::optional<QString> calDAVSourceIdentifier() const { return m_calDAVSource; }
    int calDAVCalendarCount() const { return m_calDAVCalendarCount; }
    // Whether the CalDAV server sends the invitations itself, as its last check found; none
    // before a check of this run.
    std::optional<bool> calDAVSchedules() const { return m_calDAVSchedules; }
    // The hosts the user confirmed for the CalDAV server, trusted besides its own site; a
    // change of server forgets them.
    QStringList calDAVConfirmedHosts() const { return m_calDAVConfirmedHosts; }
    // The host outside the server's site that its last check was sent on to; empty when none.
    QString calDAVRefusedHost() const { return m_calDAVRefusedHost; }

    void setExchangeEmail(const QString &email);
    void setExchangeHost(const QString &host);
    void setCalDAVEmail(const QString &email);
    void setCalDAVServer(const QString &server);
    void setSourceIdentifier(InviteProvider provider, const std::optional<QString> &identifier);
    void setCalDAVCalendarCount(int count);
    void setCalDAVSchedules(bool schedules);
    void setCalDAVRefusedHost(const QString &host);
    // Trusts the refused host from now on; its check is stale.
    void confirmCalDAVRefusedHost();

    QString email(InviteProvider provider) const;
    std::optional<QString> sourceIdentifier(InviteProvider provider) const;
    InviteAccountStatus status(InviteProvider provider) const;
    void setStatus(InviteProvider provider, const InviteAccountStatus &status);
    int verificationGeneration(InviteProvider provider) const { return m_generation.value(provider, 0); }

    // The provider's check is stale: its generation moves on, its status becomes idle.
    void invalidateVerification(InviteProvider provider);
    // A check starts: its generation moves on, its status becomes checking; the new generation.
    int beginVerification(InviteProvider provider);

    // The stored credential, or none: no readable item, or a sign-out of the provider that
    // could not delete it is pending.
    QCoro::Task<std::optional<InviteCredential>> loadCredential(InviteProvider provider) const;
    // Whether the provider's item exists, pending sign-out or not.
    QCoro::Task<bool> hasStoredCredential(InviteProvider provider) const;
    // Stores the credential of a successful check and clears a pending sign-out; false when
    // the secret service did not take it (nothing else changes then).
    QCoro::Task<bool> saveCredential(InviteProvider provider, InviteCredential credential);
    // Resets the provider's check and deletes its item; when that fails, the sign-out stays
    // pending (so the item is never used) and the status says so. The e-mail, server and
    // calendar account stay.
    QCoro::Task<bool> signOut(InviteProvider provider);
    // Both providers, Exchange first; true when both deletions succeeded.
    QCoro::Task<bool> signOutAll();
    // A sign-out is waiting for the secret service; `signOutsEnded` follows when none is.
    bool signingOut() const { return m_signOuts > 0; }

    // The trimmed address when it is one an account can use: at most 254 bytes, no white
    // space or control character, none of ?&#%, one "@" between a local part of at most 64
    // bytes of the allowed characters without a leading, trailing or doubled dot, and a host
    // `normalizedHost` accepts. The host is lower-cased.
    static std::optional<QString> normalizedEmail(const QString &text);
    // The lower-cased host name when it is a valid DNS name (labels of letters, digits and
    // inner hyphens, each at most 63 bytes, at most 253 in all; international names by their
    // ASCII form), else none.
    static std::optional<QString> normalizedHost(const QString &text);

Q_SIGNALS:
    void exchangeChanged();
    void calDAVChanged();
    void statusChanged(InviteProvider provider);
    void signOutsEnded();

private:
    void setText(QString &field, const QString &key, const QString &value, InviteProvider provider);
    QString signOutPendingKey(InviteProvider provider) const;
    void emitChanged(InviteProvider provider);
    void endSignOut();

    UserDefaults &m_defaults;
    const SecretStore &m_secrets;
    QString m_exchangeEmail;
    QString m_exchangeHost;
    QString m_calDAVEmail;
    QString m_calDAVServer;
    std::optional<QString> m_exchangeSource;
    std::optional<QString> m_calDAVSource;
    int m_calDAVCalendarCount = 0;
    std::optional<bool> m_calDAVSchedules;
    QStringList m_calDAVConfirmedHosts;
    QString m_calDAVRefusedHost;
    InviteAccountStatus m_exchangeStatus;
    InviteAccountStatus m_calDAVStatus;
    QMap<InviteProvider, int> m_generation;
    int m_signOuts = 0;
};

} // namespace talvor
