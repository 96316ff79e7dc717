#pragma once

#include "ai/models/CancelFlag.h"
#include "ai/models/InstallError.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace talvor {

// The SHA-256 of a regular file (a link is not followed) as 64 lower-case hexadecimal digits,
// read 1 MiB at a time into one buffer. Fails with MODEL_STORAGE_FAILURE when the file cannot
// be opened or read, and with a cancellation when `cancel` is set before a read.
InstallResult<QString> fileSHA256(const QString &path, const CancelFlag *cancel = nullptr);

// Whether the file's digest is exactly `expected`, computed on a worker thread of low
// priority so that the caller's thread stays free; a cancellation stops it at its next read.
QCoro::Task<InstallResult<bool>> sha256Matches(QString path, QString expected, std::shared_ptr<CancelFlag> cancel);

} // namespace talvor
