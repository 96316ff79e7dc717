#include "planning/sync/PlanningUploadFolder.h"

#include "core/UuidText.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace talvor {
namespace {

FileError fileError(const QFile &file, const QString &what)
{
    return FileError{errno, QStringLiteral("%1 %2: %3").arg(what, file.fileName(), file.errorString())};
}

} // namespace

Result<std::unique_ptr<PlanningUploadFolder>, FileError> PlanningUploadFolder::create()
{
    const QString path = QDir::tempPath() + QStringLiteral("/planning-upload-") + newUuidText();
    if (Result<void, FileError> made = makePrivateFolder(path); !made)
        return Failure{made.error()};
    return std::unique_ptr<PlanningUploadFolder>(new PlanningUploadFolder(path));
}

PlanningUploadFolder::~PlanningUploadFolder()
{
    // Nothing else reads these files; a removal that fails leaves them to the system's
    // cleaning of its temporary folder.
    QDir(m_path).removeRecursively();
}

Result<QString, FileError> PlanningUploadFolder::write(const QByteArray &payload) const
{
    const QString target = m_path + u'/' + newUuidText() + QStringLiteral(".json");
    // The files only live until the end of the run, so they are not synced to the disk.
    QFile partial(target + QStringLiteral(".part"));
    if (!partial.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Failure{fileError(partial, QStringLiteral("cannot create"))};
    if (partial.write(payload) != payload.size() || !partial.flush()) {
        const FileError error = fileError(partial, QStringLiteral("cannot write"));
        partial.remove();
        return Failure{error};
    }
    partial.close();
    if (!partial.rename(target)) {
        const FileError error = fileError(partial, QStringLiteral("cannot rename"));
        partial.remove();
        return Failure{error};
    }
    return target;
}

} // namespace talvor
