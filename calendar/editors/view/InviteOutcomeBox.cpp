/*
 * Turns an invitation outcome into a ready but unshown message box. The texts come from
 * InviteOutcomeAlert, and the two flags decide which action button, if any, stands beside the
 * dismiss button. The caller gets the box and shows it.
 */
#include "calendar/editors/view/InviteOutcomeBox.h"

#include "invitations/InviteOutcomeAlert.h"

#include <QLabel>
#include <QPushButton>

namespace talvor {

QMessageBox *makeInviteOutcomeBox(const InviteOutcome &outcome, bool offersSettings, bool offersMail, QWidget *parent)
{
    const InviteOutcomeAlert alert = InviteOutcomeAlert::of(outcome);
    auto *box = new QMessageBox(parent);
    box->setObjectName(u"editorLayer.inviteOutcome"_qs);
    box->setIcon(outcome.reachedGuests() ? QMessageBox::Information : QMessageBox::Warning);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    // The message may be a server's own text: it is shown as it is, never read as markup.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        // The label is found by its text, so this loop has to run after setInformativeText.
        if (label->text() == alert.message)
            label->setTextFormat(Qt::PlainText);
    }
    // Mail wins when both actions are offered and have a label; an action with an empty label is
    // passed over.
    if (offersMail && !alert.mailButton.isEmpty()) {
        QPushButton *mail = box->addButton(alert.mailButton, QMessageBox::AcceptRole);
        mail->setObjectName(u"editorLayer.inviteOutcome.mail"_qs);
        box->setDefaultButton(mail);
        box->addButton(alert.dismissButton, QMessageBox::RejectRole);
    } else if (offersSettings && !alert.settingsButton.isEmpty()) {
        box->setDefaultButton(box->addButton(alert.settingsButton, QMessageBox::AcceptRole));
        box->addButton(alert.dismissButton, QMessageBox::RejectRole);
    } else {
        // With no action to offer, the dismiss button itself takes the accept role.
        box->setDefaultButton(box->addButton(alert.dismissButton, QMessageBox::AcceptRole));
    }
    return box;
}

} // namespace talvor
