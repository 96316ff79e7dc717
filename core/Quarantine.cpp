#include "core/Quarantine.h"

#include "core/UuidText.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace talvor {

QString Quarantine::folderBeside(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath()).filePath(folderName.toString());
}

Result<QString, FileError> Quarantine::copy(const QString &path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return Failure{bytes.error()};
    return keep(path, bytes.value());
}

Result<QString, FileError> Quarantine::keep(const QString &path, const QByteArray &bytes)
{
    const QString folder = folderBeside(path);
    if (auto made = makePrivateFolder(folder); !made)
        return Failure{made.error()};
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName() + u'.' + newUuidText() + u".corrupt"_s);
    if (auto written = writeFileDurably(copy, bytes); !written)
        return Failure{written.error()};
    return copy;
}

int Quarantine::prune(const QString &dataFolder, int keep, Date now, double maxAgeSeconds)
{
    struct Candidate {
        QString path;
        Date modified;
    };
    // Files without a modification date count as older than any limit.
    const Date distantPast = Date::fromDateTime(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));

    std::vector<Candidate> candidates;
    QDirIterator entries(QDir(dataFolder).filePath(folderName.toString()),
                         QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (!info.isFile() || info.isSymLink())
            continue;
        const QDateTime modified = info.lastModified();
        candidates.push_back({info.absoluteFilePath(), modified.isValid() ? Date::fromDateTime(modified) : distantPast});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.modified > b.modified; });

    int deleted = 0;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        const Candidate &candidate = candidates[position];
        const bool surplus = position >= std::size_t(std::max(keep, 0));
        const bool expired = now.secondsSince(candidate.modified) > maxAgeSeconds;
        if ((surplus || expired) && QFile::remove(candidate.path))
            ++deleted;
    }
    return deleted;
}

} // namespace talvor
