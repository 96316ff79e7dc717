/*
 * Takes dictations through VoiceCapture from start to commit, cancel, expiry or failure, with
 * sound fed in through a test sound server. Each test builds a Service, which wires a store, a
 * speech model, a job queue and diagnostics together, then starts a recording and, in most cases,
 * asks for its transcription. The result is either a handoff, which the caller has to commit, or
 * nothing. The recurring question is what becomes of the audio: a commit leaves nothing to
 * recover, while a recording that ends without one shows up in the recovery list. Results that
 * settle on the event loop are polled for with the QTRY macros.
 */
#include "ai/jobs/MLJobQueue.h"
#include "ai/speech/SpeechModel.h"
#include "voice/dictation/VoiceCapture.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/diagnostics/CenterFixture.h"
#include "tests/ai/speech/TinyWhisperModel.h"
#include "tests/support/PulseServerTest.h"
#include "tests/support/SilentPulseServer.h"
#include "tests/support/SpokenText.h"
#include "tests/support/TestMain.h"
#include "tests/support/Tone.h"

#include <QSignalSpy>
#include <QTemporaryDir>


using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Segment = SpeechModel::Segment;
using State = VoiceCapture::State;

using talvor::test::tone;

// A dictation service over a store of its own, the test's sound server, no speech model and a
// scripted system recogniser, with diagnostics switched on.
struct Service {
    // Members are destroyed in reverse order, so capture goes first, then model, then the queue,
    // diagnostics and store they hold raw pointers to. Keep anything they point to above them.
    AudioStoreFixture f;
    CenterWorld world;
    std::unique_ptr<DiagnosticsCenter> diagnostics = world.make();
    RecordedEvents recorded{*diagnostics};
    MLJobQueue jobs{0ms};
    // The second segment is padded with spaces on purpose: the handoff is expected to read "call
    // mom tomorrow", with one space between the words and none at the end.
    SpeechModel::SystemAnswer answer = QList<Segment>{{u"call mom"_s, 0, 1}, {u" tomorrow "_s, 1, 2}};
    std::unique_ptr<SpeechModel> model;
    std::unique_ptr<VoiceCapture> capture;

    // `engines` may put real engines in place of the scripted recogniser.
    explicit Service(std::chrono::milliseconds limit = 30min, std::chrono::milliseconds expiry = 5min,
                     const std::function<void(SpeechModelOptions &)> &engines = {})
    {
        // Consent is given before any dictation runs, so that the outcome events the tests count
        // can reach recorded.
        diagnostics->setConsent(true);
        SpeechModelOptions options;
        options.installedFile = [] { return std::optional<QString>(); };
        // 8 GiB in bytes, 8589934592. The cast comes before the shift because the result does not
        // fit in a 32-bit int.
        options.physicalMemory = [] { return quint64(8) << 30; };
        options.jobs = &jobs;
        // Reads answer at the time of the call, so a test can change it after construction and
        // before it stops the recording. The lambda holds this, so a Service must stay where it
        // was built.
        options.systemSpeech = [this](const QList<float> &, const std::optional<QString> &) { return answer; };
        // Runs after the defaults are set and before the model is built from them, so a test
        // replaces just the options it names and keeps the rest.
        if (engines)
            engines(options);
        model = std::make_unique<SpeechModel>(options);
        VoiceCaptureOptions settings;
        settings.store = f.store.get();
        settings.model = model.get();
        settings.jobs = &jobs;
        settings.diagnostics = diagnostics.get();
        settings.monitorPeriod = 50ms;
        settings.durationLimit = limit;
        settings.handoffExpiry = expiry;
        capture = std::make_unique<VoiceCapture>(settings);
    }

    // Starts recording and lets the microphone hear `samples` until the session holds them.
    bool record(PrivatePulseServer &server, const QList<float> &samples)
    {
        // Returns false when the start did not end in Recording or when the samples did not arrive
        // in time. An empty list means the recording is started and nothing is spoken.
        waitForTask(capture->start());
        if (capture->state() != State::Recording)
            return false;
        if (samples.isEmpty())
            return true;
        server.speakIntoMicrophone(samples);
        // Waits up to 200 times 50 ms, 10 seconds in all, for sound that reaches the session in
        // real time: tone(16000) alone is one second at 16 kHz.
        for (int wait = 0; wait < 200 && capture->recordedSamples() < samples.size(); ++wait)
            QTest::qWait(50);
        return capture->recordedSamples() >= samples.size();
    }

