/*
 * Checks how ModelAssets and ModelFolders judge what lies on the disk: whether a model folder
 * counts as installed, as partly staged or as absent. A test writes files under a fresh models
 * root, often with installByHand, and then asks ModelAssets. installedModelURL looks at the folder
 * when it is called, while state() gives a stored answer that refreshStates() has to bring up to
 * date after a change on the disk. No test here completes a download; the expected states are
 * built by a small helper and compared whole.
 */
#include "ai/models/InstalledModelFile.h"
#include "ai/models/ModelAssets.h"
#include "core/async/BlockingWait.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/support/TestMain.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The one source named in the catalogues of these tests. The files come from installByHand or
// writeBytes, so nothing is fetched from it.
const QMap<QString, QString> sources{{u"main"_s, u"https://127.0.0.1:9/models/"_s}};

// The second fixture model is the chat model, in version 2.0: model.gguf with 3000 bytes and
// tokenizer.json with 13. The first one is the speech model. The tests rely on this order when
// they index twoModels().
FixtureModel gemma()
{
    return twoModels()[1];
}

// Changes an installed folder or its surroundings: root, folder.
using Change = std::function<void(const QString &root, const QString &folder)>;

// Builds a whole expected state, so that a comparison also catches a wrong byte count or
// verification. Leaving out the version expects none, as for a model that is not installed or is
// paused.
ModelState state(ModelStatus::Kind kind, ModelVerification verification, qint64 completed, qint64 total,
                 std::optional<QString> version = std::nullopt)
{
    return ModelState{ModelStatus::of(kind), verification, completed, total, std::move(version)};
}

} // namespace

