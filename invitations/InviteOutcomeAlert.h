#pragma once

#include "invitations/InviteOutcome.h"

#include <QString>

namespace talvor {

// What the user is told about the invitations a save sent: a title, a message and one
// dismissing button; without an account a second button opens the settings.
struct InviteOutcomeAlert {
    QString title;
    QString message;
    QString dismissButton;
    // Empty unless the alert offers to open the settings (the default button then).
    QString settingsButton;
    // Empty unless the alert offers to write the invitation in the mail program.
    QString mailButton{};

    static InviteOutcomeAlert of(const InviteOutcome &outcome);
};

} // namespace talvor
