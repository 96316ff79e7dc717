/*
 * Exercises dictation transcription end to end: a tone is stored as a finished session, a run
 * reads it back in windows, and the joined text, error and diagnostic outcome are compared with
 * expected values. Two routes are driven, one through a scripted system recogniser and one through
 * a tiny Whisper model file on disk. The session must be finished before a run starts, and the
 * recogniser script is set up before the run because it is consulted window by window. Most tests
 * shrink the window to one second of samples so that a few seconds of audio already span several
 * windows.
 */
#include "ai/jobs/MLJobQueue.h"
#include "ai/speech/SpeechModel.h"
#include "voice/dictation/DictationTranscription.h"
#include "tests/ai/speech/TinyWhisperModel.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>

#include <cmath>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Segment = SpeechModel::Segment;
using Ranges = QList<std::pair<qint64, qint64>>;
using SystemError = SystemSpeechTranscriber::TranscriberError;
// Samples in one second of the stored audio; passed as the second constructor argument of a run,
// it makes each window one second long.
constexpr qint64 second = 16000;

// A stored, finished dictation of `count` samples of a tone.
AudioSessionHandle storedDictation(AudioStoreFixture &f, qint64 count)
{
    const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
    f.beginTrack(session);
    QList<float> samples(count);
    for (qint64 i = 0; i < count; ++i)
        samples[i] = float(0.3 * std::sin(2 * M_PI * 220 * double(i) / second));
    // A count of zero skips the append, so the session is finished with an empty track. Failures
    // end in qFatal because QVERIFY expands to a bare return, which a function returning a handle
    // cannot use.
    if (count > 0 && !f.append(session, samples))
        qFatal("append failed");
    if (!waitForTask(f.store->finishTrack(AudioTrackKind::Microphone, session)))
        qFatal("finishTrack failed");
    return session;
}

// The speech model service with a scripted system recogniser: window n answers "w<n>" or the
// error planned for it.
struct Engines {
    // Member order matters. The folder path is built from root, so root comes first, and members
    // are destroyed in reverse, so the model goes before the job queue it was given a pointer to
    // and before the directory holding its file.
    QTemporaryDir root;
    QString folder = root.filePath(u"whisper"_s);
    bool installed = false;
    // Counts lookups of the installed file from 1, since it is raised before the hook runs; a test
    // can use the number to act at one exact lookup.
    int installedChecks = 0;
    std::function<void(int check)> onInstalledCheck;
    // Indexed by window. An empty entry, or an index past the end, means that window succeeds.
    QList<std::optional<SystemError>> plannedErrors;
    QList<qsizetype> windowSizes;
    MLJobQueue jobs{std::chrono::milliseconds(0)};
    std::unique_ptr<SpeechModel> model;

    Engines()
    {
        QDir().mkpath(folder);
        writeTinyWhisperModel(QDir(folder).filePath(u"ggml-tiny.bin"_s));
        SpeechModelOptions options;
        // The callbacks capture this, so the object must stay in place while the model exists. The
        // installed flag is read at every lookup, which lets a test switch it after construction.
        options.installedFile = [this]() -> std::optional<QString> {
            ++installedChecks;
            if (onInstalledCheck)
                onInstalledCheck(installedChecks);
            return installed ? std::optional<QString>(QDir(folder).filePath(u"ggml-tiny.bin"_s)) : std::nullopt;
        };
        // A fixed 8 GiB keeps the result independent of the machine running the tests.
        options.physicalMemory = [] { return quint64(8) << 30; };
        options.jobs = &jobs;
        options.systemSpeech = [this](const QList<float> &samples,
                                      const std::optional<QString> &) -> SpeechModel::SystemAnswer {
            // The number of earlier calls is the window index. The size is recorded before a
            // planned error is returned, so a failing window is counted too.
            const qsizetype index = windowSizes.size();
            windowSizes.append(samples.size());
            if (index < plannedErrors.size() && plannedErrors[index])
                return Failure{*plannedErrors[index]};
            // The padding spaces are deliberate input: " w0 " and " w1 " must come out as "w0 w1",
            // so the run has to trim each answer before joining.
            return QList<Segment>{{u" w%1 "_s.arg(index), 0, 1}};
        };
        model = std::make_unique<SpeechModel>(options);
    }
};

} // namespace

class DictationTranscriptionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowsCoverTheSessionInOrder_data()
    {
        // Ranges are half-open sample positions: each starts where the previous one ends, and no
        // audio gives no window. The default window is 4800000 / 16000 = 300 seconds, so twelve
        // minutes give two full windows and a last one of 1920000 samples.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<Ranges>("ranges");
        QTest::newRow("none") << qint64(0) << Ranges{};
        QTest::newRow("one short") << qint64(1) << Ranges{{0, 1}};
        QTest::newRow("exactly one") << qint64(4800000) << Ranges{{0, 4800000}};
        QTest::newRow("twelve minutes")
            << qint64(11520000) << Ranges{{0, 4800000}, {4800000, 9600000}, {9600000, 11520000}};
    }
    void windowsCoverTheSessionInOrder()
    {
        QFETCH(qint64, count);
        QFETCH(Ranges, ranges);
        AudioStoreFixture f;
        QCOMPARE(DictationTranscription(*f.store).windows(count), ranges);
    }

    void systemWindowsAreJoinedWithSingleSpaces()
    {
        AudioStoreFixture f;
        Engines e;
        // 40000 samples, or two and a half windows, so the last window is a short one of 8000
        // samples and must still be recognised.
        const AudioSessionHandle session = storedDictation(f, 5 * second / 2);
        DictationTranscription run(*f.store, second);
        const DictationText text = waitForTask(run.withSystemSpeech(session, *e.model, u"en"_s, {}));
        QVERIFY2(!text.error, qPrintable(text.error.value_or(QString())));
        QCOMPARE(text.text, u"w0 w1 w2"_s);
        QCOMPARE(text.error, std::nullopt);
        QCOMPARE(text.outcome, std::nullopt);
        QCOMPARE(e.windowSizes, (QList<qsizetype>{second, second, second / 2}));
    }

    void aRecogniserErrorKeepsTheTextBeforeIt_data()
    {
        QTest::addColumn<int>("failingWindow");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("second window fails") << 1 << int(SystemError::Case::RecognitionFailed)
                                             << u"w0"_s
                                             << int(DiagnosticErrorCode::SpeechRecognitionFailure);
        QTest::newRow("first window: language missing") << 0 << int(SystemError::Case::LocaleNotInstalled)
                                                        << QString()
                                                        << int(DiagnosticErrorCode::SpeechOnDeviceUnavailable);
    }
    void aRecogniserErrorKeepsTheTextBeforeIt()
    {
        QFETCH(int, failingWindow);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, code);
        AudioStoreFixture f;
        Engines e;
        const SystemError error{SystemError::Case(kind), u"decoder said no"_s};
        // Entries before the failing one stay empty, so those windows succeed. With failingWindow
        // 1 the plan is one success, then the error.
        e.plannedErrors.resize(failingWindow + 1);
        e.plannedErrors[failingWindow] = error;
        const AudioSessionHandle session = storedDictation(f, 3 * second);
        DictationTranscription run(*f.store, second);
        const DictationText result = waitForTask(run.withSystemSpeech(session, *e.model, std::nullopt, {}));
        // An empty expected text stands for no text at all, not for an empty string.
        QCOMPARE(result.text, text.isEmpty() ? std::nullopt : std::optional(text));
        QCOMPARE(result.error, error.description());
        QVERIFY(result.outcome);
        QCOMPARE(result.outcome->code, std::optional(DiagnosticErrorCode(code)));
        // The session holds three windows, so this count shows that nothing after the failing
        // window is sent to the recogniser.
        QCOMPARE(e.windowSizes.size(), failingWindow + 1);
    }

    void tooLittleAudioGivesNoTextAndNoOutcome_data()
    {
        QTest::addColumn<bool>("speechModel");
        QTest::addColumn<qint64>("count");
        QTest::newRow("system, a tenth of a second") << false << qint64(1600);
        QTest::newRow("speech model, 1600 samples") << true << qint64(1600);
    }
    void tooLittleAudioGivesNoTextAndNoOutcome()
    {
        QFETCH(bool, speechModel);
        QFETCH(qint64, count);
        AudioStoreFixture f;
        Engines e;
        e.installed = speechModel;
        const AudioSessionHandle session = storedDictation(f, count);
        DictationTranscription run(*f.store);
        const DictationText result = speechModel
                                         ? waitForTask(run.withSpeechModel(session, *e.model, u"en"_s, {}))
                                         : waitForTask(run.withSystemSpeech(session, *e.model, u"en"_s, {}));
        QCOMPARE(result.text, std::nullopt);
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.outcome, std::nullopt);
        // 1600 samples are a tenth of a second. On both routes the run ends before any recogniser
        // call, and the model is not loaded even when its file is installed.
        QVERIFY(e.windowSizes.isEmpty());
        QVERIFY(!e.model->isModelReady());
    }

    void aMissingSessionIsAStorageFailure()
    {
        AudioStoreFixture f;
        Engines e;
        DictationTranscription run(*f.store);
        // A fresh id that was never begun in this store.
        const AudioSessionHandle gone{QUuid::createUuid()};
        const DictationText system = waitForTask(run.withSystemSpeech(gone, *e.model, u"en"_s, {}));
        QCOMPARE(system.text, std::nullopt);
        QVERIFY(system.error);
        QCOMPARE(system.outcome,
                 std::optional(DictationOutcome{DiagnosticOutcome::Failure, std::nullopt, DiagnosticErrorCategory::Storage}));
        e.installed = true;
        const DictationText model = waitForTask(run.withSpeechModel(gone, *e.model, u"en"_s, {}));
        // Both routes report the same error text, but only the system route attaches a storage
        // outcome to it.
        QCOMPARE(model.error, system.error);
        // The run's own no-speech outcome follows.
        QCOMPARE(model.outcome, std::nullopt);
    }

    void aCancelledRunStopsBeforeTheNextWindow()
    {
        AudioStoreFixture f;
        Engines e;
        const AudioSessionHandle session = storedDictation(f, 3 * second);
        DictationTranscription run(*f.store, second);
        auto cancel = std::make_shared<CancelFlag>();
        e.plannedErrors = {std::nullopt};
        // Cancelled before the run starts, so the flag has to be checked ahead of the first window
        // as well: no recogniser call may be seen.
        cancel->cancel();
        const DictationText result = waitForTask(run.withSystemSpeech(session, *e.model, u"en"_s, cancel));
        QCOMPARE(result.text, std::nullopt);
        QVERIFY(e.windowSizes.isEmpty());
    }

    void aWindowTheSpeechModelFailsOnFailsTheRun()
    {
        AudioStoreFixture f;
        Engines e;
        e.installed = true;
        const AudioSessionHandle session = storedDictation(f, 3 * second);
        DictationTranscription run(*f.store, second);
        // Before the second window the model goes and its file is damaged: that window fails.
        e.onInstalledCheck = [&](int check) {
            if (check != 3)
                return;
            // Releasing comes first because a model still in memory would not need the damaged
            // file. The QFile closes when the hook returns, so the new contents are written out
            // before the lookup hands back the path.
            e.model->releaseSpeechModel();
            QFile model(QDir(e.folder).filePath(u"ggml-tiny.bin"_s));
            QVERIFY(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
            model.write("damaged");
        };
        const DictationText result = waitForTask(run.withSpeechModel(session, *e.model, u"en"_s, {}));
        // Differs from the system route, where text from before the failing window is kept.
        QCOMPARE(result.text, std::nullopt);
        QCOMPARE(result.error,
                 WhisperTranscriber::TranscriberError{WhisperTranscriber::TranscriberError::Case::ModelLoadFailed}
                     .description());
        QCOMPARE(result.outcome, std::optional(DictationOutcome{DiagnosticOutcome::Failure,
                                                                DiagnosticErrorCode::SpeechRecognitionFailure,
                                                                DiagnosticErrorCategory::Unexpected}));
    }

    void stopReasonsNameTheLimitAndTheSlowDisk()
    {
        QCOMPARE(dictationStopReason(AudioStoreError::of(AudioStoreError::Case::MaximumDurationReached)),
                 u"the 30-minute dictation limit was reached."_s);
        QCOMPARE(dictationStopReason(AudioSinkError::CouldNotKeepUp), u"the disk could not keep up with audio capture."_s);
        // A failure without a dictation wording of its own falls back to the general description.
        const AudioFailure other = AudioSourceError{u"The sound server stopped."_s};
        QCOMPARE(dictationStopReason(other), describeAudioFailure(other));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file
// rather than a header.
TALVOR_TEST_MAIN(DictationTranscriptionTest)
#include "tst_dictationtranscription.moc"
