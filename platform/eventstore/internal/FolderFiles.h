#pragma once

#include "core/DurableFile.h"
#include "platform/eventstore/internal/FileRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The calls on a collection folder's files that its index and its scan share: stats by name,
// listings, and work on many files shared out among threads.
namespace talvor {

// A collection folder open for stat calls by name, which spares resolving its path for each
// file; the path is used when it cannot be opened.
class OpenFolder {
public:
    explicit OpenFolder(QString path);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    // The stamp of the regular file `name` in the folder; invalid when there is none.
    FileStamp stamp(const QString &name) const;
    FileStamp stamp(const char *name) const;

private:
    QString m_path;
    int m_descriptor;
};

// Calls `work` for parts [begin, end) of [0, count) of at most `part` each: a count of
// `perThread` or more on up to `ListedReads::mostThreads` threads, since
// the system answers the calls on the files of one folder side by side. The threads take the
// next part as they end one, so that a thread slowed down by others does not leave the rest
// waiting.
void inShares(size_t count, size_t perThread, size_t part, const std::function<void(size_t, size_t)> &work);

// Hands `visit` the place and stamp of each of `count` regular files of the folder at `path`,
// named (as bytes) by `name`, invalid for a name that is none now; from several threads at once
// for a large folder, whose check waits for them.
void visitStamps(const QString &path, size_t count, const std::function<const char *(size_t)> &name,
                 const std::function<void(size_t, const FileStamp &)> &visit);

// The names (as bytes) of the item files of a folder, from one listing, in the folder's order;
// `temporaries` tells whether it holds a temporary file.
std::vector<QByteArray> itemFileNames(const QString &path, bool *temporaries = nullptr);

// The file name `name` (as bytes) decoded, when it is UTF-8 text, which the rest of the program
// can name.
std::optional<QString> decodedFileName(const QByteArray &name);

// The item files of a folder (names as bytes) with their stamps, from one listing and a stat
// of each, ordered by name. Files whose names are not UTF-8 text cannot be named to the rest
// of the program: they go to `unnamed`, shown as well as their names can be.
std::vector<std::pair<QByteArray, FileStamp>> listItemFiles(const QString &path, QHash<QString, FileSummary> *unnamed = nullptr,
                                                            bool *temporaries = nullptr);

} // namespace talvor
