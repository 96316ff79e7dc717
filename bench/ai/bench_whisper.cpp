// The Whisper engine against a plain whisper.cpp call on the same model and samples in the
// same run: seconds of audio transcribed per second (ratio = ours / direct; target at least
// 0.95). The engine adds its worker thread, the copy of the samples and the cleaning of the
// segments; both sides decode with the same settings. The direct call also counts its
// decoder steps (tokens) per run. The built-in recogniser (PocketSphinx, US English) runs on
// the same samples for comparison. The samples are English sentences spoken by espeak-ng,
// repeated to the length asked for (a tone when espeak-ng is missing).
//
//   bench_ai_whisper [--model=FILE.bin] [--seconds=N] [benchmark options]
// Without --model it writes the random-weight test model (its "words" are noise, but every
// step of the decoding runs).
#include "ai/speech/WhisperTranscriber.h"
#include "tests/ai/speech/TinyWhisperModel.h"
#include "tests/support/SpokenText.h"

#include <whisper.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace talvor;

namespace {

QString modelPath;
double audioSeconds = 10;

const QList<float> &samples()
{
    static const QList<float> made = [] {
        const qsizetype count = qsizetype(audioSeconds * WhisperTranscriber::sampleRate);
        const QList<float> sentence =
            test::spoken(QStringLiteral("Remind me to call the office tomorrow morning. We ship the release on "
                                        "Friday, after the review."))
            + QList<float>(8000, 0.0f);
        if (sentence.size() > 8000) {
            QList<float> speech;
            while (speech.size() < count)
                speech += sentence;
            speech.resize(count);
            return speech;
        }
        QList<float> tone(count);
        for (qsizetype i = 0; i < tone.size(); ++i) {
            const double t = double(i) / WhisperTranscriber::sampleRate;
            tone[i] = float(0.3 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.7 * t)));
        }
        return tone;
    }();
    return made;
}

void BM_OurEngine(benchmark::State &state)
{
    static WhisperTranscriber engine;
    if (!engine.isLoaded()) {
        QFuture<bool> loading = engine.load(modelPath);
        while (!loading.isFinished())
            QThread::usleep(100);
    }
    if (!engine.isLoaded()) {
        state.SkipWithError("the model did not load");
        return;
    }
    for (auto _ : state) {
        QFuture<WhisperTranscriber::Transcription> running = engine.transcribe(samples(), QStringLiteral("en"));
        // Polled: waitForFinished() would run a task not yet started on this thread.
        while (!running.isFinished())
            QThread::usleep(100);
        benchmark::DoNotOptimize(running.result().hasValue());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OurEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_DirectLibrary(benchmark::State &state)
{
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = false;
    static std::unique_ptr<whisper_context, decltype(&whisper_free)> context(
        whisper_init_from_file_with_params(QFile::encodeName(modelPath).constData(), contextParams), whisper_free);
    if (!context) {
        state.SkipWithError("the model did not load");
        return;
    }
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.language = "en";
    params.temperature_inc = 0.0f;
    params.greedy.best_of = 1;
    params.suppress_blank = false;
    int tokens = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(whisper_full(context.get(), params, samples().constData(), int(samples().size())));
        tokens = 0;
        for (int segment = 0; segment < whisper_full_n_segments(context.get()); ++segment)
            tokens += whisper_full_n_tokens(context.get(), segment);
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["steps_per_run"] = tokens;
}
BENCHMARK(BM_DirectLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SystemRecogniser(benchmark::State &state)
{
    static SystemSpeechTranscriber recogniser;
    for (auto _ : state) {
        const auto heard = recogniser.transcribe(samples(), WhisperTranscriber::sampleRate, QStringLiteral("en"));
        if (!heard) {
            state.SkipWithError("the recogniser is not installed");
            return;
        }
        benchmark::DoNotOptimize(heard->size());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SystemRecogniser)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model=", 8) == 0)
            modelPath = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            audioSeconds = std::atof(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir folder;
    if (modelPath.isEmpty()) {
        modelPath = folder.path() + QStringLiteral("/ggml-tiny.bin");
        QString error;
        if (!test::writeTinyWhisperModel(modelPath, {}, &error)) {
            qCritical("%s", qPrintable(error));
            return 1;
        }
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
