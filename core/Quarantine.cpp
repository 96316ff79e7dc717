#include "core/Quarantine.h"

#include "core/UuidText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        QByteArray name;
        Date modified;
    };

    // The folder is opened without following a link, and every entry is judged and removed
    // relative to it, so a link in place of the folder or of a copy never leads elsewhere.
    const QByteArray folder = QFile::encodeName(QDir(dataFolder).filePath(folderName.toString()));
    const int folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0)
        return 0;
    DIR *listing = ::fdopendir(folderDescriptor);
    if (!listing) {
        ::close(folderDescriptor);
        return 0;
    }

    std::vector<Candidate> candidates;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info {};
        if (::fstatat(folderDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
        candidates.push_back({QByteArray(entry->d_name), Date::fromUnixSeconds(modified)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.modified > b.modified; });

    int deleted = 0;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        const Candidate &candidate = candidates[position];
        const bool surplus = position >= std::size_t(std::max(keep, 0));
        const bool expired = now.secondsSince(candidate.modified) > maxAgeSeconds;
        if ((surplus || expired) && ::unlinkat(folderDescriptor, candidate.name.constData(), 0) == 0)
            ++deleted;
    }
    ::closedir(listing);
    return deleted;
}

} // namespace talvor
