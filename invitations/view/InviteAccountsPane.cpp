/*
 * Builds the two account boxes of the settings pane and redraws them from InviteAccountsPaneModel.
 * Data runs in a loop: an edit or click calls the model or its InviteAccount, and the model's
 * changed signal leads to refresh, which writes the current state back into the controls.
 * accountBox creates one provider's widgets and stores pointers to them in a Controls struct,
 * which refreshControls uses later, so both boxes have to exist before the first refresh. The loop
 * doesn't feed itself, because the edit and picker signals used here fire on user input and not on
 * changes made by the program.
 */
#include "invitations/view/InviteAccountsPane.h"

#include "core/LocalizedText.h"
#include "toolkit/LatinPasswordField.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {

namespace {

// Gives the provider part of the object names, so it stays the same in both interface languages. A
// provider other than Exchange is named "caldav".
QString nameOf(InviteProvider provider)
{
    return provider == InviteProvider::Exchange ? QStringLiteral("exchange") : QStringLiteral("caldav");
}

ShellLabel *caption(const QString &text, QWidget *parent, int size = 11)
{
    auto *label = new ShellLabel(text, size, QFont::Normal, ShellLabel::secondary, parent);
    label->setWordWrap(true);
    return label;
}

// These edits have no visible label of their own, so the placeholder text is also set as the
// accessible name, which remains once typed text hides the placeholder.
QLineEdit *field(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    edit->setAccessibleName(placeholder);
    return edit;
}

} // namespace

