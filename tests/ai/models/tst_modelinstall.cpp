/*
 * Runs whole installations through ModelAssets against an HTTPS server on the loopback interface
 * and compares states, files on the disk, requests and recorded diagnostics. A test sets up what
 * the server answers, builds a ModelAssets whose catalogue points at it, starts a download and
 * waits for the task to end. Stalled responses hold a transfer mid-way for the pause, resume and
 * removal tests. For interrupted runs a separate probe process is killed, after which a new
 * ModelAssets on the same folder must recover while it is constructed. The server has to exist
 * before a catalogue is built, because its base URL goes into the text.
 */
#include "ai/models/ModelAssets.h"
#include "core/async/BlockingWait.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

// Makes content that depends on the position: byte 1 is 13, byte 20 is 260 % 256 = 4. i * 13 alone
// would repeat every 256 bytes; i / 4093 adds one more after each 4093 bytes, so byte 4093 is 218
// instead of 217. That helps a resumed transfer joined at a wrong offset to show up in the digest.
// The seed shifts all values.
QByteArray seededPattern(qint64 size, int seed = 0)
{
    // The bytes may start uninitialized because the loop sets each of them.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 4093 + seed) % 256);
    return bytes;
}

// A chat model of one large file and one small file, large enough to be paused mid-way.
QList<FixtureModel> largeChatModel()
{
    // The three sizes belong together: the file has 3 MiB, the stalled responses stop after 2 MiB,
    // and the tests wait for 1 MiB before they pause. The pause thus falls in the middle of the
    // file, with bytes on the disk and bytes still missing.
    QList<FixtureModel> models = twoModels();
    models[1].files = {FixtureFile{u"weights/model.gguf"_s, seededPattern(3 * mebibyte)},
                       FixtureFile{u"tokenizer.json"_s, QByteArray("{\"tokens\":[]}")}};
    return models;
}

// Checks the condition before waiting, so one that already holds returns at once. The 20 seconds
// apply to each wait for the next statesChanged, not to the whole call; false means that no signal
// came in that time.
bool waitUntil(ModelAssets &assets, const std::function<bool()> &condition)
{
    QSignalSpy changes(&assets, &ModelAssets::statesChanged);
    while (!condition()) {
        if (!changes.wait(20000))
            return false;
    }
    return true;
}

} // namespace

