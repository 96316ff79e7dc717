/*
 * Signs in to a WebDAV server and keeps the account in two places: address, user, folder and the
 * HTTP flag in the defaults, the password in the secret store. setPassword() joins both into the
 * endpoint held in memory, and having that endpoint is what being signed in means. load() rebuilds
 * it from what was stored, signIn() checks the server before storing, and signOut() clears both
 * places. The endpoint is guarded by a mutex; the coroutines suspend while the server or the
 * secret store answers.
 */
#include "settings/syncserver/SyncServerAccount.h"

#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace talvor {
namespace {

const QString addressKey = QStringLiteral("SyncServerAddress");
const QString userKey = QStringLiteral("SyncServerUser");
const QString folderKey = QStringLiteral("SyncServerFolder");
const QString httpKey = QStringLiteral("SyncServerAllowsHttp");
const QString secretKey = QStringLiteral("webdav");

} // namespace

WebDavEndpoint SyncServerEntry::endpoint() const
{
    WebDavEndpoint endpoint;
    endpoint.folderURL = WebDavEndpoint::joined(address, folder);
    // The user is trimmed, but the password is taken as typed, since spaces may belong to it.
    endpoint.user = user.trimmed();
    endpoint.password = password;
    endpoint.insecureConfirmed = allowsHttp;
    return endpoint;
}

SyncServerAccount::SyncServerAccount(UserDefaults &defaults, const SecretStore &secrets, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_secrets(secrets)
{
}

SyncServerEntry SyncServerAccount::storedEntry() const
{
    // The password stays empty here; setPassword() fills it in.
    return {m_defaults.string(addressKey).value_or(QString()), m_defaults.string(userKey).value_or(QString()), {},
            m_defaults.string(folderKey).value_or(QString()), m_defaults.boolean(httpKey)};
}

bool SyncServerAccount::isSignedIn() const
{
    QMutexLocker lock(&m_mutex);
    return m_endpoint.has_value();
}

std::optional<WebDavEndpoint> SyncServerAccount::endpoint() const
{
    QMutexLocker lock(&m_mutex);
    return m_endpoint;
}

void SyncServerAccount::setPassword(std::optional<QString> password)
{
    std::optional<WebDavEndpoint> endpoint;
    if (password) {
        SyncServerEntry entry = storedEntry();
        entry.password = *password;
        endpoint = entry.endpoint();
    }
    {
        // The lock ends before the signal: a directly connected slot that calls endpoint() would
        // otherwise lock the mutex a second time on the same thread.
        QMutexLocker lock(&m_mutex);
        m_endpoint = std::move(endpoint);
    }
    Q_EMIT accountChanged();
}

QCoro::Task<> SyncServerAccount::load()
{
    if (storedEntry().address.isEmpty())
        co_return;
    QCoro::Task<SecretResult> reading = m_secrets.read(secretKey);
    const SecretResult read = co_await reading;
    if (!read.ok()) {
        // A missing password is merely a signed-out state; other errors keep their detail.
        if (read.error != SecretError::NotFound)
            m_secretProblem = read.detail;
        co_return;
    }
    setPassword(QString::fromUtf8(read.data));
}

QString SyncServerSignIn::message() const
{
    if (check.outcome != WebDavCheckOutcome::Usable)
        return check.description();
    if (!kept)
        return localized(u"Сервер подходит, но связка ключей рабочего стола не сохранила пароль, поэтому ничего не "
                         u"сохранено. Разблокируйте связку ключей и попробуйте снова.",
                         u"The server is usable, but the desktop's keyring did not keep the password, so nothing was "
                         u"saved. Unlock the keyring and try again.");
    return localized(u"Вход выполнен. Заметки, связи и слоты синхронизируются через этот сервер.",
                     u"Signed in. Notes, links and schedules sync through this server.");
}

QCoro::Task<SyncServerSignIn> SyncServerAccount::signIn(SyncServerEntry entry)
{
    const WebDavEndpoint endpoint = entry.endpoint();
    // Runs on a pool thread with its own copy of the endpoint, so the caller's thread is not
    // blocked.
    QFuture<WebDavCheckResult> checking = QtConcurrent::run([endpoint] { return checkWebDavServer(endpoint); });
    WebDavCheckResult result = co_await checking;
    if (result.outcome != WebDavCheckOutcome::Usable)
        co_return SyncServerSignIn{result, false};
    // The password goes first: when the secret store refuses it, the saved address, user and
    // folder and the current endpoint stay as they were.
    QCoro::Task<SecretResult> writing = m_secrets.write(secretKey, entry.password.toUtf8());
    const SecretResult written = co_await writing;
    if (!written.ok()) {
        m_secretProblem = written.detail;
        co_return SyncServerSignIn{result, false};
    }
    m_secretProblem.clear();
    std::ignore = m_defaults.set(addressKey, entry.address.trimmed());
    std::ignore = m_defaults.set(userKey, entry.user.trimmed());
    std::ignore = m_defaults.set(folderKey, entry.folder.trimmed());
    std::ignore = m_defaults.set(httpKey, entry.allowsHttp);
    // Comes after the defaults, because setPassword() reads the address, user and folder back from
    // them.
    setPassword(entry.password);
    co_return SyncServerSignIn{result, true};
}

QCoro::Task<WebDavCheckResult> SyncServerAccount::check() const
{
    const std::optional<WebDavEndpoint> current = endpoint();
    // Without an endpoint no server is contacted.
    if (!current)
        co_return WebDavCheckResult{WebDavCheckOutcome::InvalidAddress, {}};
    QFuture<WebDavCheckResult> checking = QtConcurrent::run([endpoint = *current] { return checkWebDavServer(endpoint); });
    co_return co_await checking;
}

QCoro::Task<bool> SyncServerAccount::signOut()
{
    for (const QString &key : {addressKey, userKey, folderKey, httpKey})
        std::ignore = m_defaults.remove(key);
    // The endpoint goes at once, before the secret store answers; the returned value tells whether
    // the password's removal succeeded too.
    setPassword(std::nullopt);
    QCoro::Task<SecretResult> removing = m_secrets.remove(secretKey);
    const SecretResult removed = co_await removing;
    m_secretProblem = removed.ok() ? QString() : removed.detail;
    co_return removed.ok();
}

} // namespace talvor
