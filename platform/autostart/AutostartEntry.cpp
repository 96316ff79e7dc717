/*
 * Switches starting at login on and off by writing or deleting one desktop entry file, and reads
 * the state back from that same file. Nothing is cached: isEnabled, enable and disable each work
 * on the file as it is at the time of the call, so an edit made elsewhere shows at the next
 * isEnabled. enable passes the program's path through execArgument before it goes into the Exec
 * line.
 */
#include "platform/autostart/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace talvor {

AutostartEntry::AutostartEntry(QString program, QString fileName)
    : m_program(std::move(program)), m_fileName(std::move(fileName))
{
}

QString AutostartEntry::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s + m_fileName;
}

bool AutostartEntry::isEnabled() const
{
    const Result<QByteArray, FileError> bytes = readWholeFile(path());
    if (!bytes)
        return false;
    bool inEntry = false;
    for (const QByteArray &raw : bytes->split('\n')) {
        const QByteArray line = raw.trimmed();
        // Another group's heading clears the flag, so a Hidden key in that group does not count.
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

Result<void, FileError> AutostartEntry::enable() const
{
    const QString entry = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Name=Talvor\n"
                          u"Comment=Calendars, reminders and planning\n"
                          u"Exec=%1\n"
                          u"Icon=talvor\n"
                          u"Terminal=false\n"
                          u"X-GNOME-Autostart-enabled=true\n"_s.arg(execArgument(m_program));
    return writeFileDurably(path(), entry.toUtf8());
}

Result<void, FileError> AutostartEntry::disable() const
{
    // Removal also fails when there was no file, so a failure counts only if the path still exists
    // afterwards.
    if (QFile::remove(path()) || !QFile::exists(path()))
        return {};
    return Failure{FileError{EACCES, u"Cannot remove %1"_s.arg(path())}};
}

QString AutostartEntry::execArgument(const QString &argument)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    QString quoted = argument;
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
        // The backslash goes first, or those added for the other characters would be doubled too.
        // Together with the last step, /opt/a$b becomes "/opt/a\\$b".
        quoted.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s).replace(u'`', u"\\`"_s).replace(u'$', u"\\$"_s);
        quoted = u'"' + quoted + u'"';
    }
    // A percent sign starts a field code in Exec, so a literal one is written twice: a%b becomes
    // a%%b, without quotes.
    quoted.replace(u'%', u"%%"_s);
    // The Exec value is a string value, whose own escape doubles a backslash once more.
    return quoted.replace(u'\\', u"\\\\"_s);
}

} // namespace talvor
