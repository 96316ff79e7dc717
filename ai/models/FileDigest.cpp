#include "ai/models/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvor {
namespace {

constexpr qsizetype bufferBytes = 1 << 20;

// Hashing runs here, away from the main thread and below the interface's priority.
class DigestPool : public QThreadPool {
public:
    DigestPool()
    {
        setMaxThreadCount(2);
        setThreadPriority(QThread::LowPriority);
    }
};

QThreadPool &digestPool()
{
    static DigestPool pool;
    return pool;
}

InstallError readFailure(const QString &what, const QString &path)
{
    return InstallError::failed(FailureCode::StorageFailure,
                                QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

InstallResult<QString> fileSHA256(const QString &path, const CancelFlag *cancel)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Failure{readFailure(QStringLiteral("Cannot open"), path)};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(bufferBytes, Qt::Uninitialized);
    InstallResult<QString> result = QString();
    while (true) {
        if (cancel && cancel->isCancelled()) {
            result = Failure{InstallError::cancelled()};
            break;
        }
        const ssize_t count = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            result = Failure{readFailure(QStringLiteral("Cannot read"), path)};
            break;
        }
        if (count == 0) {
            result = QString::fromLatin1(hash.result().toHex());
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), count));
    }
    ::close(fd);
    return result;
}

QCoro::Task<InstallResult<bool>> sha256Matches(QString path, QString expected, std::shared_ptr<CancelFlag> cancel)
{
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QFuture<InstallResult<QString>> digest =
        QtConcurrent::run(&digestPool(), [path, cancel] { return fileSHA256(path, cancel.get()); });
    InstallResult<QString> computed = co_await digest;
    if (!computed)
        co_return Failure{computed.error()};
    co_return *computed == expected;
}

} // namespace talvor
