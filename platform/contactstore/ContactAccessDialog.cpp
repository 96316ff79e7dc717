/*
 * Builds a coroutine that shows the question and suspends until the box is closed, so the event
 * loop keeps running meanwhile. The box belongs to one call of the authorizer, and each call asks
 * anew.
 */
#include "platform/contactstore/ContactAccessDialog.h"

#include "app/language/Localization.h"

#include <QCoro/QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace talvor {

ContactAccessAuthorizer ContactAccessDialog::authorizer(QWidget *parent)
{
    // The authorizer may be called long after it is made; if the parent is gone by then, this is
    // null and the box opens without a parent.
    QPointer<QWidget> owner(parent);
    return [owner]() -> QCoro::Task<ContactAuthorizationStatus> {
        const Localization &l = Localization::shared();
        auto box = std::make_unique<QMessageBox>(owner.data());
        box->setIcon(QMessageBox::Question);
        box->setWindowTitle(l.localizedText(u"Доступ к контактам"_s, u"Contacts access"_s));
        box->setText(l.localizedText(u"Talvor запрашивает доступ к вашим контактам."_s,
                                     u"Talvor would like to access your contacts."_s));
        box->setInformativeText(l.localizedText(
            u"Контакты нужны, чтобы связывать людей с задачами, событиями и проектами."_s,
            u"Contacts are used to link people to tasks, events and projects."_s));
        QPushButton *allow = box->addButton(l.localizedText(u"Разрешить"_s, u"Allow"_s), QMessageBox::AcceptRole);
        QPushButton *deny = box->addButton(l.localizedText(u"Не разрешать"_s, u"Don't Allow"_s), QMessageBox::RejectRole);
        box->setDefaultButton(allow);
        box->setEscapeButton(deny);
        // Returns at once; the buttons say nothing until `finished` has been awaited.
        box->open();
        auto finished = qCoro(box.get(), &QMessageBox::finished);
        co_await finished;
        // Any end other than the Allow button, Escape included, counts as Denied.
        co_return box->clickedButton() == allow ? ContactAuthorizationStatus::FullAccess : ContactAuthorizationStatus::Denied;
    };
}

} // namespace talvor
