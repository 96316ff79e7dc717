#include "audio/recovery/AudioManifestCodec.h"
#include "audio/recovery/AudioRecoveryStore.h"
#include "core/UuidText.h"
#include "core/async/BlockingWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace talvor;

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_audio_recovery";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

AudioRecoveryStore::Options optionsAt(const QString &root)
{
    AudioRecoveryOptions options;
    options.explicitRoot = root;
    return options;
}

// What the sink's writer pays for one second of audio (16 buffers of 1,000 samples), with the
// flush to storage every five seconds included; the worst single write is the longest the
// queue in front of it has to hold buffers.
void BM_StoreWritePerSecondOfAudio(benchmark::State &state)
{
    application();
    QTemporaryDir root;
    AudioRecoveryStore store(optionsAt(root.path()));
    const AudioSessionHandle session
        = *waitForTask(store.beginSession(AudioSessionKind::Meeting, QStringLiteral("Bench"), 1, 7200));
    std::ignore = waitForTask(store.beginTrack(AudioTrackKind::Microphone, session, 0)); // checked by the writes
    const QList<float> buffer(1000, 0.25f);
    qint64 worstNanoseconds = 0;
    for (auto _ : state) {
        for (int index = 0; index < 16; ++index) {
            QElapsedTimer timer;
            timer.start();
            if (!store.appendChunkFuture(buffer, AudioTrackKind::Microphone, session).result()) {
                state.SkipWithError("append failed");
                return;
            }
            worstNanoseconds = std::max(worstNanoseconds, timer.nsecsElapsed());
        }
    }
    state.counters["worst_write_ms"] = double(worstNanoseconds) / 1e6;
    state.SetBytesProcessed(state.iterations() * 16 * 1000 * 4);
    std::ignore = waitForTask(store.discardSession(session)); // the folder goes with the temporary root
}
BENCHMARK(BM_StoreWritePerSecondOfAudio)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();

// A two-hour meeting with both tracks, left by a program that was killed: 24 full chunks per
// track and a last unsealed one, a manifest that lists none of them.
QString writeInterruptedTwoHourMeeting(const QString &root)
{
    AudioRecoveryManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.kind = AudioSessionKind::Meeting;
    manifest.title = QStringLiteral("Two hours");
    manifest.maximumSamples = 115200000;
    manifest.expectedTrackCount = 2;
    const QString folder = QDir(root).filePath(uuidText(manifest.id));
    QDir().mkpath(folder);
    QFile manifestFile(QDir(folder).filePath(QStringLiteral("manifest.json")));
    if (manifestFile.open(QIODevice::WriteOnly))
        manifestFile.write(encodeAudioManifest(manifest));
    const QByteArray chunk(4800000 * 4, '\0');
    for (AudioTrackKind track : everyAudioTrack) {
        for (int index = 0; index < 24; ++index) {
            const bool last = index == 23;
            QFile file(QDir(folder).filePath(last ? openChunkName(track, index) : sealedChunkName(track, index)));
            if (file.open(QIODevice::WriteOnly))
                file.write(chunk);
        }
    }
    return uuidText(manifest.id);
}

// Finding a crashed two-hour meeting at start: the first listing seals its chunks and rewrites
// its manifest (repairing_listing_ms); the timed listings of later starts find nothing to change.
void BM_RecoverTwoHourMeeting(benchmark::State &state)
{
    application();
    QTemporaryDir root;
    writeInterruptedTwoHourMeeting(root.path());
    AudioRecoveryStore store(optionsAt(root.path()));
    QElapsedTimer repair;
    repair.start();
    std::ignore = waitForTask(store.recoverableSessions()); // the loop checks the listing
    state.counters["repairing_listing_ms"] = double(repair.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        const auto listed = waitForTask(store.recoverableSessions());
        if (!listed || listed->size() != 1 || listed->first().duration != 7200) {
            state.SkipWithError("not listed");
            return;
        }
    }
}
BENCHMARK(BM_RecoverTwoHourMeeting)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the whole two-hour meeting back, both tracks mixed, in the five-minute windows that
// transcription asks for.
void BM_ReadBackTwoHourMeeting(benchmark::State &state)
{
    application();
    QTemporaryDir root;
    const QString id = writeInterruptedTwoHourMeeting(root.path());
    AudioRecoveryStore store(optionsAt(root.path()));
    std::ignore = waitForTask(store.recoverableSessions()); // repairs; the reads below check it
    const AudioSessionHandle session{*parseUuidText(id)};
    for (auto _ : state) {
        for (qint64 first = 0; first < 115200000; first += 4800000) {
            const auto window = waitForTask(store.readMixedSamples(session, first, first + 4800000));
            if (!window || window->size() != 4800000) {
                state.SkipWithError("read failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(115200000) * 4 * 2);
}
BENCHMARK(BM_ReadBackTwoHourMeeting)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
