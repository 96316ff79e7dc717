/*
 * Mirrors the host's pending questions as message boxes. Each follow method compares its box with
 * the host's current request, closes a stale one and opens a new one; the buttons write the answer
 * back to the host, whose change signals bring the follow methods round again. Boxes open without
 * blocking, so the handlers hold copies of what they need. The memory warning and the access alert
 * are asked for directly and have no host request behind them.
 */
#include "shell/view/PromptPresenter.h"

#include "core/LocalizedText.h"
#include "shell/model/ShellHost.h"
#include "toolkit/BoxAnswer.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvor {
namespace {

// Closes a box that is no longer asked for; it goes away with the next turn of the event loop.
void dismiss(QPointer<QMessageBox> &box)
{
    if (QMessageBox *open = box) {
        // Cleared before the close: closing emits finished, whose handlers change the host and can
        // run the follow methods again, and those must already see this box as gone.
        box = nullptr;
        open->close();
    }
}

} // namespace

PromptPresenter::PromptPresenter(ShellHost &host, QWidget &window, QObject *parent)
    : QObject(parent), m_host(host), m_window(window)
{
    // Connected first, then each is called once, so a request made before this window existed is
    // shown as well.
    connect(&m_host, &ShellHost::contactEventChoiceChanged, this, &PromptPresenter::followAddressChoice);
    connect(&m_host, &ShellHost::pendingInviteChanged, this, &PromptPresenter::followInvite);
    connect(&m_host, &ShellHost::requiredModelChanged, this, &PromptPresenter::followModel);
    followAddressChoice();
    followInvite();
    followModel();
}

QMessageBox *PromptPresenter::makeBox(const QString &name, const MainWindowPrompts::Texts &texts, bool deleteOnClose)
{
    auto *box = new QMessageBox(&m_window);
    box->setObjectName(name);
    box->setWindowModality(Qt::WindowModal);
    // With deletion on close the QPointer members return to null by themselves. A caller that
    // still needs the box after its answer passes false.
    box->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    box->setText(texts.title);
    box->setInformativeText(texts.message);
    return box;
}

void PromptPresenter::followAddressChoice()
{
    const auto choice = m_host.contactEventChoice();
    dismiss(m_addressChoice);
    if (!choice)
        return;
    QMessageBox *box = makeBox(QStringLiteral("shell.prompt.addressChoice"),
                               {MainWindowPrompts::addressChoiceTitle(choice), QString()});
    for (const QString &email : choice->emails) {
        QPushButton *button = box->addButton(email, QMessageBox::ActionRole);
        connect(button, &QPushButton::clicked, this, [this, email, choice = *choice] {
            // The choice is cleared before the invite is set, so the address boxes go before the
            // confirmation that followInvite opens. Both values are captured by copy, as the
            // host's own choice is gone by then.
            m_host.setContactEventChoice(std::nullopt);
            m_host.setPendingInvite(MainWindowPrompts::inviteFor(choice, email));
        });
    }
    box->setEscapeButton(box->addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole));
    // However it goes away, the choice is over.
    connect(box, &QMessageBox::finished, this, [this] { m_host.setContactEventChoice(std::nullopt); });
    m_addressChoice = box;
    box->open();
}

