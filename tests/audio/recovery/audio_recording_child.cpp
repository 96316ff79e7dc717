// Records an endless dictation of known samples into the store at the root given as the first
// argument, through a chunk sink, until it is killed. After each buffer it prints how many
// samples the sink has accepted, so that the test knows what the store was given.
#include "audio/recovery/AudioChunkSink.h"
#include "core/async/BlockingWait.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

using namespace talvor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AudioRecoveryOptions options;
    options.explicitRoot = QString::fromLocal8Bit(argv[1]);
    // Short chunks, so that a kill often lands on a seal.
    options.configuration.samplesPerChunk = 8000;
    options.configuration.syncIntervalSamples = 4000;
    AudioRecoveryStore store(options);
    const auto session = waitForTask(store.beginSession(AudioSessionKind::Dictation, QStringLiteral("Killed"), 1, 1800));
    if (!session || !waitForTask(store.beginTrack(AudioTrackKind::Microphone, *session, 0)))
        return 1;
    AudioChunkSink sink(*session, AudioTrackKind::Microphone, store, 28800000);
    constexpr qint64 bufferSize = 1024;
    for (qint64 first = 0;; first += bufferSize) {
        QList<float> buffer(bufferSize);
        for (qint64 index = 0; index < bufferSize; ++index)
            buffer[index] = float((first + index) % 65536) / 65536.0f;
        sink.append(std::move(buffer));
        std::printf("%lld\n", static_cast<long long>(sink.enqueuedSamples()));
        std::fflush(stdout);
        // On a loaded machine the writer can fall behind this loop, far faster than any
        // microphone, and the sink then stops taking buffers: what it took must still come
        // back, so the child waits for its kill instead of ending on its own.
        while (sink.currentFailure())
            ::pause();
        ::usleep(500);
    }
}
