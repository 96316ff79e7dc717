/*
 * Keeps copies of damaged files in a folder beside them and thins such folders out. copy reads the
 * file and passes its bytes to keep, which makes the folder and writes the copy; the source stays
 * where it is. prune is pruneFolder without a size limit. Pruning lists the regular files, sorts
 * them newest first and deletes in one pass.
 */
#include "core/Quarantine.h"

#include "core/UuidText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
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
    // The UUID gives each copy its own name, so repeated damage to one file does not overwrite
    // earlier copies.
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName() + u'.' + newUuidText() + u".corrupt"_s);
    if (auto written = writeFileDurably(copy, bytes); !written)
        return Failure{written.error()};
    return copy;
}

int Quarantine::prune(const QString &dataFolder, int keep, Date now, double maxAgeSeconds)
{
    return pruneFolder(QDir(dataFolder).filePath(folderName.toString()), keep, std::numeric_limits<qint64>::max(), now,
                       maxAgeSeconds);
}

int Quarantine::pruneFolder(const QString &folderPath, int keep, qint64 maxTotalBytes, Date now, double maxAgeSeconds)
{
    struct Candidate {
        QByteArray name;
        Date modified;
        qint64 size = 0;
    };

    // The folder is opened without following a link, and every entry is judged and removed
    // relative to it, so a link in place of the folder or of a copy never leads elsewhere.
    const QByteArray folder = QFile::encodeName(folderPath);
    const int folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0)
        return 0;
    DIR *listing = ::fdopendir(folderDescriptor);
    // On success the listing owns the descriptor and closedir closes it; only after a failure must
    // it be closed here.
    if (!listing) {
        ::close(folderDescriptor);
        return 0;
    }

    std::vector<Candidate> candidates;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info {};
        // This also drops "." and "..", subfolders and entries that vanished since they were
        // listed.
        if (::fstatat(folderDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
        candidates.push_back({QByteArray(entry->d_name), Date::fromUnixSeconds(modified), qint64(info.st_size)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.modified > b.modified; });

    // The newest files are kept until the count or the size is reached; every older one goes.
    int deleted = 0;
    qint64 keptBytes = 0;
    bool full = false;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        const Candidate &candidate = candidates[position];
        // Once set, `full` stays set: with a limit of 100 and sizes 60, 50 and 10, the 50 does not
        // fit, and the 10 goes too although it would. Subtracting avoids the overflow that adding
        // sizes could cause near the largest qint64. A negative `keep` counts as 0, since the cast
        // would make it huge.
        full = full || position >= std::size_t(std::max(keep, 0)) || candidate.size > maxTotalBytes - keptBytes;
        // A modification date in the future gives a negative age, which does not expire for a
        // limit of zero or more.
        const bool expired = now.secondsSince(candidate.modified) > maxAgeSeconds;
        if (!full && !expired) {
            keptBytes += candidate.size;
            continue;
        }
        // Only removals that succeed are counted; a failure does not stop the pass.
        if (::unlinkat(folderDescriptor, candidate.name.constData(), 0) == 0)
            ++deleted;
    }
    ::closedir(listing);
    return deleted;
}

} // namespace talvor
