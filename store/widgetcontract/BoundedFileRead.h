#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvor {

// The content of a regular file of at most `limit` bytes. Reads no more than `limit` + 1 bytes,
// so that an oversized file is never loaded whole. None when the file is missing, unreadable,
// a link, not a regular file (a pipe would block), or larger than `limit`.
std::optional<QByteArray> readFileOfAtMost(const QString &path, qint64 limit);

} // namespace talvor
