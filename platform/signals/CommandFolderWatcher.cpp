/*
 * Reports changes of one folder by its path, even as it is created or replaced. Each directory
 * notification compares the folder's device and inode numbers with those last seen, sets the
 * watches anew and then decides whether to emit `changed`.
 */
#include "platform/signals/CommandFolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace talvor {

CommandFolderWatcher::CommandFolderWatcher(QString folder, QObject *parent)
    : QObject(parent), m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CommandFolderWatcher::onDirectoryChanged);
    m_identity = folderIdentity();
    arm();
}

void CommandFolderWatcher::onDirectoryChanged(const QString &path)
{
    const std::optional<Identity> identity = folderIdentity();
    const bool replaced = identity != m_identity;
    m_identity = identity;
    // A watch follows the folder it was set on, not its path.
    if (replaced)
        m_watcher.removePath(m_folder);
    // The watches are renewed before `changed` goes out, so that entries added while the receivers
    // run are noticed.
    arm();
    // An empty `identity` means the folder is gone; its vanishing is not reported.
    if (identity && (path == m_folder || replaced))
        Q_EMIT changed();
}

void CommandFolderWatcher::arm()
{
    QStringList wanted;
    if (m_identity)
        wanted.append(m_folder);
    // The folder above, and higher up to the first one that exists.
    QString above = QFileInfo(m_folder).path();
    // The root is its own parent, which ends the climb. With only /a present, the folder /a/b/c
    // leads to /a.
    while (!QFileInfo(above).isDir() && above != QFileInfo(above).path())
        above = QFileInfo(above).path();
    wanted.append(above);

    const QStringList watched = m_watcher.directories();
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            m_watcher.removePath(path);
    }
    for (const QString &path : std::as_const(wanted)) {
        if (!m_watcher.directories().contains(path))
            m_watcher.addPath(path);
    }
}

std::optional<CommandFolderWatcher::Identity> CommandFolderWatcher::folderIdentity() const
{
    struct stat status {};
    // stat follows symbolic links, so a link pointed at another folder gives a new identity.
    if (::stat(QFile::encodeName(m_folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return Identity{quint64(status.st_dev), quint64(status.st_ino)};
}

} // namespace talvor
