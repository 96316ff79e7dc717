#pragma once

#include "core/Date.h"
#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// Where damaged files go: never deleted or overwritten, they are copied into the "Quarantine"
// folder beside them (mode 0700, set again each time) as "<file name>.<UUID>.corrupt" with
// mode 0600, written atomically and durably, and old copies are pruned.
class Quarantine {
public:
    Quarantine() = delete;

    static constexpr QStringView folderName = u"Quarantine";

    // "<folder of path>/Quarantine".
    static QString folderBeside(const QString &path);

    // Copies the file at `path` into quarantine; returns the copy's path.
    static Result<QString, FileError> copy(const QString &path);
    // Keeps `bytes`, read from the file at `path`, as that file's quarantine copy.
    static Result<QString, FileError> keep(const QString &path, const QByteArray &bytes);

    // Deletes from the "Quarantine" folder of `dataFolder` every regular file after the
    // `keep` newest by modification date, and every one older than `maxAgeSeconds` at
    // `now`. Links are never followed: a link in place of the folder lists nothing, and a
    // link inside it is neither counted nor deleted. Returns the number deleted; 0 when the
    // folder cannot be listed.
    static int prune(const QString &dataFolder, int keep, Date now, double maxAgeSeconds);
    // The same over any `folder`, also deleting every file after the newest ones whose sizes
    // together stay within `maxTotalBytes`.
    static int pruneFolder(const QString &folder, int keep, qint64 maxTotalBytes, Date now, double maxAgeSeconds);
};

} // namespace talvor
