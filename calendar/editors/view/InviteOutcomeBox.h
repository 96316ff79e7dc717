#pragma once

#include "invitations/InviteOutcome.h"

#include <QMessageBox>

namespace talvor {

// The message box that tells what the invitations of a save did. With `offersSettings` an
// outcome without an account gets "Open Settings" as its default button, the accept role;
// with `offersMail` a meeting saved on a server that sends no invitations gets "Write a
// mail…" (object name "editorLayer.inviteOutcome.mail") so; every other button only dismisses.
QMessageBox *makeInviteOutcomeBox(const InviteOutcome &outcome, bool offersSettings, bool offersMail, QWidget *parent);

} // namespace talvor
