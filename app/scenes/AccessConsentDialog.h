#pragma once

#include "platform/contactstore/ContactStore.h"
#include "platform/eventstore/AccessAuthorizer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace talvor {

// The one question the program asks before it uses the user's calendars, reminders or
// contacts: a window-modal message box with "Allow" (the default) and "Don't Allow"
// (Escape). The stores ask it through their authorizers.
class AccessConsentDialog {
public:
    struct Texts {
        QString title;
        QString question;
        QString reason;
    };

    // Whether the user allowed access.
    static QCoro::Task<bool> ask(QPointer<QWidget> parent, Texts texts);

    // The contacts store's authorizer: FullAccess or Denied.
    static ContactAccessAuthorizer contactsAuthorizer(QWidget *parent = nullptr);
};

// The calendar and reminder store's authorizer: FullAccess or Denied, per entity type.
class CalendarAccessAuthorizer final : public AccessAuthorizer {
public:
    explicit CalendarAccessAuthorizer(QWidget *parent = nullptr) : m_parent(parent) {}

    QCoro::Task<AuthorizationStatus> authorize(EntityType type) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace talvor
