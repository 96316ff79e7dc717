/*
 * Reads the outbox into the list of unfinished deliveries and lets the user check one of them with
 * the server. A refresh filters and sorts the records and signals when the result differs from the
 * last list. A recovery matches the saved account to the record, hands the record's id to the
 * sender, turns the answer into a toast, then refreshes the list and takes the id out of the
 * in-flight set. Both are coroutines over borrowed services, so after each wait they look whether
 * the object still lives before touching a member.
 */
#include "invitations/PendingInvitations.h"

#include "core/LocalizedText.h"

#include <QPointer>

#include <algorithm>

namespace talvor {

PendingInvitations::PendingInvitations(InviteOutboxStore &outbox, InviteSender &sender, InviteAccount &account,
                                       Toast toast, QObject *parent)
    : QObject(parent), m_outbox(outbox), m_sender(sender), m_account(account), m_toast(std::move(toast))
{
}

void PendingInvitations::setInFlight(const QSet<QString> &ids)
{
    // An equal set raises no signal, so listeners hear of real changes alone.
    if (ids == m_inFlight)
        return;
    m_inFlight = ids;
    Q_EMIT inviteRecoveryInFlightChanged();
}

QCoro::Task<> PendingInvitations::refreshPendingInvitations(bool announce)
{
    // The object may be destroyed while the read waits; the pointer is then null and the coroutine
    // ends without reaching m_toast or m_pending.
    const QPointer<PendingInvitations> self(this);
    QCoro::Task<Result<QList<InviteOutboxRecord>, InviteOutboxError>> reading = m_outbox.records();
    const Result<QList<InviteOutboxRecord>, InviteOutboxError> records = co_await reading;
    if (!self)
        co_return;
    // A failed read leaves m_pending as it was, and its error is shown even when `announce` is
    // false.
    if (!records) {
        m_toast(records.error().description(), true);
        co_return;
    }
    QList<InviteOutboxRecord> pending;
    for (const InviteOutboxRecord &record : *records) {
        if (record.state == InviteOutboxRecord::State::Sent || record.tombstone)
            continue;
        // A rejected send whose event another operation has sent, or is sending, is done with.
        if (record.state == InviteOutboxRecord::State::Failed && sourceOwner(*records, record.sourceKey, record.id))
            continue;
        pending.append(record);
    }
    // Later times sort first: changes at 100, 300 and 200 seconds come out as 300, 200, 100.
    // Records with equal times keep the order the outbox gave them.
    std::stable_sort(pending.begin(), pending.end(), [](const InviteOutboxRecord &a, const InviteOutboxRecord &b) {
        return a.updatedAt.secondsSinceReference() > b.updatedAt.secondsSinceReference();
    });
    // The comparison covers order as well as content, so a record that merely moved is also
    // signalled.
    if (pending != m_pending) {
        m_pending = pending;
        Q_EMIT pendingInviteOperationsChanged();
    }
    if (announce && !pending.isEmpty())
        m_toast(localizedFormat(u"Есть незавершённые приглашения: %d. Откройте Настройки → Приглашения, чтобы безопасно "
                                u"проверить их.",
                                u"There are unfinished invitations: %d. Open Settings → Invitations to check them safely.",
                                {qint64(pending.size())}),
                true);
}

QCoro::Task<> PendingInvitations::recoverInvitation(InviteOutboxRecord record)
{
    if (m_inFlight.contains(record.id))
        co_return;
    // Refused before any account is looked at: everything below works through CalDAV.
    if (record.payload.provider == InviteProvider::Exchange) {
        m_toast(localized(u"Эту операцию Exchange нельзя безопасно продолжить автоматически. Проверьте встречу в Outlook "
                          u"или в своём календаре.",
                          u"This Exchange operation can't be continued safely automatically. Check the meeting in "
                          u"Outlook or your calendar app."),
                true);
        co_return;
    }
    const QPointer<PendingInvitations> self(this);
    const std::optional<QString> email = InviteAccount::normalizedEmail(m_account.calDAVEmail());
    // The record may be continued only by the account that organized the meeting, whatever the
    // letter case of the address. Without a match or a verified sign-in no credential is loaded,
    // and the empty value leads to the toast below.
    const bool fits = email && email->compare(record.payload.organizerEmail, Qt::CaseInsensitive) == 0
                      && m_account.status(InviteProvider::CalDAV).isVerified();
    std::optional<InviteCredential> credential;
    if (fits) {
        QCoro::Task<std::optional<InviteCredential>> loading = m_account.loadCredential(InviteProvider::CalDAV);
        credential = co_await loading;
        if (!self)
            co_return;
    }
    // The stored credential carries its own address, which can differ from the one in the
    // settings, so it is held against the record too.
    if (credential && credential->email.compare(record.payload.organizerEmail, Qt::CaseInsensitive) != 0)
        credential.reset();
    if (!credential) {
        m_toast(localized(u"Сначала выберите тот же аккаунт календаря и заново проверьте вход CalDAV в Настройках.",
                          u"First select the same calendar account and verify the CalDAV sign-in again in Settings."),
                true);
        co_return;
    }
    setInFlight(m_inFlight + QSet<QString>{record.id});
    // The calendar comes from the record, not from the present settings, so the check looks in the
    // collection the operation was saved with. The server is the credential's host, or the
    // settings' one when it has none.
    const InviteChannel channel{QUrl(credential->host.value_or(m_account.calDAVServer())), credential->email,
                                credential->password, QUrl(record.payload.calendarUrl), m_account.calDAVConfirmedHosts()};
    QCoro::Task<InviteRecovery> recovering = m_sender.recoverOperation(record.id, channel);
    const InviteRecovery recovery = co_await recovering;
    if (!self)
        co_return;
    bool invited = false;
    if (recovery.kind == InviteRecovery::Kind::Confirmed) {
        // The server holds the meeting; whether the guests heard of it is the server's to say.
        QCoro::Task<bool> asking = m_sender.invitesGuests(channel);
        invited = co_await asking;
        if (!self)
            co_return;
    }
    switch (recovery.kind) {
    case InviteRecovery::Kind::Confirmed:
        if (invited)
            m_toast(localized(u"Отправка приглашения подтверждена.", u"Invitation delivery was confirmed."), false);
        else
            m_toast(localized(u"Встреча с гостями есть на сервере, но этот сервер не рассылает приглашения.",
                              u"The meeting is on the server with its guests, but this server does not send "
                              u"invitations."),
                    false);
        break;
    case InviteRecovery::Kind::Failed:
    case InviteRecovery::Kind::StillUncertain:
        m_toast(recovery.message, true);
        break;
    case InviteRecovery::Kind::NoAccount:
        m_toast(localized(u"Аккаунт для восстановления приглашения не настроен.",
                          u"The account for recovering this invitation isn't configured."),
                true);
        break;
    }
    // Silent, since the user has just seen the toast about this record.
    QCoro::Task<> refreshing = refreshPendingInvitations(false);
    co_await refreshing;
    if (!self)
        co_return;
    // Taken from m_inFlight again after the waits, so ids added by other recoveries meanwhile are
    // kept. The id leaves after the refresh, so the record counts as in flight until the list
    // shows its new state.
    QSet<QString> remaining = m_inFlight;
    remaining.remove(record.id);
    setInFlight(remaining);
}

} // namespace talvor
