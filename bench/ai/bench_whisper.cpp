// The Whisper engine against a plain whisper.cpp call on the same model and samples in the
// same run: seconds of audio transcribed per second (ratio = ours / direct; target at least
// 0.95). The engine adds its worker thread, the copy of the samples and the cleaning of the
// segments; both sides decode with the same settings.
//
//   bench_ai_whisper [--model=FILE.bin] [--seconds=N] [benchmark options]
// Without --model it writes the random-weight test model (its "words" are noise, but every
// step of the decoding runs).
#include "ai/speech/WhisperTranscriber.h"
#include "tests/ai/speech/TinyWhisperModel.h"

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
        QList<float> tone(qsizetype(audioSeconds * WhisperTranscriber::sampleRate));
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
    for (auto _ : state)
        benchmark::DoNotOptimize(whisper_full(context.get(), params, samples().constData(), int(samples().size())));
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
