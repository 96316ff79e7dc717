/*
 * Runs a real AudioRecoveryStore over a temporary folder and turns its asynchronous calls into
 * blocking ones, so that a test reads as a plain sequence. A test begins a session, begins a
 * track, appends samples and finishes through the store itself. Reopening replaces the store but
 * keeps the folder, the clock and the free-space value, which shows what really reached the disk.
 * The free functions make sample data and raw chunk files and recognise store errors.
 */
#pragma once

#include "audio/recovery/AudioRecoveryStore.h"
#include "core/async/BlockingWait.h"
#include "tests/support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace talvor::test {

// A store over a temporary root with a clock that stands still and a volume whose free space
// the test sets.
struct AudioStoreFixture {
    // Members are destroyed in reverse order, so the store goes first, while the clock it points
    // to and the folder it writes in still exist.
    QTemporaryDir folder;
    FakeClock clock{Date(762000000)};
    // The store's callback holds a copy of this pointer, so a value set in mid-test counts at the
    // store's next check.
    std::shared_ptr<std::atomic<qint64>> freeBytes = std::make_shared<std::atomic<qint64>>(qint64(1) << 40);
    std::unique_ptr<AudioRecoveryStore> store;

    explicit AudioStoreFixture(AudioRecoveryConfiguration configuration = {}) { reopen(configuration); }

    QString root() const { return folder.filePath(QStringLiteral("AudioRecovery")); }

    // A new store over the same root, as after a restart of the program.
    void reopen(AudioRecoveryConfiguration configuration = {})
    {
        // The old store must be gone before another opens the same root; assigning over it would
        // build the new one first.
        store.reset();
        AudioRecoveryOptions options;
        options.explicitRoot = root();
        options.configuration = configuration;
        options.clock = &clock;
        options.freeSpace = [free = freeBytes](const QString &) -> Result<qint64, FileError> { return free->load(); };
        store = std::make_unique<AudioRecoveryStore>(std::move(options));
    }

    QString sessionFolder(const AudioSessionHandle &session) const
    {
        return QDir(root()).filePath(session.id.toString(QUuid::WithoutBraces).toUpper());
    }

    AudioSessionHandle begin(AudioSessionKind kind = AudioSessionKind::Meeting, double seconds = 7200, int tracks = 1)
    {
        auto session = waitForTask(store->beginSession(kind, QStringLiteral("Weekly"), tracks, seconds));
        // QVERIFY needs a function that returns void, so a helper with a result ends the run
        // instead.
        if (!session)
            qFatal("beginSession failed: %s", qPrintable(describeAudioFailure(session.error())));
        return *session;
    }

    void beginTrack(const AudioSessionHandle &session, AudioTrackKind track = AudioTrackKind::Microphone)
    {
        QVERIFY(waitForTask(store->beginTrack(track, session, 0)));
    }

    AudioRecoveryStore::Outcome<void> append(const AudioSessionHandle &session, const QList<float> &samples,
                                             AudioTrackKind track = AudioTrackKind::Microphone)
    {
        return waitForTask(store->appendChunk(samples, track, session));
    }

    QList<AudioRecoverySession> listed()
    {
        auto sessions = waitForTask(store->recoverableSessions());
        if (!sessions)
            qFatal("listing failed");
        return *sessions;
    }
};

// `count` samples counting up from `first` / 1,000,000, so that every position is known.
inline QList<float> ramp(qint64 first, qint64 count)
{
    QList<float> samples;
    samples.reserve(count);
    // Values come from the absolute index, so ramp(0, 4) followed by ramp(4, 4) equals ramp(0, 8)
    // exactly.
    for (qint64 index = 0; index < count; ++index)
        samples.append(float(first + index) / 1000000.0f);
    return samples;
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray floatBytes(const QList<float> &samples)
{
    return QByteArray(reinterpret_cast<const char *>(samples.constData()), samples.size() * 4);
}

inline bool isStoreFailure(const AudioRecoveryStore::Outcome<void> &outcome, AudioStoreError::Case kind)
{
    return !outcome && isStoreError(outcome.error(), kind);
}

} // namespace talvor::test
