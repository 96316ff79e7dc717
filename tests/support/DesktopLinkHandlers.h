#pragma once

#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace talvor::test {

// A desktop of the test's own for links: no program takes any scheme (the system's folders of
// applications and associations are replaced by empty ones) until the test names one. Puts
// the variables back when it goes.
class DesktopLinkHandlers {
public:
    DesktopLinkHandlers()
        : m_dataDirs(qgetenv("XDG_DATA_DIRS")), m_configDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", m_system.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_system.filePath(QStringLiteral("config")).toUtf8());
    }
    ~DesktopLinkHandlers()
    {
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        qputenv("XDG_CONFIG_DIRS", m_configDirs);
        QFile::remove(associations());
        QFile::remove(entry());
    }

    // Names a program for links of `scheme`; with `installed` false its desktop entry is missing.
    void name(const QString &scheme, bool installed = true)
    {
        QDir().mkpath(QDir(temporaryHome()).filePath(QStringLiteral(".local/share/applications")));
        QDir().mkpath(QDir(temporaryHome()).filePath(QStringLiteral(".config")));
        QFile list(associations());
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
            list.write("[Default Applications]\nx-scheme-handler/" + scheme.toUtf8() + "=talvor-test-handler.desktop\n");
        if (!installed)
            return;
        QFile desktop(entry());
        if (desktop.open(QIODevice::WriteOnly | QIODevice::Truncate))
            desktop.write("[Desktop Entry]\nType=Application\nName=Handler\nExec=true %u\nMimeType=x-scheme-handler/"
                          + scheme.toUtf8() + ";\n");
    }

private:
    static QString associations() { return QDir(temporaryHome()).filePath(QStringLiteral(".config/mimeapps.list")); }
    static QString entry()
    {
        return QDir(temporaryHome()).filePath(QStringLiteral(".local/share/applications/talvor-test-handler.desktop"));
    }

    QTemporaryDir m_system;
    QByteArray m_dataDirs;
    QByteArray m_configDirs;
};

} // namespace talvor::test
