#include "platform/desktop/DesktopServices.h"

#include "platform/bundle/BundledResource.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace talvor {

bool DesktopServices::openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopServices::openFile(const QString &path)
{
    return !path.isEmpty() && openUrl(QUrl::fromLocalFile(path));
}

bool DesktopServices::openBundledResource(const QString &name, const QString &extension)
{
    const std::optional<QString> path = bundledResourcePath(name, extension);
    if (path && openFile(*path))
        return true;
    beep();
    return false;
}

namespace {

// The Exec value of a desktop entry's main group.
QString execLine(const QString &entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool mainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            mainGroup = line == QLatin1String("[Desktop Entry]");
        else if (mainGroup && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

// The arguments of an Exec value: quoting as the entry format has it, field codes dropped.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    for (const QString &argument : QProcess::splitCommand(exec)) {
        if (argument.size() == 2 && argument.front() == u'%' && argument.back() != u'%')
            continue;
        arguments.append(QString(argument).replace(QLatin1String("%%"), QLatin1String("%")));
    }
    return arguments;
}

// The desktop entry the desktop names as the default for `mimeType` (xdg-mime), if it is
// installed.
QString defaultEntryPath(const QString &mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    const QString entry = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (entry.isEmpty() || entry.contains(u'/'))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
}

} // namespace

bool DesktopServices::hasSchemeHandler(const QString &scheme)
{
    return !scheme.isEmpty() && !defaultEntryPath(QStringLiteral("x-scheme-handler/") + scheme.toLower()).isEmpty();
}

bool DesktopServices::composeMail(const QStringList &recipients, const QString &subject, const QString &attachmentPath)
{
    if (recipients.isEmpty() || !hasSchemeHandler(QStringLiteral("mailto")))
        return false;
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject};
    if (!attachmentPath.isEmpty())
        arguments << QStringLiteral("--attach") << attachmentPath;
    // Each address is one argument after the options: none is read as an option of its own.
    for (const QString &recipient : recipients) {
        if (recipient.startsWith(u'-'))
            return false;
        arguments.append(recipient);
    }
    return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
}

bool DesktopServices::openDefaultApplication(const QString &mimeType)
{
    QStringList arguments = execArguments(execLine(defaultEntryPath(mimeType)));
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    return QProcess::startDetached(program, arguments);
}

void DesktopServices::beep()
{
    QApplication::beep();
}

} // namespace talvor
