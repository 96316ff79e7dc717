#pragma once

#include "invitations/InviteAccountsPaneModel.h"
#include "invitations/view/UnfinishedDeliveriesBox.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace talvor {

class ShellLabel;
class SymbolView;

// The invitation accounts pane, a widget the settings window hosts: the explanation, the box
// of unfinished deliveries (shown while there is one), the Exchange account (kept, not
// connected in this version: only signing out works) and the CalDAV account with "Save and
// verify". A thin view over InviteAccountsPaneModel; its controls are named
// "invitations.<provider>.<field>".
class InviteAccountsPane : public QWidget {
    Q_OBJECT

public:
    explicit InviteAccountsPane(InviteAccountsPaneModel &model, QWidget *parent = nullptr);

    UnfinishedDeliveriesBox &deliveries() const { return *m_deliveries; }

private:
    struct Controls {
        QLineEdit *email = nullptr;
        QLineEdit *server = nullptr;
        QComboBox *source = nullptr;
        QLineEdit *password = nullptr;
        QPushButton *signOut = nullptr;
        SymbolView *statusSymbol = nullptr;
        ShellLabel *status = nullptr;
        // CalDAV only: trusts the host outside the server's site that the check was sent on to.
        QPushButton *trust = nullptr;
    };

    QWidget *accountBox(InviteProvider provider, Controls &controls);
    void refresh();
    void refreshControls(InviteProvider provider, Controls &controls);

    InviteAccountsPaneModel &m_model;
    UnfinishedDeliveriesBox *m_deliveries;
    Controls m_exchange;
    Controls m_caldav;
    QPushButton *m_save = nullptr;
};

} // namespace talvor
