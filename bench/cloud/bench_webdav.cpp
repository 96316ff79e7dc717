// Syncing notes through a WebDAV server (Apache httpd with mod_dav on 127.0.0.1, in a folder of
// the run's own), beside rclone moving the same bytes to and from the same server: the floor of
// moving the data. Each note is a document record with a 1 KB payload asset and a fingerprint,
// as the notes sync writes them. Memory is the growth of the process's resident set.
#include "bench/support/BenchSupport.h"
#include "platform/webdav/WebDavCloudContainer.h"
#include "tests/support/WebDavServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace talvor;

namespace {

const QString user = QStringLiteral("anna");
const QString password = QStringLiteral("bench-secret");
constexpr qint64 payloadBytes = 1024;

// The second field of statm is the resident set in pages: 2560 pages of 4096 bytes give 10240 KB.
// An unreadable or short file gives 0.
double residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// The state the benchmarks share: one server and one folder for the whole run. The server is
// declared after the folder and so is destroyed before the folder is removed.
struct World {
    QTemporaryDir folder;
    std::unique_ptr<test::WebDavServer> server;
    // Raised before each use by upload() and by the rclone upload, so a number is never used twice
    // in a run and no upload lands on the data of an earlier one.
    int zones = 0;

    World()
    {
        server = std::make_unique<test::WebDavServer>(test::WebDavServer::Kind::Apache, folder.path() + QStringLiteral("/server"),
                                                      user, password);
        // The server object is given this path above, but the folder has to exist only by the time
        // start() runs.
        QDir().mkpath(folder.path() + QStringLiteral("/server"));
        if (!server->start())
            qFatal("apache2 did not start: %s", server->output().constData());
    }
    QString url() const { return server->baseUrl() + QStringLiteral("Talvor"); }
};

// Built on the first call, so the server starts when a benchmark first needs it, and later calls
// share it.
World &world()
{
    static World made;
    return made;
}

// Each call opens a separate container on the same server folder and account. Callers pass
// different asset folders, which is what makes two containers stand for two computers. The caller
// must keep the asset folder alive for as long as it uses the container.
std::unique_ptr<WebDavCloudContainer> computer(const QString &assets)
{
    WebDavCloudContainerOptions options;
    options.identifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
    options.endpoint.folderURL = QUrl(world().url());
    options.endpoint.user = user;
    options.endpoint.password = password;
    options.assetFolder = assets;
    return std::move(WebDavCloudContainer::open(options)).value();
}

// The notes' payload files, one per note, in `folder`.
QStringList payloadFiles(const QString &folder, qint64 count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (qint64 i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/note-%1.json").arg(i);
        // The content depends only on i, so a file from an earlier call can be kept: after a run
        // with 1000 notes, a run with 10000 in the same folder writes just the 9000 that are new.
        // Each file is 1008 filler bytes and the number padded to 16 digits, 1024 in all, so no
        // two payloads are equal.
        if (!QFile::exists(path))
            bench::writeFile(path, QByteArray(payloadBytes - 16, 'n') + QByteArray::number(i).rightJustified(16, '0'));
        paths.append(path);
    }
    return paths;
}

// Sends `count` notes into a new zone, 400 to a batch; the zone.
CloudZoneID upload(CloudDatabase &database, const QStringList &payloads)
{
    // The record names start at note-0 on each call; the new zone keeps them from meeting the
    // records of an earlier upload.
    const CloudZoneID zone{QStringLiteral("TalvorDocumentsV1-%1").arg(++world().zones)};
    if (!database.saveZone({zone}))
        qFatal("the zone was not saved");
    // With 1000 payloads the batches hold 400, 400 and 200; std::min ends the last one at the
    // list's end.
    for (qsizetype start = 0; start < payloads.size(); start += 400) {
        QList<CloudRecord> records;
        for (qsizetype i = start; i < std::min(start + 400, payloads.size()); ++i) {
            CloudRecord record(QStringLiteral("TalvorDocumentV1"), CloudRecordID{QStringLiteral("note-%1").arg(i), zone});
            record.setValue(QStringLiteral("payload"), CloudAsset::fromFile(payloads[i]));
            // The number in hexadecimal, padded to 64 digits: i = 255 gives 62 zeros and ff.
            record.setValue(QStringLiteral("fingerprint"), QStringLiteral("%1").arg(i, 64, 16, QChar(u'0')));
            records.append(record);
        }
        Result<CloudModifyRecordsResult, CloudError> sent =
            database.modifyRecords(records, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
        // The call can succeed as a whole while single records fail, so both are checked; a
        // missing note would make the later counts wrong.
        if (!sent || sent->partialFailure())
            qFatal("a batch was not saved");
    }
    return zone;
}

// Every record of the zone with its payload, 200 to a page; the token after them.
CloudChangeToken pullAll(CloudDatabase &database, const CloudZoneID &zone, const std::optional<CloudChangeToken> &since,
                         qsizetype &records)
{
    // Without a token the pull starts at the beginning of the zone; with one it brings what
    // changed after it. Each page's token is the starting point of the next request, so 1000
    // records take at least five pages. `records` is added to and not reset, which the callers
    // have to allow for.
    std::optional<CloudChangeToken> token = since;
    for (;;) {
        Result<CloudZoneChangesPage, CloudError> page = database.fetchZoneChanges(zone, token, std::nullopt, 200);
        if (!page)
            qFatal("a page was not fetched: %s", qPrintable(page.error().detail));
        records += page->changes.modifications.size();
        token = page->changeToken;
        if (!page->moreComing)
            return *token;
    }
}

void BM_WebDavSendNotes(benchmark::State &state)
{
    const QStringList payloads = payloadFiles(world().folder.path() + QStringLiteral("/payloads"), state.range(0));
    QTemporaryDir assets;
    std::unique_ptr<WebDavCloudContainer> laptop = computer(assets.path());
    // Read after the container is open, so the growth reported below is that of the upload alone.
    const double before = residentKilobytes();
    for (auto _ : state)
        upload(laptop->privateCloudDatabase(), payloads);
    state.counters["notes"] = double(state.range(0));
    state.counters["rss_growth_kb"] = residentKilobytes() - before;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WebDavSendNotes)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A new computer joins: reads every note of the account, payloads included.
void BM_WebDavFirstSyncOfNotes(benchmark::State &state)
{
    const QStringList payloads = payloadFiles(world().folder.path() + QStringLiteral("/payloads"), state.range(0));
    QTemporaryDir laptopAssets;
    // The sending container is a temporary that is gone at the end of this statement, before any
    // memory is measured.
    const CloudZoneID zone = upload(computer(laptopAssets.path())->privateCloudDatabase(), payloads);
    qsizetype records = 0;
    double growth = 0;
    for (auto _ : state) {
        // A new folder and container for each iteration, so no asset is there from before and the
        // whole zone has to be read.
        QTemporaryDir assets;
        const double before = residentKilobytes();
        std::unique_ptr<WebDavCloudContainer> joining = computer(assets.path());
        pullAll(joining->privateCloudDatabase(), zone, std::nullopt, records);
        // Read while the joining container is still alive, so what it holds in memory counts as
        // growth.
        growth = residentKilobytes() - before;
    }
    // pullAll adds to `records` over all iterations, hence the product.
    if (records != state.range(0) * qsizetype(state.iterations()))
        qFatal("the new computer did not get every note");
    state.counters["notes"] = double(state.range(0));
    state.counters["rss_growth_kb"] = growth;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WebDavFirstSyncOfNotes)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One note changes on the laptop and reaches the desktop, in an account of N notes.
void BM_WebDavOneChangeSync(benchmark::State &state)
{
    const QStringList payloads = payloadFiles(world().folder.path() + QStringLiteral("/payloads"), state.range(0));
    QTemporaryDir laptopAssets;
    QTemporaryDir desktopAssets;
    std::unique_ptr<WebDavCloudContainer> laptop = computer(laptopAssets.path());
    std::unique_ptr<WebDavCloudContainer> desktop = computer(desktopAssets.path());
    const CloudZoneID zone = upload(laptop->privateCloudDatabase(), payloads);
    qsizetype records = 0;
    // The desktop catches up before the timing starts. From this token on, a pull brings just the
    // edits made in the loop.
    CloudChangeToken token = pullAll(desktop->privateCloudDatabase(), zone, std::nullopt, records);
    CloudRecord note = laptop->privateCloudDatabase().fetchRecord({QStringLiteral("note-0"), zone}, std::nullopt).value();
    const double before = residentKilobytes();
    int edits = 0;
    for (auto _ : state) {
        // The counter makes each value differ from the last, so every iteration saves a real
        // change.
        note.setValue(QStringLiteral("fingerprint"), QStringLiteral("edit %1").arg(++edits));
        Result<CloudModifyRecordsResult, CloudError> sent =
            laptop->privateCloudDatabase().modifyRecords({note}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
        if (!sent || sent->partialFailure())
            qFatal("the change was not saved");
        // The next save goes on from the record as the server returned it. With
        // IfServerRecordUnchanged, an edit based on the older copy would be refused as a conflict.
        note = sent->savedRecords.first();
        // Reset because pullAll adds; the check below then counts this iteration's records alone.
        records = 0;
        token = pullAll(desktop->privateCloudDatabase(), zone, token, records);
        if (records != 1)
            qFatal("the desktop did not get the one change");
    }
    state.counters["notes"] = double(state.range(0));
    state.counters["rss_growth_kb"] = residentKilobytes() - before;
}
BENCHMARK(BM_WebDavOneChangeSync)->Arg(1000)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);

// Defines the remote `dav` through environment variables, so no configuration file has to be
// written. rclone expects the password in its obscured form, which `rclone obscure` prints with a
// line end that trimmed() removes. Pointing RCLONE_CONFIG at /dev/null keeps the user's own
// remotes out of the run.
QProcessEnvironment rcloneEnvironment()
{
    QProcess obscure;
    obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), password});
    obscure.waitForFinished();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RCLONE_CONFIG_DAV_TYPE"), QStringLiteral("webdav"));
    environment.insert(QStringLiteral("RCLONE_CONFIG_DAV_URL"), world().server->baseUrl());
    environment.insert(QStringLiteral("RCLONE_CONFIG_DAV_VENDOR"), QStringLiteral("other"));
    environment.insert(QStringLiteral("RCLONE_CONFIG_DAV_USER"), user);
    environment.insert(QStringLiteral("RCLONE_CONFIG_DAV_PASS"), QString::fromUtf8(obscure.readAllStandardOutput().trimmed()));
    environment.insert(QStringLiteral("RCLONE_CONFIG"), QStringLiteral("/dev/null"));
    return environment;
}