// Keeps a reference to the model, which has to outlive the pane. The deliveries box is only placed
// here: it starts hidden, and whoever fills it reaches it through deliveries().
InviteAccountsPane::InviteAccountsPane(InviteAccountsPaneModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_deliveries(new UnfinishedDeliveriesBox(this))
{
    setObjectName(QStringLiteral("invitations.pane"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(new ShellLabel(localized(u"АККАУНТЫ ДЛЯ ПРИГЛАШЕНИЙ", u"ACCOUNTS FOR INVITATIONS"), 11,
                                     QFont::DemiBold, ShellLabel::secondary, this));
    layout->addWidget(caption(
        localized(u"Отправка разрешена только для точного аккаунта календаря, выбранного ниже. В этой версии новые "
                  u"приглашения отправляются только через CalDAV; сетевое подключение к Exchange отключено.",
                  u"Sending is allowed only for the exact calendar account selected below. This version sends new "
                  u"invitations only through CalDAV; Exchange network access is disabled."),
        this));
    layout->addWidget(m_deliveries);
    // Both Controls structs are members of the pane, so the picker's lambda in accountBox can hold
    // a reference to them for as long as the pane lives.
    layout->addWidget(accountBox(InviteProvider::Exchange, m_exchange));
    layout->addWidget(accountBox(InviteProvider::CalDAV, m_caldav));
    layout->addStretch();
    connect(&m_model, &InviteAccountsPaneModel::changed, this, &InviteAccountsPane::refresh);
    // Runs last because refreshControls dereferences the controls and refresh dereferences m_save,
    // and these are null until accountBox has run for both providers.
    refresh();
}

// Builds one provider's box and fills `controls` with pointers to its widgets, which the box owns
// through Qt parenting. The trust button stays null for Exchange, and m_save is set only by the
// CalDAV call.
QWidget *InviteAccountsPane::accountBox(InviteProvider provider, Controls &controls)
{
    const bool exchange = provider == InviteProvider::Exchange;
    // Ends with a dot, so the CalDAV e-mail field, for example, is named
    // "invitations.caldav.email".
    const QString prefix = QStringLiteral("invitations.") + nameOf(provider) + u'.';
    InviteAccount &account = m_model.account();
    auto *box = new InviteBox(this);
    box->setObjectName(prefix + QStringLiteral("box"));
    box->column()->addWidget(new ShellLabel(displayName(provider), 12, QFont::DemiBold, 1.0, box));
    // The server field is created in one of two places because its position differs: above the
    // e-mail for CalDAV, below it for Exchange. Creation order also sets the default tab order, so
    // each field is made where it is shown.
    if (!exchange) {
        controls.server = field(localized(u"Сервер CalDAV (https://…)", u"CalDAV server (https://…)"),
                                prefix + QStringLiteral("server"), box);
        // textEdited reports the user's edits only, whereas textChanged would also fire on the
        // setText calls in refreshControls and send the model's own values back to it.
        connect(controls.server, &QLineEdit::textEdited, &account, &InviteAccount::setCalDAVServer);
        box->column()->addWidget(controls.server);
    }
    controls.email = field(localized(u"E-mail (логин)", u"E-mail (login)"), prefix + QStringLiteral("email"), box);
    connect(controls.email, &QLineEdit::textEdited, &account,
            exchange ? &InviteAccount::setExchangeEmail : &InviteAccount::setCalDAVEmail);
    box->column()->addWidget(controls.email);
    if (exchange) {
        controls.server = field(localized(u"Сервер (напр. mail.example.com)", u"Server (e.g. mail.example.com)"),
                                prefix + QStringLiteral("server"), box);
        connect(controls.server, &QLineEdit::textEdited, &account, &InviteAccount::setExchangeHost);
        box->column()->addWidget(controls.server);
    }

    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new ShellLabel(localized(u"Аккаунт календаря", u"Calendar account"), 12, QFont::Normal, 1.0, box));
    controls.source = new QComboBox(box);
    controls.source->setObjectName(prefix + QStringLiteral("source"));
    controls.source->setAccessibleName(localized(u"Аккаунт календаря", u"Calendar account"));
    // activated fires when the user picks an item and not on setCurrentIndex. The "Not selected"
    // item carries no data, so its QVariant is invalid and the choice is passed on as nullopt; the
    // other items pass on their source identifier.
    connect(controls.source, &QComboBox::activated, this, [this, provider, &controls](int index) {
        const QVariant data = controls.source->itemData(index);
        m_model.account().setSourceIdentifier(provider, data.isValid() ? std::optional(data.toString()) : std::nullopt);
    });
    pickerRow->addWidget(controls.source, 1);
    box->column()->addLayout(pickerRow);
    box->column()->addWidget(caption(
        localized(u"Выберите точный аккаунт календаря. Talvor не подставляет другой CalDAV или Exchange-аккаунт "
                  u"автоматически.",
                  u"Select the exact calendar account. Talvor won't substitute another CalDAV or Exchange account "
                  u"automatically."),
        box, 10));

    auto *password = new LatinPasswordField(box);
    // LatinPasswordField wraps the real line edit. Controls keeps the inner edit so that
    // refreshControls can treat it like the other fields, while the layout gets the wrapper.
    controls.password = &password->edit();
    controls.password->setObjectName(prefix + QStringLiteral("password"));
    // The typed password goes to the pane's model, not to the InviteAccount that takes the e-mail
    // and the server.
    connect(controls.password, &QLineEdit::textEdited, this,
            [this, provider](const QString &text) { m_model.setPassword(provider, text); });
    box->column()->addWidget(password);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    if (exchange) {
        // No member keeps this button, so refresh, which enables m_save alone, leaves it disabled
        // for the life of the pane.
        auto *disabled = new QPushButton(localized(u"Временно отключено", u"Temporarily disabled"), box);
        disabled->setObjectName(prefix + QStringLiteral("save"));
        disabled->setEnabled(false);
        actions->addWidget(disabled);
    } else {
        m_save = new QPushButton(localized(u"Сохранить и проверить", u"Save and verify"), box);
        m_save->setObjectName(prefix + QStringLiteral("save"));
        // The returned value is discarded; what the user sees of the check comes from the account
        // status that refreshControls draws.
        connect(m_save, &QPushButton::clicked, this, [this] { std::ignore = m_model.saveAndVerify(); });
        actions->addWidget(m_save);
    }
    controls.signOut = new QPushButton(localized(u"Выйти", u"Sign out"), box);
    controls.signOut->setObjectName(prefix + QStringLiteral("signOut"));
    connect(controls.signOut, &QPushButton::clicked, this, [this, provider] { m_model.signOut(provider); });
    actions->addWidget(controls.signOut);
    // This symbol is only a starting value: refreshControls replaces it for Verified and Failed
    // and hides it in the other states.
    controls.statusSymbol = new SymbolView(QStringLiteral("checkmark.circle.fill"), 12, box);
    controls.status = new ShellLabel(QString(), 12, QFont::Normal, 1.0, box);
    controls.status->setObjectName(prefix + QStringLiteral("status"));
    controls.status->setWordWrap(true);
    controls.status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    actions->addWidget(controls.status, 1);
    actions->addWidget(controls.statusSymbol);
    box->column()->addLayout(actions);
    if (!exchange) {
        // Created without text, because refreshControls writes the host name into it and decides
        // whether it shows. The click passes no host, so the account confirms the one it holds at
        // that moment.
        controls.trust = new QPushButton(box);
        controls.trust->setObjectName(prefix + QStringLiteral("trustHost"));
        connect(controls.trust, &QPushButton::clicked, this, [this] { m_model.account().confirmCalDAVRefusedHost(); });
        box->column()->addWidget(controls.trust, 0, Qt::AlignRight);
    }

    box->column()->addWidget(caption(
        exchange ? localized(u"Подключение и отправка через Exchange временно отключены: без точного EWS folder ID "
                             u"нельзя гарантировать выбранный календарь. Создавайте такие встречи в своём календаре "
                             u"или в Outlook.",
                             u"Exchange connection and sending are temporarily disabled: without an exact EWS folder ID, "
                             u"the selected calendar can't be guaranteed. Create these meetings in your calendar app or "
                             u"Outlook.")
                 : localized(u"Если провайдер календаря выдаёт пароли приложений, используйте такой пароль, а не "
                             u"основной.",
                             u"If your calendar provider offers app-specific passwords, use one here, not your main "
                             u"password."),
        box));
    return box;
}

// Redraws both boxes on each changed signal. The save button is handled here and not in
// refreshControls because it belongs to the pane and not to a Controls struct.
void InviteAccountsPane::refresh()
{
    refreshControls(InviteProvider::Exchange, m_exchange);
    refreshControls(InviteProvider::CalDAV, m_caldav);
    m_save->setEnabled(m_model.canSaveAndVerify());
}

void InviteAccountsPane::refreshControls(InviteProvider provider, Controls &controls)
{
    InviteAccount &account = m_model.account();
    // setText moves the cursor to the end and drops the undo history even when the text is equal.
    // Without this test, a refresh while the user corrects the middle of an address would throw
    // the cursor to its end.
    const auto keep = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    keep(controls.email, account.email(provider));
    keep(controls.server, provider == InviteProvider::Exchange ? account.exchangeHost() : account.calDAVServer());
    keep(controls.password, m_model.password(provider));
    // The placeholder shows only while the field is empty, so it can tell that a password is
    // stored without showing it. That message takes priority over the provider's own hint.
    controls.password->setPlaceholderText(
        m_model.hasStoredPassword(provider)
            ? localized(u"Пароль сохранён — введите заново для замены", u"Password saved — type again to replace")
            : provider == InviteProvider::Exchange ? localized(u"Пароль почты", u"Mail password")
                                                   : localized(u"Пароль приложения", u"App-specific password"));

    {
        // Rebuilding the list would emit currentIndexChanged for passing states, such as the empty
        // list after clear. The blocker silences the picker until the scope ends, when the final
        // item is selected.
        const QSignalBlocker blocker(controls.source);
        controls.source->clear();
        // This item without data is always at index 0, and the lookup below relies on that.
        controls.source->addItem(localized(u"Не выбран — отправка заблокирована", u"Not selected — sending is blocked"));
        for (const StoreSource &source : m_model.calendarSources(provider))
            controls.source->addItem(source.title, source.identifier);
        const std::optional<QString> chosen = account.sourceIdentifier(provider);
        // findData returns -1 for an identifier that isn't listed, which the next line turns into
        // 0. With two sources listed, choosing the second gives index 2, while no choice or an
        // unlisted one gives 0. The account's stored identifier isn't changed here.
        const int index = chosen ? controls.source->findData(*chosen) : 0;
        controls.source->setCurrentIndex(index < 0 ? 0 : index);
    }
    controls.signOut->setVisible(m_model.hasStoredCredential(provider));

    const InviteAccountStatus status = account.status(provider);
    // Null for Exchange. The button needs both a refused host and a failed status, so it
    // disappears while a new check runs even if the account still holds the host.
    if (controls.trust) {
        // A host name holds no "&" that could mark a shortcut letter.
        controls.trust->setText(localizedFormat(u"Доверять %@ для этого аккаунта", u"Trust %@ for this account",
                                                {account.calDAVRefusedHost()}));
        controls.trust->setVisible(!account.calDAVRefusedHost().isEmpty()
                                   && status.kind == InviteAccountStatus::Kind::Failed);
    }
    controls.statusSymbol->setVisible(status.kind == InviteAccountStatus::Kind::Verified
                                      || status.kind == InviteAccountStatus::Kind::Failed);
    switch (status.kind) {
    case InviteAccountStatus::Kind::Idle:
        // Clears the text of an earlier state; the symbol has been hidden above.
        controls.status->setText(QString());
        break;
    case InviteAccountStatus::Kind::Checking:
        controls.status->setOpacity(ShellLabel::secondary);
        controls.status->setText(localized(u"Проверяю…", u"Checking…"));
        break;
    case InviteAccountStatus::Kind::Verified: {
        // Exchange gets a count of 0, which selects the plain text. Three CalDAV calendars give
        // "Signed in · 3 cal.", and none gives "Signed in".
        const int count = provider == InviteProvider::CalDAV ? account.calDAVCalendarCount() : 0;
        QString text = count >= 1 ? localizedFormat(u"Вход выполнен · %@", u"Signed in · %@",
                                                    {localizedFormat(u"%d кал.", u"%d cal.", {qint64(count)})})
                                  : localized(u"Вход выполнен", u"Signed in");
        // A server can accept the login and still not send invitations, so this adds a second line
        // to a successful status rather than turning it into a failure.
        if (provider == InviteProvider::CalDAV && account.calDAVSchedules() == false)
            text += QStringLiteral("\n")
                + localized(u"Этот сервер не рассылает приглашения: Talvor предложит отправить их письмом.",
                            u"This server does not send invitations: Talvor offers to send them by mail.");
        controls.status->setText(text);
        controls.status->setOpacity(1.0);
        // The text colour is derived from green and the current window colour, while the symbol
        // takes the plain green.
        controls.status->setBaseColor(ShellColors::readableOn(ShellColors::green, palette().color(QPalette::Window)));
        controls.statusSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
        controls.statusSymbol->setTint(ShellColors::green);
        break;
    }
    case InviteAccountStatus::Kind::Failed:
        controls.status->setText(status.message);
        controls.status->setOpacity(1.0);
        controls.status->setBaseColor(ShellColors::readableOn(ShellColors::red, palette().color(QPalette::Window)));
        controls.statusSymbol->setSymbol(QStringLiteral("xmark.circle.fill"));
        controls.statusSymbol->setTint(ShellColors::red);
        break;
    }
}

} // namespace talvor
