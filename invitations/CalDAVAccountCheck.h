#pragma once

#include "core/Clock.h"
#include "invitations/CalDAVClient.h"
#include "invitations/InviteAccount.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace talvor {

// The "Save and verify" check of the CalDAV invitation account: the account's server is asked
// for its calendars with the given password and, when it answers, the credential is stored and
// the account's status becomes verified. Owned by the program's invitation services rather
// than by the settings window, so that closing the window does not drop a running check. A
// result applies only while the account's generation, e-mail, server and calendar account are
// still the ones checked. Main thread.
class CalDAVAccountCheck : public QObject {
    Q_OBJECT

public:
    CalDAVAccountCheck(InviteAccount &account, const Clock &clock, CalDAVClient::Options options = {},
                       QObject *parent = nullptr);

    // Validates the account, then checks it with `password`; true when this check stored the
    // credential. A validation failure or a failed check becomes the account's status.
    QCoro::Task<bool> run(QString password);

Q_SIGNALS:
    // A check stored `password` in the secret service.
    void verified(const QString &password);

private:
    InviteAccount &m_account;
    const Clock &m_clock;
    CalDAVClient::Options m_options;
};

} // namespace talvor