// rclone copy of the same payload bytes to the server, then back to a new folder.
void BM_RcloneCopy(benchmark::State &state, bool upload)
{
    // A folder for each size, unlike the one the other benchmarks share: rclone copies whatever
    // the folder holds, so 1000 notes must not lie among 10000.
    const QString source = world().folder.path() + QStringLiteral("/payloads-%1").arg(state.range(0));
    payloadFiles(source, state.range(0));
    const QString remote = QStringLiteral("dav:notes-%1").arg(state.range(0));
    const QProcessEnvironment environment = rcloneEnvironment();
    const auto copy = [&](const QString &from, const QString &to) {
        QProcess rclone;
        rclone.setProcessEnvironment(environment);
        rclone.start(QStringLiteral("rclone"), {QStringLiteral("copy"), from, to});
        // -1 waits without limit; the default of 30 seconds could end the wait in the middle of a
        // long copy.
        rclone.waitForFinished(-1);
        if (rclone.exitCode() != 0)
            qFatal("rclone failed: %s", rclone.readAllStandardError().constData());
    };
    // A download needs its files on the server first, and this copy is not timed.
    if (!upload)
        copy(source, remote);
    for (auto _ : state) {
        if (upload) {
            // rclone skips files that the target already has, so each upload goes to a new remote
            // folder, and each download below to an empty local one.
            copy(source, remote + QStringLiteral("-%1").arg(++world().zones));
        } else {
            QTemporaryDir target;
            copy(remote, target.path());
        }
    }
    state.counters["notes"] = double(state.range(0));
}
BENCHMARK_CAPTURE(BM_RcloneCopy, upload, true)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RcloneCopy, download, false)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Destroys the server here, not when the static World is torn down at exit.
    return bench::runBenchmarks(argc, argv, [] { world().server.reset(); });
}
