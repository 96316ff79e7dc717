#include "ai/models/InstalledModelFile.h"
#include "ai/models/ModelAssets.h"
#include "ai/runtime/LlamaRuntime.h"
#include "ai/speech/WhisperTranscriber.h"
#include "core/Sha256.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/view/AIModelsPane.h"
#include "toolkit/SymbolLabel.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/ai/runtime/TinyModel.h"
#include "tests/ai/speech/TinyWhisperModel.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The catalogue the program carries, its two bases moved to the loopback server (the
// repositories and pinned revisions kept in their paths) and each file's size and digest
// those of the tiny file the test serves under the same name.
QString loopbackCatalogue(const QString &serverBase, const QMap<QString, QByteArray> &files)
{
    QFile bundled(u":/talvor/models/PublicModelManifest.txt"_s);
    if (!bundled.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(bundled.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Bytes per model, added up from the file lines in the first pass. The model lines need the
    // finished totals, hence the second pass: it works wherever a model line stands among its
    // files.
    QMap<QString, qint64> modelBytes;
    for (QString &line : lines) {
        QStringList columns = line.split(u'|');
        // The server base ends in a slash, so mid(1) takes the leading one off the path:
        // "/unsloth/x" becomes the base followed by "unsloth/x".
        if (columns.first() == u"source")
            columns[2] = serverBase + QUrl(columns[2]).path().mid(1);
        if (columns.first() == u"file") {
            // A name missing from files gives an empty array, and so a size of 0 and the digest of
            // nothing.
            const QByteArray bytes = files.value(columns[3]);
            columns[4] = QString::number(bytes.size());
            columns[5] = sha256Hex(bytes);
            modelBytes[columns[2]] += bytes.size();
        }
        line = columns.join(u'|');
    }
    for (QString &line : lines) {
        QStringList columns = line.split(u'|');
        if (columns.first() != u"model")
            continue;
        const qint64 total = modelBytes.value(columns[1]);
        columns[4] = columns[5] = QString::number(total);
        // The resume margin comes on top of the model's own bytes, using the constant from
        // ModelAssets so that the two cannot drift apart.
        columns[9] = QString::number(total + ModelAssets::resumeMargin);
        line = columns.join(u'|');
    }
    // The split dropped empty parts, so the final line break is put back here.
    return lines.join(u'\n') + u'\n';
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Blocks until the load has finished. The engine is local to this function, so returning earlier
// would destroy it under a running load.
bool loadsInWhisper(const QString &path)
{
    WhisperTranscriber engine;
    QFuture<bool> loading = engine.load(path);
    loading.waitForFinished();
    return loading.result();
}

} // namespace

// A whole installation of both models as a user makes it in the AI Models pane, from the
// program's own catalogue pointed at the loopback server: a cut download that resumes, a file
// whose digest does not match, the receipts, and the runtimes loading what was installed.
class ModelInstallPaneTest : public QObject {
    Q_OBJECT

private:
    // The fields go from what is used to what uses it. Destruction runs backwards, so the pane
    // goes before the store and the assets it was given, and the folder goes last.
    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<ModelAssets> m_assets;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AIModelsPane> m_pane;
    // Keyed by the file names of the catalogue, which is how loopbackCatalogue and the cases look
    // the bytes up.
    QMap<QString, QByteArray> m_files;

    // The path under which the server must offer the model's first file: the path part of its
    // source's base, then the file's own path. Needs the parsed catalogue, which initTestCase has
    // verified.
    QString serverPath(ModelID id) const
    {
        const Descriptor descriptor = *m_assets->descriptor(id);
        const ManifestFile file = descriptor.files.first();
        return QUrl(m_assets->catalog()->sources.value(file.source)).path() + file.path;
    }

    template <typename Widget = QWidget>
    Widget *control(const QString &name) const
    {
        // A widget given to deleteLater stays a child until its event is delivered. Without this
        // step findChild could return a control the pane has already dropped, and the checks that
        // one is absent would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_pane->findChild<Widget *>(u"settings.models."_s + name);
    }

    // Looks the button up on each call, since the pane offers different controls as the state
    // changes. A missing button gives false, which the caller's QVERIFY reports.
    bool click(const QString &name)
    {
        QPushButton *button = control<QPushButton>(name);
        if (!button)
            return false;
        button->click();
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = m_dir.filePath(u"Models"_s);
        TinyModelShape chat;
        // Puts the shipped Gemma 4 template into the tiny model; the last case recognises it by
        // the start of the prompt.
        chat.chatTemplate = shippedChatTemplate(u"google-gemma-4-31B-it"_s);
        QVERIFY(writeTinyModel(m_dir.filePath(u"chat.gguf"_s), chat));
        QVERIFY(writeTinyWhisperModel(m_dir.filePath(u"speech.bin"_s)));
        m_files.insert(u"gemma-4-12b-it-Q4_K_M.gguf"_s, readAll(m_dir.filePath(u"chat.gguf"_s)));
        m_files.insert(u"ggml-large-v3-turbo.bin"_s, readAll(m_dir.filePath(u"speech.bin"_s)));

        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
        // The server must be running by now, because its address is written into the catalogue.
        const QString catalogue = loopbackCatalogue(m_server->baseUrl(), m_files);
        ModelAssetsOptions options = optionsFor(m_root, catalogue);
        options.bundle = BundleInfo::main();
        options.sessionConfiguration.ssl = LoopbackHttpServer::clientConfiguration();
        m_assets = std::make_unique<ModelAssets>(std::move(options));
        // An unreadable catalogue leaves catalog() empty, and the message then tells what was
        // wrong with it.
        QVERIFY2(m_assets->catalog(), qPrintable(m_assets->manifestProblem()));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(u"defaults.json"_s));
        m_pane = std::make_unique<AIModelsPane>(*m_assets, *m_defaults, AIModelsPane::Actions{[] { return true; }, {}});
        m_pane->resize(600, 1100);
        m_pane->show();
    }

    void bothModelsAreOfferedWithTheirVersions()
    {
        // The version is the first eight characters of the pinned revision: fc034cfff751... gives
        // fc034cff.
        QCOMPARE(m_assets->descriptor(ModelID::GemmaModel)->version, u"fc034cff"_s);
        QCOMPARE(m_assets->descriptor(ModelID::WhisperLargeV3Turbo)->version, u"5359861c"_s);
        // Shows that moving the base to the loopback server kept the repository and the revision
        // in the path.
        QVERIFY(serverPath(ModelID::GemmaModel).endsWith(u"/unsloth/gemma-4-12b-it-GGUF/resolve/"
                                                         u"fc034cfff751157913579611efad8462ac1be606/gemma-4-12b-it-Q4_K_M.gguf"_s));
        QVERIFY(control(u"GemmaModel.download"_s));
        QVERIFY(control(u"WhisperLargeV3Turbo.download"_s));
    }

    // A computer that cannot reach the host fails the installation with a network code and
    // keeps what was fetched before for the next try.
    void anUnreachableHostFailsAndKeepsThePart()
    {
        // A server takes a port and is destroyed at the end of the block, which leaves a port
        // number where nothing listens any more.
        quint16 closedPort = 0;
        {
            LoopbackHttpServer gone;
            closedPort = gone.port();
        }
        // A folder and a ModelAssets of its own, so the failure does not reach the shared pane,
        // whose download button the next case needs.
        QTemporaryDir folder;
        const QString root = folder.filePath(u"Models"_s);
        ModelAssetsOptions options =
            optionsFor(root, loopbackCatalogue(u"https://127.0.0.1:%1/"_s.arg(closedPort), m_files));
        options.sessionConfiguration.ssl = LoopbackHttpServer::clientConfiguration();
        ModelAssets assets(std::move(options));
        const Descriptor chat = *assets.descriptor(ModelID::GemmaModel);
        const QString part = ModelFolders::stagingFolder(root, chat) + u"/gemma-4-12b-it-Q4_K_M.gguf.part"_s;
        // Placed where an interrupted download leaves its bytes. The tiny model has to be at least
        // 1000 bytes long for the size check at the end.
        writeBytes(part, m_files.value(u"gemma-4-12b-it-Q4_K_M.gguf"_s).left(1000));
        assets.download(ModelID::GemmaModel);
        QVERIFY(waitForTaskEnd(assets, ModelID::GemmaModel));
        const ModelStatus status = assets.state(ModelID::GemmaModel).status;
        // A refused connection may be reported under either code, so both pass.
        QVERIFY2(status == ModelStatus::failed(FailureCode::SourceUnavailable)
                     || status == ModelStatus::failed(FailureCode::DownloadNetworkFailure),
                 qPrintable(failureCodeRawValue(status.failure)));
        QCOMPARE(regularFileSize(part), qint64(1000));
    }

    // The connection drops half-way: the pane offers a retry, the part stays, and the retry
    // asks for the rest only.
    void aCutDownloadResumesFromItsPart()
    {
        const QByteArray model = m_files.value(u"gemma-4-12b-it-Q4_K_M.gguf"_s);
        const QByteArray path = serverPath(ModelID::GemmaModel).toUtf8();
        LoopbackResponse cut{200, model};
        // The response promises the whole model, but the connection ends after half of the bytes.
        cut.cutAfter = model.size() / 2;
        m_server->serve(path, cut);
        QVERIFY(click(u"GemmaModel.download"_s));
        QVERIFY(waitForTaskEnd(*m_assets, ModelID::GemmaModel));
        QCOMPARE(m_assets->state(ModelID::GemmaModel).status, ModelStatus::failed(FailureCode::DownloadNetworkFailure));
        QCOMPARE(control<SymbolLabel>(u"GemmaModel.failure"_s)->text(), failureMessage(FailureCode::DownloadNetworkFailure));
        const Descriptor chat = *m_assets->descriptor(ModelID::GemmaModel);
        const QString part = ModelFolders::stagingFolder(m_root, chat) + u"/gemma-4-12b-it-Q4_K_M.gguf.part"_s;
        // A missing part counts as 0 and fails the next check. How much of the half reached the
        // disk is not fixed, so only the bounds are tested.
        const qint64 kept = regularFileSize(part).value_or(0);
        QVERIFY(kept > 0 && kept < model.size());

        m_server->serve(path, LoopbackResponse{200, model});
        QVERIFY(click(u"GemmaModel.retry"_s));
        QVERIFY(waitForTaskEnd(*m_assets, ModelID::GemmaModel));
        QCOMPARE(m_assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Installed));
        // The range begins at the size the part had before the retry: with 4096 bytes kept it
        // would read "bytes=4096-".
        QCOMPARE(m_server->requestsFor(path).last().headers.value("range"), "bytes=" + QByteArray::number(kept) + '-');
        QVERIFY(control(u"GemmaModel.delete"_s));
        QVERIFY(!control(u"GemmaModel.failure"_s));
    }

    // A file whose bytes do not match the catalogue's digest is deleted and the pane says so;
    // the right bytes install on the retry.
    void aDigestMismatchIsDeletedAndRetried()
    {
        QByteArray model = m_files.value(u"ggml-large-v3-turbo.bin"_s);
        const QByteArray path = serverPath(ModelID::WhisperLargeV3Turbo).toUtf8();
        QByteArray damaged = model;
        // Changes one byte and keeps the length, so the size still agrees and only the digest can
        // give the damage away.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
        m_server->serve(path, LoopbackResponse{200, damaged});
        QVERIFY(click(u"WhisperLargeV3Turbo.download"_s));
        QVERIFY(waitForTaskEnd(*m_assets, ModelID::WhisperLargeV3Turbo));
        QCOMPARE(m_assets->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::failed(FailureCode::ChecksumMismatch));
        QCOMPARE(control<SymbolLabel>(u"WhisperLargeV3Turbo.failure"_s)->text(), failureMessage(FailureCode::ChecksumMismatch));
        const Descriptor speech = *m_assets->descriptor(ModelID::WhisperLargeV3Turbo);
        // Unlike after a cut download, nothing stays staged: damaged bytes are no base for
        // resuming, so the retry starts from zero.
        QCOMPARE(m_assets->folders().stagedBytes(speech), 0);

        m_server->serve(path, LoopbackResponse{200, model});
        QVERIFY(click(u"WhisperLargeV3Turbo.retry"_s));
        QVERIFY(waitForTaskEnd(*m_assets, ModelID::WhisperLargeV3Turbo));
        QCOMPARE(m_assets->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::of(ModelStatus::Kind::Installed));
        QVERIFY(control(u"WhisperLargeV3Turbo.delete"_s));
    }

    // Each installed copy carries its receipt, and the runtimes load exactly the catalogued
    // files: the chat model with its Gemma 4 template, the speech model of the large-v3 family.
    void theInstalledFilesLoadInTheRuntimes()
    {
        // Needs both download cases to have passed, as it reads the receipts from the folders they
        // installed.
        for (const ModelID id : allModelIDs()) {
            const Descriptor descriptor = *m_assets->descriptor(id);
            const QString folder = ModelFolders::installedFolder(m_root, id);
            const Result<ModelReceipt, QString> receipt = ModelReceipt::decoded(readAll(folder + u'/' + ModelReceipt::fileName()));
            QVERIFY(receipt.hasValue());
            QCOMPARE(receipt->version, descriptor.version);
            // Version and fingerprint tie the installed copy to the catalogue entry it came from.
            QCOMPARE(receipt->manifestFingerprint, descriptor.manifestFingerprint);
        }
        const std::optional<QString> chat = installedModelFile(*m_assets, ModelID::GemmaModel);
        QCOMPARE(chat, ModelFolders::installedFolder(m_root, ModelID::GemmaModel) + u"/gemma-4-12b-it-Q4_K_M.gguf"_s);
        LlamaRuntime runtime;
        QVERIFY(runtime.load(*chat, [] { return true; }));
        // The prompt opens with a system turn in the template's own markup, so the template was
        // read from the installed file.
        QVERIFY(runtime.chatPrompt(u"Be brief."_s, {ChatTurn{ChatTurn::Role::User, u"Hi"_s}})->startsWith("<|turn>system\n"));
        const std::optional<QString> speech = installedModelFile(*m_assets, ModelID::WhisperLargeV3Turbo);
        QVERIFY(speech);
        QVERIFY(loadsInWhisper(*speech));
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            // Lets the pane take on the new scheme before its picture is saved.
            QCoreApplication::processEvents();
            QVERIFY(QFile::exists(test::saveScreen(*m_pane, u"settings-models-installed"_s, scheme)));
        }
    }

    void cleanupTestCase()
    {
        // The pane works on the assets and the assets download from the server, so they are taken
        // down in that order.
        m_pane.reset();
        m_assets.reset();
        m_server.reset();
    }
};

TALVOR_TEST_MAIN(ModelInstallPaneTest)
#include "tst_modelinstallpane.moc"
