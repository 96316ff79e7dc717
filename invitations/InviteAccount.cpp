/*
 * Keeps the settings and check state of two invitation accounts in memory and writes edits through
 * to the preferences, while passwords travel as JSON to the secret store. A setter that really
 * changes an e-mail, server or calendar account updates the field first, then the preference, then
 * makes the running or finished check stale, and signals last. The credential coroutines share one
 * pending flag per provider in the preferences, which hides an item that a sign-out could not
 * delete until a later save or sign-out succeeds. The setters store text as given; the static
 * normalizers at the end are separate steps for callers.
 */
#include "invitations/InviteAccount.h"

#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <tuple>

namespace talvor {

namespace {

// The constructor and `setSourceIdentifier` both build the preference key here, so reading and
// writing agree. A changed text would leave a stored choice unread.
QString sourceKey(InviteProvider provider)
{
    return provider == InviteProvider::Exchange ? QStringLiteral("invite.exchangeSourceIdentifier")
                                                : QStringLiteral("invite.icloudSourceIdentifier");
}

const QString confirmedHostsKey = QStringLiteral("invite.icloudConfirmedHosts");

QString signOutFailedText()
{
    return localized(u"Не удалось удалить пароль из связки ключей. Разблокируйте связку ключей и повторите выход.",
                     u"The password couldn't be deleted from the keyring. Unlock the keyring and try signing out again.");
}

// ASCII only: an accented letter, or either half of a surrogate pair, falls outside the ranges and
// the list and is refused.
bool isLocalPartCharacter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"!$'*+-/=^_`{|}~.").contains(QChar(c));
}

} // namespace

// Names the secret item and is part of the pending sign-out key, so changing a text would cut the
// account off from its stored password. `inviteProviderFrom` must accept the same texts.
QString rawValue(InviteProvider provider)
{
    return provider == InviteProvider::Exchange ? QStringLiteral("exchange") : QStringLiteral("icloud");
}

// The match is exact and case-sensitive: "icloud" gives CalDAV, while "iCloud" or the display name
// "CalDAV" gives none.
std::optional<InviteProvider> inviteProviderFrom(QStringView raw)
{
    if (raw == u"exchange")
        return InviteProvider::Exchange;
    if (raw == u"icloud")
        return InviteProvider::CalDAV;
    return std::nullopt;
}

QString displayName(InviteProvider provider)
{
    return provider == InviteProvider::Exchange ? QStringLiteral("Exchange") : QStringLiteral("CalDAV");
}

QByteArray InviteCredential::encoded() const
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("sourceIdentifier"), sourceIdentifier},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("verifiedAt"), verifiedAt.secondsSinceReference()}};
    // The key is left out rather than written as null, because `decoded` takes a missing host or a
    // string but refuses a JSON null.
    if (host)
        object.insert(QStringLiteral("host"), *host);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Bytes that don't parse give a null document, which is no object, so they end as none like a
// wrong shape does. The version must be a number but its value isn't compared with anything.
std::optional<InviteCredential> InviteCredential::decoded(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue email = object.value(QLatin1String("email"));
    const QJsonValue source = object.value(QLatin1String("sourceIdentifier"));
    const QJsonValue password = object.value(QLatin1String("password"));
    const QJsonValue verifiedAt = object.value(QLatin1String("verifiedAt"));
    const QJsonValue host = object.value(QLatin1String("host"));
    if (!version.isDouble() || !email.isString() || !source.isString() || !password.isString()
        || !verifiedAt.isDouble() || !(host.isUndefined() || host.isString()))
        return std::nullopt;
    InviteCredential credential;
    credential.version = version.toInt();
    credential.email = email.toString();
    credential.sourceIdentifier = source.toString();
    credential.password = password.toString();
    credential.verifiedAt = Date(verifiedAt.toDouble());
    if (host.isString())
        credential.host = host.toString();
    // An empty `sourceIdentifier` still passes; just the e-mail and password must have content.
    if (credential.email.isEmpty() || credential.password.isEmpty())
        return std::nullopt;
    return credential;
}

