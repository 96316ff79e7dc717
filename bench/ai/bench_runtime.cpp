// The local chat model runner against a plain llama.cpp generation loop on the same model
// in the same run: greedy tokens per second (ratio = ours / direct; target at least 0.95),
// the first-token latency of a request, and the job queue's cost per job. The model is loaded
// once, by the runner; the plain loop runs a context of its own over the same weights with the
// same number of threads, so the process's peak memory is that of one load (peak_rss_mib).
//
//   bench_ai_runtime [--model=FILE.gguf] [--large] [--threads=N] [benchmark options]
// --threads sets the threads of both sides (by default the runner's own rule: half the
// processors).
// Without --model it writes a random-weight model: the tiny test shape, or with --large a
// 16-layer, 2048-wide Q4_0 llama of about a billion parameters.
#include "ai/jobs/MLJobQueue.h"
#include "ai/runtime/LlamaRuntime.h"
#include "ai/runtime/LocalLLM.h"
#include "core/async/BlockingWait.h"
#include "tests/ai/runtime/TinyModel.h"

#include <llama.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace talvor;

namespace {

constexpr int generatedTokens = 64;
QString modelPath;
int threads = LocalLLM::threadsFor(false, QThread::idealThreadCount());

// A prompt with a chat template, the same for both sides.
const QList<ChatTurn> &turns()
{
    static const QList<ChatTurn> conversation{
        ChatTurn{ChatTurn::Role::User, QStringLiteral("Plan the week: a budget review on Monday, a call with Anna.")}};
    return conversation;
}

// The runner's runtime: the one load of the model in this process.
std::shared_ptr<LlamaRuntime> runtime;

LocalLLM &runner()
{
    static LocalLLM *shared = [] {
        runtime = std::make_shared<LlamaRuntime>();
        LocalLLMOptions options;
        options.physicalMemory = [] { return quint64(1) << 36; };
        options.installedFile = []() -> std::optional<QString> { return modelPath; };
        options.verifiedFile = []() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(modelPath); };
        options.makeRuntime = [] { return runtime; };
        // The runner's rule gives half of these while the window is in use.
        options.processors = [] { return 2 * threads; };
        return new LocalLLM(options);
    }();
    return *shared;
}

// A plain greedy loop over llama.cpp on the runner's loaded weights: the prompt in one batch,
// then one token at a time. Used between the runner's requests, never beside one.
struct DirectLoop {
    llama_model *model = nullptr;
    llama_context *context = nullptr;
    llama_sampler *sampler = nullptr;
    std::vector<llama_token> prompt;

    explicit DirectLoop(const LlamaRuntime &loaded)
        : model(loaded.model())
    {
        llama_context_params contextParams = llama_context_default_params();
        contextParams.n_ctx = std::min(llama_model_n_ctx_train(model), 8192);
        contextParams.n_batch = 512;
        contextParams.n_ubatch = 512;
        contextParams.n_threads = threads;
        contextParams.n_threads_batch = threads;
        context = llama_init_from_model(model, contextParams);
        sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(sampler, llama_sampler_init_greedy());
        const QByteArray text = loaded.chatPrompt(QString(), turns()).value_or(QByteArray("hello"));
        prompt = loaded.tokenize(text);
    }
    ~DirectLoop()
    {
        llama_sampler_free(sampler);
        llama_free(context);
    }
    int generate(int count)
    {
        llama_memory_clear(llama_get_memory(context), true);
        llama_sampler_reset(sampler);
        llama_decode(context, llama_batch_get_one(prompt.data(), int32_t(prompt.size())));
        const llama_vocab *vocab = llama_model_get_vocab(model);
        int made = 0;
        char piece[256];
        while (made < count) {
            llama_token next = llama_sampler_sample(sampler, context, -1);
            if (llama_vocab_is_eog(vocab, next))
                break;
            llama_token_to_piece(vocab, next, piece, sizeof piece, 0, false);
            ++made;
            if (llama_decode(context, llama_batch_get_one(&next, 1)) != 0)
                break;
        }
        return made;
    }
};

std::unique_ptr<DirectLoop> direct;

