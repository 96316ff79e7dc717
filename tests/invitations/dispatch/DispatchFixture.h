#pragma once

#include "invitations/dispatch/InvitationDispatch.h"
#include "platform/defaults/UserDefaults.h"
#include "store/gateway/StoreGateway.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QTemporaryDir>

namespace talvor::test {

// The program's invitation services that a send from the editor goes through: a calendar tree
// of the test holding one calendar, the invitation account with its secrets in the keyring,
// the durable outbox, the sender and the dispatch, all trusting the suite's certificate. Made
// once the test's keyring runs.
struct DispatchFixture {
    explicit DispatchFixture(const QString &calendarTitle)
        : calendar(tree.addCalendar(calendarTitle)), storeGateway(diagnostics, tree.options()),
          defaults(folder.filePath(QStringLiteral("defaults.json"))), secrets(InviteAccount::secretService),
          account(defaults, secrets), outbox(folder.filePath(QStringLiteral("invite-outbox.json"))),
          sender(outbox, Clock::system(), trusting()), dispatch(storeGateway, account, sender, trusting(), &diagnostics)
    {
        storeGateway.refreshAccess();
    }

    // The diagnostics of the editor's sends, one outcome each.
    QStringList sendRecords() const { return diagnostics.calls.filter(QStringLiteral("invites/invite_send")); }

    QTemporaryDir folder;
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreCalendar calendar;
    StoreGateway storeGateway;
    UserDefaults defaults;
    SecretStore secrets;
    InviteAccount account;
    InviteOutboxStore outbox;
    InviteSender sender;
    InvitationDispatch dispatch;
};

} // namespace talvor::test
