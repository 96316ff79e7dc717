/*
 * Writes an invitation into a fresh folder in the cache and asks the default mail program to open
 * a draft with it attached. The first step that fails decides the text the user sees.
 */
#include "invitations/InviteMailHandOff.h"

#include "core/DurableFile.h"
#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "platform/mimeapps/DefaultApplications.h"

#include <QStandardPaths>

namespace talvor {

QString handInviteMailToDesktop(const InviteMail &mail)
{
    if (mail.request.isEmpty() || mail.guests.isEmpty())
        return localized(u"Приглашение для письма не удалось составить.", u"The invitation for the mail couldn't be made.");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // A new folder per call lets the attachment keep its plain name without overwriting one an
    // earlier draft may still use.
    const QString folder = cache + QStringLiteral("/Invitations/") + newUuidText();
    const QString path = folder + QStringLiteral("/invitation.ics");
    Result<void, FileError> written = makePrivateFolder(cache + QStringLiteral("/Invitations"));
    if (written)
        written = makePrivateFolder(folder);
    // Runs only if both folders were made, so `written` still holds the first error when one
    // failed.
    if (written)
        written = writeFileDurably(path, mail.request);
    if (!written)
        return localizedFormat(u"Не удалось записать файл приглашения: %@", u"The invitation file couldn't be written: %@",
                               {written.error().description});
    // The file stays in place on failure, so the path in the message lets the user attach it by
    // hand.
    if (!DefaultApplications::composeMail(mail.guests, mail.subject, path))
        return localizedFormat(u"Почтовая программа не назначена, поэтому письмо не открыто. Файл приглашения: %@",
                               u"No mail program is set up, so no mail was opened. The invitation file: %@", {path});
    return {};
}

} // namespace talvor
