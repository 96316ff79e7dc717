#include "ai/analysis/TranscriptProcessing.h"
#include "ai/jobs/MLJobQueue.h"
#include "voice/meeting/DiarizationService.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "core/async/BlockingWait.h"
#include "notes/store/LocalNotesStore.h"
#include "notes/sync/NotesCloudSyncing.h"
#include "notes/model/NotesViewModel.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <malloc.h>
#include <random>

using namespace talvor;

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_audio_meeting";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// One hour of speech as the transcriber keeps it: a segment every four seconds, three voices
// taking turns, each segment with its four features.
QList<TranscriptionSegment> hourOfSegments()
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 1);
    const float pitches[] = {110, 170, 230};
    QList<TranscriptionSegment> segments;
    for (int i = 0; i < 900; ++i) {
        const int voice = (i / 3) % 3;
        QList<float> features{pitches[voice] + 6 * noise(random), 8 + noise(random), 0.03f + 0.01f * voice,
                              -2.0f - 0.3f * voice + 0.1f * noise(random)};
        segments.append({QUuid::createUuid(), QStringLiteral("words"), i * 4.0, i * 4.0 + 3.5, {}, features});
    }
    return segments;
}

// Labelling an hour of segments with an estimated speaker count: five k-means runs and their
// silhouettes, quadratic in the segments.
void BM_DiarizeOneHour(benchmark::State &state)
{
    const QList<TranscriptionSegment> segments = hourOfSegments();
    const DiarizationService service;
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 before = allocatedBytes();
        QList<TranscriptionSegment> labelled = service.assignSpeakers(segments, std::nullopt);
        peak = std::max(peak, allocatedBytes() - before);
        benchmark::DoNotOptimize(labelled);
    }
    state.counters["extra_bytes"] = double(peak);
}
BENCHMARK(BM_DiarizeOneHour)->Unit(benchmark::kMillisecond);

// The features of one five-minute piece (75 segments over 4.8 million samples).
void BM_FeaturesOfFiveMinutes(benchmark::State &state)
{
    QList<float> samples(4800000);
    for (qsizetype t = 0; t < samples.size(); ++t)
        samples[t] = 0.3f * float(std::sin(2 * M_PI * (120 + (t / 64000) % 3 * 60) * double(t) / 16000.0));
    QList<TranscriptionSegment> segments;
    for (int i = 0; i < 75; ++i)
        segments.append({QUuid::createUuid(), QStringLiteral("words"), i * 4.0, i * 4.0 + 3.5, {}, std::nullopt});
    const DiarizationService service;
    for (auto _ : state) {
        QList<TranscriptionSegment> labelled = service.labelSpeakers(segments, samples, 16000, 1);
        benchmark::DoNotOptimize(labelled);
    }
}
BENCHMARK(BM_FeaturesOfFiveMinutes)->Unit(benchmark::kMillisecond);

// Condensing the text of a two-hour meeting (about 18,000 words).
void BM_CondenseTwoHours(benchmark::State &state)
{
    const QStringList topics{QStringLiteral("budget"), QStringLiteral("release"), QStringLiteral("hiring"),
                             QStringLiteral("roadmap"), QStringLiteral("customers")};
    QString text;
    for (int i = 0; text.size() < 110000; ++i)
        text += QStringLiteral("Speaker %1: We talked about the %2 and the %3 plan for next week. ")
                    .arg(i % 3 + 1)
                    .arg(topics[i % 5], topics[(i * 7) % 5]);
    for (auto _ : state) {
        QString condensed = TranscriptProcessing::condense(text);
        benchmark::DoNotOptimize(condensed);
    }
    state.counters["characters"] = double(text.size());
}
BENCHMARK(BM_CondenseTwoHours)->Unit(benchmark::kMillisecond);

// A speech engine that answers at once: a sentence every four seconds of the piece.
class InstantSpeech : public MeetingSpeechEngine {
public:
    bool isSpeechModelInstalled() const override { return false; }
    void prewarmIfPossible() override {}
    QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, double sampleRate,
                                                            std::optional<QString>) override
    {
        QList<Segment> segments;
        for (double start = 0; start + 4 <= double(samples.size()) / sampleRate; start += 4)
            segments.append({QStringLiteral("A sentence of the meeting."), start, start + 3.5});
        co_return segments;
    }
};

// A source that delivers ten minutes of audio the moment it starts.
class TenMinutes : public MeetingAudioSource {
public:
    QCoro::Task<Result<void, AudioFailure>> start(std::shared_ptr<AudioChunkSink> sink) override
    {
        m_sink = std::move(sink);
        // Ten buffers of a minute each stay well within the sink's queue.
        QList<float> minute(960000);
        for (qsizetype t = 0; t < minute.size(); ++t)
            minute[t] = 0.3f * float(std::sin(2 * M_PI * 140 * double(t) / 16000.0));
        for (int m = 0; m < 10; ++m)
            m_sink->append(minute);
        co_return Result<void, AudioFailure>{};
    }
    std::shared_ptr<AudioChunkSink> stop() override { return std::exchange(m_sink, nullptr); }
    std::shared_ptr<AudioChunkSink> currentSink() const override { return m_sink; }

private:
    std::shared_ptr<AudioChunkSink> m_sink;
};

class QuietCloud : public NotesCloudSyncing {
public:
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> sync(LocalNotesStore &) override
    {
        co_return NotesCloudPassResult();
    }
};

// From the stop of a ten-minute meeting to its saved note, the speech engine aside: closing
// the session, reading it back in two pieces, the features, the labelling and the note.
void BM_StopToNoteTenMinutes(benchmark::State &state)
{
    application();
    QTemporaryDir folder;
    AudioRecoveryOptions options;
    options.explicitRoot = folder.filePath(QStringLiteral("AudioRecovery"));
    AudioRecoveryStore store(options);
    LocalNotesStore notesStore(folder.filePath(QStringLiteral("notes")), QStringLiteral("Notes"));
    QuietCloud cloud;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    NotesViewModel notes(notesStore, cloud, defaults);
    MLJobQueue jobs(std::chrono::milliseconds(0));
    InstantSpeech speech;
    MeetingTranscriberServices services;
    services.store = &store;
    services.speech = &speech;
    services.jobs = &jobs;
    services.audioSources = [](CapturedSound) { return std::make_unique<TenMinutes>(); };
    MeetingTranscriber transcriber(notes, services);
    for (auto _ : state) {
        state.PauseTiming();
        waitForTask(transcriber.startMeetingRecording(QStringLiteral("Benchmark")));
        state.ResumeTiming();
        waitForTask(transcriber.stopMeetingRecording());
        if (!transcriber.transcript().savedNoteID())
            state.SkipWithError("no note");
    }
}
BENCHMARK(BM_StopToNoteTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
