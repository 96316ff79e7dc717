/*
 * Edits the sync server account and runs its three operations, which share the flag m_busy.
 * Sign-in and check go through run, sign-out through its own handler, and both take the same path:
 * set m_busy, update the controls, wait in a coroutine and, if the pane still exists, clear m_busy
 * and show the outcome. refresh derives the state text and the enabled buttons from the account,
 * the fields and m_busy, so a change to any of these must be followed by a call to it.
 */
#include "settings/view/SyncServerPane.h"

#include "core/LocalizedText.h"
#include "settings/syncserver/SyncServerAccount.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellLabel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

SyncServerPane::SyncServerPane(SyncServerAccount &account, QWidget *parent)
    : QWidget(parent),
      m_account(account),
      m_address(new QLineEdit(this)),
      m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)),
      m_folder(new QLineEdit(this)),
      m_allowsHttp(new QCheckBox(localized(u"Разрешить незашифрованный http к этому серверу",
                                           u"Allow unencrypted http to this server"),
                                 this)),
      m_signIn(settingsButton(localized(u"Проверить и войти", u"Check and Sign In"), u"syncServer.signIn"_s, this)),
      m_check(settingsButton(localized(u"Проверить", u"Check"), u"syncServer.check"_s, this)),
      m_signOut(settingsButton(localized(u"Выйти", u"Sign Out"), u"syncServer.signOut"_s, this)),
      m_state(settingsNote(QString(), this, 12)),
      m_message(settingsNote(QString(), this))
{
    m_address->setObjectName(u"syncServer.address"_s);
    m_address->setPlaceholderText(u"https://dav.example.com/remote.php/dav/files/anna"_s);
    m_user->setObjectName(u"syncServer.user"_s);
    m_password->setObjectName(u"syncServer.password"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_folder->setObjectName(u"syncServer.folder"_s);
    m_folder->setPlaceholderText(u"Talvor"_s);
    m_allowsHttp->setObjectName(u"syncServer.allowsHttp"_s);
    m_state->setObjectName(u"syncServer.state"_s);
    m_message->setObjectName(u"syncServer.message"_s);
    // The state text includes the stored user name and address. As plain text, signs such as < are
    // shown as they are and not read as markup.
    for (ShellLabel *label : {m_state, m_message})
        label->setTextFormat(Qt::PlainText);

    auto *fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    form->addRow(localized(u"Адрес сервера", u"Server address"), m_address);
    form->addRow(localized(u"Имя пользователя", u"User name"), m_user);
    form->addRow(localized(u"Пароль", u"Password"), m_password);
    form->addRow(localized(u"Папка на сервере", u"Folder on the server"), m_folder);
    form->addRow(QString(), m_allowsHttp);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_signIn);
    buttons->addWidget(m_check);
    buttons->addStretch();
    buttons->addWidget(m_signOut);
    form->addRow(buttons);
    form->addRow(m_message);

    auto *settings = new SettingsForm(this);
    settings->addSection(localized(u"СЕРВЕР СИНХРОНИЗАЦИИ", u"SYNC SERVER"), m_state, u"syncServer.section.state"_s);
    settings->addSection(localized(u"УЧЁТНАЯ ЗАПИСЬ WEBDAV", u"WEBDAV ACCOUNT"), fields, u"syncServer.section.account"_s);
    settings->addBlock(settingsNote(
        localized(u"Заметки, связи и слоты хранятся в этой папке в формате, который можно прочитать и без Talvor. "
                  u"Пароль хранится только в связке ключей рабочего стола.",
                  u"Notes, links and schedules are kept in this folder in a format that can be read without Talvor. "
                  u"The password is kept in the desktop's keyring only."),
        this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settings);

    // The stored password is not put into its field, so signing in stays disabled until one is
    // typed. The fields are filled before their signals are connected; the refresh at the end
    // covers them all.
    const SyncServerEntry stored = m_account.storedEntry();
    m_address->setText(stored.address);
    m_user->setText(stored.user);
    m_folder->setText(stored.folder);
    m_allowsHttp->setChecked(stored.allowsHttp);

    connect(m_signIn, &QPushButton::clicked, this, [this] { run(true); });
    connect(m_check, &QPushButton::clicked, this, [this] { run(false); });
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        QPointer<SyncServerPane> self(this);
        m_busy = true;
        refresh();
        // The coroutine takes what it needs as parameters, which are kept in its frame; captures
        // would belong to the lambda, a temporary that is gone after this statement. The QPointer
        // turns null if the pane is destroyed during the wait. The account is held by reference
        // and must outlive the operation.
        [](QPointer<SyncServerPane> pane, SyncServerAccount &account) -> QCoro::Task<> {
            QCoro::Task<bool> signingOut = account.signOut();
            const bool removed = co_await signingOut;
            if (!pane)
                co_return;
            // Cleared before showMessage, whose refresh would otherwise leave the buttons
            // disabled.
            pane->m_busy = false;
            pane->m_password->clear();
            pane->showMessage(removed ? QString()
                                      : localized(u"Учётная запись забыта, но связка ключей не удалила пароль.",
                                                  u"The account is forgotten, but the keyring did not delete the password."));
        }(self, m_account);
    });
    // A change reported in the middle of an operation updates the state text, but the buttons stay
    // disabled because m_busy is still set.
    connect(&m_account, &SyncServerAccount::accountChanged, this, &SyncServerPane::refresh);
    for (QLineEdit *edit : {m_address, m_user, m_password, m_folder})
        connect(edit, &QLineEdit::textChanged, this, &SyncServerPane::refresh);
    refresh();
}

