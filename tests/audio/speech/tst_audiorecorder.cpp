/*
 * Runs AudioRecorder against the PulseAudio server of the test fixture and compares what ends up
 * in the audio store with what was played. Sound goes from the server through the recorder into an
 * AudioChunkSink, which hands it to the fixture's store, and the tests read it back with
 * readMixedSamples. A session and its track are begun before the sink is made. Before the store is
 * read, the recorder is stopped and sink->finish() is awaited, because enqueued samples need not
 * be stored yet. The other tests cover a server that goes away, a stop before the server answers,
 * and starts that hang.
 */
#include "audio/speech/AudioRecorder.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/support/PulseServerTest.h"
#include "tests/support/SilentPulseServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/Tone.h"

#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace talvor;
using namespace talvor::test;

namespace {

// At 16000 samples a second this is exactly one second, so sample counts in the tests read
// directly as time.
QList<float> oneSecondTone()
{
    return talvor::test::tone(16000);
}

// The session comes first because the track is begun on its handle. The 28800000 given to the
// sinks of such a session is 1800 × 16000, so the two numbers have to change together.
AudioSessionHandle beginDictation(AudioStoreFixture &f)
{
    const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
    f.beginTrack(session);
    return session;
}

} // namespace

class AudioRecorderTest : public PulseServerTest {
    Q_OBJECT

private Q_SLOTS:
    void whatTheMicrophoneHearsIsStored()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = beginDictation(f);
        auto sink = std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, *f.store, 28800000);
        AudioRecorder recorder;
        QVERIFY(waitForTask(recorder.start(sink)));
        // A successful start leaves the recorder holding this very sink; the comparison is of
        // pointers, not of contents.
        QCOMPARE(recorder.currentSink(), sink);
        // One second of a tone, then silence.
        const QList<float> tone = oneSecondTone();
        QVERIFY(server().speakIntoMicrophone(tone));
        QVERIFY(server().speakIntoMicrophone(QList<float>(8000, 0.0f)));
        // The recorder works in the background, so the test polls the sink's counter for up to ten
        // seconds instead of sleeping for a fixed time.
        QTRY_VERIFY_WITH_TIMEOUT(sink->enqueuedSamples() >= 16000, 10000);
        QCOMPARE(recorder.stop(), sink);
        // The first stop hands the sink back and lets go of it, so a second stop has nothing to
        // return and gives null.
        QVERIFY(!recorder.stop());
        QVERIFY(waitForTask(sink->finish()));

        const qint64 stored = waitForTask(f.store->sessionSampleCount(session)).value();
        QVERIFY(stored >= 16000);
        const QList<float> samples = waitForTask(f.store->readMixedSamples(session, 0, stored)).value();
        // The tone arrives whole and unchanged (same rate and format), wherever it starts.
        const qsizetype start = samples.indexOf(tone[1]) - 1;
        QVERIFY(start >= 0);
        QCOMPARE(samples.mid(start, 16000), tone);
    }

    void theComputersOwnSoundIsRecorded()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Meeting, 7200, 2);
        f.beginTrack(session, AudioTrackKind::System);
        // CapturedSound::SystemOutput makes the recorder listen to what the computer plays; the
        // default constructor in the other tests takes the microphone.
        AudioRecorder recorder(CapturedSound::SystemOutput);
        auto sink = std::make_shared<AudioChunkSink>(session, AudioTrackKind::System, *f.store, 115200000);
        QVERIFY(waitForTask(recorder.start(sink)));
        const QList<float> tone = oneSecondTone();
        // Another program plays the tone on the default output.
        QProcess player;
        // The format options have to match the raw bytes written below: 32-bit floats, one
        // channel, 16000 a second. Raw input carries no header from which pacat could learn them.
        player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--format=float32le"),
                                               QStringLiteral("--rate=16000"), QStringLiteral("--channels=1")});
        QVERIFY(player.waitForStarted());
        // Four bytes per float, so the 16000 samples become 64000 bytes.
        player.write(reinterpret_cast<const char *>(tone.constData()), tone.size() * 4);
        // End of input is what makes pacat play out the rest and exit; without it waitForFinished
        // would run into its timeout.
        player.closeWriteChannel();
        QVERIFY(player.waitForFinished(10000));
        // 24000 samples are 1.5 s, half a second more than the tone lasts.
        QTRY_VERIFY_WITH_TIMEOUT(sink->enqueuedSamples() >= 24000, 10000);
        recorder.stop();
        QVERIFY(waitForTask(sink->finish()));

        const qint64 stored = waitForTask(f.store->sessionSampleCount(session)).value();
        const QList<float> samples = waitForTask(f.store->readMixedSamples(session, 0, stored)).value();
        const float loudest = *std::max_element(samples.cbegin(), samples.cend());
        // Here the peak is compared and not the samples one by one. A tone peaking at 0.5 passes
        // with a tenth of leeway either way, while silence at 0 or a doubled signal at 1.0 fails.
        QVERIFY2(loudest > 0.45f && loudest < 0.55f, qPrintable(QString::number(loudest)));
    }

    void aLostServerIsRecordedOnTheSink()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = beginDictation(f);
        auto sink = std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, *f.store, 28800000);
        AudioRecorder recorder;
        QVERIFY(waitForTask(recorder.start(sink)));
        stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(sink->currentFailure().has_value(), 10000);
        // The failure has to be the variant's source alternative, which tells a lost server apart
        // from trouble in the store.
        QVERIFY(std::holds_alternative<AudioSourceError>(*sink->currentFailure()));
        recorder.stop();
        // The failure sticks to the sink: finishing it reports an error even though the recorder
        // was stopped in the normal way.
        QVERIFY(!waitForTask(sink->finish()));

        // Without a server, starting fails and keeps nothing.
        auto next = std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, *f.store, 28800000);
        const auto refused = waitForTask(recorder.start(next));
        QVERIFY(!refused);
        QVERIFY(describeAudioFailure(refused.error()).startsWith(QStringLiteral("Could not open the microphone")));
        QVERIFY(!recorder.currentSink());
    }

    // A stop while the server has not answered yet ends the start: the capture the server
    // then opens is closed at once, and nothing reaches the sink.
    void aStopBeforeTheServerAnswersEndsTheStart()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = beginDictation(f);
        auto sink = std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, *f.store, 28800000);
        AudioRecorder recorder;
        server().pause();
        // A QCoro task runs at once up to its first suspension, so the start is already under way
        // when stop() is called. The paused server keeps it from completing, and stop() returns
        // null because no recording has begun.
        QCoro::Task<Result<void, AudioFailure>> starting = recorder.start(sink);
        QVERIFY(!recorder.stop());
        server().resume();
        const Result<void, AudioFailure> started = waitForTask(starting);
        QVERIFY(!started);
        QCOMPARE(started.error(), AudioRecorder::stoppedBeforeStartFailure());
        QVERIFY(!recorder.currentSink());
        // While the next recording hears the microphone, the first sink gets nothing.
        auto next = std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, *f.store, 28800000);
        QVERIFY(waitForTask(recorder.start(next)));
        QVERIFY(server().speakIntoMicrophone(oneSecondTone()));
        QTRY_VERIFY_WITH_TIMEOUT(next->enqueuedSamples() >= 16000, 10000);
        QCOMPARE(recorder.stop(), next);
        // Checked after the second sink has received a full second, so the zero shows that sound
        // was flowing and went elsewhere, not that there was none.
        QCOMPARE(sink->enqueuedSamples(), 0);
    }

    // Starts that wait on a frozen sound server, as many as the shared pool has threads, leave
    // the rest of the program's work on that pool free to run.
    void startsWaitingOnAFrozenServerHoldNoSharedThread()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = beginDictation(f);
        SilentPulseServer frozen;
        QVERIFY(frozen.isListening());
        // Held through pointers, so a growing vector moves the pointers and not the recorders
        // whose starts are still running.
        std::vector<std::unique_ptr<AudioRecorder>> recorders;
        std::vector<QCoro::Task<Result<void, AudioFailure>>> starts;
        // With eight pool threads this makes eight starts. If each blocked a thread, the job
        // queued below could not begin and its two-second wait would fail.
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i) {
            recorders.push_back(std::make_unique<AudioRecorder>());
            starts.push_back(recorders.back()->start(
                std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, *f.store, 28800000)));
        }
        // At least one start must have reached the silent server before the pool is probed;
        // otherwise the probe might run before anything was waiting.
        QVERIFY(QTest::qWaitFor([&] { return frozen.hasWaitingClient(); }, 10000));
        QFuture<int> other = QtConcurrent::run([] { return 1; });
        QVERIFY(QTest::qWaitFor([&] { return other.isFinished(); }, 2000));
        for (const std::unique_ptr<AudioRecorder> &recorder : recorders)
            recorder->stop();
        // Hanging up ends the connections still waiting for an answer, so that the tasks awaited
        // next can come to their failing end.
        frozen.hangUp();
        for (QCoro::Task<Result<void, AudioFailure>> &start : starts)
            QVERIFY(!waitForTask(std::move(start)));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it or
// the test would not link.
TALVOR_TEST_MAIN(AudioRecorderTest)
#include "tst_audiorecorder.moc"
