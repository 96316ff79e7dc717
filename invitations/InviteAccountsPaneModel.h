#pragma once

#include "invitations/CalDAVAccountCheck.h"
#include "invitations/InviteAccount.h"
#include "platform/eventstore/StoreCalendar.h"
#include "platform/eventstore/StoreSource.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace talvor {

// The state and actions of the invitation accounts pane: the passwords being typed (never
// kept), which calendar accounts each picker offers, whether a password is stored, the
// CalDAV "Save and verify" button and the sign-outs. The check itself belongs to `check`,
// which outlives the pane: a check still running when the pane goes stores what it verified.
// Main thread.
class InviteAccountsPaneModel : public QObject {
    Q_OBJECT

public:
    // The event calendars the user may write, in the store's order.
    using WritableCalendars = std::function<QList<StoreCalendar>()>;

    InviteAccountsPaneModel(InviteAccount &account, WritableCalendars calendars, CalDAVAccountCheck &check,
                            QObject *parent = nullptr);

    InviteAccount &account() { return m_account; }

    QString password(InviteProvider provider) const;
    void setPassword(InviteProvider provider, const QString &password);

    // The calendar accounts a provider's picker offers: the accounts of writable event
    // calendars, Exchange ones for Exchange, CalDAV and local ones for CalDAV, each once,
    // sorted by title.
    QList<StoreSource> calendarSources(InviteProvider provider) const;

    // Reads which providers have a stored item and a readable password.
    QCoro::Task<> refreshStoredCredentials();
    bool hasStoredPassword(InviteProvider provider) const;
    bool hasStoredCredential(InviteProvider provider) const;

    bool canSaveAndVerify() const;
    // Checks the CalDAV account against its server with the typed password, else the stored
    // one, and on success stores the credential; true when it did.
    QCoro::Task<bool> saveAndVerify();
    QCoro::Task<> signOut(InviteProvider provider);

Q_SIGNALS:
    void changed();

private:
    InviteAccount &m_account;
    WritableCalendars m_calendars;
    CalDAVAccountCheck &m_check;
    QString m_exchangePassword;
    QString m_calDAVPassword;
    QMap<InviteProvider, QString> m_storedPasswords;
    QMap<InviteProvider, bool> m_storedItems;
};

} // namespace talvor