// Qt Test runs the private slots as tests, with init() before each of them and before each row of
// a data-driven one. A slot ending in _data supplies the rows for the slot of the same name.
class ModelFoldersTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class, so anything written beside m_root outlives the test that
    // wrote it unless that test clears it.
    QTemporaryDir m_dir;
    QString m_root;

    std::unique_ptr<ModelAssets> makeAssets(ModelAssetsOptions options)
    {
        return std::make_unique<ModelAssets>(std::move(options));
    }
    std::unique_ptr<ModelAssets> makeAssets() { return makeAssets(optionsFor(m_root, catalogueText(sources, twoModels()))); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + u"/Models"_s;
        // Clears the models root but not its siblings. The root is not created again here, so a
        // test starts without one.
        QDir(m_root).removeRecursively();
    }

    void aCompleteFolderWithItsReceiptIsInstalled()
    {
        auto assets = makeAssets();
        // descriptor() gives an optional; it is dereferenced unchecked because the fixture
        // catalogue describes both models.
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        QCOMPARE(assets->state(ModelID::GemmaModel),
                 state(ModelStatus::Kind::NotInstalled, ModelVerification::NotRun, 0, chat.downloadBytes));
        const QString folder = installByHand(m_root, chat, gemma());
        // The finished folder is found without a refresh, but the stored state is compared only
        // after refreshStates().
        QCOMPARE(assets->installedModelURL(chat), folder);
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel),
                 state(ModelStatus::Kind::Installed, ModelVerification::Verified, chat.downloadBytes, chat.downloadBytes,
                       u"2.0"_s));
        QCOMPARE(assets->state(ModelID::WhisperLargeV3Turbo).status, ModelStatus::of(ModelStatus::Kind::NotInstalled));
    }

    // Each row damages or decorates a correct installation in one way and says whether it still
    // counts as installed. As only one thing differs, a failing row points at the rule that broke.
    void anythingBesideTheCatalogueFilesOrAForeignReceiptIsNotInstalled_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("installed");

        // Replaces the whole receipt with the given bytes.
        const auto receipt = [](const QByteArray &bytes) {
            return Change([bytes](const QString &, const QString &folder) {
                writeBytes(folder + u'/' + ModelReceipt::fileName(), bytes);
            });
        };
        // Changes one member of the valid receipt and keeps the others. insert() overwrites an
        // existing key and adds an unknown one, so the same helper serves for wrong values and for
        // extra members.
        const auto editedReceipt = [](const QString &key, const QJsonValue &value) {
            return Change([key, value](const QString &, const QString &folder) {
                const QString path = folder + u'/' + ModelReceipt::fileName();
                QJsonObject object = QJsonDocument::fromJson(readBytes(path)).object();
                object.insert(key, value);
                writeBytes(path, QJsonDocument(object).toJson());
            });
        };
        // Grows the receipt with trailing spaces, which JSON allows as white space. The content
        // stays valid and only the size changes; a receipt of 300 bytes would get 3796 spaces to
        // reach 4096. The size asked for must not be below the present one.
        const auto padReceipt = [](qsizetype size) {
            return Change([size](const QString &, const QString &folder) {
                const QString path = folder + u'/' + ModelReceipt::fileName();
                QByteArray bytes = readBytes(path);
                bytes.append(QByteArray(size - bytes.size(), ' '));
                writeBytes(path, bytes);
            });
        };
        const auto extraFile = [](const QString &relative) {
            return Change([relative](const QString &, const QString &folder) { writeBytes(folder + u'/' + relative, "x"); });
        };

        // This row and the next sit on both sides of the size limit: 4096 bytes are still read,
        // 4097 are refused although the JSON is the same.
        QTest::newRow("a receipt of exactly 4096 bytes") << padReceipt(4096) << true;
        QTest::newRow("a receipt of 4097 bytes") << padReceipt(4097) << false;
        QTest::newRow("a receipt of another version") << editedReceipt(u"version"_s, u"1.0"_s) << false;
        QTest::newRow("a receipt of another fingerprint") << editedReceipt(u"manifestFingerprint"_s, u"0"_s) << false;
        QTest::newRow("a receipt of the other model") << editedReceipt(u"modelID"_s, u"WhisperLargeV3Turbo"_s) << false;
        // The JSON type counts too: the number 2.0 does not stand in for the text "2.0".
        QTest::newRow("a receipt with a number for its version") << editedReceipt(u"version"_s, 2.0) << false;
        QTest::newRow("a receipt with a text date") << editedReceipt(u"installedAt"_s, u"today"_s) << false;
        QTest::newRow("a receipt with extra members") << editedReceipt(u"note"_s, u"kept"_s) << true;
        QTest::newRow("a receipt that is not JSON") << receipt("{\"modelID\":") << false;
        QTest::newRow("no receipt") << Change([](const QString &, const QString &folder) {
            QVERIFY(QFile::remove(folder + u'/' + ModelReceipt::fileName()));
        }) << false;
        QTest::newRow("an extra file") << extraFile(u"notes.txt"_s) << false;
        QTest::newRow("an extra hidden file") << extraFile(u".hidden"_s) << false;
        // The receipt's name is accepted at the top of the model folder; in a sub-folder it is an
        // extra file like any other.
        QTest::newRow("a receipt name in a sub-folder") << extraFile(u"sub/.talvor-model.json"_s) << false;
        // Folders without files in them do not spoil an installation; the rows above show that one
        // extra file does.
        QTest::newRow("an empty extra sub-folder") << Change([](const QString &, const QString &folder) {
            QVERIFY(QDir(folder).mkpath(u"empty/deeper"_s));
        }) << true;
        // Two bytes where the catalogue names 13. The name still matches, so the size has to be
        // compared.
        QTest::newRow("a file of another size") << Change([](const QString &, const QString &folder) {
            writeBytes(folder + u"/tokenizer.json"_s, "{}");
        }) << false;
        // The link leads to the original bytes, so name, size and content would all match if it
        // were followed. It is refused for being a link.
        QTest::newRow("a file replaced by a link") << Change([](const QString &, const QString &folder) {
            const QString path = folder + u"/tokenizer.json"_s;
            QVERIFY(QFile::rename(path, folder + u"/../elsewhere.json"_s));
            QVERIFY(QFile::link(folder + u"/../elsewhere.json"_s, path));
        }) << false;
        // Here and in the next row the complete copy can still be reached through the path, but a
        // folder on the way is a link.
        QTest::newRow("a model folder that is a link") << Change([](const QString &, const QString &folder) {
            QVERIFY(QFile::rename(folder, folder + u"-real"_s));
            QVERIFY(QFile::link(folder + u"-real"_s, folder));
        }) << false;
        QTest::newRow("an Installed folder that is a link") << Change([](const QString &root, const QString &) {
            const QString installed = ModelFolders::installedParent(root);
            QVERIFY(QFile::rename(installed, root + u"/../Elsewhere"_s));
            QVERIFY(QFile::link(QDir::cleanPath(root + u"/../Elsewhere"_s), installed));
        }) << false;
    }

    void anythingBesideTheCatalogueFilesOrAForeignReceiptIsNotInstalled()
    {
        // A QVERIFY that fails inside a change returns from that lambda only. The failure is
        // recorded, yet the steps below still run.
        QFETCH(Change, change);
        QFETCH(bool, installed);
        // Clears more than init() does, because the row with the linked Installed folder moves the
        // real one to Elsewhere, beside the models root. Left there, it would be in the way of a
        // later rename.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
        auto assets = makeAssets();
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        const QString folder = installByHand(m_root, chat, gemma());
        change(m_root, folder);
        // Asked before the refresh, this tests the folder check itself; the state below tests that
        // refreshStates() comes to the same answer.
        QCOMPARE(assets->installedModelURL(chat).has_value(), installed);
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel).status.kind,
                 installed ? ModelStatus::Kind::Installed : ModelStatus::Kind::NotInstalled);
        // Nothing is repaired or deleted.
        QVERIFY(QFileInfo::exists(folder + u"/model.gguf"_s));
    }

    void anIncompatibleModelIsNeverInstalled()
    {
        ModelAssetsOptions options = optionsFor(m_root, catalogueText(sources, twoModels()));
        // Empty bundle information makes the chat model incompatible. The copy installed below is
        // complete, so compatibility is the one reason left to turn it down.
        options.bundle = BundleInfo(QJsonObject{});
        auto assets = makeAssets(std::move(options));
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        installByHand(m_root, chat, gemma());
        QVERIFY(!assets->isCompatible(chat));
        QCOMPARE(assets->installedModelURL(chat), std::nullopt);
    }

    void aFileChangedAfterItsReceiptIsCheckedAgainBeforeItIsUsed()
    {
        auto assets = makeAssets();
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        const QString folder = installByHand(m_root, chat, gemma());
        const QString weights = folder + u"/model.gguf"_s;
        // Puts the modification time ten minutes ahead, later than the receipt that installByHand
        // has just written. The bytes stay the same.
        touch(weights, QDateTime::currentDateTimeUtc().addSecs(600));

        // Same name and size, so only the digest can tell; until it has, the folder is not handed out.
        QCOMPARE(assets->installedModelURL(chat), std::nullopt);
        // The refresh does not compute the digest: the model is shown as installed, with its
        // verification still awaited.
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel),
                 state(ModelStatus::Kind::Installed, ModelVerification::Awaiting, chat.downloadBytes, chat.downloadBytes,
                       u"2.0"_s));
        // The runners still count the copy as there: their load checks it first.
        QCOMPARE(installedModelFile(*assets, ModelID::GemmaModel), weights);

        // Unchanged content: the check passes and renews the receipt.
        QCOMPARE(waitForTask(verifiedInstalledModelFile(*assets, ModelID::GemmaModel)), weights);
        QCOMPARE(assets->state(ModelID::GemmaModel).verification, ModelVerification::Verified);
        // The folder is handed out again although the file's time still lies in the future, so the
        // renewed receipt must cover that time.
        QCOMPARE(assets->installedModelURL(chat), folder);

        // Another content of the same size fails the check and is not handed out, nor shown
        // as ready by a later refresh.
        writeBytes(weights, QByteArray(3000, 'h'));
        // writeBytes has set the time to now, so it is moved ahead again, further than the first
        // 600 seconds, to make the file differ from what the renewed receipt covers.
        touch(weights, QDateTime::currentDateTimeUtc().addSecs(1200));
        // This lookup does not read the content, so it still names the file. The verified lookup
        // on the next line computes the digest and finds the mismatch.
        QCOMPARE(installedModelFile(*assets, ModelID::GemmaModel), weights);
        QCOMPARE(waitForTask(assets->verifiedInstalledModelURL(ModelID::GemmaModel)), std::nullopt);
        const ModelState failed = assets->state(ModelID::GemmaModel);
        QCOMPARE(failed.status, ModelStatus::failed(FailureCode::ChecksumMismatch));
        QCOMPARE(assets->installedModelURL(chat), std::nullopt);
        QCOMPARE(installedModelFile(*assets, ModelID::GemmaModel), std::nullopt);
        // Name and size still match, so a refresh that judged by these alone would show the model
        // as installed again. The recorded failure has to survive it.
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel), failed);
    }

    void stagedFilesCountUpToTheirCatalogueSize()
    {
        auto assets = makeAssets();
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        QVERIFY(!assets->folders().hasStagedFiles(chat));
        const QString staging = ModelFolders::stagingFolder(m_root, chat);
        // The folder name joins model and version, which keeps the staged files of two versions
        // apart.
        QCOMPARE(staging, m_root + u"/Staging/GemmaModel-2.0"_s);
        writeBytes(staging + u"/model.gguf.part"_s, QByteArray(1000, 'g'));
        // An unfinished file is staged under its final name with .part added, and its present size
        // counts as progress.
        QCOMPARE(assets->folders().stagedBytes(chat), 1000);
        // The final file counts, never together with its part file.
        writeBytes(staging + u"/model.gguf"_s, QByteArray(2000, 'g'));
        // 2000, not 3000: the part file of 1000 bytes is still there but is left out once the
        // final file exists.
        QCOMPARE(assets->folders().stagedBytes(chat), 2000);
        // A file larger than the catalogue says counts up to its size.
        writeBytes(staging + u"/tokenizer.json"_s, QByteArray(100, 't'));
        // The 100 bytes count as min(100, 13) = 13, so the sum cannot run past the size of the
        // download.
        QCOMPARE(assets->folders().stagedBytes(chat), 2000 + 13);
        assets->refreshStates();
        // Staged files without a running task appear as a paused download, with 2000 + 13 = 2013
        // bytes done.
        QCOMPARE(assets->state(ModelID::GemmaModel),
                 state(ModelStatus::Kind::Paused, ModelVerification::Awaiting, 2013, chat.downloadBytes));
    }

    void aNewCatalogueVersionLeavesTheOldFolderAlone()
    {
        auto old = makeAssets();
        const QString folder = installByHand(m_root, *old->descriptor(ModelID::GemmaModel), gemma());
        QList<FixtureModel> models = twoModels();
        // The version alone changes. The folder on the disk still holds a complete 2.0, which the
        // catalogue of 3.0 does not accept as its model.
        models[1].version = u"3.0"_s;
        auto assets = makeAssets(optionsFor(m_root, catalogueText(sources, models)));
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::NotInstalled));
        // One staged byte of 3.0 is enough to turn the state from not installed to paused.
        writeBytes(ModelFolders::stagingFolder(m_root, *assets->descriptor(ModelID::GemmaModel)) + u"/model.gguf.part"_s, "g");
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::Paused));
        QVERIFY(QFileInfo::exists(folder + u"/model.gguf"_s));
    }

    // The runners load exactly the file the catalogue names for their runtime, in a sub-folder
    // too, never another file of the copy that sorts first.
    void theRunnersLoadTheCataloguedFileOfTheInstalledCopy()
    {
        // a-projector.gguf sorts before weights/z-model.gguf and has the same ending. Picking the
        // first .gguf file found would therefore load the wrong one.
        QList<FixtureModel> models = twoModels();
        models[1].files = {FixtureFile{u"weights/z-model.gguf"_s, QByteArray(3000, 'g')},
                           FixtureFile{u"a-projector.gguf"_s, QByteArray("projector")},
                           FixtureFile{u"tokenizer.json"_s, QByteArray("{}")}};
        auto assets = makeAssets(optionsFor(m_root, catalogueText(sources, models)));
        QCOMPARE(installedModelFile(*assets, ModelID::GemmaModel), std::nullopt);
        const QString chat = installByHand(m_root, *assets->descriptor(ModelID::GemmaModel), models[1]);
        const QString speech = installByHand(m_root, *assets->descriptor(ModelID::WhisperLargeV3Turbo), models[0]);
        assets->refreshStates();
        QCOMPARE(installedModelFile(*assets, ModelID::GemmaModel), chat + u"/weights/z-model.gguf"_s);
        QCOMPARE(installedModelFile(*assets, ModelID::WhisperLargeV3Turbo), speech + u"/encoder/weights.bin"_s);
        // The verifying lookup has to choose the same file as the plain one above.
        QCOMPARE(waitForTask(verifiedInstalledModelFile(*assets, ModelID::GemmaModel)), chat + u"/weights/z-model.gguf"_s);
    }

    // Without a usable catalogue there are no descriptors and so no sizes: both models show a
    // failure with 0 of 0 bytes. The download request must start no task, and a refresh must not
    // replace the failure by not installed.
    void aRejectedCatalogueFailsBothModels()
    {
        auto assets = makeAssets(optionsFor(m_root, u"# nothing\n"_s));
        const ModelState failed{ModelStatus::failed(FailureCode::ManifestInvalid), ModelVerification::NotRun, 0, 0, std::nullopt};
        QCOMPARE(assets->manifestFailure(), FailureCode::ManifestInvalid);
        QVERIFY(assets->descriptors().isEmpty());
        QVERIFY(!assets->catalog());
        QCOMPARE(assets->state(ModelID::GemmaModel), failed);
        QCOMPARE(assets->state(ModelID::WhisperLargeV3Turbo), failed);
        QVERIFY(!assets->manifestProblem().isEmpty());
        assets->download(ModelID::GemmaModel);
        QVERIFY(!assets->hasRunningTask(ModelID::GemmaModel));
        assets->refreshStates();
        QCOMPARE(assets->state(ModelID::GemmaModel), failed);
    }

    // With manifestText unset, ModelAssets reads the catalogue that ships with the program. The
    // test therefore fails when that catalogue is rejected or no longer describes two models.
    void theBundledCatalogueIsRead()
    {
        ModelAssetsOptions options = optionsFor(m_root, QString());
        options.manifestText.reset();
        auto assets = makeAssets(std::move(options));
        QCOMPARE(assets->manifestFailure(), std::nullopt);
        // Prints the problem text on failure, which tells what is wrong in the catalogue.
        QVERIFY2(assets->manifestProblem().isEmpty(), qPrintable(assets->manifestProblem()));
        QCOMPARE(assets->descriptors().size(), 2);
        QCOMPARE(assets->state(ModelID::GemmaModel).status, ModelStatus::of(ModelStatus::Kind::NotInstalled));
    }

    void aRootThatIsNoRealFolderFailsEveryFolderOperation()
    {
        // A plain file takes the place of the root. Being asked to create the folder must not
        // replace it, so both values of create give the same error.
        writeBytes(m_root, "a file");
        auto assets = makeAssets();
        const Descriptor chat = *assets->descriptor(ModelID::GemmaModel);
        for (const bool create : {false, true}) {
            const InstallResult<QString> root = assets->folders().modelsRoot(create);
            QVERIFY(!root);
            QCOMPARE(root.error().code(), FailureCode::StorageFailure);
        }
        QCOMPARE(assets->installedModelURL(chat), std::nullopt);
        QCOMPARE(assets->folders().stagedBytes(chat), 0);
        // The test has to remove the file itself: the removeRecursively() in init() works on
        // folders and leaves a plain file alone.
        QVERIFY(QFile::remove(m_root));

        // A root that does not exist yet cannot be measured.
        assets->refreshAvailableDiskBytes();
        QCOMPARE(assets->availableDiskBytes(), std::nullopt);
        QVERIFY(assets->folders().modelsRoot(true));
        assets->refreshAvailableDiskBytes();
        // The shift needs a 64-bit operand, as 1 << 40 does not fit a 32-bit int. The result is
        // 1,099,511,627,776 bytes, one tebibyte.
        QCOMPARE(assets->availableDiskBytes(), qint64(1) << 40);
    }

    void theDefaultRootLiesInTheDataFolderAndRefusesALinkedOne()
    {
        const QString product = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // This must come first: the test creates, renames and links this folder, and a failure
        // here returns before the user's own data could be touched.
        QVERIFY(product.startsWith(temporaryHome()));
        // Without a root of its own, ModelFolders uses the Models folder in the application's data
        // location.
        ModelFolders folders;
        QCOMPARE(*folders.modelsRoot(false), product + u"/Models"_s);
        QCOMPARE(*folders.modelsRoot(true), product + u"/Models"_s);
        QCOMPARE(modeOf(product + u"/Models"_s), 0700);

        // Now the parent of the root is the link, not the root itself. The folder behind it is
        // real and complete, and it is still refused, with and without create.
        QVERIFY(QFile::rename(product, product + u"-real"_s));
        QVERIFY(QFile::link(product + u"-real"_s, product));
        for (const bool create : {false, true})
            QVERIFY(!folders.modelsRoot(create));
        // QFile::remove deletes the link and not the folder behind it; the rename then restores
        // the data folder for whatever runs next.
        QVERIFY(QFile::remove(product));
        QVERIFY(QFile::rename(product + u"-real"_s, product));
    }
};

// The Q_OBJECT class is declared in a source file, so the moc output has to be included here,
// after the class.
TALVOR_TEST_MAIN(ModelFoldersTest)
#include "tst_modelfolders.moc"
