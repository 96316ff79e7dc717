/*
 * Runs one sign-in check as a coroutine with three awaits: list the calendars, ask about
 * invitation scheduling, store the credential. The e-mail, server and calendar account are copied
 * before the first await and compared with the live account after each one. A check that has been
 * overtaken ends with false and leaves the account's status as it is. The verified status and the
 * signal come last, once all three steps have succeeded.
 */
#include "invitations/CalDAVAccountCheck.h"

#include "core/LocalizedText.h"

#include <QPointer>

namespace talvor {

CalDAVAccountCheck::CalDAVAccountCheck(InviteAccount &account, const Clock &clock, CalDAVClient::Options options,
                                       QObject *parent)
    : QObject(parent), m_account(account), m_clock(clock), m_options(std::move(options))
{
}

QCoro::Task<bool> CalDAVAccountCheck::run(QString password)
{
    constexpr InviteProvider provider = InviteProvider::CalDAV;
    const std::optional<QString> email = InviteAccount::normalizedEmail(m_account.calDAVEmail());
    if (!email) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Введите корректный e-mail",
                                                                            u"Enter a valid e-mail address")));
        co_return false;
    }
    if (password.isEmpty()) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Нет пароля", u"No password")));
        co_return false;
    }
    const std::optional<QString> source = m_account.calDAVSourceIdentifier();
    if (!source) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Выберите точный аккаунт календаря",
                                                                            u"Select the exact calendar account")));
        co_return false;
    }
    const QString server = m_account.calDAVServer();
    const int generation = m_account.beginVerification(provider);
    // The coroutine can outlive the object, and m_account is reached through it. So after each
    // await `self` is tested first, before stillCurrent or any other use of a member.
    const QPointer<CalDAVAccountCheck> self(this);
    CalDAVClient::Options options = m_options;
    options.confirmedHosts = m_account.calDAVConfirmedHosts();
    const CalDAVClient client{QUrl(server), *email, password, options};
    QCoro::Task<Result<QList<CalDAVCollection>, CalDAVError>> discovering = client.discoverCalendars();
    const Result<QList<CalDAVCollection>, CalDAVError> found = co_await discovering;
    // Gone only with the program's invitation services, the account with it.
    if (!self)
        co_return false;
    // `source` holds a value here, so a calendar account that was cleared meanwhile counts as a
    // change too. The e-mail is compared without regard to case, the server text exactly.
    const auto stillCurrent = [&] {
        const std::optional<QString> current = InviteAccount::normalizedEmail(m_account.calDAVEmail());
        return m_account.verificationGeneration(provider) == generation && current
               && current->compare(*email, Qt::CaseInsensitive) == 0 && m_account.calDAVSourceIdentifier() == source
               && m_account.calDAVServer() == server;
    };
    if (!stillCurrent())
        co_return false;
    if (!found) {
        // A host outside the server's site is one the user may confirm.
        const QString refused = found.error().code == CalDAVError::Code::UntrustedServer
                                    ? InviteAccount::normalizedHost(found.error().detail).value_or(QString())
                                    : QString();
        m_account.setCalDAVRefusedHost(refused == QUrl(server).host().toLower() ? QString() : refused);
        m_account.setStatus(provider, InviteAccountStatus::failed(found.error().description()));
        co_return false;
    }
    m_account.setCalDAVRefusedHost(QString());
    // Whether the server sends the invitations itself, asked where the meetings go.
    QCoro::Task<Result<bool, CalDAVError>> asking =
        client.schedulesInvitations(found->isEmpty() ? QUrl(server) : found->first().url);
    const Result<bool, CalDAVError> schedules = co_await asking;
    if (!self || !stillCurrent())
        co_return false;
    if (!schedules) {
        m_account.setStatus(provider, InviteAccountStatus::failed(schedules.error().description()));
        co_return false;
    }
    // Built from the copies the server was asked with, not from the live account, so the stored
    // password belongs to the address that accepted it.
    const InviteCredential credential{2, *email, server, *source, password, m_clock.now()};
    QCoro::Task<bool> saving = m_account.saveCredential(provider, credential);
    const bool saved = co_await saving;
    if (!self || !stillCurrent())
        co_return false;
    if (!saved) {
        m_account.setStatus(provider, InviteAccountStatus::failed(localized(u"Не удалось сохранить пароль в связке ключей",
                                                                            u"Could not save the password in the keyring")));
        co_return false;
    }
    m_account.setStatus(provider, InviteAccountStatus::verified());
    m_account.setCalDAVCalendarCount(int(found->size()));
    m_account.setCalDAVSchedules(*schedules);
    // Emitted after the status, count and scheduling flag are set, so a directly connected slot
    // finds all of them up to date.
    Q_EMIT verified(password);
    co_return true;
}

} // namespace talvor