// The fixture owns the server, the diagnostics and the counters that ModelAssets reaches through
// pointers and lambdas. The ModelAssets objects are locals of the tests, so they are gone before
// the fixture's members.
class ModelInstallTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root;
    // Lives from init() to cleanup(), a new one for each test, so requests and responses do not
    // carry over.
    std::unique_ptr<LoopbackHttpServer> m_server;
    RecordingDiagnostics m_diagnostics;
    // Counts how often ModelAssets asked for loaded models to be released.
    int m_releases = 0;
    // What the free-space query answers; no value means that the space cannot be measured.
    std::optional<qint64> m_freeSpace = qint64(1) << 40;

    // The address under which serveAll() publishes the files. The catalogue's "main" source must
    // be this same prefix.
    QString base() const { return m_server->baseUrl() + u"models/"_s; }

    // Publishes the files by path alone, without the model or its version. A later call for the
    // same path replaces the response, so a test that wants a stall or wrong bytes sets them after
    // this call, and a new version is served by calling it again.
    void serveAll(const QList<FixtureModel> &models)
    {
        for (const FixtureModel &model : models) {
            for (const FixtureFile &file : model.files)
                m_server->serve("/models/" + QUrl::toPercentEncoding(file.path, "/"), LoopbackResponse{200, file.bytes});
        }
    }

    // Builds a ModelAssets on the test's root and server. The "main" source is set here and
    // replaces one the caller may have passed. adjust runs last, so it can override any option.
    std::unique_ptr<ModelAssets> makeAssets(const QList<FixtureModel> &models,
                                            QMap<QString, QString> extraSources = {},
                                            const std::function<void(ModelAssetsOptions &)> &adjust = {})
    {
        extraSources.insert(u"main"_s, base());
        ModelAssetsOptions options = optionsFor(m_root, catalogueText(extraSources, models));
        options.sessionConfiguration.ssl = LoopbackHttpServer::clientConfiguration();
        options.diagnostics = &m_diagnostics;
        // Both lambdas read the fixture when they are called, not when they are made. A test can
        // therefore change m_freeSpace after the ModelAssets exists.
        options.releaseLoadedModels = [this] { ++m_releases; };
        options.freeSpace = [this](const QString &) { return m_freeSpace; };
        if (adjust)
            adjust(options);
        return std::make_unique<ModelAssets>(std::move(options));
    }

    // The model events recorded so far, without the progress milestones.
    QStringList modelEvents()
    {
        QStringList events;
        for (const QString &call : m_diagnostics.ran()) {
            if (call.startsWith(u"model "_s))
                events.append(call);
        }
        return events;
    }

    // Starts a download and waits for its task to end, whether it succeeded or not; the caller
    // checks the state. A failed QVERIFY leaves only this helper, and the test goes on with its
    // next line.
    void install(ModelAssets &assets, ModelID id)
    {
        assets.download(id);
        QVERIFY(waitForTaskEnd(assets, id));
    }

    // Another process installs the chat model of `models` and is killed at the file call
    // `killAt` names (see FileCallFaults).
    void installInAProcessKilledAt(const QList<FixtureModel> &models, const QByteArray &killAt)
    {
        // The probe gets the same root and catalogue as the test, so it works on the folders that
        // the test inspects afterwards.
        const QString catalogue = m_dir.filePath(u"catalogue.txt"_s);
        writeBytes(catalogue, catalogueText({{u"main"_s, base()}}, models).toUtf8());
        QProcess probe;
        probe.setProgram(QCoreApplication::applicationDirPath() + u"/model_install_probe"_s);
        probe.setArguments({m_root, catalogue, LoopbackHttpServer::certificatePath()});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The value joins a moment, a file call and a piece of the path with colons, as in
        // "after:rename:/.old-".
        environment.insert(u"TALVOR_KILL_AT"_s, QString::fromUtf8(killAt));
        probe.setProcessEnvironment(environment);
        probe.start();
        QVERIFY(probe.waitForStarted());
        QVERIFY(probe.waitForFinished(30000));
        // A normal exit would mean that the named file call never came and the process was not
        // killed. Without this check such a test could pass without an interruption.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    }

    // The installed folder's entries besides the models' own folders.
    QStringList setAsideFolders() const
    {
        // Hidden entries must be listed, because the names of set-aside copies begin with .old-
        // and a plain listing would leave them out. A missing folder gives an empty list.
        QStringList entries = QDir(m_root + u"/Installed"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll(u"GemmaModel"_s);
        entries.removeAll(u"WhisperLargeV3Turbo"_s);
        return entries;
    }

    // The chat model in version 2.1, with a tokenizer of its own.
    static QList<FixtureModel> updatedModels()
    {
        // The new tokenizer has 14 bytes instead of 13, so the two versions can be told apart by
        // content. The paths are the same, so serving this version replaces the old responses.
        QList<FixtureModel> models = twoModels();
        models[1].version = u"2.1"_s;
        models[1].files[1].bytes = "{\"tokens\":[1]}";
        return models;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + u"/Models"_s;
        // Clears the whole temporary folder and not just the models root, since tests also put a
        // catalogue, resources and an outside folder beside it.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
        m_server = std::make_unique<LoopbackHttpServer>();
        m_diagnostics.calls.clear();
        m_releases = 0;
        // A test may have lowered it or taken the value away.
        m_freeSpace = qint64(1) << 40;
    }

    void cleanup() { m_server.reset(); }

    // Follows one installation to its end: state, content, permissions, events, and what a second
    // ModelAssets finds.
    void anInstallationBringsEveryFileVerifiesAndPromotesIt()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        auto assets = makeAssets(models);
        const Descriptor speech = *assets->descriptor(ModelID::WhisperLargeV3Turbo);
        install(*assets, ModelID::WhisperLargeV3Turbo);

        QCOMPARE(assets->state(ModelID::WhisperLargeV3Turbo),
                 (ModelState{ModelStatus::of(ModelStatus::Kind::Installed), ModelVerification::Verified, speech.downloadBytes,
                             speech.downloadBytes, u"3"_s}));
        const QString folder = ModelFolders::installedFolder(m_root, ModelID::WhisperLargeV3Turbo);
        QCOMPARE(assets->installedModelURL(speech), folder);
        QCOMPARE(readBytes(folder + u"/encoder/weights.bin"_s), models[0].files[0].bytes);
        // The model's staging folder is gone after the promotion, while its parent Staging stays
        // and is checked below.
        QVERIFY(!QFileInfo::exists(ModelFolders::stagingFolder(m_root, speech)));
        // Private on the disk: folders 0700, files 0600.
        for (const QString &path : {m_root, m_root + u"/Installed"_s, m_root + u"/Staging"_s, folder, folder + u"/encoder"_s})
            QCOMPARE(modeOf(path), 0700);
        for (const QString &path : {folder + u"/encoder/weights.bin"_s, folder + u"/.talvor-model.json"_s})
            QCOMPARE(modeOf(path), 0600);
        // Compares the full list, so an event that is missing, repeated or out of order fails. The
        // verification is reported before the download as a whole.
        QCOMPARE(modelEvents(), (QStringList{
                                    u"model model_download_started WhisperLargeV3Turbo/3 model_download - dictation"_s,
                                    u"model model_verification_result WhisperLargeV3Turbo/3 model_verification success installed dictation"_s,
                                    u"model model_download_result WhisperLargeV3Turbo/3 model_download success installed dictation"_s,
                                }));
        // A new owner finds it installed.
        auto again = makeAssets(models);
        QCOMPARE(again->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::of(ModelStatus::Kind::Installed));
    }

    void aSecondDownloadWhileOneRunsChangesNothing()
    {
        QList<FixtureModel> models = largeChatModel();
        // The response stops after 2 MiB and keeps the connection waiting, so the first download
        // cannot finish while the second is asked for. The tokenizer is not served because the
        // transfer does not get that far.
        LoopbackResponse stall{200, models[1].files[0].bytes};
        stall.cutAfter = 2 * mebibyte;
        stall.cut = LoopbackResponse::Cut::Stall;
        m_server->serve("/models/weights/model.gguf", stall);
        auto assets = makeAssets(models);
        assets->download(ModelID::GemmaModel);
        QVERIFY(assets->hasRunningTask(ModelID::GemmaModel));
        assets->download(ModelID::GemmaModel);
        // One event for two calls: the second did not start a download of its own.
        QCOMPARE(modelEvents().size(), 1);
        // A refresh leaves a model with a running task alone.
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Downloading));
        // The stalled transfer would not end by itself, so the test ends it with a pause.
        assets->pauseDownload(ModelID::GemmaModel);
        QVERIFY(waitForTaskEnd(*assets, ModelID::GemmaModel));
    }

    void aPausedTransferResumesWhereItStopped()
    {
        const QList<FixtureModel> models = largeChatModel();
        const QByteArray weights = models[1].files[0].bytes;
        // Same bytes as the complete file, but held after 2 MiB. It is set after serveAll(), which
        // would otherwise put the full response back.
        LoopbackResponse stall{200, weights};
        stall.cutAfter = 2 * mebibyte;
        stall.cut = LoopbackResponse::Cut::Stall;
        serveAll(models);
        m_server->serve("/models/weights/model.gguf", stall);
        auto assets = makeAssets(models);
        assets->download(ModelID::GemmaModel);
        // Waits for a mebibyte so that the pause has something to keep.
        QVERIFY(waitUntil(*assets, [&] { return assets->state(ModelID::GemmaModel).completedBytes >= mebibyte; }));
        assets->pauseDownload(ModelID::GemmaModel);
        QVERIFY(waitForTaskEnd(*assets, ModelID::GemmaModel));
        // Progress reaches diagnostics as a fraction of the whole model.
        const QStringList calls = m_diagnostics.calls;
        // The fraction counts against the whole model, so one that begins with "0." is expected: a
        // third to two thirds of the 3 MiB file are there.
        QVERIFY(std::any_of(calls.cbegin(), calls.cend(),
                            [](const QString &call) { return call.startsWith(u"progress GemmaModel/local_ai/2.0/0."_s); }));

        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        const QString part = ModelFolders::stagingFolder(m_root, chat) + u"/weights/model.gguf.part"_s;
        // The exact size depends on when the pause took effect, so it is read from the disk and
        // used in the checks below. A missing file becomes 0 and fails the next line.
        const qint64 kept = regularFileSize(part).value_or(0);
        QVERIFY(kept >= mebibyte);
        // The bytes shown must be those on the disk, not those received but not kept.
        QCOMPARE(assets->state(ModelID::GemmaModel),
                 (ModelState{ModelStatus::of(ModelStatus::Kind::Paused), ModelVerification::Awaiting, kept,
                             chat.downloadBytes, std::nullopt}));
        QVERIFY(modelEvents().contains(u"model model_download_paused GemmaModel/2.0 model_download cancelled"_s));

        // Takes the stall away with a response of the same content, so the digest still matches
        // once both pieces are joined.
        m_server->serve("/models/weights/model.gguf", LoopbackResponse{200, weights});
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        // The open range asks for the rest of the file: with 1,572,864 bytes kept it reads
        // "bytes=1572864-". A download started afresh would also end installed, so the header is
        // what proves the resume.
        QCOMPARE(m_server->requestsFor("/models/weights/model.gguf").last().headers.value("range"),
                 "bytes=" + QByteArray::number(kept) + '-');
    }

    // As with a pause, but the process dies without a chance to tidy up. What counts is that the
    // bytes written so far are usable by another process.
    void aKilledDownloadResumesInTheNextRun()
    {
        const QList<FixtureModel> models = largeChatModel();
        const QByteArray weights = models[1].files[0].bytes;
        LoopbackResponse stall{200, weights};
        stall.cutAfter = 2 * mebibyte;
        stall.cut = LoopbackResponse::Cut::Stall;
        serveAll(models);
        m_server->serve("/models/weights/model.gguf", stall);
        const QString catalogue = m_dir.filePath(u"catalogue.txt"_s);
        writeBytes(catalogue, catalogueText({{u"main"_s, base()}}, models).toUtf8());

        // Another process downloads until it has a mebibyte on the disk, then dies.
        QProcess probe;
        probe.setProgram(QCoreApplication::applicationDirPath() + u"/model_install_probe"_s);
        probe.setArguments({m_root, catalogue, LoopbackHttpServer::certificatePath()});
        probe.start();
        QVERIFY(probe.waitForStarted());
        // The probe prints its byte count line by line. Text that is no number converts to 0 and
        // cannot lower the maximum.
        qint64 reported = 0;
        while (reported < mebibyte) {
            QVERIFY(probe.waitForReadyRead(20000));
            while (probe.canReadLine())
                reported = std::max(reported, probe.readLine().trimmed().toLongLong());
        }
        // kill() ends the process at once, without running its shutdown code.
        probe.kill();
        QVERIFY(probe.waitForFinished());

        // Built after the probe has died. The constructor alone must find the part file and show
        // the download as paused.
        auto assets = makeAssets(models);
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        const qint64 kept = regularFileSize(ModelFolders::stagingFolder(m_root, chat) + u"/weights/model.gguf.part"_s).value_or(0);
        QVERIFY(kept >= mebibyte);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Paused));
        QCOMPARE(assets->state(ModelID::GemmaModel).completedBytes, kept);

        m_server->serve("/models/weights/model.gguf", LoopbackResponse{200, weights});
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        QCOMPARE(m_server->requestsFor("/models/weights/model.gguf").last().headers.value("range"),
                 "bytes=" + QByteArray::number(kept) + '-');
        // Compares the full content, since the file was put together from two runs.
        QCOMPARE(readBytes(ModelFolders::installedFolder(m_root, ModelID::GemmaModel) + u"/weights/model.gguf"_s), weights);
    }

    void aPauseDuringVerificationPausesIt()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        auto assets = makeAssets(models);
        // Pauses from within the state change, the surest way to hit the verification, which is
        // short for files this small.
        QMetaObject::Connection pauseWhenVerifying = connect(assets.get(), &ModelAssets::statesChanged, this, [&] {
            if (assets->state(ModelID::GemmaModel).status == ModelStatus::of(ModelStatus::Kind::Verifying))
                assets->pauseDownload(ModelID::GemmaModel);
        });
        install(*assets, ModelID::GemmaModel);
        // The connection must go before the second installation, or it would pause that one too.
        disconnect(pauseWhenVerifying);
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        // Everything is downloaded, so completed equals total, and yet the state is paused and not
        // installed.
        QCOMPARE(assets->state(ModelID::GemmaModel),
                 (ModelState{ModelStatus::of(ModelStatus::Kind::Paused), ModelVerification::Awaiting, chat.downloadBytes,
                             chat.downloadBytes, std::nullopt}));
        QVERIFY(!QFileInfo::exists(ModelFolders::installedFolder(m_root, ModelID::GemmaModel)));
        QCOMPARE(readBytes(ModelFolders::stagingFolder(m_root, chat) + u"/model.gguf"_s), models[1].files[0].bytes);

        // The next run takes the staged files as they are.
        const qsizetype requests = m_server->requests().size();
        // The request count stays the same: the staged files are verified and promoted without
        // another transfer.
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        QCOMPARE(m_server->requests().size(), requests);
    }

    void aRemovalDuringAnInstallationWaitsForItAndEndsNotInstalled()
    {
        // The stall keeps the installation running when the removal is asked for.
        const QList<FixtureModel> models = largeChatModel();
        LoopbackResponse stall{200, models[1].files[0].bytes};
        stall.cutAfter = 2 * mebibyte;
        stall.cut = LoopbackResponse::Cut::Stall;
        m_server->serve("/models/weights/model.gguf", stall);
        auto assets = makeAssets(models);
        assets->download(ModelID::GemmaModel);
        QVERIFY(waitUntil(*assets, [&] { return assets->state(ModelID::GemmaModel).completedBytes >= mebibyte; }));
        // Drops the start event, so that the list at the end holds just what the removal recorded.
        m_diagnostics.calls.clear();

        // The removal has to end the running task before it deletes the staging folder, or the
        // task could still write into it.
        waitForTask(assets->removeModel(ModelID::GemmaModel));
        QVERIFY(!assets->hasRunningTask(ModelID::GemmaModel));
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        const ModelState notInstalled{ModelStatus::of(ModelStatus::Kind::NotInstalled), ModelVerification::NotRun, 0,
                                      chat.downloadBytes, std::nullopt};
        QCOMPARE(assets->state(ModelID::GemmaModel), notInstalled);
        QVERIFY(!QFileInfo::exists(ModelFolders::stagingFolder(m_root, chat)));
        QCOMPARE(m_releases, 1);
        // Gives queued events of the stopped task a chance to arrive. None of them may overwrite
        // the state that the removal has set.
        QCoreApplication::processEvents();
        QCOMPARE(assets->state(ModelID::GemmaModel), notInstalled);
        // The deletion is the single event; the stopped download reports neither a pause nor a
        // failure.
        QCOMPARE(modelEvents(), QStringList{u"model model_deleted GemmaModel/2.0 model_delete success"_s});
    }

    void removingAnInstalledModelDeletesItsFiles()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        auto assets = makeAssets(models);
        install(*assets, ModelID::GemmaModel);
        QVERIFY(QFileInfo::exists(ModelFolders::installedFolder(m_root, ModelID::GemmaModel)));
        waitForTask(assets->removeModel(ModelID::GemmaModel));
        QVERIFY(!QFileInfo::exists(ModelFolders::installedFolder(m_root, ModelID::GemmaModel)));
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::NotInstalled));
        // Loaded models are released once for a removal, since a runner could still be using the
        // files.
        QCOMPARE(m_releases, 1);
        // With nothing on the disk the removal still resets and records.
        m_diagnostics.calls.clear();
        waitForTask(assets->removeModel(ModelID::WhisperLargeV3Turbo));
        // The count rises again although this model was not installed: the release does not depend
        // on finding files.
        QCOMPARE(m_releases, 2);
        QCOMPARE(modelEvents(), QStringList{u"model model_deleted WhisperLargeV3Turbo/3 model_delete success dictation"_s});
    }

    void aLinkedFolderLeadsNothingOutsideTheModelsFolder()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        const QString outside = m_dir.filePath(u"outside"_s);
        // The outside folder has a GemmaModel of its own. Through the link it looks like the
        // installed model, so a removal that followed the link would delete keep.txt.
        writeBytes(outside + u"/GemmaModel/keep.txt"_s, "keep");

        // A linked Installed folder: the removal refuses and deletes nothing behind the link.
        QVERIFY(QDir().mkpath(m_root));
        // Installed itself is the link here, while the models root is a real folder.
        QVERIFY(QFile::link(outside, m_root + u"/Installed"_s));
        auto assets = makeAssets(models);
        waitForTask(assets->removeModel(ModelID::GemmaModel));
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::StorageFailure));
        QCOMPARE(readBytes(outside + u"/GemmaModel/keep.txt"_s), "keep");
        // An installation cannot promote into it.
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::StorageFailure));
        // The listing still shows the one folder that was there before, so neither a promoted nor
        // a set-aside copy has arrived behind the link.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"GemmaModel"_s});
        // Removes the link and leaves its target alone.
        QVERIFY(QFile::remove(m_root + u"/Installed"_s));

        // A linked models root: nothing is fetched or written.
        QDir(m_root).removeRecursively();
        // Now the root itself is the link. A Staging folder made through it would show up in the
        // listing of the outside folder below.
        QVERIFY(QFile::link(outside, m_root));
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::StorageFailure));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"GemmaModel"_s});
        QVERIFY(QFile::remove(m_root));
    }

    // The wrong content has the right 3000 bytes, so the transfer completes and only the digest
    // can tell. Neither the part file nor the final file may stay, or the next attempt would build
    // on bytes known to be wrong.
    void aDigestMismatchDeletesTheFileAndFails()
    {
        QList<FixtureModel> models = twoModels();
        serveAll(models);
        // Same size, other bytes.
        m_server->serve("/models/model.gguf", LoopbackResponse{200, QByteArray(3000, 'x')});
        auto assets = makeAssets(models);
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::ChecksumMismatch));
        QCOMPARE(assets->state(ModelID::GemmaModel).verification, ModelVerification::Failed);
        const QString staging = ModelFolders::stagingFolder(m_root, *assets->descriptor(ModelID::GemmaModel));
        QVERIFY(!QFileInfo::exists(staging + u"/model.gguf.part"_s));
        QVERIFY(!QFileInfo::exists(staging + u"/model.gguf"_s));
        QCOMPARE(modelEvents().last(),
                 u"model model_verification_result GemmaModel/2.0 model_verification failure MODEL_CHECKSUM_MISMATCH/integrity"_s);
    }

    void aStagedFileWithAnotherDigestIsFetchedAgain()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        auto assets = makeAssets(models);
        // Two complete staged files, one with wrong bytes and one correct. The size does not tell
        // them apart.
        const QString staging = ModelFolders::stagingFolder(m_root, *assets->descriptor(ModelID::GemmaModel));
        writeBytes(staging + u"/model.gguf"_s, QByteArray(3000, 'x'));
        writeBytes(staging + u"/tokenizer.json"_s, models[1].files[1].bytes);
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        // One request for the wrong file and none for the correct one: staged files are checked by
        // digest, and just the failing one is fetched again.
        QCOMPARE(m_server->requestsFor("/models/model.gguf").size(), 1);
        QVERIFY(m_server->requestsFor("/models/tokenizer.json").isEmpty());
    }

    void theFreeSpaceNeededCountsWhatIsStaged_data()
    {
        QTest::addColumn<qint64>("staged");
        QTest::addColumn<qint64>("required");
        // With nothing staged the catalogue's own figure applies, 6,000,000,000.
        QTest::newRow("nothing staged") << qint64(0) << qint64(6'000'000'000);
        // Once something is staged, the need is what remains plus 536,870,912 bytes (512 MiB):
        // 5,000,000,000 - 1000 + 536,870,912 = 5,536,869,912.
        QTest::newRow("a little staged") << qint64(1000) << qint64(5'536'869'912);
        // Nothing remains to be fetched, but the 512 MiB stay required.
        QTest::newRow("everything staged") << qint64(5'000'000'000) << qint64(536'870'912);
    }

    void theFreeSpaceNeededCountsWhatIsStaged()
    {
        QFETCH(qint64, staged);
        QFETCH(qint64, required);
        Descriptor descriptor;
        descriptor.downloadBytes = 5'000'000'000;
        descriptor.requiredFreeBytes = 6'000'000'000;
        QCOMPARE(ModelAssets::requiredFreeBytes(descriptor, staged), required);
    }

    void tooLittleFreeSpaceFailsBeforeAnyTransferAndKeepsThePartFile_data()
    {
        QTest::addColumn<std::optional<qint64>>("free");
        // 100 bytes are less than the 2013 that are still missing in the test below, whatever is
        // added on top.
        QTest::newRow("too little") << std::optional<qint64>(100);
        // A size that cannot be measured is treated like too little space and not as permission to
        // try.
        QTest::newRow("not measurable") << std::optional<qint64>();
    }

    void tooLittleFreeSpaceFailsBeforeAnyTransferAndKeepsThePartFile()
    {
        QFETCH(std::optional<qint64>, free);
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        auto assets = makeAssets(models);
        // A part file of an earlier attempt. Its path needs the descriptor, hence the ModelAssets
        // is made first.
        const QString part = ModelFolders::stagingFolder(m_root, *assets->descriptor(ModelID::GemmaModel)) + u"/model.gguf.part"_s;
        writeBytes(part, QByteArray(1000, 'g'));
        // Takes effect although the ModelAssets already exists, as the free-space lambda reads the
        // member at each call.
        m_freeSpace = free;
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::InsufficientDiskSpace));
        // The failure keeps the progress shown, so the download can go on from 1000 bytes when
        // there is room.
        QCOMPARE(assets->state(ModelID::GemmaModel).completedBytes, 1000);
        QCOMPARE(failureMessage(assets->state(ModelID::GemmaModel).status.failure),
                 u"There is not enough free space for a safe installation."_s);
        QCOMPARE(regularFileSize(part), 1000);
        // The space is checked before the first request.
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(modelEvents().last(),
                 u"model model_download_result GemmaModel/2.0 model_download failure MODEL_INSUFFICIENT_DISK_SPACE/storage"_s);
    }

    // Both versions share one installed folder, because its path depends on the model and not on
    // the version. The test checks the end result: the new files are in place and no set-aside
    // copy of the old ones is left beside them.
    void aReinstallReplacesTheOldCopyOnlyOnceTheNewOneIsComplete()
    {
        QList<FixtureModel> models = twoModels();
        serveAll(models);
        auto first = makeAssets(models);
        install(*first, ModelID::GemmaModel);
        const QString folder = ModelFolders::installedFolder(m_root, ModelID::GemmaModel);
        models[1].version = u"2.1"_s;
        models[1].files[1].bytes = "{\"tokens\":[1]}";
        serveAll(models);
        auto second = makeAssets(models);
        // The old copy is still on the disk but has another version than the catalogue, so it does
        // not count.
        QCOMPARE(second->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::NotInstalled));
        install(*second, ModelID::GemmaModel);
        QCOMPARE(second->state(ModelID::GemmaModel).installedVersion, u"2.1"_s);
        QCOMPARE(readBytes(folder + u"/tokenizer.json"_s), "{\"tokens\":[1]}");
        QCOMPARE(QDir(m_root + u"/Installed"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"GemmaModel"_s});
    }

    // An update that names a new version leaves what the older version's paused download
    // staged (gigabytes for a real model); it goes at the next start, when the new version is
    // installed and when the model is removed. Another model's staged files stay, and a link
    // among the staging folders goes as a link.
    void anOlderVersionsStagedFilesGo_data()
    {
        // The three rows are the occasions on which old staged files are deleted; the rest of the
        // test is the same for them.
        QTest::addColumn<QString>("when");
        QTest::newRow("at the next start") << u"start"_s;
        QTest::newRow("when the new version is installed") << u"install"_s;
        QTest::newRow("when the model is removed") << u"remove"_s;
    }

    void anOlderVersionsStagedFilesGo()
    {
        QFETCH(QString, when);
        const QList<FixtureModel> models = largeChatModel();
        QList<FixtureModel> newer = models;
        newer[1].version = u"2.1"_s;
        LoopbackResponse stall{200, models[1].files[0].bytes};
        stall.cutAfter = 2 * mebibyte;
        stall.cut = LoopbackResponse::Cut::Stall;
        // Only the old version's weights are served, and they stall; the new version is served
        // later, in the row that installs it.
        m_server->serve("/models/weights/model.gguf", stall);
        auto older = makeAssets(models);
        // Made before the older version stages anything, so that only the step under test
        // can delete what it staged.
        auto updated = makeAssets(newer);
        older->download(ModelID::GemmaModel);
        QVERIFY(waitUntil(*older, [&] { return older->state(ModelID::GemmaModel).completedBytes >= mebibyte; }));
        older->pauseDownload(ModelID::GemmaModel);
        QVERIFY(waitForTaskEnd(*older, ModelID::GemmaModel));
        const QString oldStaging = ModelFolders::stagingFolder(m_root, *older->descriptor(ModelID::GemmaModel));
        // Makes sure that there is something to delete; otherwise the checks at the end would hold
        // for nothing.
        QVERIFY(regularFileSize(oldStaging + u"/weights/model.gguf.part"_s).value_or(0) >= mebibyte);
        const QString speechStaging = ModelFolders::stagingFolder(m_root, *older->descriptor(ModelID::WhisperLargeV3Turbo));
        // Staged files of the other model, which the clean-up has to pass over.
        writeBytes(speechStaging + u"/encoder/weights.bin.part"_s, "speech");
        const QString outside = m_dir.filePath(u"outside"_s);
        writeBytes(outside + u"/keep.txt"_s, "keep");
        // Its name fits an older version of the chat model, so the clean-up will pick it, but it
        // is a link to a folder elsewhere.
        const QString linked = m_root + u"/Staging/GemmaModel-1.9"_s;
        QVERIFY(QFile::link(outside, linked));

        if (when == u"start"_s) {
            // Constructing the ModelAssets is the start under test; no other call is needed.
            updated = makeAssets(newer);
        } else if (when == u"install"_s) {
            // Replaces the stalled response, without which this installation would not end.
            serveAll(newer);
            install(*updated, ModelID::GemmaModel);
            QCOMPARE(updated->state(ModelID::GemmaModel).installedVersion, u"2.1"_s);
        } else {
            waitForTask(updated->removeModel(ModelID::GemmaModel));
            QCOMPARE(updated->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::NotInstalled));
        }
        QVERIFY(!ModelFolders::existsAt(oldStaging));
        QVERIFY(!ModelFolders::existsAt(linked));
        // The link is gone but its target is complete: it was deleted as a link and not followed.
        QCOMPARE(readBytes(outside + u"/keep.txt"_s), "keep");
        QCOMPARE(readBytes(speechStaging + u"/encoder/weights.bin.part"_s), "speech");
    }

    // An update killed between moving the installed copy aside and moving the new one into
    // place, or while the copy set aside is deleted: the next start has the new copy in place
    // when it is whole, else the old one back, and no set-aside copy is left.
    void anUpdateCutShortIsFinishedOrUndoneAtTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("killAt");
        QTest::addColumn<QString>("damagedStagedFile");
        QTest::addColumn<QString>("versionInPlace");

        // The old copy has been renamed to its .old- name and the new one is still in staging, so
        // no copy is in place. As the staged copy is whole, the next start completes the update.
        QTest::newRow("killed between the renames") << QByteArray("after:rename:/.old-") << QString() << u"2.1"_s;
        // The same moment, but now the staged copy no longer passes as complete, so the old
        // version must come back. The next row does this with the receipt instead of a model file.
        QTest::newRow("killed between the renames, a staged file cut short afterwards")
            << QByteArray("after:rename:/.old-") << u"model.gguf"_s << u"2.0"_s;
        QTest::newRow("killed between the renames, the staged receipt lost afterwards")
            << QByteArray("after:rename:/.old-") << u".talvor-model.json"_s << u"2.0"_s;
        // Here the new copy is already in place and the old one is about to lose its first file.
        // Only the clean-up is left to do.
        QTest::newRow("killed while the old copy is deleted") << QByteArray("before:unlink:/.old-") << QString() << u"2.1"_s;
    }

    void anUpdateCutShortIsFinishedOrUndoneAtTheNextStart()
    {
        QFETCH(QByteArray, killAt);
        QFETCH(QString, damagedStagedFile);
        QFETCH(QString, versionInPlace);

        const QList<FixtureModel> original = twoModels();
        serveAll(original);
        // The temporary ModelAssets lives to the end of this statement, and install() returns when
        // the task has ended, so the old version is complete before the update begins.
        install(*makeAssets(original), ModelID::GemmaModel);
        const QList<FixtureModel> updated = updatedModels();
        serveAll(updated);
        installInAProcessKilledAt(updated, killAt);
        // Proves that the kill came at the intended point: one copy is set aside.
        QCOMPARE(setAsideFolders().size(), 1);

        const QString staging = m_root + u"/Staging/GemmaModel-2.1"_s;
        // The staging folder must still exist, except in the last row, where it has already become
        // the installed folder.
        QVERIFY(QFileInfo(staging).isDir() || killAt.startsWith("before:unlink"));
        if (damagedStagedFile.endsWith(u".json"_s)) {
            QVERIFY(QFile::remove(staging + u'/' + damagedStagedFile));
        } else if (!damagedStagedFile.isEmpty()) {
            // Cuts the file from 3000 to 100 bytes, so its size no longer fits the catalogue.
            QFile cut(staging + u'/' + damagedStagedFile);
            QVERIFY(cut.resize(100));
        }

        // A copy counts as installed only under a catalogue of its own version, so the next start
        // gets the catalogue of the version expected in place.
        const QList<FixtureModel> &inPlace = versionInPlace == u"2.1"_s ? updated : original;
        auto next = makeAssets(inPlace);
        // Asked right after construction: the recovery is part of it.
        QCOMPARE(setAsideFolders(), QStringList());
        QCOMPARE(next->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        QCOMPARE(next->state(ModelID::GemmaModel).installedVersion, versionInPlace);
        // The tokenizer differs between the versions, so its content shows which copy is really
        // there, apart from what the state says.
        QCOMPARE(readBytes(ModelFolders::installedFolder(m_root, ModelID::GemmaModel) + u"/tokenizer.json"_s),
                 inPlace[1].files[1].bytes);
    }

    // A set-aside copy whose deletion failed goes at the next start.
    void aSetAsideCopyThatCouldNotBeDeletedGoesAtTheNextStart()
    {
        const QList<FixtureModel> original = twoModels();
        serveAll(original);
        install(*makeAssets(original), ModelID::GemmaModel);
        const QList<FixtureModel> updated = updatedModels();
        serveAll(updated);
        // Makes the deletion of files in the set-aside copy fail. The faults are shared by the
        // whole process, so they have to be cleared again.
        FileCallFaults::instance().failing(FileCallFaults::Call::Unlink, "/.old-");
        {
            // The guard clears the fault even when a failed comparison leaves the test early.
            // Declared before the ModelAssets, it is destroyed after it, so the fault lasts for
            // that object's whole life.
            const auto clear = qScopeGuard([] { FileCallFaults::instance().clear(); });
            auto updating = makeAssets(updated);
            install(*updating, ModelID::GemmaModel);
            // A failed clean-up does not fail the installation: the new version is in place all
            // the same.
            QCOMPARE(updating->state(ModelID::GemmaModel).installedVersion, u"2.1"_s);
        }
        QCOMPARE(setAsideFolders().size(), 1);

        // Without the fault, the new start can delete what was left.
        auto next = makeAssets(updated);
        QCOMPARE(setAsideFolders(), QStringList());
        QCOMPARE(next->state(ModelID::GemmaModel).installedVersion, u"2.1"_s);
    }

    // A kill while the receipt is written leaves its temporary file in the staging folder; the
    // next installation that reuses the folder still gives a copy that counts as installed.
    void aReceiptWriteCutShortDoesNotSpoilTheNextInstallation()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        // Stops the probe just before the receipt's temporary file gets its final name, with the
        // model files already staged.
        installInAProcessKilledAt(models, "before:rename:/..talvor-model.json.");
        auto next = makeAssets(models);
        const Descriptor chat = *next->descriptor(ModelID::GemmaModel);
        const QString staging = ModelFolders::stagingFolder(m_root, chat);
        // Confirms that the temporary file is there. Its name begins with a dot, so the filter has
        // to include hidden files.
        QVERIFY(!QDir(staging).entryList({u"..talvor-model.json.*.tmp"_s}, QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(next->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Paused));

        // The staging folder becomes the installed one, and an extra file, hidden or not, keeps a
        // folder from counting as installed. The left-over temporary file must therefore be gone
        // by then.
        install(*next, ModelID::GemmaModel);
        QCOMPARE(next->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        const ModelAssets::InstalledCheck check = next->checkInstalled(chat);
        // Compared before the outcome, because a failure here prints the reason.
        QCOMPARE(check.problem, QString());
        QCOMPARE(check.outcome, ModelAssets::InstalledCheck::Outcome::Installed);
        // A new ModelAssets judges the copy from the disk alone, without what the first one
        // remembers.
        QCOMPARE(makeAssets(models)->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
    }

    void anIncompatibleModelIsNotFetched()
    {
        const QList<FixtureModel> models = twoModels();
        serveAll(models);
        // Empty bundle information makes the model incompatible, although the server could deliver
        // its files.
        auto assets = makeAssets(models, {}, [](ModelAssetsOptions &options) { options.bundle = BundleInfo(QJsonObject{}); });
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::Incompatible));
        QVERIFY(m_server->requests().isEmpty());
        // The event carries the code of an invalid manifest; the part after the slash tells that
        // compatibility was the cause.
        QCOMPARE(modelEvents().last(),
                 u"model model_download_result GemmaModel/2.0 model_download failure MODEL_MANIFEST_INVALID/compatibility"_s);
    }

    void bundledAndNonAsciiSourcesAreFetched()
    {
        QList<FixtureModel> models = twoModels();
        const QByteArray bundled("bundled weights");
        // The third value names the source of the file, here "local" in place of "main".
        models[0].files = {FixtureFile{u"weights.bin"_s, bundled, u"local"_s}};
        models[1].files = {FixtureFile{u"модель/файл.bin"_s, QByteArray("chat weights")}};
        serveAll(models);
        // The packaged file has another name than the model's file: the bundle location names the
        // file itself, while the model's own path decides where it is installed.
        writeBytes(m_dir.filePath(u"resources/packaged.bin"_s), bundled);
        const QString resources = m_dir.filePath(u"resources"_s);
        auto assets = makeAssets(models, {{u"local"_s, u"bundle://packaged.bin"_s}},
                                 [resources](ModelAssetsOptions &options) { options.resourceFolders = {resources}; });
        install(*assets, ModelID::WhisperLargeV3Turbo);
        install(*assets, ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::of(ModelStatus::Kind::Installed));
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        // One request for two models, so the bundled one was copied without the network.
        QCOMPARE(m_server->requests().size(), 1);
        // The path is sent as percent-encoded UTF-8, where the first letter becomes %D0%BC. The
        // slash between folder and file stays as it is.
        QCOMPARE(m_server->requests().first().path, "/models/%D0%BC%D0%BE%D0%B4%D0%B5%D0%BB%D1%8C/%D1%84%D0%B0%D0%B9%D0%BB.bin");
    }

    void aMissingSourceOrNonHttpsLocationIsUnavailable()
    {
        QList<FixtureModel> models = twoModels();
        models[0].files[0].source = u"local"_s;
        // This location has a single slash after the scheme and is not accepted as a bundle
        // location.
        auto assets = makeAssets(models, {{u"local"_s, u"bundle:/weights.bin"_s}});
        install(*assets, ModelID::WhisperLargeV3Turbo);
        QCOMPARE(assets->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::failed(FailureCode::SourceUnavailable));
        // Here the form is right but the file named is not among the resources. Both cases end in
        // the same failure, and neither falls back to the server.
        auto bundled = makeAssets(models, {{u"local"_s, u"bundle://absent.bin"_s}});
        install(*bundled, ModelID::WhisperLargeV3Turbo);
        QCOMPARE(bundled->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::failed(FailureCode::SourceUnavailable));
        QVERIFY(m_server->requests().isEmpty());
    }
};

TALVOR_TEST_MAIN(ModelInstallTest)
#include "tst_modelinstall.moc"
