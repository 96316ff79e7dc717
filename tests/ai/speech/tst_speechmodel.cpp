/*
 * Checks when a speech model loads, shares, drops and reloads its weights, and how its failures
 * reach the caller. Each test sets up a fixture, builds the model from the fixture's options, runs
 * the model's tasks to their end with waitForTask and then reads the ready state, the last error
 * and the fixture's records. The count of language model resets serves as the count of load
 * attempts, since a load asks for one reset. The fixture is declared before the model, so it is
 * destroyed after it and the callbacks stay valid.
 */
#include "ai/jobs/MLJobQueue.h"
#include "ai/models/InstalledModelFile.h"
#include "ai/runtime/LlamaRuntime.h"
#include "ai/runtime/LocalLLM.h"
#include "ai/speech/SpeechModel.h"
#include "core/async/BlockingWait.h"
#include "platform/memorypressure/MemoryPressureWatch.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/ai/speech/SpeechModelFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Segment = SpeechModel::Segment;
using SystemError = SystemSpeechTranscriber::TranscriberError;
using Fixture = SpeechModelFixture;

constexpr quint64 gibibyte = SpeechModelFixture::gibibyte;

} // namespace

class SpeechModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAModelTheSystemRecogniserAnswers()
    {
        Fixture f;
        f.installed = false;
        SpeechModel model(f.options());
        // 800 samples are only 50 ms. The system recogniser still gets them; the lower limit on
        // length, tested further down, holds for an installed model.
        const QList<Segment> heard = waitForTask(model.transcribeWithSpeechModel(tone(800), u"ru"_s));
        QCOMPARE(heard, (QList<Segment>{{u"call mom"_s, 0.5, 1.5}}));
        using Calls = QList<std::pair<qsizetype, std::optional<QString>>>;
        QCOMPARE(f.systemCalls, (Calls{{800, u"ru"_s}}));
        QCOMPARE(f.languageModelResets, 0);

        // The model calls back into the fixture for each transcription, so a new answer takes
        // effect without building a new model.
        f.systemAnswer = Failure{SystemError{SystemError::Case::LocaleNotInstalled, {}}};
        // This call returns a plain list, so a failure looks like silence and only lastError tells
        // the two apart.
        QVERIFY(waitForTask(model.transcribeWithSpeechModel(tone(32000), std::nullopt)).isEmpty());
        const SystemError missing{SystemError::Case::LocaleNotInstalled, {}};
        QCOMPARE(model.lastError(), missing.description());
        // Every call starts clean.
        f.systemAnswer = QList<Segment>{};
        QVERIFY(waitForTask(model.transcribeWithSpeechModel(tone(32000), std::nullopt)).isEmpty());
        QCOMPARE(model.lastError(), std::nullopt);
    }

    // A dictation and a meeting may transcribe at the same time: each learns of its own
    // failure, and the shared error line is not touched by either.
    void aFailureReachesOnlyItsOwnCaller_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("system recogniser") << false;
        QTest::newRow("damaged model") << true;
    }
    void aFailureReachesOnlyItsOwnCaller()
    {
        QFETCH(bool, installed);
        Fixture f;
        f.installed = installed;
        f.systemAnswer = Failure{SystemError{SystemError::Case::RecognitionFailed, u"no audio device"_s}};
        // The constructor has already written a good model; this overwrites it in both rows, but
        // the system row reports no installed file and so does not use it.
        QFile damaged(QDir(f.folder).filePath(u"ggml-tiny.bin"_s));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a model");
        damaged.close();
        SpeechModel model(f.options());
        model.setLastError(u"the dictation's own"_s);
        // Unlike transcribeWithSpeechModel, transcribe hands the failure back in its result, which
        // lets two callers tell their errors apart.
        const auto result = waitForTask(model.transcribe(tone(32000), std::nullopt));
        QVERIFY(!result);
        QCOMPARE(result.error(), installed ? WhisperTranscriber::TranscriberError{
                                                 WhisperTranscriber::TranscriberError::Case::ModelLoadFailed}
                                                 .description()
                                           : u"no audio device"_s);
        // Compared for the system row only: a model refused at the load leaves its message in
        // lastError even under transcribe, as the test of moved times expects.
        if (!installed)
            QCOMPARE(model.lastError(), u"the dictation's own"_s);
    }

    // Loading the speech model resets the language model, and a language-model request
    // releases the speech model before it loads.
    void theSpeechAndLanguageModelsAreNeverLoadedTogether()
    {
        Fixture f;
        SpeechModel model(f.options());
        LocalLLMOptions chat;
        chat.physicalMemory = [] { return 32 * gibibyte; };
        // The language model has no file to load. Its request must release the speech model all
        // the same.
        chat.installedFile = [] { return std::optional<QString>(); };
        chat.verifiedFile = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        chat.makeRuntime = [] { return std::make_shared<LlamaRuntime>(); };
        LocalLLM languageModel(chat);
        model.excludeLanguageModel(languageModel);

        const quint64 chatGeneration = languageModel.modelGeneration();
        QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
        // The generation moves by one because the reset reached this language model. The fixture's
        // counter stays at 0, so the link made by excludeLanguageModel is used in place of the
        // fixture's callback.
        QCOMPARE(languageModel.modelGeneration(), chatGeneration + 1);
        QCOMPARE(f.languageModelResets, 0);

        // Created after the load, so the one signal it counts is the release.
        QSignalSpy ready(&model, &SpeechModel::modelReadyChanged);
        waitForTask(languageModel.respond(u"system"_s, {ChatTurn{ChatTurn::Role::User, u"Hello"_s}}, 8, 5));
        QVERIFY(!model.isModelReady());
        QCOMPARE(ready.count(), 1);
        // The next transcription loads the speech model again.
        QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
    }

    // The limit is 1600 samples, a tenth of a second: exactly 1600 gives an empty answer without a
    // load, 1601 loads the model.
    void shortBlocksNeverLoadTheModel()
    {
        Fixture f;
        SpeechModel model(f.options());
        // An old error must go even when the block is too short to be transcribed.
        model.setLastError(u"old"_s);
        QVERIFY(waitForTask(model.transcribeWithSpeechModel(tone(1600), u"en"_s)).isEmpty());
        QCOMPARE(model.lastError(), std::nullopt);
        QCOMPARE(f.languageModelResets, 0);
        QVERIFY(!model.isModelReady() && !model.isLoading());
        QVERIFY(f.systemCalls.isEmpty());

        QSignalSpy ready(&model, &SpeechModel::modelReadyChanged);
        waitForTask(model.transcribeWithSpeechModel(tone(1601), u"en"_s)); // noise: any words will do
        QCOMPARE(f.languageModelResets, 1);
        QVERIFY(model.isModelReady());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(model.lastError(), std::nullopt);
    }

    // Both calls are made before either is waited for, so the second one finds the first one's
    // load still running and joins it.
    void callersAtTheSameMomentShareOneLoad()
    {
        Fixture f;
        SpeechModel model(f.options());
        QCoro::Task<bool> first = model.ensureSpeechModelLoaded();
        QCoro::Task<bool> second = model.ensureSpeechModelLoaded();
        // The load starts with the call itself, not when its task is waited for.
        QVERIFY(model.isLoading());
        // Waiting in the reverse order shows that the second caller does not depend on someone
        // waiting for the first.
        QVERIFY(waitForTask(second));
        QVERIFY(waitForTask(first));
        QCOMPARE(f.languageModelResets, 1);
        // With the model ready, the call succeeds at once and asks for no further reset.
        QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
        QCOMPARE(f.languageModelResets, 1);
    }

    void aReleaseDuringTheLoadDiscardsItAndTheNextCallLoadsAgain()
    {
        Fixture f;
        SpeechModel model(f.options());
        QSignalSpy ready(&model, &SpeechModel::modelReadyChanged);
        QCoro::Task<bool> loading = model.ensureSpeechModelLoaded();
        // Nothing has run the event loop since the load began, so its result cannot have been
        // taken in yet. The waiting caller must get false, not a model that was just given up.
        model.releaseSpeechModel();
        QVERIFY(!waitForTask(loading));
        // The stale load has ended on the worker by now; it installed nothing.
        QTest::qWait(200);
        // The wait kept the event loop running, so a late result had its chance to arrive and
        // would show here.
        QVERIFY(!model.isModelReady());
        QCOMPARE(ready.count(), 0);

        QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
        // One reset for the discarded load and one for the load that counted.
        QCOMPARE(f.languageModelResets, 2);
    }

    void memoryPressureDropsAReadyModelAtOnce()
    {
        Fixture f;
        SpeechModel model(f.options());
        // The test creates no file at this path; it raises the pressure itself by emitting the
        // signal.
        MemoryPressureWatch watch(f.root.filePath(u"no-pressure-file"_s));
        model.dropOnMemoryPressure(watch);
        QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
        Q_EMIT watch.pressure(MemoryPressureWatch::Level::Warning);
        // No event loop runs between the signal and this check, so the model has to be dropped
        // inside the signal's own call.
        QVERIFY(!model.isModelReady());
        QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
        QCOMPARE(f.languageModelResets, 2);
    }

    void aFailedLoadSaysSoAndTheNextCallTriesAgain_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("damaged file") << true;
        QTest::newRow("no model file") << false;
    }
    void aFailedLoadSaysSoAndTheNextCallTriesAgain()
    {
        QFETCH(bool, damaged);
        Fixture f;
        // The installed flag stays true, so in the row without a file the model is given a path to
        // nothing and its load fails there.
        QFile::remove(QDir(f.folder).filePath(u"ggml-tiny.bin"_s));
        if (damaged) {
            // The block matters: leaving it closes the file, which puts the buffered bytes on disk
            // before the model reads them.
            QFile broken(QDir(f.folder).filePath(u"ggml-tiny.bin"_s));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a model");
        }
        SpeechModel model(f.options());
        QVERIFY(waitForTask(model.transcribeWithSpeechModel(tone(32000), u"en"_s)).isEmpty());
        QVERIFY(!model.isModelReady() && !model.isLoading());
        // Both rows return an empty list, but only the damaged file leaves a message.
        if (damaged)
            QCOMPARE(model.lastError(),
                     WhisperTranscriber::TranscriberError{WhisperTranscriber::TranscriberError::Case::ModelLoadFailed}
                         .description());
        else
            QCOMPARE(model.lastError(), std::nullopt);
        QVERIFY(!waitForTask(model.ensureSpeechModelLoaded()));
        // One reset for each attempt. A remembered failure would leave the count at 1.
        QCOMPARE(f.languageModelResets, 2);
    }

    // With the model owner's answers: a copy whose times moved (copied without them, touched)
    // counts as installed, is checked against its digests and then loaded; one whose bytes
    // changed too is refused at the load, which fails as a load does (a transcription over it
    // is a failure, never an empty success), and no longer counts as installed.
    void aCopyWhoseTimesMovedIsCheckedBeforeItLoads_data() { movedTimesRows(); }

    void aCopyWhoseTimesMovedIsCheckedBeforeItLoads()
    {
        QFETCH(bool, bytesChanged);
        Fixture f;
        const QString root = f.root.filePath(u"Models"_s);
        QList<FixtureModel> models = twoModels();
        // The catalogue entry gets the tiny model's real bytes, so a copy that passes the check
        // can also be loaded.
        models[0].files = {FixtureFile{u"ggml-tiny.bin"_s, readBytes(QDir(f.folder).filePath(u"ggml-tiny.bin"_s))}};
        ModelAssets assets(optionsFor(root, catalogueText({{u"main"_s, u"https://127.0.0.1:9/models/"_s}}, models)));
        installWithMovedTimes(root, *assets.descriptor(ModelID::WhisperLargeV3Turbo), models[0], bytesChanged);
        // The files were put in place after assets was built, so its view of them has to be
        // renewed.
        assets.refreshStates();

        SpeechModelOptions checked = f.options();
        // These callbacks replace the fixture's flag with the answers of assets, which they hold
        // by reference; assets is declared before the model and so outlives it.
        checked.installedFile = [&assets] { return installedModelFile(assets, ModelID::WhisperLargeV3Turbo); };
        checked.verifiedFile = [&assets] { return verifiedInstalledModelFile(assets, ModelID::WhisperLargeV3Turbo); };
        SpeechModel model(std::move(checked));
        // True in both rows: before the load nobody has compared the bytes, so changed ones are
        // not known yet.
        QVERIFY(model.isSpeechModelInstalled());
        const auto transcribed = waitForTask(model.transcribe(tone(32000), std::nullopt));
        QCOMPARE(bool(transcribed), !bytesChanged);
        QCOMPARE(model.isModelReady(), !bytesChanged);
        // The refused load has changed this answer: a copy with changed bytes stops counting as
        // installed, while a good one still does.
        QCOMPARE(model.isSpeechModelInstalled(), !bytesChanged);
        const std::optional<QString> failed =
            WhisperTranscriber::TranscriberError{WhisperTranscriber::TranscriberError::Case::ModelLoadFailed}.description();
        QCOMPARE(model.lastError(), bytesChanged ? failed : std::nullopt);
        if (bytesChanged)
            QCOMPARE(transcribed.error(), *failed);
    }

    // The memory limit is inclusive: 16 GiB warms the model, one byte less does not.
    void prewarmingNeedsAnInstalledModelMemoryAndNothingLoaded_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<bool>("loadedFirst");
        QTest::addColumn<bool>("warms");
        QTest::newRow("16 GiB") << true << 16 * gibibyte << false << true;
        QTest::newRow("8 GiB") << true << 8 * gibibyte << false << false;
        QTest::newRow("just under 16 GiB") << true << (16 * gibibyte - 1) << false << false;
        QTest::newRow("not installed") << false << 32 * gibibyte << false << false;
        QTest::newRow("already ready") << true << 32 * gibibyte << true << false;
    }
    void prewarmingNeedsAnInstalledModelMemoryAndNothingLoaded()
    {
        QFETCH(bool, installed);
        QFETCH(quint64, memory);
        QFETCH(bool, loadedFirst);
        QFETCH(bool, warms);
        Fixture f;
        f.installed = installed;
        f.memory = memory;
        SpeechModel model(f.options());
        if (loadedFirst)
            QVERIFY(waitForTask(model.ensureSpeechModelLoaded()));
        // Already 1 in the row that loads first, otherwise 0, so the check below sees only what
        // prewarming adds.
        const int resetsBefore = f.languageModelResets;
        model.prewarmIfPossible();
        // A second call while the first one runs adds nothing.
        model.prewarmIfPossible();
        if (!warms) {
            // Checked without waiting, because a refused prewarm must not even put a job in the
            // queue.
            QVERIFY(f.jobs.jobs().isEmpty());
            QCOMPARE(f.languageModelResets, resetsBefore);
            return;
        }
        QCOMPARE(f.jobs.jobs().size(), 1);
        QCOMPARE(f.jobs.jobs().first().title, SpeechModel::prewarmTitle());
        QCOMPARE(f.jobs.jobs().first().kind, MLJobQueue::Kind::Transcription);
        // prewarmIfPossible returns nothing to wait for, so this runs the event loop until the
        // model is ready or the time is up.
        QTRY_VERIFY(model.isModelReady());
        // Two calls, one load.
        QCOMPARE(f.languageModelResets, 1);
    }
};

TALVOR_TEST_MAIN(SpeechModelTest)
#include "tst_speechmodel.moc"
