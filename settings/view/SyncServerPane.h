#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace talvor {

class ShellLabel;
class SyncServerAccount;

// The sync server pane: the WebDAV server's address, user name, password and folder, "Check
// and Sign In", "Check" and "Sign Out", and one line that says in words how the last check
// went. A thin view over SyncServerAccount; its controls are named "syncServer.<field>".
class SyncServerPane : public QWidget {
    Q_OBJECT

public:
    explicit SyncServerPane(SyncServerAccount &account, QWidget *parent = nullptr);

private:
    void refresh();
    void run(bool signingIn);
    void showMessage(const QString &text);

    SyncServerAccount &m_account;
    QLineEdit *m_address;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_folder;
    QCheckBox *m_allowsHttp;
    QPushButton *m_signIn;
    QPushButton *m_check;
    QPushButton *m_signOut;
    ShellLabel *m_state;
    ShellLabel *m_message;
    bool m_busy = false;
};

} // namespace talvor