    QList<AudioRecoverySession> listed() { return f.listed(); }

    // One entry for each FeatureUsed event, in order of arrival. A dictation that succeeded gives
    // nullopt rather than no entry, so the length of the list also shows that an outcome was
    // reported just once.
    QList<std::optional<DiagnosticErrorCode>> outcomeCodes() const
    {
        QList<std::optional<DiagnosticErrorCode>> codes;
        for (const DiagnosticEvent &event : recorded.events)
            if (event.name == DiagnosticEventName::FeatureUsed)
                codes.append(event.errorCode);
        return codes;
    }
};

} // namespace

class VoiceCaptureTest : public PulseServerTest {
    Q_OBJECT

private Q_SLOTS:
    void aDictationIsHandedOffAndItsAudioGoesWithTheCommit()
    {
        Service s;
        QVERIFY(s.record(server(), tone(16000)));
        // Starting again while recording changes nothing.
        waitForTask(s.capture->start());
        QCOMPARE(s.capture->state(), State::Recording);

        // Attached after both starts, so it counts only what stopping causes: Recording to
        // Transcribing, then Transcribing to Idle, hence 2.
        QSignalSpy states(s.capture.get(), &VoiceCapture::stateChanged);
        const auto handoff = waitForTask(s.capture->stopAndTranscribe(u"en"_s));
        QVERIFY(handoff);
        QCOMPARE(handoff->text, u"call mom tomorrow"_s);
        QCOMPARE(s.capture->state(), State::Idle);
        QCOMPARE(states.count(), 2);
        QCOMPARE(s.capture->lastError(), std::nullopt);
        // The session waits, processing, with its text until the field commits.
        QVERIFY(s.listed().isEmpty());
        QVERIFY(s.capture->isHandoffOpen(handoff->id));
        // Acknowledging claims the handoff but does not close it; the commit does. The second
        // commit and the late acknowledgement below must both be refused, so a text cannot be
        // settled twice.
        QVERIFY(s.capture->acknowledgeHandoff(handoff->id));
        QVERIFY(waitForTask(s.capture->commitHandoff(handoff->id)));
        QVERIFY(!waitForTask(s.capture->commitHandoff(handoff->id)));
        QVERIFY(!s.capture->acknowledgeHandoff(handoff->id));
        QTRY_COMPARE(s.outcomeCodes(), (QList<std::optional<DiagnosticErrorCode>>{std::nullopt}));
        QVERIFY(s.listed().isEmpty());
    }

