#pragma once

#include "invitations/InviteOutcome.h"

#include <QString>

namespace talvor {

// Hands an invitation to the desktop's mail program: the iCalendar request is written as
// "invitation.ics" into a folder of its own under the program's cache (folders 0700, the file
// 0600), and a new mail to the guests with that file attached is opened. Nothing is sent from
// here; the user sends the mail. Answers what the user is told when it could not be handed
// over, empty when it was.
QString handInviteMailToDesktop(const InviteMail &mail);

} // namespace talvor
