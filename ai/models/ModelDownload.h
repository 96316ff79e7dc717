#pragma once

#include "ai/models/CancelFlag.h"
#include "ai/models/InstallError.h"
#include "ai/models/ModelSessionConfiguration.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// The free bytes of the volume of a folder; none when they cannot be measured.
using FreeSpaceProbe = std::function<std::optional<qint64>(const QString &folder)>;
FreeSpaceProbe systemFreeSpace();

// What one download of a file into its ".part" file needs besides the addresses.
struct DownloadRequest {
    QUrl url;
    QString partPath;
    qint64 expectedSize = 0;
    ModelSessionConfiguration configuration;
    std::shared_ptr<CancelFlag> cancel;
    FreeSpaceProbe freeSpace;
    // Bytes written (at least 1 MiB at a time, then the rest at the end), or taken back when
    // the source restarts the file (negative).
    std::function<void(qint64 delta)> progress;
};

// Brings the remote file into the ".part" file over HTTPS, continuing after the bytes it
// already holds with a ranged request. Main thread. Ends when the ".part" file holds exactly
// the expected bytes; fails with MODEL_DOWNLOAD_NETWORK_FAILURE (refused answer, wrong range
// or length, too many bytes, a non-https redirect, a cut or timed-out transfer),
// MODEL_STORAGE_FAILURE, MODEL_INSUFFICIENT_DISK_SPACE (the ".part" file is kept), or the
// cancellation. The ".part" file is never shortened except when the source restarts the file.
QCoro::Task<InstallResult<void>> downloadFile(DownloadRequest request);

} // namespace talvor
