/*
 * Fetches one file over HTTPS into a part file, resuming behind the bytes already there, and
 * reports how the attempt ended. downloadFile checks the leftover part file and the free space,
 * opens the file, then starts a thread on which startTransfer builds a session. There a Transfer
 * judges the head of the answer, gathers the body and writes it through the descriptor it was
 * given. When the reply finishes, a TransferOutcome travels back through a promise and the waiting
 * coroutine resumes. The descriptor, the request copy and the promise belong to the coroutine, so
 * the thread is joined before they go.
 */
#include "ai/models/ModelDownload.h"

#include "ai/models/ModelFolders.h"
#include "platform/network/HardenedRequest.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {
namespace {

// Serves two ends: gathered bytes are written once they reach this size, and written bytes are
// announced once they reach it.
constexpr qint64 reportStep = 1 << 20;
// What the network stack may hold for us before it stops reading the socket.
constexpr qint64 readBufferBytes = 4 << 20;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write(2) may take fewer bytes than offered, so the loop moves on by what was taken: of 1000
// bytes with 600 written, the next call offers the 400 left. On failure errno is left for the
// caller, and a part of the data may already be in the file.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// "bytes <first>-<last>/<complete or *>"
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    std::optional<qint64> complete;
};

std::optional<ContentRange> parseContentRange(const QByteArray &value)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes (\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(), std::nullopt};
    if (match.captured(3) != u"*")
        range.complete = match.captured(3).toLongLong();
    return range;
}

// The transfer of one file: takes the answer of the source, writes what it accepts, and keeps
// the first failure.
class Transfer {
public:
    enum class Failure { None, Refused, Disk, FullDisk };

    // Keeps a reference to the request and borrows the descriptor: both must outlive the transfer,
    // which closes nothing itself.
    Transfer(const DownloadRequest &request, int fd, qint64 existing)
        : m_request(request), m_fd(fd), m_resumeOffset(existing), m_fileBytes(existing)
    {
    }