// Fills the fields directly, without signals or writes back. Both references are kept, so the
// preferences and the secret store must outlive this object. Statuses start idle, and the calendar
// count and scheduling answer aren't restored.
InviteAccount::InviteAccount(UserDefaults &defaults, const SecretStore &secrets, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_secrets(secrets)
{
    m_exchangeEmail = defaults.string(QStringLiteral("exchangeEmail")).value_or(QString());
    m_exchangeHost = defaults.string(QStringLiteral("exchangeHost")).value_or(QString());
    m_calDAVEmail = defaults.string(QStringLiteral("icloudEmail")).value_or(QString());
    m_calDAVServer = defaults.string(QStringLiteral("icloudServer")).value_or(defaultCalDAVServer);
    m_exchangeSource = defaults.string(sourceKey(InviteProvider::Exchange));
    m_calDAVSource = defaults.string(sourceKey(InviteProvider::CalDAV));
    if (const std::optional<QStringList> hosts = defaults.stringArray(confirmedHostsKey))
        m_calDAVConfirmedHosts = *hosts;
}

void InviteAccount::emitChanged(InviteProvider provider)
{
    if (provider == InviteProvider::Exchange)
        Q_EMIT exchangeChanged();
    else
        Q_EMIT calDAVChanged();
}

// `field` is one of the members, changed in place. Setting an equal text returns early, so a
// verified status survives it. The result of the preference write is ignored: the new value holds
// in memory either way.
void InviteAccount::setText(QString &field, const QString &key, const QString &value, InviteProvider provider)
{
    if (field == value)
        return;
    field = value;
    std::ignore = m_defaults.set(key, DefaultsValue(value));
    invalidateVerification(provider);
    emitChanged(provider);
}

void InviteAccount::setExchangeEmail(const QString &email)
{
    setText(m_exchangeEmail, QStringLiteral("exchangeEmail"), email, InviteProvider::Exchange);
}

void InviteAccount::setExchangeHost(const QString &host)
{
    setText(m_exchangeHost, QStringLiteral("exchangeHost"), host, InviteProvider::Exchange);
}

void InviteAccount::setCalDAVEmail(const QString &email)
{
    setText(m_calDAVEmail, QStringLiteral("icloudEmail"), email, InviteProvider::CalDAV);
}

void InviteAccount::setCalDAVServer(const QString &server)
{
    // This comparison needs the old server, so it must come before `setText` overwrites it.
    // Clearing the hosts first also means that listeners to the change signal already see the new
    // server without the old one's trusted hosts.
    if (server != m_calDAVServer && !m_calDAVConfirmedHosts.isEmpty()) {
        m_calDAVConfirmedHosts.clear();
        std::ignore = m_defaults.remove(confirmedHostsKey);
    }
    m_calDAVRefusedHost.clear();
    setText(m_calDAVServer, QStringLiteral("icloudServer"), server, InviteProvider::CalDAV);
}

void InviteAccount::setCalDAVRefusedHost(const QString &host)
{
    if (m_calDAVRefusedHost == host)
        return;
    m_calDAVRefusedHost = host;
    Q_EMIT calDAVChanged();
}

void InviteAccount::confirmCalDAVRefusedHost()
{
    if (m_calDAVRefusedHost.isEmpty())
        return;
    // A host already in the list isn't added twice, but the check still becomes stale below.
    if (!m_calDAVConfirmedHosts.contains(m_calDAVRefusedHost)) {
        m_calDAVConfirmedHosts.append(m_calDAVRefusedHost);
        std::ignore = m_defaults.set(confirmedHostsKey, DefaultsValue(m_calDAVConfirmedHosts));
    }
    m_calDAVRefusedHost.clear();
    invalidateVerification(InviteProvider::CalDAV);
    Q_EMIT calDAVChanged();
}

void InviteAccount::setSourceIdentifier(InviteProvider provider, const std::optional<QString> &identifier)
{
    std::optional<QString> &field = provider == InviteProvider::Exchange ? m_exchangeSource : m_calDAVSource;
    if (field == identifier)
        return;
    field = identifier;
    // None removes the key instead of storing an empty text, so the next start reads none again.
    if (identifier)
        std::ignore = m_defaults.set(sourceKey(provider), DefaultsValue(*identifier));
    else
        std::ignore = m_defaults.remove(sourceKey(provider));
    invalidateVerification(provider);
    emitChanged(provider);
}

void InviteAccount::setCalDAVCalendarCount(int count)
{
    if (m_calDAVCalendarCount == count)
        return;
    m_calDAVCalendarCount = count;
    Q_EMIT calDAVChanged();
}

// The field starts as none, which differs from false, so a first answer of false is stored and
// signalled too. As a finding of a check, it leaves the generation alone.
void InviteAccount::setCalDAVSchedules(bool schedules)
{
    if (m_calDAVSchedules == schedules)
        return;
    m_calDAVSchedules = schedules;
    Q_EMIT calDAVChanged();
}

QString InviteAccount::email(InviteProvider provider) const
{
    return provider == InviteProvider::Exchange ? m_exchangeEmail : m_calDAVEmail;
}

std::optional<QString> InviteAccount::sourceIdentifier(InviteProvider provider) const
{
    return provider == InviteProvider::Exchange ? m_exchangeSource : m_calDAVSource;
}

InviteAccountStatus InviteAccount::status(InviteProvider provider) const
{
    return provider == InviteProvider::Exchange ? m_exchangeStatus : m_calDAVStatus;
}

// Equality covers the message as well, so a second failure with another text is signalled while an
// identical one is not. The generation doesn't move here.
void InviteAccount::setStatus(InviteProvider provider, const InviteAccountStatus &status)
{
    InviteAccountStatus &field = provider == InviteProvider::Exchange ? m_exchangeStatus : m_calDAVStatus;
    if (field == status)
        return;
    field = status;
    Q_EMIT statusChanged(provider);
}

// The generation moves even when the status is already idle. Example: a check begins and gets 1,
// the user edits the server and the generation becomes 2; whoever holds 1 can compare it with
// `verificationGeneration` and drop the late result.
void InviteAccount::invalidateVerification(InviteProvider provider)
{
    m_generation[provider] = verificationGeneration(provider) + 1;
    setStatus(provider, InviteAccountStatus::idle());
}

// Starting again during a check gives a new number, which makes the earlier one stale, but sends
// no status signal because the status is already checking.
int InviteAccount::beginVerification(InviteProvider provider)
{
    const int generation = verificationGeneration(provider) + 1;
    m_generation[provider] = generation;
    setStatus(provider, InviteAccountStatus::checking());
    return generation;
}

// For Exchange this gives "invite.exchange.signOutPending".
QString InviteAccount::signOutPendingKey(InviteProvider provider) const
{
    return QStringLiteral("invite.") + rawValue(provider) + QStringLiteral(".signOutPending");
}

QCoro::Task<std::optional<InviteCredential>> InviteAccount::loadCredential(InviteProvider provider) const
{
    // Checked before the store is asked, so an item left by a failed deletion isn't handed out
    // even though it can still be read.
    if (m_defaults.boolean(signOutPendingKey(provider)))
        co_return std::nullopt;
    QCoro::Task<SecretResult> reading = m_secrets.read(rawValue(provider));
    const SecretResult result = co_await reading;
    if (!result.ok())
        co_return std::nullopt;
    co_return InviteCredential::decoded(result.data);
}

// Reports a successful read without decoding, so it can be true where `loadCredential` gives none.
QCoro::Task<bool> InviteAccount::hasStoredCredential(InviteProvider provider) const
{
    QCoro::Task<SecretResult> reading = m_secrets.read(rawValue(provider));
    const SecretResult result = co_await reading;
    co_return result.ok();
}

QCoro::Task<bool> InviteAccount::saveCredential(InviteProvider provider, InviteCredential credential)
{
    QCoro::Task<SecretResult> writing = m_secrets.write(rawValue(provider), credential.encoded());
    const SecretResult result = co_await writing;
    if (!result.ok())
        co_return false;
    // Cleared after the write has succeeded. Clearing it earlier would let a failed write bring
    // the old, signed-out item back into use.
    std::ignore = m_defaults.set(signOutPendingKey(provider), DefaultsValue(false));
    co_return true;
}

// The count rises and the check becomes stale before the first suspension, so code that runs
// during the wait sees both.
QCoro::Task<bool> InviteAccount::signOut(InviteProvider provider)
{
    ++m_signOuts;
    invalidateVerification(provider);
    QCoro::Task<SecretResult> removing = m_secrets.remove(rawValue(provider));
    const SecretResult result = co_await removing;
    // Written on success too, so a retry that works clears the flag of an earlier failure.
    std::ignore = m_defaults.set(signOutPendingKey(provider), DefaultsValue(!result.ok()));
    if (!result.ok())
        setStatus(provider, InviteAccountStatus::failed(signOutFailedText()));
    // Comes after the flag and the failed status are set, so receivers of `signOutsEnded` find the
    // final state.
    endSignOut();
    co_return result.ok();
}

QCoro::Task<bool> InviteAccount::signOutAll()
{
    // Counted as one, so that nobody sees the sign-outs ended between the two providers.
    ++m_signOuts;
    QCoro::Task<bool> exchange = signOut(InviteProvider::Exchange);
    // Awaited in full before CalDAV starts, and its result is just kept: a failed Exchange
    // deletion doesn't stop the CalDAV one.
    const bool exchangeDone = co_await exchange;
    QCoro::Task<bool> calDAV = signOut(InviteProvider::CalDAV);
    const bool calDAVDone = co_await calDAV;
    endSignOut();
    co_return exchangeDone && calDAVDone;
}

// Signals when the last open sign-out ends. In `signOutAll` the count runs 1, 2, 1, 2, 1, 0, which
// gives one signal unless another sign-out is still open.
void InviteAccount::endSignOut()
{
    if (--m_signOuts == 0)
        Q_EMIT signOutsEnded();
}

// The rules are tested on the ASCII form, but the lower-cased text itself is returned:
// "Bücher.example" is tested as "xn--bcher-kva.example" and comes back as "bücher.example".
// Nothing is trimmed, and a port is refused because of its colon.
std::optional<QString> InviteAccount::normalizedHost(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray ace = QUrl::toAce(text.toLower());
    if (ace.isEmpty() || ace.size() > 253)
        return std::nullopt;
    const QList<QByteArray> labels = ace.split('.');
    for (const QByteArray &label : labels) {
        // An empty label comes from a doubled or trailing dot, so "example.com." is refused. A
        // single label such as "localhost" passes.
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
            return std::nullopt;
        for (char c : label) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                return std::nullopt;
        }
    }
    return text.toLower();
}

std::optional<QString> InviteAccount::normalizedEmail(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.toUtf8().size() > 254)
        return std::nullopt;
    // Runs over the whole address, host included. Format characters such as a zero-width space are
    // invisible, and `normalizedHost` returns its text rather than the ASCII form, so they must be
    // stopped here.
    for (QChar c : trimmed) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || QStringView(u"?&#%").contains(c))
            return std::nullopt;
    }
    // "ann" splits into one part and "a@b@c" into three, both refused. "ann@" gives two, and its
    // empty host fails in `normalizedHost`.
    const QStringList parts = trimmed.split(u'@');
    if (parts.size() != 2)
        return std::nullopt;
    const QString &local = parts[0];
    if (local.isEmpty() || local.toUtf8().size() > 64 || local.startsWith(u'.') || local.endsWith(u'.')
        || local.contains(QLatin1String("..")))
        return std::nullopt;
    for (QChar c : local) {
        if (!isLocalPartCharacter(c.unicode()))
            return std::nullopt;
    }
    const std::optional<QString> host = normalizedHost(parts[1]);
    if (!host)
        return std::nullopt;
    return local + u'@' + *host;
}

} // namespace talvor
