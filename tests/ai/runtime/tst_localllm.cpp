#include "ai/models/InstalledModelFile.h"
#include "ai/runtime/LlamaRuntime.h"
#include "ai/runtime/LocalLLM.h"
#include "platform/memorypressure/MemoryPressureWatch.h"
#include "core/async/BlockingWait.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/ai/runtime/TinyModel.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTimer>

#include <atomic>
#include <thread>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr quint64 gibibyte = 1ull << 30;

// A runtime whose work the test scripts: a load that takes a while (or hangs until released),
// a generation of numbered chunks at a pace, and what it saw of the stop requests.
class ScriptedRuntime : public ModelRuntime {
public:
    std::atomic<int> loads{0};
    std::atomic<int> generations{0};
    std::atomic<bool> stoppedEarly{false};
    std::atomic<bool> loaded{false};
    std::chrono::milliseconds loadTime{0};
    // Ignores every stop request until released.
    bool hangs = false;
    QSemaphore release;
    int chunks = 3;
    std::chrono::milliseconds chunkTime{0};
    // An empty answer instead of chunks.
    bool empty = false;
    // The processors the latest answer was given.
    std::atomic<int> threads{-1};
    // The file of the latest load; read once the load has ended.
    QString loadedPath;

    bool load(const QString &path, const std::function<bool()> &keepGoing) override
    {
        ++loads;
        loadedPath = path;
        if (hangs) {
            release.acquire();
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + loadTime;
        while (std::chrono::steady_clock::now() < until) {
            if (!keepGoing())
                return false;
            std::this_thread::sleep_for(2ms);
        }
        loaded = true;
        return true;
    }
    bool isLoaded() const override { return loaded; }
    void unload() override { loaded = false; }
    GenerationResult generate(const QString &, const QList<ChatTurn> &turns, const GenerationSettings &settings,
                              const std::function<bool()> &keepGoing,
                              const std::function<void(const QByteArray &)> &onChunk) override
    {
        // The warm-up is not counted.
        if (turns.size() == 1 && turns.first().text == u"hi"_s)
            return {GenerationEnd::Finished, "x", 1};
        ++generations;
        threads = settings.threads;
        GenerationResult result{GenerationEnd::Finished, {}, 0};
        if (empty)
            return result;
        for (int chunk = 1; chunk <= chunks; ++chunk) {
            std::this_thread::sleep_for(chunkTime);
            if (!keepGoing()) {
                stoppedEarly = true;
                return {GenerationEnd::Stopped, result.text, result.tokens};
            }
            const QByteArray text = QByteArray::number(chunk) + ' ';
            result.text += text;
            ++result.tokens;
            if (onChunk)
                onChunk(text);
        }
        return result;
    }
};

struct Machine {
    quint64 memory = 32 * gibibyte;
    std::optional<QString> file;
    int fileLookups = 0;
};

LocalLLMOptions options(Machine &machine, std::shared_ptr<ModelRuntime> runtime)
{
    LocalLLMOptions options;
    options.physicalMemory = [&machine] { return machine.memory; };
    options.installedFile = [&machine] {
        ++machine.fileLookups;
        return machine.file;
    };
    options.verifiedFile = [&machine]() -> QCoro::Task<std::optional<QString>> {
        ++machine.fileLookups;
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        co_return std::optional<QString>(machine.file);
    };
    options.makeRuntime = [runtime] { return runtime; };
    // Answers with one thread: a tiny model decodes faster so on a busy machine.
    options.processors = [] { return 2; };
    return options;
}

// The answer's time limit covers loading the model too, which takes minutes on a loaded machine.
std::optional<QString> ask(LocalLLM &runner, double timeout = 600, PartialAnswer partial = {}, CancelToken cancel = {})
{
    return waitForTask(runner.respond(u"system"_s, {ChatTurn{ChatTurn::Role::User, u"Hello there"_s}}, 24, timeout,
                                      std::move(partial), std::move(cancel)));
}

} // namespace