    void run(QNetworkReply *reply)
    {
        m_reply = reply;
        // Emitting redirectAllowed is how a reply under Qt's user-verified redirect policy is told
        // to go on. The address finally reached is checked once more in accept().
        QObject::connect(reply, &QNetworkReply::redirected, reply, [this](const QUrl &target) {
            if (target.scheme() == u"https") {
                Q_EMIT m_reply->redirectAllowed();
                return;
            }
            refuse(QStringLiteral("redirect to the non-https address %1").arg(target.toString()));
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { receive(); });
    }

    void finish()
    {
        // An answer without a body may never raise readyRead, so its head is judged here at the
        // latest.
        if (m_failure == Failure::None && m_reply->error() == QNetworkReply::NoError)
            accept();
        // What arrived before a cut or a cancellation is kept for the next attempt.
        flush();
        // Fewer than reportStep bytes can still be unannounced here; without this the announced
        // total would fall short of what was written.
        if (m_unreported > 0)
            report(std::exchange(m_unreported, 0));
    }

    Failure failure() const { return m_failure; }
    const QString &detail() const { return m_detail; }
    qint64 fileBytes() const { return m_fileBytes; }

private:
    void refuse(const QString &detail, Failure failure = Failure::Refused)
    {
        // The first failure wins; callbacks that follow it would otherwise replace the real cause.
        if (m_failure != Failure::None)
            return;
        // Set before abort(), which emits finished at once: finish() then runs inside this call
        // and must already see the failure.
        m_failure = failure;
        m_detail = detail;
        // An error status ends the reply by itself (its body is ignored); stopping it as well
        // would report its error twice.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_reply->error() == QNetworkReply::NoError && status < 400)
            m_reply->abort();
    }

    void report(qint64 delta)
    {
        if (m_request.progress)
            m_request.progress(delta);
    }

    // Decides once, from the final answer's head, whether its body is taken.
    bool accept()
    {
        // Asked on each readyRead and again at the end. A second pass would move the file offset,
        // or empty the file, after bytes had been written.
        if (m_accepted)
            return true;
        if (m_reply->url().scheme() != u"https") {
            refuse(QStringLiteral("the answer came from the non-https address %1").arg(m_reply->url().toString()));
            return false;
        }
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const qint64 expected = m_request.expectedSize;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // Resuming a file of 5000 bytes at 1000, only the range 1000-4999 with a total of 5000 or
        // "*" passes, and a Content-Length, if there is one, must be 4000. A 206 when nothing was
        // held falls to the refusal at the end, as no range was asked for.
        if (status == 206 && m_resumeOffset > 0) {
            const std::optional<ContentRange> range = parseContentRange(m_reply->rawHeader("Content-Range"));
            if (!range || range->first != m_resumeOffset || range->last != expected - 1
                || (range->complete && *range->complete != expected)) {
                refuse(QStringLiteral("the answer's range \"%1\" is not bytes %2-%3/%4")
                           .arg(QString::fromLatin1(m_reply->rawHeader("Content-Range")))
                           .arg(m_resumeOffset).arg(expected - 1).arg(expected));
                return false;
            }
            if (length.isValid() && length.toLongLong() != expected - m_resumeOffset) {
                refuse(QStringLiteral("the answer announces %1 bytes for the remaining %2")
                           .arg(length.toLongLong()).arg(expected - m_resumeOffset));
                return false;
            }
            // The descriptor was opened at offset 0; without this move the remainder would
            // overwrite the beginning.
            if (::lseek(m_fd, m_resumeOffset, SEEK_SET) < 0) {
                refuse(QStringLiteral("cannot position the part file: %1").arg(systemError()), Failure::Disk);
                return false;
            }
        } else if (status == 200) {
            if (length.isValid() && length.toLongLong() != expected) {
                refuse(QStringLiteral("the answer announces %1 bytes for a file of %2").arg(length.toLongLong()).arg(expected));
                return false;
            }
            // A 200 brings the file from its first byte, so the bytes held are dropped and their
            // count is taken back: with 1000 held, progress gets -1000.
            if (m_resumeOffset > 0) {
                if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) < 0) {
                    refuse(QStringLiteral("cannot empty the part file: %1").arg(systemError()), Failure::Disk);
                    return false;
                }
                m_fileBytes = 0;
                report(-m_resumeOffset);
            }
        } else {
            refuse(QStringLiteral("the source answered with status %1").arg(status));
            return false;
        }
        m_accepted = true;
        return true;
    }

    void receive()
    {
        if (m_failure != Failure::None || !accept())
            return;
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        // Written, gathered and waiting bytes are added up before reading, so the part file cannot
        // grow past the expected size. With 4900 written and 50 gathered of 5000, a piece of 60 is
        // dropped whole while the 50 are still written.
        if (m_fileBytes + m_pending.size() + available > m_request.expectedSize) {
            flush();
            refuse(QStringLiteral("the source sends more than the %1 bytes of the file").arg(m_request.expectedSize));
            return;
        }
        // Gathered into writes of a mebibyte: the pieces of the network come in a few kilobytes.
        const qsizetype start = m_pending.size();
        // Grown first so that read() fills the array in place, without a second buffer.
        m_pending.resize(start + available);
        m_pending.resize(start + m_reply->read(m_pending.data() + start, available));
        if (m_pending.size() >= reportStep)
            flush();
    }

    // Writes what was gathered, then announces it once a mebibyte or more is unannounced.
    void flush()
    {
        // After a disk failure nothing more is written. A refusal does not stop the write, since
        // the bytes gathered before it belong to the accepted body.
        if (m_pending.isEmpty() || m_failure == Failure::Disk || m_failure == Failure::FullDisk)
            return;
        if (!writeAll(m_fd, m_pending.constData(), m_pending.size())) {
            const bool full = errno == ENOSPC || errno == EDQUOT;
            m_pending.clear();
            refuse(QStringLiteral("cannot write the part file: %1").arg(systemError()), full ? Failure::FullDisk : Failure::Disk);
            return;
        }
        // Counted only once the whole batch is written, so a batch that failed midway adds
        // nothing.
        m_fileBytes += m_pending.size();
        m_unreported += m_pending.size();
        m_pending.clear();
        if (m_unreported >= reportStep)
            report(std::exchange(m_unreported, 0));
    }

    const DownloadRequest &m_request;
    int m_fd;
    // Where the held bytes end and the requested range begins; 0 means that no range was asked
    // for.
    qint64 m_resumeOffset;
    // Bytes in the part file, the resumed ones included; back to 0 when the source restarts the
    // file.
    qint64 m_fileBytes;
    qint64 m_unreported = 0;
    QByteArray m_pending;
    bool m_accepted = false;
    Failure m_failure = Failure::None;
    QString m_detail;
    QNetworkReply *m_reply = nullptr;
};

// What the transfer thread hands back once its reply has finished.
struct TransferOutcome {
    Transfer::Failure failure = Transfer::Failure::None;
    QString detail;
    QString networkError; // empty when the reply had none
    qint64 fileBytes = 0;
    // Whether fdatasync succeeded; it decides the result only when nothing else failed.
    bool synced = false;
};

