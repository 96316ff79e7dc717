/*
 * Holds what the invitation accounts pane shows and does, leaving storage and network work to the
 * account and the check it refers to. Typed passwords sit in two plain fields, while two maps
 * mirror what is stored. The maps start empty; refreshStoredCredentials fills them, and the
 * check's verified signal and signOut update them later. Views listen to the one signal, changed,
 * and read the state again through the getters.
 */
#include "invitations/InviteAccountsPaneModel.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace talvor {

InviteAccountsPaneModel::InviteAccountsPaneModel(InviteAccount &account, WritableCalendars calendars,
                                                 CalDAVAccountCheck &check, QObject *parent)
    : QObject(parent), m_account(account), m_calendars(std::move(calendars)), m_check(check)
{
    // The model is the connection's context, so the link ends with the pane while the check may
    // run on. The typed field is cleared directly, not through setPassword, so this handler emits
    // changed once.
    connect(&m_check, &CalDAVAccountCheck::verified, this, [this](const QString &password) {
        m_storedItems[InviteProvider::CalDAV] = true;
        m_storedPasswords[InviteProvider::CalDAV] = password;
        m_calDAVPassword.clear();
        Q_EMIT changed();
    });
    connect(&m_account, &InviteAccount::exchangeChanged, this, &InviteAccountsPaneModel::changed);
    connect(&m_account, &InviteAccount::calDAVChanged, this, &InviteAccountsPaneModel::changed);
    connect(&m_account, &InviteAccount::statusChanged, this, &InviteAccountsPaneModel::changed);
}

QString InviteAccountsPaneModel::password(InviteProvider provider) const
{
    return provider == InviteProvider::Exchange ? m_exchangePassword : m_calDAVPassword;
}

void InviteAccountsPaneModel::setPassword(InviteProvider provider, const QString &password)
{
    QString &field = provider == InviteProvider::Exchange ? m_exchangePassword : m_calDAVPassword;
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
        // Several calendars can share one account: calendars of accounts A, B, A give A, B.
        // Entries without an identifier are left out, as they could not be told apart.
        if (!fits || calendar.source.identifier.isEmpty() || seen.contains(calendar.source.identifier))
            continue;
        seen.insert(calendar.source.identifier);
        sources.append(calendar.source);
    }
    // Titles that differ only in case compare equal, and the stable sort then keeps them in the
    // order of the calendars.
    std::stable_sort(sources.begin(), sources.end(), [](const StoreSource &a, const StoreSource &b) {
        return QString::localeAwareCompare(a.title.toLower(), b.title.toLower()) < 0;
    });
    return sources;
}

QCoro::Task<> InviteAccountsPaneModel::refreshStoredCredentials()
{
    const QPointer<InviteAccountsPaneModel> self(this);
    for (InviteProvider provider : {InviteProvider::Exchange, InviteProvider::CalDAV}) {
        QCoro::Task<bool> checking = m_account.hasStoredCredential(provider);
        const bool stored = co_await checking;
        // A pane closed meanwhile reads no further: its account may be gone too.
        if (!self)
            co_return;
        QCoro::Task<std::optional<InviteCredential>> loading = m_account.loadCredential(provider);
        const std::optional<InviteCredential> credential = co_await loading;
        if (!self)
            co_return;
        // Written as a pair after both reads. An item can exist while its password cannot be
        // loaded; then hasStoredCredential is true and hasStoredPassword false.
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
    return !m_account.calDAVEmail().isEmpty() && m_account.calDAVSourceIdentifier()
           && (!m_calDAVPassword.isEmpty() || hasStoredPassword(InviteProvider::CalDAV));
}

// Not a coroutine itself: it hands back the check's own task and touches no member afterwards.
QCoro::Task<bool> InviteAccountsPaneModel::saveAndVerify()
{
    // Used as typed, not trimmed.
    return m_check.run(!m_calDAVPassword.isEmpty() ? m_calDAVPassword : m_storedPasswords.value(InviteProvider::CalDAV));
}

QCoro::Task<> InviteAccountsPaneModel::signOut(InviteProvider provider)
{
    const QPointer<InviteAccountsPaneModel> self(this);
    QCoro::Task<bool> signingOut = m_account.signOut(provider);
    const bool done = co_await signingOut;
    if (!self)
        co_return;
    // A failed sign-out leaves the stored state as it was, but the typed password is dropped
    // either way.
    if (done) {
        m_storedItems[provider] = false;
        m_storedPasswords[provider].clear();
    }
    setPassword(provider, QString());
    // setPassword stays silent when the field is already empty, so the change of the stored state
    // needs its own signal.
    Q_EMIT changed();
}

} // namespace talvor
