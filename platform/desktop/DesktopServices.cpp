/*
 * Hands URLs, files and default applications to the desktop. A local file becomes a file URL and
 * takes the same route as other URLs, through QDesktopServices; a bundled document is first
 * resolved to a path. Starting a default application goes another way: MIME type to desktop entry,
 * entry to Exec value, value to argument list, list to a detached process.
 */
#include "platform/desktop/DesktopServices.h"

#include "platform/bundle/BundledResource.h"
#include "platform/mimeapps/DefaultApplications.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>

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
    // Group headers switch the flag on and off, so an Exec key in another group, such as a desktop
    // action, is passed over.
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
        // Nothing is substituted for a field code: an argument that is just one is dropped, so
        // "app --new %U" gives app and --new.
        if (argument.size() == 2 && argument.front() == u'%' && argument.back() != u'%')
            continue;
        arguments.append(QString(argument).replace(QLatin1String("%%"), QLatin1String("%")));
    }
    return arguments;
}

} // namespace

bool DesktopServices::openDefaultApplication(const QString &mimeType)
{
    QStringList arguments = execArguments(execLine(DefaultApplications::entryPath(mimeType)));
    // An entry that cannot be opened or has no Exec key ends up here as an empty list, on which
    // takeFirst() must not be called.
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