    // Words spoken into the test server's microphone reach the field through PocketSphinx.
    void theBuiltInRecogniserHearsTheMicrophone()
    {
        const QString grammar = uR"(#JSGF V1.0;
grammar tasks;
public <task> = (call | email | remind) (mom | the doctor | the office) (today | tomorrow | on friday);
)"_s;
        // Shared because both lambdas copy the pointer: the recogniser then lives as long as the
        // options that call it.
        auto recogniser = std::make_shared<SystemSpeechTranscriber>();
        Service s(30min, 5min, [recogniser, grammar](SpeechModelOptions &options) {
            options.systemSpeech = [recogniser, grammar](const QList<float> &samples,
                                                         const std::optional<QString> &language) {
                return recogniser->transcribe(samples, 16000, language, grammar);
            };
        });
        QList<float> speech = QList<float>(8000, 0.0f) + spoken(u"email the office on friday"_s);
        // The server hands the microphone on in whole 0.1 s blocks.
        speech.resize((speech.size() / 1600 + 6) * 1600, 0.0f);
        // The division drops the partial block and six whole ones are added, so 40100 samples
        // become (25 + 6) * 1600 = 49600. That leaves more than half a second of silence after the
        // last word. Without the rounding, record could wait in vain for a last block that never
        // fills.
        QVERIFY(s.record(server(), speech));
        const auto handoff = waitForTask(s.capture->stopAndTranscribe(u"en"_s));
        QVERIFY(handoff);
        QCOMPARE(handoff->text, u"email the office on friday"_s);
        QVERIFY(waitForTask(s.capture->commitHandoff(handoff->id)));
    }

    // With the Whisper model installed the dictation runs through it. The random-weight model
    // hears anything or nothing; either way the run ends, and audio without a text stays.
    void anInstalledWhisperModelTranscribesTheDictation()
    {
        // Declared before the service, so the model file is still there until the service is gone.
        QTemporaryDir models;
        QVERIFY(writeTinyWhisperModel(models.filePath(u"ggml-tiny.bin"_s)));
        const QString file = models.filePath(u"ggml-tiny.bin"_s);
        // Only installedFile is replaced. The scripted recogniser stays in the options, which is
        // why the test checks isModelReady and the engine named in the events.
        Service s(30min, 5min, [file](SpeechModelOptions &options) {
            options.installedFile = [file] { return std::optional<QString>(file); };
        });
        QVERIFY(s.record(server(), tone(32000)));
        const auto handoff = waitForTask(s.capture->stopAndTranscribe(u"en"_s));
        QCOMPARE(s.capture->state(), State::Idle);
        QVERIFY(s.model->isModelReady());
        // Both branches are valid ends. A handoff must carry visible text and leave nothing behind
        // once committed; no handoff must leave exactly one session to recover.
        if (handoff) {
            QVERIFY(!handoff->text.trimmed().isEmpty());
            QVERIFY(waitForTask(s.capture->commitHandoff(handoff->id)));
            QVERIFY(s.listed().isEmpty());
        } else {
            QCOMPARE(s.listed().size(), 1);
        }
        QTRY_COMPARE(s.recorded.events.size(), 2);
        // The event names this engine although the file holds a tiny model.
        QCOMPARE(s.recorded.events.first().modelID, DiagnosticEngine::WhisperLargeV3Turbo);
    }

    void heardNothingKeepsTheRecordingForRecovery()
    {
        Service s;
        // An empty list is a successful answer without words, unlike the Failure in the next test,
        // and so leads to the no-speech message and code.
        s.answer = QList<Segment>{};
        QVERIFY(s.record(server(), tone(8000)));
        QVERIFY(!waitForTask(s.capture->stopAndTranscribe(std::nullopt)));
        QCOMPARE(s.capture->lastError(), VoiceCapture::noSpeechMessage());
        QCOMPARE(s.listed().size(), 1);
        QCOMPARE(s.listed().first().kind, AudioSessionKind::Dictation);
        QTRY_COMPARE(s.outcomeCodes(),
                     (QList<std::optional<DiagnosticErrorCode>>{DiagnosticErrorCode::DictationNoSpeech}));
    }

    void aRecogniserErrorShowsItsMessageAndKeepsTheAudio()
    {
        Service s;
        const SystemSpeechTranscriber::TranscriberError error{SystemSpeechTranscriber::TranscriberError::Case::Unavailable, {}};
        // The failure goes in after the service is built, which works because the recogniser reads
        // answer when called. Its description must reach lastError unchanged.
        s.answer = Failure{error};
        QVERIFY(s.record(server(), tone(8000)));
        QVERIFY(!waitForTask(s.capture->stopAndTranscribe(u"en"_s)));
        QCOMPARE(s.capture->lastError(), error.description());
        QCOMPARE(s.listed().size(), 1);
        // One outcome only: the recogniser's, not the no-speech one.
        QTRY_COMPARE(s.outcomeCodes(),
                     (QList<std::optional<DiagnosticErrorCode>>{DiagnosticErrorCode::SpeechOnDeviceUnavailable}));
    }

    void cancellingKeepsWhatWasRecordedAndNothingWhenNothingWas()
    {
        Service s;
        QVERIFY(s.record(server(), tone(8000)));
        s.capture->cancel();
        QCOMPARE(s.capture->state(), State::Idle);
        // Cancel returns to Idle at once, but the session is closed and listed later, so the list
        // is polled.
        QTRY_COMPARE(s.listed().size(), 1);
        QCOMPARE(s.capture->lastError(), std::nullopt);

        Service quiet;
        QVERIFY(quiet.record(server(), {}));
        quiet.capture->cancel();
        // Absence cannot be polled for: QTRY_VERIFY would pass at the first look, before a wrongly
        // kept session had time to appear. A fixed wait gives it that time.
        QTest::qWait(300);
        QVERIFY(quiet.listed().isEmpty());
        QCOMPARE(quiet.capture->lastError(), std::nullopt);
    }

    void cancellingDuringATranscriptionReturnsNothingAndKeepsTheSession()
    {
        Service s;
        QVERIFY(s.record(server(), tone(8000)));
        // A QCoro task runs at once up to its first suspension, so the state is already
        // Transcribing when the call returns and cancel meets a run in progress.
        QCoro::Task<std::optional<DictationTranscriptionHandoff>> running = s.capture->stopAndTranscribe(u"en"_s);
        QCOMPARE(s.capture->state(), State::Transcribing);
        s.capture->cancel();
        QCOMPARE(s.capture->state(), State::Idle);
        // The cancelled task still has to be waited for. It finishes normally, with an empty
        // result rather than a handoff.
        QVERIFY(!waitForTask(running));
        QTRY_COMPARE(s.listed().size(), 1);
    }

    void theDurationLimitStopsTheRecordingWithItsReason()
    {
        Service s(300ms);
        // 1600 samples are 0.1 s, a third of the limit, so the recording holds something worth
        // keeping when the limit ends it.
        QVERIFY(s.record(server(), tone(1600)));
        QTRY_COMPARE_WITH_TIMEOUT(s.capture->state(), State::Idle, 5000);
        // The reason is fixed wording, not worked out from durationLimit, so it reads the same
        // under the 300 ms used here.
        QCOMPARE(s.capture->lastError(),
                 VoiceCapture::stoppedMessage(u"the 30-minute dictation limit was reached."_s));
        QTRY_COMPARE(s.listed().size(), 1);
    }

    void aStartWithoutASoundServerLeavesNoSession()
    {
        Service s;
        stopServer();
        waitForTask(s.capture->start());
        QCOMPARE(s.capture->state(), State::Idle);
        // Checked first because the lines below dereference the optional; QVERIFY leaves the test
        // when it fails.
        QVERIFY(s.capture->lastError());
        QVERIFY(s.capture->lastError()->startsWith(u"Could not open the microphone"_s));
        // The reason in the program's words, not the sound server's English.
        QCOMPARE(*s.capture->lastError(),
                 u"Could not open the microphone: the sound server (PulseAudio or PipeWire) is not running."_s);
        QVERIFY(s.listed().isEmpty());
    }

    void aSoundServerThatDoesNotAnswerHoldsUpNeitherTheWindowNorACancel()
    {
        Service s;
        SilentPulseServer frozen;
        QVERIFY(frozen.isListening());
        QCoro::Task<> starting = s.capture->start();
        // The event loop goes on while the start waits for the server's answer.
        QVERIFY(QTest::qWaitFor([&] { return frozen.hasWaitingClient(); }, 10000));
        QCOMPARE(s.capture->state(), State::Starting);
        // Cancel comes only once the client is known to be waiting, so it hits a start in flight.
        // Hanging up afterwards lets that start finish, and its late failure must neither change
        // the state nor set an error.
        s.capture->cancel();
        QCOMPARE(s.capture->state(), State::Idle);
        frozen.hangUp();
        waitForTask(starting);
        QCOMPARE(s.capture->state(), State::Idle);
        QVERIFY(!s.capture->lastError());
        // Looks at the folders on disk instead of the recovery list, so a session folder that is
        // not listed would be found too.
        QVERIFY(QDir(s.f.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void anUnclaimedHandoffExpiresAndAnAbandonedOneReturnsToRecovery()
    {
        // The 200 ms expiry is short enough to wait out, yet leaves the second handoff time to be
        // acknowledged before it runs out.
        Service s(30min, 200ms);
        QVERIFY(s.record(server(), tone(8000)));
        const auto expiring = waitForTask(s.capture->stopAndTranscribe(u"en"_s));
        QVERIFY(expiring);
        QTRY_VERIFY(!s.capture->isHandoffOpen(expiring->id));
        QTRY_COMPARE(s.listed().size(), 1);
        QVERIFY(!waitForTask(s.capture->commitHandoff(expiring->id)));

        QVERIFY(s.record(server(), tone(8000)));
        const auto kept = waitForTask(s.capture->stopAndTranscribe(u"en"_s));
        QVERIFY(kept);
        QVERIFY(s.capture->acknowledgeHandoff(kept->id));
        // Twice the expiry: an acknowledged handoff must outlast it. The list still holds only the
        // first, expired session until abandoning the second makes it two.
        QTest::qWait(400);
        QVERIFY(s.capture->isHandoffOpen(kept->id));
        QCOMPARE(s.listed().size(), 1);
        waitForTask(s.capture->abandonHandoff(kept->id));
        QVERIFY(!s.capture->isHandoffOpen(kept->id));
        QCOMPARE(s.listed().size(), 2);
    }
};

TALVOR_TEST_MAIN(VoiceCaptureTest)
#include "tst_voicecapture.moc"