void PromptPresenter::followInvite()
{
    const auto invite = m_host.pendingInvite();
    // The box carries its invite's id: a repeated signal for the same invite keeps the box the
    // user is reading, while another id replaces it.
    if (m_inviteConfirmation && (!invite || m_inviteConfirmation->property("invite") != invite->id))
        dismiss(m_inviteConfirmation);
    if (!invite || m_inviteConfirmation)
        return;
    QMessageBox *box =
        makeBox(QStringLiteral("shell.prompt.inviteConfirmation"), MainWindowPrompts::inviteConfirmation(invite));
    box->setProperty("invite", invite->id);
    QPushButton *send = box->addButton(localized(u"Отправить приглашение", u"Send invitation"), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole));
    box->setDefaultButton(send);
    // Works on its own copy, since the pending invite is cleared before the invitation is sent and
    // may already have been cleared by the box's finished handler.
    connect(send, &QPushButton::clicked, this, [this, invite = *invite] {
        m_host.setPendingInvite(std::nullopt);
        // The host reports the outcome itself; nothing waits for it here.
        m_host.inviteAttendee(invite.email, invite.displayName, invite.event);
    });
    // Only the invite this box asked about is cleared. If invite A is replaced by B, A's box
    // closes while B is pending; the ids differ, so B stays and gets its own box.
    connect(box, &QMessageBox::finished, this, [this, id = invite->id] {
        if (const auto pending = m_host.pendingInvite(); pending && pending->id == id)
            m_host.setPendingInvite(std::nullopt);
    });
    m_inviteConfirmation = box;
    box->open();
}

void PromptPresenter::followModel()
{
    const auto model = m_host.requiredModel();
    // The model's number on the box serves as the invite's id does above: the same model keeps its
    // box.
    if (m_modelPrompt && (!model || m_modelPrompt->property("model").toInt() != int(*model)))
        dismiss(m_modelPrompt);
    if (!model || m_modelPrompt)
        return;
    QMessageBox *box = makeBox(QStringLiteral("shell.prompt.model"), MainWindowPrompts::modelPrompt(*model));
    box->setProperty("model", int(*model));
    QPushButton *open = box->addButton(localized(u"Открыть AI Models", u"Open AI Models"), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(localized(u"Не сейчас", u"Not Now"), QMessageBox::RejectRole));
    box->setDefaultButton(open);
    connect(open, &QPushButton::clicked, this, [this] {
        m_host.setRequiredModel(std::nullopt);
        m_host.openModelSettings();
    });
    connect(box, &QMessageBox::finished, this, [this] { m_host.setRequiredModel(std::nullopt); });
    m_modelPrompt = box;
    box->open();
}

void PromptPresenter::checkMemory(MemoryWarningCheck check)
{
    if (m_memoryWarning || !check.shouldWarn())
        return;
    // Kept in a member because open() returns at once and the button is pressed after this call
    // has ended. shouldWarn() is asked before the move.
    m_memoryCheck.emplace(std::move(check));
    QMessageBox *box = makeBox(QStringLiteral("shell.prompt.memoryWarning"), MainWindowPrompts::memoryWarning());
    box->setIcon(QMessageBox::Warning);
    QPushButton *proceed = box->addButton(localized(u"Продолжить без транскрипции", u"Continue without transcription"),
                                          QMessageBox::AcceptRole);
    box->setDefaultButton(proceed);
    // The one button is both default and escape button, so Enter and Escape press it and
    // acknowledge the warning too.
    box->setEscapeButton(proceed);
    connect(proceed, &QPushButton::clicked, this, [this] {
        if (m_memoryCheck)
            m_memoryCheck->acknowledge();
    });
    m_memoryWarning = box;
    box->open();
}

QCoro::Task<bool> PromptPresenter::showAccessAlert()
{
    // Awaited: the box outlives its answer (see BoxAnswer).
    QMessageBox *box = makeBox(QStringLiteral("shell.prompt.access"), MainWindowPrompts::accessAlert(), false);
    box->setIcon(QMessageBox::Information);
    // The program's own question is the system prompt here: the way back to it is to be asked again.
    QPushButton *again = box->addButton(localized(u"Спросить снова", u"Ask Again"), QMessageBox::AcceptRole);
    QPushButton *later = box->addButton(localized(u"Не сейчас", u"Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(again);
    box->setEscapeButton(later);
    m_accessAlert = box;
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<QMessageBox::ButtonRole> answered = BoxAnswer::ask(box);
    const QMessageBox::ButtonRole role = co_await answered;
    // Only Ask Again has the accept role; any other role answers false.
    co_return role == QMessageBox::AcceptRole;
}

} // namespace talvor
