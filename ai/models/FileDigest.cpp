/*
 * Computes a file's SHA-256 with libcrypto functions looked up at run time and compares it with an
 * expected digest in the background. sha256Matches queues fileSHA256 on the pool and awaits its
 * future; fileSHA256 takes the function table from sha256(), then reads and hashes block by block
 * until the file ends. The table is filled once and shared by the workers, while each call has its
 * own descriptor, context and buffer. Errors and cancellation come back as failures in the result.
 */
#include "ai/models/FileDigest.h"

#include "core/ProgramModule.h"

#include <QFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <cerrno>
#include <cstring>
#include <memory>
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
        // Two files can be hashed at once; further ones wait in the pool's queue.
        setMaxThreadCount(2);
        setThreadPriority(QThread::LowPriority);
    }
};

QThreadPool &digestPool()
{
    static DigestPool pool;
    return pool;
}

// libcrypto's SHA-256, loaded at the first hash instead of with the program: only model
// files are hashed, long after the start.
struct Sha256 {
    // decltype does not evaluate its operand, so these fields take their exact signatures from the
    // OpenSSL headers without referring to the symbols at link time.
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) method = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
};

template <typename Function>
bool resolve(const QString &library, const char *name, Function *&function, QString &why)
{
    Result<Function *, QString> entry = programModuleFunction<Function>(library, name);
    if (!entry) {
        why = entry.error();
        return false;
    }
    function = entry.value();
    return true;
}

const Result<Sha256, QString> &sha256()
{
    // Initialised once even when two workers arrive together. A failure is kept as well: later
    // calls get the same reason without another attempt.
    static const Result<Sha256, QString> loaded = []() -> Result<Sha256, QString> {
        // The major version comes from the same headers as the signatures; version 3 gives
        // “libcrypto.so.3”.
        const QString library = QStringLiteral("libcrypto.so.%1").arg(OPENSSL_VERSION_MAJOR);
        Sha256 functions;
        QString why;
        if (resolve(library, "EVP_MD_CTX_new", functions.newContext, why)
            && resolve(library, "EVP_MD_CTX_free", functions.freeContext, why)
            && resolve(library, "EVP_sha256", functions.method, why)
            && resolve(library, "EVP_DigestInit_ex", functions.init, why)
            && resolve(library, "EVP_DigestUpdate", functions.update, why)
            && resolve(library, "EVP_DigestFinal_ex", functions.finish, why))
            return functions;
        return Failure{why};
    }();
    return loaded;
}

InstallError readFailure(const QString &what, const QString &path)
{
    // Reads errno, so it has to be called straight after the system call that failed.
    return InstallError::failed(FailureCode::StorageFailure,
                                QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

InstallResult<QString> fileSHA256(const QString &path, const CancelFlag *cancel)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Failure{readFailure(QStringLiteral("Cannot open"), path)};
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // libcrypto rather than QCryptographicHash: it uses the processor's SHA instructions,
    // which multi-gigabyte model files need.
    const Result<Sha256, QString> &crypto = sha256();
    if (!crypto)
        return Failure{InstallError::failed(FailureCode::StorageFailure,
                                            QStringLiteral("no SHA-256 available: %1").arg(crypto.error()))};
    const Sha256 &functions = crypto.value();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(functions.newContext(), functions.freeContext);
    if (!hash || functions.init(hash.get(), functions.method(), nullptr) != 1)
        return Failure{InstallError::failed(FailureCode::StorageFailure, QStringLiteral("no SHA-256 available"))};
    QByteArray buffer(bufferBytes, Qt::Uninitialized);
    while (true) {
        // Checked once per block, so after a cancellation at most the block in progress, up to 1
        // MiB, is still read and hashed.
        if (cancel && cancel->isCancelled())
            return Failure{InstallError::cancelled()};
        const ssize_t count = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (count < 0) {
            // A signal interrupted the read before it delivered data; the next pass checks the
            // cancellation again and repeats it.
            if (errno == EINTR)
                continue;
            return Failure{readFailure(QStringLiteral("Cannot read"), path)};
        }
        // Zero marks the end of the file. An empty file gets here on the first pass and yields the
        // digest of no data. The 32 digest bytes become 64 digits.
        if (count == 0) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            functions.finish(hash.get(), digest, &length);
            return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
        }
        // A read may fill only part of the buffer; the bytes after count are stale or
        // uninitialised and must stay out of the hash.
        functions.update(hash.get(), buffer.constData(), size_t(count));
    }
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
    // A different digest is a successful result of false, not a failure. The comparison is
    // case-sensitive, so upper-case digits in the expected text never match.
    co_return *computed == expected;
}

} // namespace talvor
