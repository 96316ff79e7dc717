#include "invitations/InviteAccountsPaneModel.h"

#include "core/LocalizedText.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace talvor {

InviteAccountsPaneModel::InviteAccountsPaneModel(InviteAccount &account, WritableCalendars calendars, const Clock &clock,
                                                 CalDAVClient::Options options, QObject *parent)
    : QObject(parent), m_account(account), m_calendars(std::move(calendars)), m_clock(clock), m_options(std::move(options))
{
    connect(&m_account, &InviteAccount::exchangeChanged, this, &InviteAccountsPaneModel::changed);
    connect(&m_account, &InviteAccount::icloudChanged, this, &InviteAccountsPaneModel::changed);
    connect(&m_account, &InviteAccount::statusChanged, this, &InviteAccountsPaneModel::changed);
}

QString InviteAccountsPaneModel::password(InviteProvider provider) const
{
    return provider == InviteProvider::Exchange ? m_exchangePassword : m_icloudPassword;
}

void InviteAccountsPaneModel::setPassword(InviteProvider provider, const QString &password)
{
    QString &field = provider == InviteProvider::Exchange ? m_exchangePassword : m_icloudPassword;
    if (field == password)
        return;
    field = password;
    Q_EMIT changed();
}

QList<StoreSource> InviteAccountsPaneModel::calendarSources(InviteProvider provider) const
{
    QList<StoreSource> sources;
    QSet<QString> seen;
    for (const StoreCalendar &calendar : m_calendars()) {
        const SourceType type = calendar.source.type;
        const bool fits = provider == InviteProvider::Exchange ? type == SourceType::Exchange
                                                               : type == SourceType::CalDAV || type == SourceType::Local;
        if (!fits || calendar.source.identifier.isEmpty() || seen.contains(calendar.source.identifier))
            continue;
        seen.insert(calendar.source.identifier);
        sources.append(calendar.source);
    }
    std::stable_sort(sources.begin(), sources.end(), [](const StoreSource &a, const StoreSource &b) {
        return QString::localeAwareCompare(a.title.toLower(), b.title.toLower()) < 0;
    });
    return sources;
}

QCoro::Task<> InviteAccountsPaneModel::refreshStoredCredentials()
{
    const QPointer<InviteAccountsPaneModel> self(this);
    for (InviteProvider provider : {InviteProvider::Exchange, InviteProvider::ICloud}) {
        QCoro::Task<bool> checking = m_account.hasStoredCredential(provider);
        const bool stored = co_await checking;
        // The pane may have closed meanwhile: nothing of the model may be touched then.
        if (!self)
            co_return;
        QCoro::Task<std::optional<InviteCredential>> loading = m_account.loadCredential(provider);
        const std::optional<InviteCredential> credential = co_await loading;
        if (!self)
            co_return;
        m_storedItems[provider] = stored;
        m_storedPasswords[provider] = credential ? credential->password : QString();
    }
    Q_EMIT changed();
}

bool InviteAccountsPaneModel::hasStoredPassword(InviteProvider provider) const
{
    return !m_storedPasswords.value(provider).isEmpty();
}

bool InviteAccountsPaneModel::hasStoredCredential(InviteProvider provider) const
{
    return m_storedItems.value(provider, false);
}

bool InviteAccountsPaneModel::canSaveAndVerify() const
{
    return !m_account.icloudEmail().isEmpty() && m_account.icloudSourceIdentifier()
           && (!m_icloudPassword.isEmpty() || hasStoredPassword(InviteProvider::ICloud));
}

QCoro::Task<> InviteAccountsPaneModel::saveAndVerify()
{
    constexpr InviteProvider provider = InviteProvider::ICloud;
    const std::optional<QString> email = InviteAccount::normalizedEmail(m_account.icloudEmail());
    if (!email) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Введите корректный e-mail",
                                                                            u"Enter a valid e-mail address")));
        co_return;
    }
    const QString password = !m_icloudPassword.isEmpty() ? m_icloudPassword : m_storedPasswords.value(provider);
    if (password.isEmpty()) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Нет пароля", u"No password")));
        co_return;
    }
    const std::optional<QString> source = m_account.icloudSourceIdentifier();
    if (!source) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Выберите точный аккаунт календаря",
                                                                            u"Select the exact calendar account")));
        co_return;
    }
    const QString server = m_account.icloudServer();
    const int generation = m_account.beginVerification(provider);
    const QPointer<InviteAccountsPaneModel> self(this);
    const CalDAVClient client{QUrl(server), *email, password, m_options};
    QCoro::Task<Result<QList<CalDAVCollection>, CalDAVError>> discovering = client.discoverCalendars();
    const Result<QList<CalDAVCollection>, CalDAVError> found = co_await discovering;
    if (!self)
        co_return;
    const auto stillCurrent = [&] {
        const std::optional<QString> current = InviteAccount::normalizedEmail(m_account.icloudEmail());
        return m_account.verificationGeneration(provider) == generation && current
               && current->compare(*email, Qt::CaseInsensitive) == 0 && m_account.icloudSourceIdentifier() == source
               && m_account.icloudServer() == server;
    };
    if (!stillCurrent())
        co_return;
    if (!found) {
        m_account.setStatus(provider, InviteAccountStatus::failed(found.error().description()));
        co_return;
    }
    const InviteCredential credential{2, *email, server, *source, password, m_clock.now()};
    QCoro::Task<bool> saving = m_account.saveCredential(provider, credential);
    const bool saved = co_await saving;
    if (!self || !stillCurrent())
        co_return;
    if (!saved) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Не удалось сохранить пароль в связке ключей",
                                                                            u"Could not save the password in the keyring")));
        co_return;
    }
    m_account.setStatus(provider, InviteAccountStatus::verified());
    m_account.setIcloudCalendarCount(int(found->size()));
    m_storedItems[provider] = true;
    m_storedPasswords[provider] = password;
    m_icloudPassword.clear();
    Q_EMIT changed();
}

QCoro::Task<> InviteAccountsPaneModel::signOut(InviteProvider provider)
{
    const QPointer<InviteAccountsPaneModel> self(this);
    QCoro::Task<bool> signingOut = m_account.signOut(provider);
    const bool done = co_await signingOut;
    if (!self)
        co_return;
    if (done) {
        m_storedItems[provider] = false;
        m_storedPasswords[provider].clear();
    }
    setPassword(provider, QString());
    Q_EMIT changed();
}

} // namespace talvor