class TestLocalLLM : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_models;
    QString m_folder;
    QString m_model;

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = m_models.path() + u"/gemma"_s;
        QVERIFY(QDir().mkpath(m_folder));
        QString error;
        m_model = m_folder + u"/model.gguf"_s;
        QVERIFY2(writeTinyModel(m_model, {}, &error), qPrintable(error));
    }

    // The real runtime over the tiny random model: its chat template, tokens, and a greedy
    // answer that is the same every time.
    void theTinyModelTokenisesAndAnswersGreedily()
    {
        LlamaRuntime runtime;
        QVERIFY(runtime.load(m_folder + u"/model.gguf"_s, [] { return true; }));
        const std::optional<QByteArray> prompt = runtime.chatPrompt(u""_s, {ChatTurn{ChatTurn::Role::User, u"hi"_s}});
        QVERIFY(prompt);
        // An empty system prompt still opens the conversation.
        QVERIFY2(prompt->startsWith("<|im_start|>system\n<|im_end|>"), prompt->constData());
        QVERIFY(prompt->endsWith("<|im_start|>assistant\n"));
        QVERIFY(runtime.tokenize("Hello world").size() >= 2);

        GenerationSettings settings;
        settings.maxTokens = 12;
        QByteArray streamed;
        const GenerationResult first = runtime.generate(u"s"_s, {ChatTurn{ChatTurn::Role::User, u"Hello"_s}}, settings,
                                                        [] { return true; },
                                                        [&streamed](const QByteArray &chunk) { streamed += chunk; });
        QCOMPARE(first.end, GenerationEnd::Finished);
        QVERIFY(first.tokens > 0 && first.tokens <= 12);
        QCOMPARE(streamed, first.text);
        const GenerationResult second =
            runtime.generate(u"s"_s, {ChatTurn{ChatTurn::Role::User, u"Hello"_s}}, settings, [] { return true; }, {});
        QCOMPARE(second.text, first.text);
    }

    // Turns are formatted by the template the model file carries, through llama.cpp's own code:
    // its built-in formats where they know the template, its Jinja engine where they do not
    // (Gemma 4). The prompts are llama.cpp's renderings of a system text and three turns.
    void eachModelsOwnTemplateFormatsTheTurns_data()
    {
        QTest::addColumn<QString>("shipped");
        QTest::addColumn<QByteArray>("prompt");
        QTest::newRow("ChatML") << QString() << QByteArray("<|im_start|>system\nBe brief.<|im_end|>\n"
                                                           "<|im_start|>user\nHi<|im_end|>\n"
                                                           "<|im_start|>assistant\nHello!<|im_end|>\n"
                                                           "<|im_start|>user\nPlan Monday<|im_end|>\n"
                                                           "<|im_start|>assistant\n");
        QTest::newRow("Gemma 2") << u"google-gemma-2-2b-it"_s
                                 << QByteArray("<start_of_turn>user\nBe brief.\n\nHi<end_of_turn>\n"
                                               "<start_of_turn>model\nHello!<end_of_turn>\n"
                                               "<start_of_turn>user\nPlan Monday<end_of_turn>\n"
                                               "<start_of_turn>model\n");
        QTest::newRow("Gemma 4") << u"google-gemma-4-31B-it"_s
                                 << QByteArray("<|turn>system\nBe brief.<turn|>\n"
                                               "<|turn>user\nHi<turn|>\n"
                                               "<|turn>model\nHello!<turn|>\n"
                                               "<|turn>user\nPlan Monday<turn|>\n"
                                               "<|turn>model\n<|channel>thought\n<channel|>");
    }
    void eachModelsOwnTemplateFormatsTheTurns()
    {
        QFETCH(QString, shipped);
        QFETCH(QByteArray, prompt);
        TinyModelShape shape;
        if (!shipped.isEmpty())
            shape.chatTemplate = shippedChatTemplate(shipped);
        QVERIFY(!shape.chatTemplate.empty());
        QTemporaryDir folder;
        const QString path = folder.filePath(u"model.gguf"_s);
        QString error;
        QVERIFY2(writeTinyModel(path, shape, &error), qPrintable(error));
        LlamaRuntime runtime(LlamaRuntime::Options{0, 1});
        QVERIFY(runtime.load(path, [] { return true; }));
        const QList<ChatTurn> turns{ChatTurn{ChatTurn::Role::User, u"Hi"_s},
                                    ChatTurn{ChatTurn::Role::Assistant, u"Hello!"_s},
                                    ChatTurn{ChatTurn::Role::User, u"Plan Monday"_s}};
        const std::optional<QByteArray> made = runtime.chatPrompt(u"Be brief."_s, turns);
        QVERIFY(made);
        QCOMPARE(*made, prompt);
        // The prompt's tokens start with the model's start token once (a template that writes it
        // has it taken off), and an answer follows.
        const std::vector<int> start = runtime.tokenize(QByteArray());
        QCOMPARE(start.size(), size_t(1));
        const std::vector<int> tokens = runtime.tokenize(*made);
        QVERIFY(tokens.size() > 10);
        QCOMPARE(tokens.front(), start.front());
        QVERIFY(tokens.at(1) != start.front());
        GenerationSettings settings;
        settings.maxTokens = 4;
        QCOMPARE(runtime.generate(u"Be brief."_s, turns, settings, [] { return true; }, {}).end, GenerationEnd::Finished);
    }

    // A file of the Gemma 4 architecture loads (the build compiles its loader in) and answers
    // through the runner with its own template.
    void aGemma4ModelLoadsAndAnswers()
    {
        TinyModelShape shape;
        shape.architecture = "gemma4";
        shape.chatTemplate = shippedChatTemplate(u"google-gemma-4-31B-it"_s);
        QTemporaryDir folder;
        Machine machine;
        machine.file = folder.filePath(u"gemma-4.gguf"_s);
        QString error;
        QVERIFY2(writeTinyModel(*machine.file, shape, &error), qPrintable(error));
        LocalLLM runner(options(machine, std::make_shared<LlamaRuntime>()));
        const std::optional<QString> answer = ask(runner);
        QVERIFY(answer);
        QVERIFY(runner.isReady());
        QCOMPARE(ask(runner), answer);
    }

    // A model file without a chat template is refused: its turns would only be guessed at.
    void aModelWithoutAChatTemplateIsRefused()
    {
        TinyModelShape shape;
        shape.chatTemplate.clear();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"model.gguf"_s);
        QVERIFY(writeTinyModel(path, shape));
        LlamaRuntime runtime;
        QVERIFY(!runtime.load(path, [] { return true; }));
        QVERIFY(!runtime.isLoaded());
        Machine machine;
        machine.file = path;
        LocalLLM runner(options(machine, std::make_shared<LlamaRuntime>()));
        QCOMPARE(ask(runner), std::nullopt);
        QVERIFY(!runner.isReady());
    }

    // A stop text ends the answer before it; the streamed chunks never show any of it.
    void aStopTextEndsTheAnswerBeforeIt()
    {
        LlamaRuntime runtime;
        QVERIFY(runtime.load(m_folder + u"/model.gguf"_s, [] { return true; }));
        GenerationSettings settings;
        settings.maxTokens = 40;
        const QList<ChatTurn> turns{ChatTurn{ChatTurn::Role::User, u"Tell me"_s}};
        QList<QByteArray> chunks;
        const GenerationResult whole = runtime.generate(u""_s, turns, settings, [] { return true; },
                                                        [&chunks](const QByteArray &chunk) { chunks.append(chunk); });
        QVERIFY(chunks.size() > 8);
        // A piece from the middle of the answer, whole characters.
        const QByteArray stop = chunks.at(chunks.size() / 2);
        settings.stopTexts = {QString::fromUtf8(stop)};
        QByteArray streamed;
        const GenerationResult cut = runtime.generate(u""_s, turns, settings, [] { return true; },
                                                      [&streamed](const QByteArray &chunk) { streamed += chunk; });
        QCOMPARE(cut.end, GenerationEnd::Finished);
        QCOMPARE(cut.text, whole.text.left(whole.text.indexOf(stop)));
        QCOMPARE(streamed, cut.text);
    }

    // Through the runner: loads on the first request, answers, and after a reset loads again.
    void theRunnerLoadsTheTinyModelOnItsFirstRequest()
    {
        Machine machine;
        machine.file = m_model;
        LocalLLMOptions standard = options(machine, std::make_shared<LlamaRuntime>());
        LocalLLM runner(standard);
        QVERIFY(runner.isAvailable());
        QVERIFY(!runner.isReady());
        const std::optional<QString> answer = ask(runner);
        QVERIFY(answer);
        QVERIFY(runner.isReady());
        QCOMPARE(ask(runner), answer);
        runner.reset(true);
        QVERIFY(!runner.isReady());
        QCOMPARE(ask(runner), answer);
    }

    void memoryPressureDropsTheModel()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        LocalLLM runner(options(machine, runtime));
        MemoryPressureWatch watch(m_models.filePath(u"no-pressure-file"_s));
        runner.dropOnMemoryPressure(watch);
        QVERIFY(ask(runner));
        QVERIFY(runner.isReady());
        Q_EMIT watch.pressure(MemoryPressureWatch::Level::Warning);
        QVERIFY(!runner.isReady());
        // The next request loads again.
        QVERIFY(ask(runner));
        QVERIFY(runner.isReady());
        QCOMPARE(runtime->loads.load(), 2);
    }

    void belowSixteenGibibytesNothingIsLoaded_data()
    {
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<bool>("available");
        QTest::newRow("8 GiB") << 8 * gibibyte << false;
        QTest::newRow("one byte short of 16 GiB") << 16 * gibibyte - 1 << false;
        QTest::newRow("16 GiB") << 16 * gibibyte << true;
    }
    void belowSixteenGibibytesNothingIsLoaded()
    {
        QFETCH(quint64, memory);
        QFETCH(bool, available);
        Machine machine;
        machine.memory = memory;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        LocalLLM runner(options(machine, runtime));
        QCOMPARE(runner.isAvailable(), available);
        QCOMPARE(ask(runner).has_value(), available);
        QCOMPARE(runtime->loads.load(), available ? 1 : 0);
        // The model file is never looked for on a small machine.
        if (!available)
            QCOMPARE(machine.fileLookups, 0);
    }

    void aModelInstalledLaterLoadsOnTheNextRequest()
    {
        Machine machine;
        auto runtime = std::make_shared<ScriptedRuntime>();
        LocalLLM runner(options(machine, runtime));
        QVERIFY(!runner.isAvailable());
        QCOMPARE(ask(runner), std::nullopt);
        QVERIFY(!runner.isLoading());
        machine.file = m_model;
        QCOMPARE(ask(runner), u"1 2 3 "_s);
    }

    // With the model owner's answers: a copy whose times moved (copied without them, touched)
    // is available, checked against its digests and then loaded; one whose bytes changed too
    // is refused at the load and no longer available.
    void aCopyWhoseTimesMovedIsCheckedBeforeItLoads_data() { movedTimesRows(); }

    void aCopyWhoseTimesMovedIsCheckedBeforeItLoads()
    {
        QFETCH(bool, bytesChanged);
        const QString root = m_models.filePath(u"Models"_s);
        QDir(root).removeRecursively();
        const QList<FixtureModel> models = twoModels();
        ModelAssets assets(optionsFor(root, catalogueText({{u"main"_s, u"https://127.0.0.1:9/models/"_s}}, models)));
        const QString weights = installWithMovedTimes(root, *assets.descriptor(ModelID::GemmaModel), models[1], bytesChanged);
        assets.refreshStates();

        Machine machine;
        auto runtime = std::make_shared<ScriptedRuntime>();
        LocalLLMOptions checked = options(machine, runtime);
        checked.installedFile = [&assets] { return installedModelFile(assets, ModelID::GemmaModel); };
        checked.verifiedFile = [&assets] { return verifiedInstalledModelFile(assets, ModelID::GemmaModel); };
        LocalLLM runner(std::move(checked));
        QVERIFY(runner.isAvailable());
        QCOMPARE(ask(runner).has_value(), !bytesChanged);
        QCOMPARE(runtime->loads.load(), bytesChanged ? 0 : 1);
        QCOMPARE(runtime->loadedPath, bytesChanged ? QString() : weights);
        QCOMPARE(runner.isAvailable(), !bytesChanged);
    }

    // The runtime (and with it llama.cpp's backend) is made by the first load, not with the
    // runner; a reset before it, also one while the model folder is checked, makes none and
    // still ends the load for the requests that wait.
    void theRuntimeIsMadeByTheFirstLoad()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        int made = 0;
        LocalLLMOptions scripted = options(machine, runtime);
        scripted.makeRuntime = [&made, runtime] {
            ++made;
            return runtime;
        };
        scripted.verifiedFile = [&machine]() -> QCoro::Task<std::optional<QString>> {
            co_await QCoro::sleepFor(50ms);
            co_return std::optional<QString>(machine.file);
        };
        LocalLLM runner(std::move(scripted));
        runner.reset(true);
        QVERIFY(runner.isAvailable());
        QCOMPARE(made, 0);
        QCoro::Task<std::optional<QString>> first = runner.respond(u"s"_s, {ChatTurn{ChatTurn::Role::User, u"a"_s}}, 8, 10);
        QVERIFY(runner.isLoading());
        runner.reset(true);
        QCOMPARE(waitForTask(first), std::nullopt);
        QCOMPARE(made, 0);
        QCOMPARE(ask(runner), u"1 2 3 "_s);
        QCOMPARE(made, 1);
        QCOMPARE(ask(runner), u"1 2 3 "_s);
        QCOMPARE(made, 1);
    }

    void twoEarlyRequestsShareOneLoad()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        runtime->loadTime = 100ms;
        LocalLLM runner(options(machine, runtime));
        QCoro::Task<std::optional<QString>> first = runner.respond(u"s"_s, {ChatTurn{ChatTurn::Role::User, u"a"_s}}, 8, 10);
        QCoro::Task<std::optional<QString>> second = runner.respond(u"s"_s, {ChatTurn{ChatTurn::Role::User, u"b"_s}}, 8, 10);
        QCOMPARE(waitForTask(first), u"1 2 3 "_s);
        QCOMPARE(waitForTask(second), u"1 2 3 "_s);
        QCOMPARE(runtime->loads.load(), 1);
        QCOMPARE(runtime->generations.load(), 2);
    }

    void aResetDuringTheLoadDiscardsIt()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        runtime->loadTime = 300ms;
        LocalLLM runner(options(machine, runtime));
        QCoro::Task<std::optional<QString>> first = runner.respond(u"s"_s, {ChatTurn{ChatTurn::Role::User, u"a"_s}}, 8, 10);
        QTimer::singleShot(50ms, &runner, [&runner] { runner.reset(true); });
        QCOMPARE(waitForTask(first), std::nullopt);
        QVERIFY(!runner.isReady());
        runtime->loadTime = 0ms;
        QCOMPARE(ask(runner), u"1 2 3 "_s);
        QCOMPARE(runtime->loads.load(), 2);
    }

    // A load past its deadline answers nothing and leaves the runner free for the next request,
    // also when the runtime never notices the stop.
    void aHungLoadIsGivenUpAtItsDeadline()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        runtime->hangs = true;
        LocalLLMOptions hung = options(machine, runtime);
        hung.loadDeadline = 200ms;
        {
            LocalLLM runner(hung);
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(ask(runner, 30), std::nullopt);
            QVERIFY(clock.elapsed() < 5000);
            QVERIFY(!runner.isLoading());
            QVERIFY(!runner.isReady());
            runtime->release.release();
        }
    }

    // The time-out, the caller's cancellation and a reset each stop the generation at its next
    // step and answer nothing.
    void aStoppedGenerationAnswersNothing_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("time-out") << u"timeout"_s;
        QTest::newRow("caller cancelled") << u"cancel"_s;
        QTest::newRow("reset") << u"reset"_s;
    }
    void aStoppedGenerationAnswersNothing()
    {
        QFETCH(QString, stop);
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        LocalLLM runner(options(machine, runtime));
        QVERIFY(ask(runner)); // loads the model
        runtime->chunks = 200;
        runtime->chunkTime = 10ms;
        auto cancel = std::make_shared<CancelFlag>();
        if (stop == u"cancel"_s)
            QTimer::singleShot(100ms, cancel.get(), [cancel] { cancel->cancel(); });
        if (stop == u"reset"_s)
            QTimer::singleShot(100ms, &runner, [&runner] { runner.reset(false); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ask(runner, stop == u"timeout"_s ? 0.1 : 30, {}, cancel), std::nullopt);
        QVERIFY(clock.elapsed() < 1500);
        QTRY_VERIFY(runtime->stoppedEarly.load());
    }

    // The first request's time-out starts only once the model is loaded.
    void theTimeOutStartsAfterTheLoad()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        runtime->loadTime = 400ms;
        LocalLLM runner(options(machine, runtime));
        QCOMPARE(ask(runner, 0.2), u"1 2 3 "_s);
    }

    void partialAnswersFollowEveryFourthChunk()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        runtime->chunks = 10;
        LocalLLM runner(options(machine, runtime));
        QStringList partials;
        const std::optional<QString> answer = ask(runner, 30, [&partials](const QString &text) { partials.append(text); });
        QCOMPARE(answer, u"1 2 3 4 5 6 7 8 9 10 "_s);
        QCOMPARE(partials, (QStringList{u"1 2 3 4 "_s, u"1 2 3 4 5 6 7 8 "_s}));
    }

    // An answer takes half the processors while the user works in a window, all but one while
    // every window is in the background; one at least.
    void anAnswerUsesMoreProcessorsWhileTheWindowsAreInTheBackground_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<int>("threads");
        QTest::newRow("8, working") << 8 << false << 4;
        QTest::newRow("8, in the background") << 8 << true << 7;
        QTest::newRow("15, working") << 15 << false << 7;
        QTest::newRow("15, in the background") << 15 << true << 14;
        QTest::newRow("1, working") << 1 << false << 1;
        QTest::newRow("1, in the background") << 1 << true << 1;
        QTest::newRow("2, in the background") << 2 << true << 1;
    }
    void anAnswerUsesMoreProcessorsWhileTheWindowsAreInTheBackground()
    {
        QFETCH(int, processors);
        QFETCH(bool, idle);
        QFETCH(int, threads);
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        LocalLLMOptions scripted = options(machine, runtime);
        scripted.processors = [processors] { return processors; };
        bool windowIdle = !idle;
        scripted.windowIdle = [&windowIdle] { return windowIdle; };
        LocalLLM runner(std::move(scripted));
        QVERIFY(ask(runner));
        QCOMPARE(runtime->threads.load(), LocalLLM::threadsFor(!idle, processors));
        // Decided again at every request.
        windowIdle = idle;
        QVERIFY(ask(runner));
        QCOMPARE(runtime->threads.load(), threads);
        QCOMPARE(idle ? runner.threadsInTheBackground() : runner.threadsWhileWorking(), threads);
    }

    // The real runtime decodes with the count an answer asks for, else with its own.
    void theRuntimeDecodesWithTheThreadsAsked()
    {
        LlamaRuntime runtime(LlamaRuntime::Options{0, 2});
        QVERIFY(runtime.load(m_model, [] { return true; }));
        QCOMPARE(runtime.threads(), 2);
        GenerationSettings settings;
        settings.maxTokens = 2;
        settings.threads = 1;
        const QList<ChatTurn> turns{ChatTurn{ChatTurn::Role::User, u"Hello"_s}};
        QCOMPARE(runtime.generate(u""_s, turns, settings, [] { return true; }, {}).end, GenerationEnd::Finished);
        QCOMPARE(runtime.threads(), 1);
        settings.threads = 0;
        QCOMPARE(runtime.generate(u""_s, turns, settings, [] { return true; }, {}).end, GenerationEnd::Finished);
        QCOMPARE(runtime.threads(), 2);
    }

    // An answer without text is empty text, not nothing.
    void anEmptyAnswerIsEmptyText()
    {
        Machine machine;
        machine.file = m_model;
        auto runtime = std::make_shared<ScriptedRuntime>();
        runtime->empty = true;
        LocalLLM runner(options(machine, runtime));
        const std::optional<QString> answer = ask(runner);
        QVERIFY(answer);
        QVERIFY(answer->isEmpty());
    }

    // A catalogued file that went missing fails the load; nothing else in its folder is tried.
    void aMissingModelFileAnswersNothing()
    {
        Machine machine;
        machine.file = m_folder + u"/gone.gguf"_s;
        LocalLLM runner(options(machine, std::make_shared<LlamaRuntime>()));
        QCOMPARE(ask(runner), std::nullopt);
        QVERIFY(!runner.isReady());
        QVERIFY(!runner.isLoading());
    }

    // A damaged model file fails the load; the next request tries again.
    void aDamagedModelFileAnswersNothing()
    {
        QTemporaryDir damaged;
        QFile file(damaged.path() + u"/model.gguf"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("GGUF\x03\0\0\0 not a model");
        file.close();
        Machine machine;
        machine.file = damaged.path() + u"/model.gguf"_s;
        LocalLLM runner(options(machine, std::make_shared<LlamaRuntime>()));
        QCOMPARE(ask(runner), std::nullopt);
        QVERIFY(!runner.isReady());
        QVERIFY(!runner.isLoading());
    }
};

TALVOR_TEST_MAIN(TestLocalLLM)
#include "tst_localllm.moc"