// The objects of one transfer, made and deleted on the transfer thread.
struct TransferSession {
    // Members are destroyed in reverse order: the reply first, with the connections that point at
    // the transfer, and the manager that created it last.
    QNetworkAccessManager network;
    std::unique_ptr<Transfer> transfer;
    std::unique_ptr<QNetworkReply> reply;
};

QNetworkRequest makeRequest(const DownloadRequest &request, qint64 existing);

// Starts the transfer on the calling (transfer) thread; `promise` gets its outcome.
TransferSession *startTransfer(const DownloadRequest &request, int fd, qint64 existing, QPromise<TransferOutcome> &promise)
{
    auto *session = new TransferSession;
    // The session's unique_ptr owns the reply, so the manager must not delete it as well.
    session->network.setAutoDeleteReplies(false);
    session->transfer = std::make_unique<Transfer>(request, fd, existing);
    session->reply.reset(session->network.get(makeRequest(request, existing)));
    session->reply->setReadBufferSize(readBufferBytes);
    session->transfer->run(session->reply.get());
    // The session and the promise are captured without ownership. The caller keeps the promise
    // until the thread has ended, and does not delete the session before the future has its
    // result.
    QObject::connect(session->reply.get(), &QNetworkReply::finished, session->reply.get(), [session, fd, &promise] {
        session->transfer->finish();
        TransferOutcome outcome;
        outcome.failure = session->transfer->failure();
        outcome.detail = session->transfer->detail();
        if (session->reply->error() != QNetworkReply::NoError)
            outcome.networkError = session->reply->errorString();
        outcome.fileBytes = session->transfer->fileBytes();
        // Done here so that the wait for the disk falls on the transfer thread and not on the
        // caller's.
        outcome.synced = ::fdatasync(fd) == 0;
        promise.addResult(outcome);
        promise.finish();
    });
    // Comes before the abort below, because abort() emits finished directly and the handler then
    // completes the promise.
    promise.start();
    // A cancellation that came before this thread ran.
    if (request.cancel && request.cancel->isCancelled())
        session->reply->abort();
    return session;
}

InstallError networkFailure(const QString &detail)
{
    return InstallError::failed(FailureCode::DownloadNetworkFailure, detail);
}

QNetworkRequest makeRequest(const DownloadRequest &request, qint64 existing)
{
    QNetworkRequest made = hardenedRequest(request.url, {.timeoutMilliseconds = int(request.configuration.transferTimeout.count()),
                                                         .ssl = request.configuration.ssl,
                                                         .verifiedRedirects = request.configuration.maximumRedirects,
                                                         .http2 = true});
    // The bytes as stored: a compressed answer would break the count and the range.
    made.setRawHeader("Accept-Encoding", "identity");
    // Offsets count from 0, so with 1000 bytes held "bytes=1000-" asks for the 1001st byte and
    // everything after it.
    if (existing > 0)
        made.setRawHeader("Range", "bytes=" + QByteArray::number(existing) + '-');
    return made;
}

// Opens the ".part" file for writing, 0600, never through a link; anything but a regular
// file in its place (a link, a device) is removed first.
Result<int, QString> openPartFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat examines a link itself and unlink removes the link, not its target. A folder in this
    // place cannot be unlinked and ends in the failure.
    if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode) && ::unlink(native.constData()) != 0)
        return Failure{QStringLiteral("cannot remove what stands at %1: %2").arg(path, systemError())};
    // There is no O_TRUNC because the bytes held are to be continued. O_NOFOLLOW makes the open
    // fail if a link took the place after the lstat.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failure{QStringLiteral("cannot open %1: %2").arg(path, systemError())};
    // open applies its mode only to a file it creates; a part file from an earlier attempt gets
    // 0600 here.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return Failure{QStringLiteral("cannot set the mode of %1: %2").arg(path, systemError())};
    }
    return fd;
}

} // namespace

FreeSpaceProbe systemFreeSpace()
{
    return [](const QString &folder) -> std::optional<qint64> {
        const QStorageInfo volume(folder);
        // None stands for "not measured", which downloadFile treats as too little space unless no
        // bytes are missing.
        if (!volume.isValid() || !volume.isReady())
            return std::nullopt;
        return volume.bytesAvailable();
    };
}

