#include "audio/recovery/AudioRecoveryStore.h"
#include "core/async/BlockingWait.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>


using namespace talvor;

// A recording killed at any moment comes back with every sample the sink accepted except at
// most the buffers still queued (64) and the unsealed tail, in order and unchanged.
class AudioRecordingKillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aKilledRecordingIsRecovered_data()
    {
        QTest::addColumn<int>("delayMilliseconds");
        QRandomGenerator random(46);
        for (int run = 0; run < 6; ++run) {
            const int delay = 30 + int(random.bounded(400));
            QTest::addRow("kill after %d ms", delay) << delay;
        }
    }

    void aKilledRecordingIsRecovered()
    {
        QFETCH(int, delayMilliseconds);
        QTemporaryDir root;
        QProcess child;
        child.start(QStringLiteral(AUDIO_RECORDING_CHILD), {root.path()});
        QVERIFY(child.waitForStarted());
        QTest::qWait(delayMilliseconds);
        // QProcess sends SIGKILL only while the child runs: a raw kill() of an ended child's
        // process id 0 would kill this test's whole process group, the test runner with it.
        child.kill();
        QVERIFY(child.waitForFinished());
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        qint64 accepted = 0;
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                accepted = line.toLongLong();
        }

        if (delayMilliseconds >= 150)
            QVERIFY(accepted > 0);

        AudioRecoveryOptions options;
        options.explicitRoot = root.path();
        AudioRecoveryStore store(options);
        const auto sessions = waitForTask(store.recoverableSessions());
        QVERIFY(sessions);
        // The buffers still queued may be all there was: killed before any sample reached the disk.
        constexpr qint64 queuedAtMost = 66 * 1024;
        if (accepted <= queuedAtMost && sessions->isEmpty())
            return;
        QCOMPARE(sessions->size(), 1);
        const AudioSessionHandle session{sessions->first().id};
        const qint64 recovered = waitForTask(store.sessionSampleCount(session)).value();
        // What the store was given is on the disk, but for the buffers still queued and at most
        // one printed line missed; never more than was accepted.
        QVERIFY2(recovered >= accepted - queuedAtMost, qPrintable(QStringLiteral("%1 of %2").arg(recovered).arg(accepted)));
        QVERIFY(recovered <= accepted + 1024);
        const QList<float> samples = waitForTask(store.readMixedSamples(session, 0, recovered)).value();
        QCOMPARE(samples.size(), recovered);
        for (qint64 index = 0; index < recovered; ++index) {
            if (samples[index] != float(index % 65536) / 65536.0f)
                QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(index)));
        }
    }
};

TALVOR_TEST_MAIN(AudioRecordingKillTest)
#include "tst_audiorecordingkill.moc"
