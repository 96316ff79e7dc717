/*
 * Builds the invitation objects over one outbox, one account and one set of network options, and
 * runs the outbox's upkeep.
 */
#include "invitations/dispatch/InvitationServices.h"

#include "core/Clock.h"

#include <QLoggingCategory>

namespace talvor {

namespace {

Q_LOGGING_CATEGORY(dispatchLog, "talvor.invitations.dispatch")

} // namespace

// Members are built in the order of their declaration and hold references to earlier ones, so
// m_network, m_account and m_outbox must stay declared before their users.
InvitationServices::InvitationServices(UserDefaults &defaults, StoreGateway &storeGateway, const Clock &clock,
                                       DiagnosticsCenter &diagnostics, PendingInvitations::Toast toast,
                                       Options options)
    : m_clock(clock),
      m_network(std::move(options.network)),
      m_secrets(InviteAccount::secretService),
      m_account(defaults, m_secrets),
      m_accountCheck(m_account, clock, m_network),
      m_outbox(std::move(options.outboxPath)),
      m_sender(m_outbox, clock, m_network),
      m_pending(m_outbox, m_sender, m_account, std::move(toast)),
      m_dispatch(storeGateway, m_account, m_sender, m_network, &diagnostics)
{
}

QCoro::Task<> InvitationServices::compactOutbox()
{
    // The limit is 2592000 seconds, 30 days of 86400, counted back from the clock's present time.
    QCoro::Task<Result<int, InviteOutboxError>> compacting =
        m_outbox.compactTerminalRecords(outboxKeptSeconds, m_clock.now());
    const Result<int, InviteOutboxError> compacted = co_await compacting;
    if (!compacted)
        qCWarning(dispatchLog) << "The invitation outbox was not compacted:" << compacted.error().description();
}

} // namespace talvor
