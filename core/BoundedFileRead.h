#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// Whether a symbolic link at the path itself is read (its target must then be a regular file).
enum class LinkPolicy { Refuse, Follow };

// The content of a regular file of at most `limit` bytes, for files that come from outside the
// program. Reads no more than `limit` + 1 bytes, so that an oversized file is never loaded
// whole, and never blocks on a pipe or a device. Fails with ENOENT when the file is missing,
// EFBIG when it is larger than `limit`, EINVAL when it is not a regular file, ELOOP when it is
// a link that `links` refuses, and the error of a failed open or read.
Result<QByteArray, FileError> readFileOfAtMost(const QString &path, qint64 limit,
                                               LinkPolicy links = LinkPolicy::Refuse);

} // namespace talvor
