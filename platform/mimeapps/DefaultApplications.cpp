/*
 * Asks the desktop's command-line tools which program is the default for a type, and starts
 * hand-offs only when an installed one is found. Both hand-offs go through handlesScheme(), which
 * rests on entryPath().
 */
#include "platform/mimeapps/DefaultApplications.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace talvor {

QString DefaultApplications::entryPath(const QString &mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Blocks the calling thread for up to 3 s. A tool that is missing or does not finish in time
    // counts as no default.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    const QString entry = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // The answer should be a bare file name such as "mail.desktop"; one with a slash would be
    // looked up as a path.
    if (entry.isEmpty() || entry.contains(u'/'))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
}

bool DefaultApplications::handlesScheme(const QString &scheme)
{
    return !scheme.isEmpty() && !entryPath(QStringLiteral("x-scheme-handler/") + scheme.toLower()).isEmpty();
}

bool DefaultApplications::openLink(const QUrl &url)
{
    return url.isValid() && handlesScheme(url.scheme()) && QDesktopServices::openUrl(url);
}

bool DefaultApplications::composeMail(const QStringList &recipients, const QString &subject,
                                      const QString &attachmentPath)
{
    if (recipients.isEmpty() || !handlesScheme(QStringLiteral("mailto")))
        return false;
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject};
    if (!attachmentPath.isEmpty())
        arguments << QStringLiteral("--attach") << attachmentPath;
    // Each address is one argument after the options: none is read as an option of its own.
    for (const QString &recipient : recipients) {
        // One such address refuses the whole mail, before anything is started.
        if (recipient.startsWith(u'-'))
            return false;
        arguments.append(recipient);
    }
    // True means that the tool started, not that a mail window opened.
    return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
}

} // namespace talvor
