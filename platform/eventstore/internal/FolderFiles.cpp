/*
 * Lists a collection folder and takes the stamps of its files. A listing first gathers the item
 * names as raw bytes, then stats them by position in parts that several threads may share, then
 * drops, sets aside or keeps each name and sorts the rest. Names and stamps stay parallel until
 * that last step, so neither may be reordered before it.
 */
#include "platform/eventstore/internal/FolderFiles.h"

#include "platform/eventstore/internal/ListedReads.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {
namespace {

// The stamps of the regular files `names` of the folder at `path`, as `visitStamps` gives them.
std::vector<FileStamp> stampsOf(const QString &path, const std::vector<QByteArray> &names)
{
    std::vector<FileStamp> stamps(names.size());
    // The vector has its full size beforehand and each index is visited once, so threads write
    // separate elements and need no lock.
    visitStamps(path, names.size(), [&names](size_t i) { return names[i].constData(); },
                [&stamps](size_t i, const FileStamp &stamp) { stamps[i] = stamp; });
    return stamps;
}

} // namespace

// The descriptor is opened from `m_path`, which must therefore stay declared before it; a failed
// open leaves -1, which `stamp` tests.
OpenFolder::OpenFolder(QString path)
    : m_path(std::move(path)), m_descriptor(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

OpenFolder::~OpenFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

FileStamp OpenFolder::stamp(const QString &name) const
{
    return stamp(QFile::encodeName(name).constData());
}

FileStamp OpenFolder::stamp(const char *name) const
{
    if (m_descriptor < 0)
        return FileStamp::of(m_path + QLatin1Char('/') + QFile::decodeName(name));
    struct stat info {};
    // With no flags, `fstatat` follows symbolic links, so a link to a regular file counts as one.
    if (::fstatat(m_descriptor, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
        return {};
    return FileStamp::fromStat(info);
}

void inShares(size_t count, size_t perThread, size_t part, const std::function<void(size_t, size_t)> &work)
{
    // For 10000 files at 4096 per thread this gives 2: one helper and the caller. Parts of 512
    // then make 20, the last being [9728, 10000).
    const size_t threads = std::clamp<size_t>(count / perThread, 1, ListedReads::mostThreads());
    std::atomic<size_t> next{0};
    const auto takeParts = [&next, count, part, &work] {
        for (size_t begin = next.fetch_add(part); begin < count; begin = next.fetch_add(part))
            work(begin, std::min(count, begin + part));
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    // Threads already started must still reach the joins below, since destroying a joinable
    // `std::thread` ends the program.
    try {
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(takeParts);
    } catch (const std::system_error &) {
        // The system gives no more threads: the parts are shared by those started and this one.
    }
    takeParts();
    for (std::thread &helper : helpers)
        helper.join();
}

void visitStamps(const QString &path, size_t count, const std::function<const char *(size_t)> &name,
                 const std::function<void(size_t, const FileStamp &)> &visit)
{
    inShares(count, 4096, 512, [&](size_t begin, size_t end) {
        // Opened once per part, so no descriptor is shared between threads.
        const OpenFolder folder(path);
        for (size_t i = begin; i < end; ++i)
            visit(i, folder.stamp(name(i)));
    });
}

std::vector<QByteArray> itemFileNames(const QString &path, bool *temporaries)
{
    std::vector<QByteArray> names;
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return {};
    while (const dirent *entry = ::readdir(folder)) {
        // What `isItemFileName` tells of the name once decoded, told by its bytes.
        const QByteArrayView name(entry->d_name);
        if (temporaries && name.startsWith('.') && name.endsWith(".tmp"))
            *temporaries = true;
        if (ListedReads::isItemFileName(name))
            names.emplace_back(name.data(), name.size());
    }
    ::closedir(folder);
    return names;
}

std::optional<QString> decodedFileName(const QByteArray &name)
{
    QString decoded = QFile::decodeName(name);
    // Bytes that are not valid UTF-8 decode to replacement characters, which encode to other
    // bytes, so the round trip exposes them.
    if (QFile::encodeName(decoded) != name)
        return std::nullopt;
    return decoded;
}

std::vector<std::pair<QByteArray, FileStamp>> listItemFiles(const QString &path, QHash<QString, FileSummary> *unnamed,
                                                            bool *temporaries)
{
    std::vector<QByteArray> names = itemFileNames(path, temporaries);
    const std::vector<FileStamp> stamps = stampsOf(path, names);
    std::vector<std::pair<QByteArray, FileStamp>> result;
    result.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // The entry vanished after the listing, or is no regular file.
        if (!stamps[i].isValid())
            continue;
        if (!decodedFileName(names[i])) {
            // A summary without items counts as skipped, and its problem says why.
            if (unnamed)
                unnamed->insert(QString::fromUtf8(names[i]),
                                FileSummary{stamps[i], {}, QStringLiteral("the file name is not UTF-8 text; the file is not read"), false});
            continue;
        }
        result.emplace_back(std::move(names[i]), stamps[i]);
    }
    // `readdir` promises no order; names within one folder are unique, so comparing their bytes
    // settles it.
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return result;
}

} // namespace talvor
