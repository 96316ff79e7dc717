/*
 * Runs downloadFile against a local HTTPS server and checks three things: the outcome, the bytes
 * left in the part file, and what the server was asked for. A test sets the server's answer for a
 * path, builds a request with requestFor and usually waits for it through run. The part file stays
 * between runs inside one test, which is how resuming is exercised, while init removes it and
 * starts a new server before the next test.
 */
#include "ai/models/ModelDownload.h"
#include "core/async/BlockingWait.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/mount.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Bytes that differ at every offset within a period, so that a misplaced piece shows.
QByteArray patterned(qint64 size)
{
    // The bytes start out unset, which is fine because the loop writes all of them.
    QByteArray bytes(size, Qt::Uninitialized);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256
    // is (1792 + 1) % 256 = 1. It repeats after 32,128 bytes, which does not divide a mebibyte, so
    // a piece misplaced by a whole mebibyte shows too.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

// What one download left behind. The progress values are changes in bytes and not totals, so their
// sum is the net growth reported, and one can be negative when a file starts over.
struct Outcome {
    InstallResult<void> result;
    QList<qint64> progress;

    // Success and cancellation both give no code, so comparing with a code fails for either. A
    // test that expects a cancellation has to look at the result itself.
    std::optional<FailureCode> failure() const
    {
        if (result || result.error().isCancellation())
            return std::nullopt;
        return result.error().code();
    }
};

} // namespace

class ModelDownloadTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files in it survive from one test to the next unless
    // they are removed.
    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackHttpServer> m_server;
    QString m_part;

    // Paths are given with their leading slash, as the server knows them. The base address already
    // ends in one, so the first character is dropped: /f becomes f.
    DownloadRequest requestFor(const QByteArray &path, qint64 expectedSize)
    {
        DownloadRequest request;
        request.url = QUrl(m_server->baseUrl() + QString::fromLatin1(path.mid(1)));
        request.partPath = m_part;
        request.expectedSize = expectedSize;
        // Makes the client accept the local server's certificate; with the default configuration
        // the connection is refused, as a later test shows.
        request.configuration.ssl = LoopbackHttpServer::clientConfiguration();
        request.cancel = std::make_shared<CancelFlag>();
        return request;
    }

    // Blocks until the download ends. It replaces any progress callback in the request, so a test
    // that needs its own has to call downloadFile directly. The callback refers to the local
    // outcome, which is why the wait must finish before this returns.
    Outcome run(DownloadRequest request)
    {
        Outcome outcome{InstallResult<void>(), {}};
        request.progress = [&outcome](qint64 delta) { outcome.progress.append(delta); };
        outcome.result = waitForTask(downloadFile(std::move(request)));
        return outcome;
    }

    // Tells a missing request, (no request), from a request without a Range header, (none). A
    // negative index picks the latest request, which is the one of interest after a resume.
    QByteArray rangeAsked(const QByteArray &path, qsizetype index = -1)
    {
        const QList<LoopbackRequest> requests = m_server->requestsFor(path);
        if (requests.isEmpty())
            return "(no request)";
        return requests.at(index < 0 ? requests.size() - 1 : index).headers.value("range", "(none)");
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
        m_part = m_dir.filePath(u"file.bin.part"_s);
        // The directory is shared by all the tests, and a part file left by an earlier one would
        // turn a fresh download into a resume.
        QFile::remove(m_part);
    }

    void cleanup() { m_server.reset(); }

    void aFreshDownloadWritesTheFileAndReportsEveryMebibyte()
    {
        // Two full mebibytes and a remainder, so the reports include a last one smaller than the
        // rest.
        const QByteArray body = patterned(2 * 1024 * 1024 + 5000);
        m_server->serve("/f", LoopbackResponse{200, body});
        const Outcome outcome = run(requestFor("/f", body.size()));
        QVERIFY2(outcome.result, qPrintable(outcome.result ? QString() : outcome.result.error().detail()));
        QCOMPARE(readBytes(m_part), body);
        QCOMPARE(modeOf(m_part), 0600);
        QCOMPARE(rangeAsked("/f"), "(none)");
        // A compressed answer would make byte counts and range offsets refer to something other
        // than the file's own bytes.
        QCOMPARE(m_server->requestsFor("/f").first().headers.value("accept-encoding"), "identity");
        qint64 sum = 0;
        for (qsizetype i = 0; i < outcome.progress.size(); ++i) {
            // All reports but the last must cover at least a mebibyte, so this body allows three
            // at most. The last carries whatever remains.
            if (i + 1 < outcome.progress.size())
                QVERIFY(outcome.progress[i] >= 1024 * 1024);
            sum += outcome.progress[i];
        }
        QCOMPARE(sum, body.size());
    }

    void aResumedDownloadAppendsTheRequestedRange()
    {
        const QByteArray body = patterned(5000);
        writeBytes(m_part, body.left(100));
        m_server->serve("/f", LoopbackResponse{200, body});
        const Outcome outcome = run(requestFor("/f", body.size()));
        QVERIFY(outcome.result);
        QCOMPARE(rangeAsked("/f"), "bytes=100-");
        QCOMPARE(readBytes(m_part), body);
        // The 100 bytes already there are not reported again: 5000 - 100 = 4900, in one report
        // because it is under a mebibyte.
        QCOMPARE(outcome.progress, (QList<qint64>{4900}));
    }

    void aSourceIgnoringTheRangeRestartsTheFileOnce()
    {
        const QByteArray body = patterned(5000);
        writeBytes(m_part, body.left(100));
        LoopbackResponse whole{200, body};
        whole.honourRanges = false;
        m_server->serve("/f", whole);
        const Outcome outcome = run(requestFor("/f", body.size()));
        QVERIFY(outcome.result);
        QCOMPARE(readBytes(m_part), body);
        // Dropping the old part is reported as -100 and then the whole file as 5000. A caller that
        // had counted the first 100 bytes goes 100, 0, 5000 and ends at the right total.
        QCOMPARE(outcome.progress, (QList<qint64>{-100, 5000}));
    }

    // Each row pairs an answer with the bytes already on disk, because some answers are wrong just
    // for a resume and others just for a fresh start.
    void refusedAnswersLeaveThePartFileAsItWas_data()
    {
        QTest::addColumn<LoopbackResponse>("response");
        QTest::addColumn<qint64>("partBytes");

        const QByteArray body = patterned(5000);
        LoopbackResponse otherRange{200, body};
        otherRange.rangeStart = 0; // a 206 for bytes 0- to a request from byte 100
        LoopbackResponse rangeToFresh{200, body};
        rangeToFresh.rangeStart = 0;
        LoopbackResponse shortLength{200, body};
        shortLength.honourRanges = false;
        // Announces 4999 where the catalogue says 5000, so the mismatch is known from the headers
        // before any of the body is needed.
        shortLength.announcedLength = 4999;
        QTest::newRow("a 206 for another range") << otherRange << qint64(100);
        QTest::newRow("a 206 to a request without a range") << rangeToFresh << qint64(0);
        QTest::newRow("not found") << LoopbackResponse{404, "missing"} << qint64(100);
        QTest::newRow("server error") << LoopbackResponse{500, "broken"} << qint64(100);
        QTest::newRow("a length other than the file's") << shortLength << qint64(0);
    }

    void refusedAnswersLeaveThePartFileAsItWas()
    {
        QFETCH(LoopbackResponse, response);
        QFETCH(qint64, partBytes);
        // The start of the same body, so the part is a valid one to resume and the refusal comes
        // from the answer alone.
        const QByteArray before = patterned(5000).left(partBytes);
        if (partBytes > 0)
            writeBytes(m_part, before);
        m_server->serve("/f", response);
        const Outcome outcome = run(requestFor("/f", 5000));
        QCOMPARE(outcome.failure(), FailureCode::DownloadNetworkFailure);
        // Also shows that the text of an error page is not appended to the part file.
        QCOMPARE(readBytes(m_part), before);
    }

    void moreBytesThanTheCatalogueSizeAreNeverWritten_data()
    {
        QTest::addColumn<bool>("withoutLength");
        QTest::newRow("announced") << false;
        QTest::newRow("unannounced, until the connection ends") << true;
    }

    void moreBytesThanTheCatalogueSizeAreNeverWritten()
    {
        QFETCH(bool, withoutLength);
        // One byte more than the size in the request, which is 3 MiB exactly, so the smallest
        // possible excess is tested.
        const QByteArray body = patterned(3 * 1024 * 1024 + 1);
        LoopbackResponse response{200, body};
        response.withoutLength = withoutLength;
        m_server->serve("/f", response);
        const Outcome outcome = run(requestFor("/f", body.size() - 1));
        QCOMPARE(outcome.failure(), FailureCode::DownloadNetworkFailure);
        // With an announced length the refusal may come before anything is written, so a missing
        // file counts as 0. Without one, some of the body may be on disk, but never past the
        // expected size.
        QVERIFY(regularFileSize(m_part).value_or(0) <= body.size() - 1);
        QVERIFY(body.startsWith(readBytes(m_part)));
    }

    void aCutTransferIsResumedFromItsLastByte_data()
    {
        QTest::addColumn<LoopbackResponse::Cut>("cut");
        QTest::newRow("closed") << LoopbackResponse::Cut::Close;
        QTest::newRow("reset") << LoopbackResponse::Cut::Reset;
    }

    void aCutTransferIsResumedFromItsLastByte()
    {
        QFETCH(LoopbackResponse::Cut, cut);
        const QByteArray body = patterned(1024 * 1024);
        LoopbackResponse cutShort{200, body};
        cutShort.cutAfter = 300'000;
        cutShort.cut = cut;
        m_server->serve("/f", cutShort);
        const Outcome first = run(requestFor("/f", body.size()));
        QCOMPARE(first.failure(), FailureCode::DownloadNetworkFailure);
        // A missing file gives -1 and fails the next check. The count may be below 300,000, since
        // a reset connection can discard bytes that had arrived but were not yet read.
        const qint64 kept = regularFileSize(m_part).value_or(-1);
        QVERIFY(kept >= 0 && kept <= 300'000);
        QVERIFY(body.startsWith(readBytes(m_part)));

        m_server->serve("/f", LoopbackResponse{200, body});
        const Outcome second = run(requestFor("/f", body.size()));
        QVERIFY(second.result);
        // The expected header follows from what was really kept. With nothing kept there is
        // nothing to skip, so no range is asked for.
        QCOMPARE(rangeAsked("/f"), kept > 0 ? "bytes=" + QByteArray::number(kept) + '-' : QByteArray("(none)"));
        QCOMPARE(readBytes(m_part), body);
    }

    void aStalledTransferTimesOut()
    {
        LoopbackResponse stall{200, patterned(5000)};
        stall.cutAfter = 1000;
        stall.cut = LoopbackResponse::Cut::Stall;
        m_server->serve("/f", stall);
        DownloadRequest request = requestFor("/f", 5000);
        // Short, so that the test ends soon after the server falls silent at byte 1000.
        request.configuration.transferTimeout = 300ms;
        const Outcome outcome = run(request);
        QCOMPARE(outcome.failure(), FailureCode::DownloadNetworkFailure);
        QVERIFY(regularFileSize(m_part).value_or(-1) <= 1000);
    }

    // The server stops after 2 of 3 MiB, so the transfer cannot complete before the cancel takes
    // effect.
    void aCancelStopsTheTransferAndKeepsWhatWasWritten()
    {
        const QByteArray body = patterned(3 * 1024 * 1024);
        LoopbackResponse stall{200, body};
        stall.cutAfter = 2 * 1024 * 1024;
        stall.cut = LoopbackResponse::Cut::Stall;
        m_server->serve("/f", stall);
        DownloadRequest request = requestFor("/f", body.size());
        // The callback holds its own share of the flag that the request carries, so setting it
        // reaches the running download.
        const std::shared_ptr<CancelFlag> cancel = request.cancel;
        // Cancelled once the first mebibyte is on the disk.
        request.progress = [cancel](qint64) { cancel->cancel(); };
        // Called directly because run would replace the callback that does the cancelling.
        const InstallResult<void> result = waitForTask(downloadFile(request));
        QVERIFY(!result && result.error().isCancellation());
        const qint64 kept = regularFileSize(m_part).value_or(0);
        QVERIFY(kept >= 1024 * 1024);
        QVERIFY(body.startsWith(readBytes(m_part)));
    }

    // A part of 6000 bytes cannot be the start of a file of 5000, so it is thrown away and the
    // request carries no range.
    void aPartFileLargerThanTheFileStartsOver()
    {
        const QByteArray body = patterned(5000);
        writeBytes(m_part, patterned(6000));
        m_server->serve("/f", LoopbackResponse{200, body});
        const Outcome outcome = run(requestFor("/f", body.size()));
        QVERIFY(outcome.result);
        QCOMPARE(rangeAsked("/f"), "(none)");
        QCOMPARE(readBytes(m_part), body);
    }

    void anEmptyFileNeedsNoRange()
    {
        m_server->serve("/f", LoopbackResponse{200, QByteArray()});
        const Outcome outcome = run(requestFor("/f", 0));
        QVERIFY(outcome.result);
        QCOMPARE(rangeAsked("/f"), "(none)");
        // The empty file must really exist; a missing one would give no size and fail the
        // comparison.
        QCOMPARE(regularFileSize(m_part), 0);
    }

    // With all 5000 bytes present the download succeeds without contacting the server at all.
    void aCompletePartFileNeedsNoTransfer()
    {
        writeBytes(m_part, patterned(5000));
        m_server->serve("/f", LoopbackResponse{200, patterned(5000)});
        QVERIFY(run(requestFor("/f", 5000)).result);
        QVERIFY(m_server->requests().isEmpty());
    }

    // Follows a redirect to HTTPS, refuses one to plain HTTP, and gives up on an address that
    // redirects to itself.
    void redirectsMustStayOnHttps()
    {
        const QByteArray body = patterned(5000);
        LoopbackHttpServer plain(LoopbackHttpServer::Transport::Http);
        plain.serve("/f", LoopbackResponse{200, body});
        m_server->serve("/f", LoopbackResponse{200, body});
        LoopbackResponse toHttps{302};
        toHttps.location = (m_server->baseUrl() + u"f"_s).toLatin1();
        LoopbackResponse toHttp{302};
        toHttp.location = (plain.baseUrl() + u"f"_s).toLatin1();
        LoopbackResponse loop{302};
        loop.location = (m_server->baseUrl() + u"loop"_s).toLatin1();
        m_server->serve("/secure", toHttps);
        m_server->serve("/plain", toHttp);
        m_server->serve("/loop", loop);

        QVERIFY(run(requestFor("/secure", body.size())).result);
        QCOMPARE(readBytes(m_part), body);
        // Without this the finished part would make the next runs succeed with no transfer, and
        // the refused redirects would never be tried.
        QVERIFY(QFile::remove(m_part));

        QCOMPARE(run(requestFor("/plain", body.size())).failure(), FailureCode::DownloadNetworkFailure);
        // The failure has to come before the plain server is contacted, not after it has answered.
        QVERIFY(plain.requests().isEmpty());
        QCOMPARE(run(requestFor("/loop", body.size())).failure(), FailureCode::DownloadNetworkFailure);
    }

    void onlyTheConfiguredCertificatesAreTrusted()
    {
        m_server->serve("/f", LoopbackResponse{200, patterned(5000)});
        DownloadRequest request = requestFor("/f", 5000);
        request.configuration.ssl = QSslConfiguration::defaultConfiguration();
        QCOMPARE(run(request).failure(), FailureCode::DownloadNetworkFailure);
        // Opening the part file before the connection fails is allowed, as long as nothing is
        // written to it.
        QVERIFY(!QFileInfo::exists(m_part) || regularFileSize(m_part) == 0);
    }

    void tooLittleFreeSpaceKeepsThePartFile()
    {
        const QByteArray body = patterned(5000);
        writeBytes(m_part, body.left(1000));
        m_server->serve("/f", LoopbackResponse{200, body});
        DownloadRequest request = requestFor("/f", body.size());
        // With 1000 of 5000 bytes present, 4000 are missing, so 3999 is one byte short. The need
        // is counted from the missing bytes and not the full size.
        request.freeSpace = [](const QString &) -> std::optional<qint64> { return 3999; };
        QCOMPARE(run(request).failure(), FailureCode::InsufficientDiskSpace);
        QCOMPARE(readBytes(m_part), body.left(1000));
        // The space check comes before the transfer, so the server sees no request.
        QVERIFY(m_server->requests().isEmpty());
        // Enough for the missing bytes.
        request.freeSpace = [](const QString &) -> std::optional<qint64> { return 4000; };
        QVERIFY(run(request).result);
        QCOMPARE(readBytes(m_part), body);
    }

    // The disk fills up during the transfer (after the free-space check): the download fails as
    // a full disk, keeps what was written, and resumes from there once there is room.
    void aDiskFillingUpDuringTheTransferKeepsThePartFile()
    {
        const QString volume = m_dir.filePath(u"small-volume"_s);
        QVERIFY(QDir().mkpath(volume));
        if (::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting a small volume needs privileges this run does not have");
        // Unmounts on every way out, including a failed check, because the temporary directory
        // could not be removed with a volume still mounted in it.
        const auto unmount = qScopeGuard([&volume] { ::umount(QFile::encodeName(volume).constData()); });
        const QByteArray body = patterned(3 * 1024 * 1024);
        m_server->serve("/f", LoopbackResponse{200, body});
        DownloadRequest request = requestFor("/f", body.size());
        request.partPath = volume + u"/file.bin.part"_s;
        // Claims 2^40 bytes free so that the check before the transfer passes and the real writes
        // run into the 1 MiB limit.
        request.freeSpace = [](const QString &) -> std::optional<qint64> { return qint64(1) << 40; };
        const Outcome outcome = run(request);
        QCOMPARE(outcome.failure(), FailureCode::InsufficientDiskSpace);
        // The system's own message for a full disk must reach the detail, which sets this apart
        // from the earlier space check.
        QVERIFY(outcome.result.error().detail().contains(u"No space left"_s));
        const QByteArray kept = readBytes(request.partPath);
        QVERIFY(!kept.isEmpty());
        QVERIFY(kept.size() < body.size());
        QCOMPARE(kept, body.left(kept.size()));

        // Room again: the next attempt asks for the rest only.
        const QString roomy = m_dir.filePath(u"roomy.part"_s);
        // The volume stays full, so the kept bytes are copied to the larger one and the resume
        // continues from the copy.
        QVERIFY(QFile::copy(request.partPath, roomy));
        request.partPath = roomy;
        QVERIFY(run(request).result);
        QCOMPARE(rangeAsked("/f"), "bytes=" + QByteArray::number(kept.size()) + '-');
        QCOMPARE(readBytes(roomy), body);
    }

    // Following the link would treat the 7 bytes of the outside file as a part to resume and
    // append to it. That file must stay as it was, and the part path must end up holding the whole
    // download itself.
    void aLinkInPlaceOfThePartFileIsNotWrittenThrough()
    {
        const QString outside = m_dir.filePath(u"outside.txt"_s);
        writeBytes(outside, "keep me");
        QVERIFY(QFile::link(outside, m_part));
        m_server->serve("/f", LoopbackResponse{200, patterned(5000)});
        QVERIFY(run(requestFor("/f", 5000)).result);
        QCOMPARE(readBytes(outside), "keep me");
        QCOMPARE(readBytes(m_part), patterned(5000));
    }
};

// The moc file is included after the class because the Q_OBJECT class is defined in a source file
// and not in a header.
TALVOR_TEST_MAIN(ModelDownloadTest)
#include "tst_modeldownload.moc"
