/*
 * Checks SystemAudioCapture, which records the computer's own sound into a sink and finishes the
 * sink's track when it stops. SystemTrack sets up the store, session, track and sink, and playTone
 * makes the sound from a separate process. A capture is used once: after a stop, with or without a
 * start before it, starting is refused. The tests look at the sink for what was offered and at the
 * store for what was kept, and probe the track to see whether it was finished.
 */
#include "audio/speech/SystemAudioCapture.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/support/PulseServerTest.h"
#include "tests/support/TestMain.h"
#include "tests/support/Tone.h"

#include <QProcess>

#include <algorithm>

using namespace talvor;
using namespace talvor::test;

namespace {

// 7200 × 16000, in step with the 7200 given to the session below.
constexpr qint64 meetingSamples = 115200000;

// The order of the members matters. The session is begun through f, so f must be built first, and
// the sink refers to the store in f, so it must be destroyed before f; reverse destruction sees to
// both.
struct SystemTrack {
    AudioStoreFixture f;
    AudioSessionHandle session;
    std::shared_ptr<AudioChunkSink> sink;

    SystemTrack()
        : session(f.begin(AudioSessionKind::Meeting, 7200, 2))
    {
        f.beginTrack(session, AudioTrackKind::System);
        sink = std::make_shared<AudioChunkSink>(session, AudioTrackKind::System, *f.store, meetingSamples);
    }

    // The store refuses chunks for a track that was finished.
    bool trackFinished()
    {
        // This probe really writes: on an open track the 160 silent samples, a hundredth of a
        // second, are added and the answer is false. Any error other than TrackNotInitialized also
        // gives false, so an unrelated store failure does not pass for a finished track.
        const auto appended = f.append(session, QList<float>(160, 0.0f), AudioTrackKind::System);
        return !appended && isStoreError(appended.error(), AudioStoreError::Case::TrackNotInitialized);
    }
};

// Another program plays half a second of a 440 Hz tone at half scale on the default output.
bool playTone()
{
    const QList<float> tone = talvor::test::tone(8000);
    QProcess player;
    player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--format=float32le"),
                                           QStringLiteral("--rate=16000"), QStringLiteral("--channels=1")});
    if (!player.waitForStarted())
        return false;
    player.write(reinterpret_cast<const char *>(tone.constData()), tone.size() * 4);
    player.closeWriteChannel();
    // The exit code counts too, since pacat can start and end in time and still have failed to
    // play.
    return player.waitForFinished(10000) && player.exitCode() == 0;
}

} // namespace

class SystemAudioCaptureTest : public PulseServerTest {
    Q_OBJECT

private Q_SLOTS:
    void theComputersSoundIsStoredUntilTheStop()
    {
        SystemTrack t;
        SystemAudioCapture capture(t.sink);
        QVERIFY(waitForTask(capture.start()));
        QVERIFY(playTone());
        // 12000 samples are 0.75 s, a quarter of a second more than the tone.
        QTRY_VERIFY_WITH_TIMEOUT(t.sink->enqueuedSamples() >= 12000, 10000);
        QVERIFY(waitForTask(capture.stop()));
        QVERIFY(t.trackFinished());
        const qint64 afterStop = t.sink->enqueuedSamples();
        QTest::qWait(300);
        // A capture still running would add about 4800 samples in these 300 ms.
        QCOMPARE(t.sink->enqueuedSamples(), afterStop);

        const qint64 stored = waitForTask(t.f.store->sessionSampleCount(t.session)).value();
        // Equal counts show that each offered sample was stored, and that the probe of the track
        // added none.
        QCOMPARE(stored, afterStop);
        const QList<float> samples = waitForTask(t.f.store->readMixedSamples(t.session, 0, stored)).value();
        const float loudest = *std::max_element(samples.cbegin(), samples.cend());
        QVERIFY2(loudest > 0.45f && loudest < 0.55f, qPrintable(QString::number(loudest)));
    }

    void everyStopSharesTheOneOutcomeAndAStartAfterItIsRefused()
    {
        SystemTrack t;
        SystemAudioCapture capture(t.sink);
        QVERIFY(waitForTask(capture.start()));
        // The server goes away: the sink records the failure, which every stop reports.
        stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(t.sink->currentFailure().has_value(), 10000);
        QCoro::Task<Result<void, AudioFailure>> first = capture.stop();
        // Both stops are begun before either is awaited, and the second is awaited first, so
        // neither may rely on the caller finishing the other.
        QCoro::Task<Result<void, AudioFailure>> second = capture.stop();
        const auto a = waitForTask(second);
        const auto b = waitForTask(first);
        QVERIFY(!a && !b);
        QCOMPARE(describeAudioFailure(a.error()), describeAudioFailure(*t.sink->currentFailure()));
        QCOMPARE(describeAudioFailure(b.error()), describeAudioFailure(a.error()));
        const auto late = waitForTask(capture.stop());
        QVERIFY(!late);
        QCOMPARE(describeAudioFailure(late.error()), describeAudioFailure(a.error()));
        // The track is finished even though the recording failed, so a lost server does not leave
        // it open.
        QVERIFY(t.trackFinished());

        const auto restarted = waitForTask(capture.start());
        QVERIFY(!restarted);
        QCOMPARE(describeAudioFailure(restarted.error()), describeAudioFailure(SystemAudioCapture::stoppedFailure()));
    }

    void aStopWithoutAStartOnlyFinishesTheTrack()
    {
        SystemTrack t;
        SystemAudioCapture capture(t.sink);
        QVERIFY(waitForTask(capture.stop()));
        QVERIFY(t.trackFinished());
        // The stop counts even though nothing was running: it uses up the capture, and the later
        // start fails.
        QVERIFY(!waitForTask(capture.start()));
        QCOMPARE(t.sink->enqueuedSamples(), 0);
    }

    void aCaptureDroppedWithoutAStopStillFinishesItsTrack()
    {
        SystemTrack t;
        {
            SystemAudioCapture capture(t.sink);
            QVERIFY(waitForTask(capture.start()));
            QVERIFY(playTone());
            QTRY_VERIFY_WITH_TIMEOUT(t.sink->enqueuedSamples() > 0, 10000);
        }
        // The capture is destroyed at the end of the block above, but t still shares the sink, so
        // its counter can be read here and compared with the store.
        const qint64 offered = t.sink->enqueuedSamples();
        // The finish runs on after the drop; the probe of an open track would add to it.
        QTest::qWait(1000);
        QVERIFY(t.trackFinished());
        QCOMPARE(waitForTask(t.f.store->sessionSampleCount(t.session)).value(), offered);
    }
};

TALVOR_TEST_MAIN(SystemAudioCaptureTest)
#include "tst_systemaudiocapture.moc"