// The request is taken by value because the coroutine goes on after the call expression has ended,
// when a reference could dangle.
QCoro::Task<InstallResult<void>> downloadFile(DownloadRequest request)
{
    const qint64 expected = request.expectedSize;
    qint64 existing = regularFileSize(request.partPath).value_or(0);
    // A part file longer than the expected file cannot be its beginning, so the transfer starts
    // anew.
    if (expected < existing) {
        QFile::remove(request.partPath);
        existing = 0;
    }
    // Only the missing bytes need room: 5000 expected with 1000 held need 4000. Checking before
    // the open means a refusal creates no empty part file. Space that could not be measured
    // appears as -1 in the message.
    if (request.freeSpace) {
        const std::optional<qint64> available = request.freeSpace(QFileInfo(request.partPath).path());
        const qint64 missing = expected - existing;
        if ((!available && missing > 0) || (available && *available < missing))
            co_return Failure{InstallError::failed(
                FailureCode::InsufficientDiskSpace,
                QStringLiteral("%1 bytes are missing and %2 are free").arg(missing).arg(available.value_or(-1)))};
    }
    Result<int, QString> opened = openPartFile(request.partPath);
    if (!opened)
        co_return Failure{InstallError::storageFailure(opened.error())};
    // A plain descriptor without an owning object: each way out from here on has to close it.
    const int fd = *opened;
    if (request.cancel && request.cancel->isCancelled()) {
        ::close(fd);
        co_return Failure{InstallError::cancelled()};
    }
    // A complete ".part" file left by a check that did not finish needs no transfer.
    if (existing == expected && expected > 0) {
        ::close(fd);
        co_return {};
    }

    // The reply and the writes run on a thread of their own; only progress (queued to
    // `relay`) and the outcome come back to the caller's thread.
    QObject relay;
    // Transfer keeps a reference to this copy, so it lives in the coroutine's frame. Its callback
    // is replaced because Transfer calls it on the transfer thread.
    DownloadRequest forTransfer = request;
    forTransfer.progress = [&relay, progress = request.progress](qint64 delta) {
        // Calls still queued for `relay` are discarded when it is destroyed, so progress is not
        // called after the coroutine has ended.
        QMetaObject::invokeMethod(&relay, [progress, delta] { if (progress) progress(delta); }, Qt::QueuedConnection);
    };
    QThread thread;
    thread.setObjectName(QStringLiteral("model-download"));
    auto *worker = new QObject;
    // Calls invoked on `worker` run on the thread it belongs to; without the move they would run
    // on the caller's.
    worker->moveToThread(&thread);
    QPromise<TransferOutcome> promise;
    QFuture<TransferOutcome> future = promise.future();
    TransferSession *session = nullptr;
    thread.start();
    QMetaObject::invokeMethod(
        worker, [&] { session = startTransfer(forTransfer, fd, existing, promise); }, Qt::QueuedConnection);
    QMetaObject::Connection onCancel;
    // With `worker` as context the slot runs on the transfer thread, where the reply lives and may
    // be aborted. A signal that arrives after the reply has finished does nothing.
    if (request.cancel)
        onCancel = QObject::connect(request.cancel.get(), &CancelFlag::cancelled, worker, [&session] {
            if (session && !session->reply->isFinished())
                session->reply->abort();
        });
    const TransferOutcome outcome = co_await future;
    QObject::disconnect(onCancel);
    QMetaObject::invokeMethod(
        worker, [worker, session] { delete session; delete worker; }, Qt::BlockingQueuedConnection);
    // quit() ends the event loop and wait() lasts until the thread is gone, so nothing there can
    // still use the descriptor when it is closed.
    thread.quit();
    thread.wait();
    ::close(fd);

    // Cancelling aborts the reply, which leaves a network error too; asking first reports it as a
    // cancellation. It also wins over a transfer that had just completed.
    if (request.cancel && request.cancel->isCancelled())
        co_return Failure{InstallError::cancelled()};
    // Looked at before networkError, because a refusal aborts the reply and would otherwise
    // surface as the error of that abort.
    switch (outcome.failure) {
    case Transfer::Failure::FullDisk:
        co_return Failure{InstallError::failed(FailureCode::InsufficientDiskSpace, outcome.detail)};
    case Transfer::Failure::Disk:
        co_return Failure{InstallError::storageFailure(outcome.detail)};
    case Transfer::Failure::Refused:
        co_return Failure{networkFailure(outcome.detail)};
    case Transfer::Failure::None:
        break;
    }
    if (!outcome.networkError.isEmpty())
        co_return Failure{networkFailure(outcome.networkError)};
    // An answer without a Content-Length can end early and still show no error; the count, resumed
    // bytes included, catches that.
    if (outcome.fileBytes != expected)
        co_return Failure{networkFailure(
            QStringLiteral("the transfer ended after %1 of %2 bytes").arg(outcome.fileBytes).arg(expected))};
    if (!outcome.synced)
        co_return Failure{InstallError::storageFailure(QStringLiteral("cannot sync %1").arg(request.partPath))};
    co_return {};
}

} // namespace talvor