void SyncServerPane::refresh()
{
    const bool signedIn = m_account.isSignedIn();
    if (signedIn) {
        const SyncServerEntry stored = m_account.storedEntry();
        m_state->setText(localizedFormat(u"Вход выполнен: %@ на %@.", u"Signed in as %@ on %@.",
                                         {stored.user, WebDavEndpoint::joined(stored.address, stored.folder).toString()}));
    } else {
        m_state->setText(localized(u"Сервер не настроен. Заметки, связи и слоты хранятся только на этом компьютере.",
                                   u"No sync server is set up. Notes, links and schedules stay on this computer."));
    }
    // Spaces alone do not count as an address or a user name, but they do count as a password,
    // where they can be significant. With the first two filled in and a password of one space,
    // signing in is enabled.
    const bool typed = !m_address->text().trimmed().isEmpty() && !m_user->text().trimmed().isEmpty() &&
                       !m_password->text().isEmpty();
    m_signIn->setEnabled(!m_busy && typed);
    // Check and Sign Out act on the account as it is held, not on the fields, so they need a
    // signed-in account and no typed text.
    m_check->setEnabled(!m_busy && signedIn);
    m_signOut->setEnabled(!m_busy && signedIn);
}

void SyncServerPane::showMessage(const QString &text)
{
    m_message->setText(text);
    refresh();
}

void SyncServerPane::run(bool signingIn)
{
    m_busy = true;
    showMessage(localized(u"Проверка сервера…", u"Checking the server…"));
    // The fields stay editable during the wait, so their values are copied now and later edits do
    // not reach the running attempt. A check leaves this entry unused.
    const SyncServerEntry entry{m_address->text(), m_user->text(), m_password->text(), m_folder->text(),
                                m_allowsHttp->isChecked()};
    [](QPointer<SyncServerPane> pane, SyncServerAccount &account, bool signingIn, SyncServerEntry entry) -> QCoro::Task<> {
        QString text;
        if (signingIn) {
            QCoro::Task<SyncServerSignIn> signing = account.signIn(std::move(entry));
            text = (co_await signing).message();
        } else {
            QCoro::Task<WebDavCheckResult> checking = account.check();
            text = (co_await checking).description();
        }
        if (!pane)
            co_return;
        pane->m_busy = false;
        // The password is emptied once the account is signed in. Otherwise it stays, so the user
        // can correct another field and try again. A plain check leaves it alone.
        if (signingIn && account.isSignedIn())
            pane->m_password->clear();
        pane->showMessage(text);
    }(QPointer<SyncServerPane>(this), m_account, signingIn, entry);
}

} // namespace talvor