void BM_TokensPerSecondAgainstDirectLoop(benchmark::State &state)
{
    LocalLLM &ours = runner();
    GenerationSettings settings;
    settings.maxTokens = generatedTokens;
    // Loads and warms up outside the measurement.
    waitForTask(ours.respond(QString(), turns(), settings, 600, {}, nullptr));
    if (!direct)
        direct = std::make_unique<DirectLoop>(*runtime);
    double oursSeconds = 0;
    double directSeconds = 0;
    qint64 oursTokens = 0;
    qint64 directTokens = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> answer = waitForTask(ours.respond(QString(), turns(), settings, 600, {}, nullptr));
        oursSeconds += double(clock.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(answer);
        oursTokens += generatedTokens;
        clock.restart();
        directTokens += direct->generate(generatedTokens);
        directSeconds += double(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["ours_tps"] = double(oursTokens) / oursSeconds;
    state.counters["direct_tps"] = double(directTokens) / directSeconds;
    state.counters["ratio"] = (double(oursTokens) / oursSeconds) / (double(directTokens) / directSeconds);
    state.counters["direct_tokens_per_run"] = double(directTokens) / double(state.iterations());
    state.counters["threads"] = threads;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TokensPerSecondAgainstDirectLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A request for one token of a loaded model: the prompt and the first token.
void BM_FirstTokenLatency(benchmark::State &state)
{
    LocalLLM &ours = runner();
    waitForTask(ours.respond(QString(), turns(), 1, 600));
    for (auto _ : state) {
        const std::optional<QString> answer = waitForTask(ours.respond(QString(), turns(), 1, 600));
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_FirstTokenLatency)->Unit(benchmark::kMillisecond)->UseRealTime();

// The prompt of a conversation through the Gemma 4 template, which llama.cpp's Jinja engine
// renders (the built-in formats do not know it): its cost at every request.
void BM_GemmaTemplatePrompt(benchmark::State &state)
{
    QTemporaryDir folder;
    test::TinyModelShape shape;
    shape.chatTemplate = test::shippedChatTemplate(QStringLiteral("google-gemma-4-31B-it"));
    const QString path = folder.filePath(QStringLiteral("gemma.gguf"));
    LlamaRuntime templating;
    if (!test::writeTinyModel(path, shape) || !templating.load(path, [] { return true; })) {
        state.SkipWithError("cannot write or load the Gemma-style model");
        return;
    }
    QList<ChatTurn> conversation;
    for (int turn = 0; turn < 6; ++turn)
        conversation.append(ChatTurn{turn % 2 ? ChatTurn::Role::Assistant : ChatTurn::Role::User,
                                     QStringLiteral("A turn of the conversation about the week's plan, number %1.").arg(turn)});
    for (auto _ : state) {
        const std::optional<QByteArray> prompt = templating.chatPrompt(QStringLiteral("Be brief."), conversation);
        benchmark::DoNotOptimize(prompt);
    }
}
BENCHMARK(BM_GemmaTemplatePrompt)->Unit(benchmark::kMillisecond)->UseRealTime();

QCoro::Task<int> nothing(JobScope)
{
    co_return 1;
}

// One job with an operation that does nothing: the queue's own cost.
void BM_JobQueueOverhead(benchmark::State &state)
{
    MLJobQueue queue(std::chrono::milliseconds(0));
    for (auto _ : state) {
        const int value = waitForTask(queue.run(QStringLiteral("job"), MLJobQueue::Kind::Processing, nothing));
        benchmark::DoNotOptimize(value);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_JobQueueOverhead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    bool large = false;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model=", 8) == 0)
            modelPath = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strcmp(argv[i], "--large") == 0)
            large = true;
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threads = std::max(1, std::atoi(argv[i] + 10));
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir folder;
    if (modelPath.isEmpty()) {
        modelPath = folder.path() + QStringLiteral("/model.gguf");
        test::TinyModelShape shape;
        if (large)
            shape = test::TinyModelShape{2048, 16, 32, 8, 8192, 4096, true, 1234};
        QString error;
        if (!test::writeTinyModel(modelPath, shape, &error)) {
            qCritical("%s", qPrintable(error));
            return 1;
        }
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    direct.reset();
    return 0;
}
