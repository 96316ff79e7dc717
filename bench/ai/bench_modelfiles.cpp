// Model files against the standard tools on the same file in the same run: a download from
// the tests' loopback HTTPS server against curl, and the digest check against sha256sum.
// Each iteration runs both; "ratio" is the tool's time over ours (1 or more: as fast as the
// tool; the target is at least 0.8).
#include "ai/models/FileDigest.h"
#include "ai/models/ModelDownload.h"
#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

constexpr qint64 fileBytes = qint64(256) << 20;

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(43);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The file, and the loopback server serving it from a process of its own, so that curl and
// our download meet the same server on equal terms.
struct Served {
    Served() : path(bench::home() + QStringLiteral("/model.bin"))
    {
        const QByteArray body = randomBytes(fileBytes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != fileBytes)
            qFatal("cannot write the served file");
        file.close();
        server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/support/loopback_https_server"), {path});
        if (!server.waitForStarted())
            qFatal("the loopback server does not start");
        QByteArray lines;
        while (lines.count('\n') < 2 && server.waitForReadyRead(30000))
            lines += server.readAll();
        const QList<QByteArray> parts = lines.trimmed().split('\n');
        if (parts.size() != 2)
            qFatal("the loopback server does not answer");
        url = QStringLiteral("https://127.0.0.1:%1/model.bin").arg(QString::fromLatin1(parts[0]));
        certificatePath = QString::fromLocal8Bit(parts[1]);
        ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(certificatePath));
    }
    ~Served()
    {
        server.kill();
        server.waitForFinished();
    }

    QString path;
    QProcess server;
    QString url;
    QString certificatePath;
    QSslConfiguration ssl;
};

std::unique_ptr<Served> fixture;

Served &served()
{
    if (!fixture)
        fixture = std::make_unique<Served>();
    return *fixture;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void runTool(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(600'000) || tool.exitCode() != 0)
        state.SkipWithError(qPrintable(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAllStandardError())));
}

void report(benchmark::State &state, double ours, double tool)
{
    const double megabytes = double(fileBytes) / 1e6 * double(state.iterations());
    state.counters["ours_MBps"] = megabytes / ours;
    state.counters["tool_MBps"] = megabytes / tool;
    state.counters["ratio"] = tool / ours;
}

} // namespace

static void BM_DownloadAgainstCurl(benchmark::State &state)
{
    Served &fixture = served();
    const QString part = bench::home() + QStringLiteral("/model.bin.part");
    const QString curled = bench::home() + QStringLiteral("/curl.bin");
    const QString url = fixture.url;
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        QFile::remove(part);
        QElapsedTimer timer;
        timer.start();
        DownloadRequest request;
        request.url = QUrl(url);
        request.partPath = part;
        request.expectedSize = fileBytes;
        request.configuration.ssl = fixture.ssl;
        const InstallResult<void> result = waitForTask(downloadFile(request));
        ours += seconds(timer);
        if (!result) {
            state.SkipWithError(qPrintable(result.error().detail()));
            break;
        }
        QFile::remove(curled);
        timer.start();
        runTool(state, QStringLiteral("curl"),
                {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--cacert"),
                 fixture.certificatePath, QStringLiteral("--output"), curled, url});
        tool += seconds(timer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
    report(state, ours, tool);
}
BENCHMARK(BM_DownloadAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

static void BM_DigestAgainstSha256sum(benchmark::State &state)
{
    const QString path = served().path;
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const InstallResult<QString> digest = fileSHA256(path);
        ours += seconds(timer);
        benchmark::DoNotOptimize(digest);
        timer.start();
        runTool(state, QStringLiteral("sha256sum"), {path});
        tool += seconds(timer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
    report(state, ours, tool);
}
BENCHMARK(BM_DigestAgainstSha256sum)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    // As the program runs: worker threads on Qt's own event loop.
    ::setenv("QT_NO_THREADED_GLIB", "1", 0);
    return bench::runBenchmarks(argc, argv, [] { fixture.reset(); });
}
