#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace talvor {

// Watches a folder that may not exist yet. While it is missing, the nearest folder above it
// that exists is watched, so that its creation is seen; while it exists, the folder and the one
// above it are watched, so that a folder put in its place is seen too. `changed` follows a
// change of the folder's entries and the folder's appearing or being replaced; changes next to
// it (other files in the folder above) are passed over.
class CommandFolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit CommandFolderWatcher(QString folder, QObject *parent = nullptr);

    const QString &folder() const { return m_folder; }

Q_SIGNALS:
    void changed();

private:
    using Identity = std::pair<quint64, quint64>;

    void onDirectoryChanged(const QString &path);
    void arm();
    std::optional<Identity> folderIdentity() const;

    const QString m_folder;
    QFileSystemWatcher m_watcher;
    std::optional<Identity> m_identity;
};

} // namespace talvor
