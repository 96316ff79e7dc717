/*
 * Asks the user for access in a message box and turns the answer into the status an authorizer
 * returns. Both authorizers supply their texts to AccessConsentDialog::ask(), which waits for the
 * answer through BoxAnswer, and map true to FullAccess and false to Denied. The parent window is
 * held by a QPointer, so if it is gone when the question comes up, the box opens without a parent.
 * No answer is stored here, so each call asks again.
 */
#include "app/scenes/AccessConsentDialog.h"

#include "core/LocalizedText.h"
#include "toolkit/BoxAnswer.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvor {

// Both parameters are taken by value, so they live in the coroutine frame and do not depend on the
// caller's objects while the box is open.
QCoro::Task<bool> AccessConsentDialog::ask(QPointer<QWidget> parent, Texts texts)
{
    // Owned by its parent window where there is one; BoxAnswer deletes it after the answer.
    auto *box = new QMessageBox(parent.data());
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(texts.title);
    box->setText(texts.question);
    box->setInformativeText(texts.reason);
    QPushButton *allow = box->addButton(localized(u"Разрешить", u"Allow"), QMessageBox::AcceptRole);
    QPushButton *deny = box->addButton(localized(u"Не разрешать", u"Don't Allow"), QMessageBox::RejectRole);
    box->setDefaultButton(allow);
    // Escape or closing the box counts as pressing this button, so dismissing the question refuses
    // access.
    box->setEscapeButton(deny);
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<QMessageBox::ButtonRole> answered = BoxAnswer::ask(box);
    const QMessageBox::ButtonRole role = co_await answered;
    co_return role == QMessageBox::AcceptRole;
}

ContactAccessAuthorizer AccessConsentDialog::contactsAuthorizer(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    // Captures live in the closure, not in the coroutine frame. The owner is copied into ask()
    // before the first co_await; code after it must not use the capture unless the closure is
    // known to be alive.
    return [owner]() -> QCoro::Task<ContactAuthorizationStatus> {
        QCoro::Task<bool> asking = ask(owner, {localized(u"Доступ к контактам", u"Contacts access"),
                                               localized(u"Talvor запрашивает доступ к вашим контактам.",
                                                         u"Talvor would like to access your contacts."),
                                               localized(u"Контакты нужны, чтобы связывать людей с задачами, событиями и проектами.",
                                                         u"Contacts are used to link people to tasks, events and projects.")});
        const bool allowed = co_await asking;
        co_return allowed ? ContactAuthorizationStatus::FullAccess : ContactAuthorizationStatus::Denied;
    };
}

QCoro::Task<AuthorizationStatus> CalendarAccessAuthorizer::authorize(EntityType type)
{
    // Any type other than Event gets the reminders wording.
    const bool events = type == EntityType::Event;
    AccessConsentDialog::Texts texts{
        events ? localized(u"Доступ к календарям", u"Calendar access")
               : localized(u"Доступ к напоминаниям", u"Reminders access"),
        events ? localized(u"Talvor запрашивает доступ к вашим календарям.", u"Talvor would like to access your calendars.")
               : localized(u"Talvor запрашивает доступ к вашим напоминаниям.",
                           u"Talvor would like to access your reminders."),
        events ? localized(u"Календари нужны, чтобы показывать события и находить свободное время для задач.",
                           u"Calendars are used to show your events and to find free time for tasks.")
               : localized(u"Напоминания — это задачи, которые Talvor показывает и планирует в календаре.",
                           u"Reminders are the tasks that Talvor shows and plans on your calendar.")};
    // The member pointer is copied here, before the wait, and this object is not used after it.
    QCoro::Task<bool> asking = AccessConsentDialog::ask(m_parent, std::move(texts));
    const bool allowed = co_await asking;
    co_return allowed ? AuthorizationStatus::FullAccess : AuthorizationStatus::Denied;
}

} // namespace talvor
