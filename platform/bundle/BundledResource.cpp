/*
 * Finds a bundled document by trying each folder in turn, after checking that the name and
 * extension cannot lead out of that folder.
 */
#include "platform/bundle/BundledResource.h"


#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace talvor {
namespace {

bool isPlainNamePart(const QString &part)
{
    // An empty part passes, which lets a document have no extension; the caller refuses an empty
    // name itself.
    return !part.contains(u'/') && !part.contains(QChar(0)) && part != u".." && part != u".";
}

} // namespace

QStringList bundledResourceFolders()
{
    return {
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/talvor")),
        QStringLiteral(TALVOR_SOURCE_RESOURCES_DIR),
    };
}

std::optional<QString> bundledResourcePath(const QString &name, const QString &extension,
                                           const QStringList &folders)
{
    if (name.isEmpty() || !isPlainNamePart(name) || !isPlainNamePart(extension))
        return std::nullopt;
    const QString fileName = extension.isEmpty() ? name : name + u'.' + extension;
    for (const QString &folder : folders) {
        // A folder of that name does not count, so the search goes on to the next place.
        const QFileInfo candidate(QDir(folder), fileName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace talvor
