/*
 * Answers chat requests with one local model, which is loaded at the first request and dropped by
 * a reset. The public calls and the coroutines run on the object's thread, while the loading,
 * generating and unloading go in order through a pool of one thread. `m_generation` counts the
 * resets: work started under an older number ends itself and its result is ignored. The worker
 * reads that number from a shared atomic copy, so its jobs hold no state of this object that a
 * reset changes.
 */
#include "ai/runtime/LocalLLM.h"

#include "ai/models/InstalledModelFile.h"
#include "ai/models/ModelAssets.h"
#include "ai/runtime/FutureWait.h"
#include "ai/runtime/LlamaRuntime.h"
#include "ai/runtime/RuntimeLog.h"
#include "platform/memorypressure/MemoryPressureWatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace talvor {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Fractions of a millisecond are cut off: 1.5 seconds give 1500, and 0.0005 give 0, with which
// awaitFuture() does not wait at all.
std::chrono::milliseconds durationOf(double seconds)
{
    return std::chrono::milliseconds(static_cast<qint64>(seconds * 1000.0));
}

} // namespace

// The two file functions differ in use: the plain one answers isAvailable(), the verified one is
// awaited before a load. `windowIdle` is not set here, and without it respond() takes the window
// as in use.
LocalLLMOptions LocalLLMOptions::standard()
{
    LocalLLMOptions options;
    options.physicalMemory = &LocalLLM::systemPhysicalMemory;
    options.installedFile = [] { return installedModelFile(ModelAssets::shared(), ModelID::GemmaModel); };
    options.verifiedFile = [] { return verifiedInstalledModelFile(ModelAssets::shared(), ModelID::GemmaModel); };
    options.makeRuntime = [] { return std::make_shared<LlamaRuntime>(); };
    options.processors = [] { return QThread::idealThreadCount(); };
    return options;
}

LocalLLM::LocalLLM(LocalLLMOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_liveGeneration(std::make_shared<std::atomic<quint64>>(0))
{
    // One thread, because the runtime must not be entered by two at once. It also keeps the order,
    // so an unload queued after a load runs after it.
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("local-llm"));
    // The model is released when the program ends.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { reset(false); });
}

LocalLLM::~LocalLLM()
{
    // Stops a load or generation in progress at its next step; the pool waits for it.
    m_liveGeneration->fetch_add(1);
    if (m_currentGeneration)
        m_currentGeneration->cancel();
    // Jobs may still call `onChunk`, which uses this object, so its members must not go before
    // they have ended.
    m_worker.waitForDone();
}

LocalLLM &LocalLLM::shared()
{
    // Never deleted, so the pointer captured by the release callback below stays valid for the
    // whole run.
    static LocalLLM *runner = [] {
        auto *created = new LocalLLM();
        // Removing a model drops the loaded chat model first.
        ModelAssets::shared().addModelRelease([created] { created->reset(true); });
        created->dropOnMemoryPressure(*new MemoryPressureWatch(QString::fromLatin1(MemoryPressureWatch::systemPath), created));
        return created;
    }();
    return *runner;
}

// The model is not lost for good: the next request loads it again.
void LocalLLM::dropOnMemoryPressure(const MemoryPressureWatch &watch)
{
    connect(&watch, &MemoryPressureWatch::pressure, this, [this] { reset(true); });
}

quint64 LocalLLM::systemPhysicalMemory()
{
    // 4194304 pages of 4096 bytes give 16 GiB. A value the system does not report gives 0 instead
    // of a huge number from a negative one.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<quint64>(pages) * static_cast<quint64>(pageSize);
}

int LocalLLM::processorCount() const
{
    return m_options.processors ? m_options.processors() : QThread::idealThreadCount();
}

int LocalLLM::threadsWhileWorking() const
{
    return threadsFor(false, processorCount());
}

int LocalLLM::threadsInTheBackground() const
{
    return threadsFor(true, processorCount());
}

// Checks only the memory and the presence of a file. It neither verifies nor loads, so a request
// can still come back without an answer.
bool LocalLLM::isAvailable() const
{
    if (!hasEnoughMemory(m_options.physicalMemory()))
        return false;
    return installedModelFile().has_value();
}

std::optional<QString> LocalLLM::installedModelFile() const
{
    return m_options.installedFile();
}

void LocalLLM::reset(bool)
{
    // The new number outdates a load or generation in progress; storing it in the shared copy
    // makes the worker's `keepGoing` turn false at its next check.
    ++m_generation;
    m_liveGeneration->store(m_generation);
    if (m_currentGeneration)
        m_currentGeneration->cancel();
    m_ready = false;
    const bool wasLoading = m_loading;
    m_loading = false;
    // After the work queued before it, so a load that still succeeds is dropped too. Nothing
    // was ever loaded without a runtime.
    if (std::shared_ptr<ModelRuntime> runtime = m_runtime) {
        QFuture<void> unloaded = QtConcurrent::run(&m_worker, [runtime] { runtime->unload(); });
        Q_UNUSED(unloaded);
    }
    // Emitted last, because waiting requests may resume inside the signal and must find the new
    // number and the cleared flags.
    if (wasLoading)
        Q_EMIT loadEnded();
}

// The flag is cleared before the signal, or a request woken by it would see a load still running
// and wait again.
void LocalLLM::endLoad()
{
    m_loading = false;
    Q_EMIT loadEnded();
}

QCoro::Task<> LocalLLM::runLoad(quint64 generation)
{
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QPointer<LocalLLM> self(this);
    QCoro::Task<std::optional<QString>> verifying = m_options.verifiedFile();
    const std::optional<QString> file = co_await verifying;
    // The object may have been destroyed during the wait, so `self` is tested before any member is
    // read. After a reset there is nothing to end here: reset() has already told the waiting
    // requests.
    if (!self || generation != m_generation)
        co_return;
    if (!file) {
        qCInfo(runtimeLog) << "no installed chat model to load";
        endLoad();
        co_return;
    }

    // The time starts after the file's verification, which therefore does not count against it.
    const SteadyClock::time_point deadline = SteadyClock::now() + m_options.loadDeadline;
    // Made at the first load: the runtime sets up its backend, which nothing needs before.
    if (!m_runtime)
        m_runtime = m_options.makeRuntime();
    std::shared_ptr<ModelRuntime> runtime = m_runtime;
    std::shared_ptr<std::atomic<quint64>> live = m_liveGeneration;
    // The job captures shared pointers and values but not `this`. The number and the deadline are
    // both in `keepGoing`, so a reset and a slow load end it the same way.
    QFuture<bool> loading = QtConcurrent::run(&m_worker, [runtime, live, generation, deadline, path = *file] {
        const std::function<bool()> keepGoing = [&] { return live->load() == generation && SteadyClock::now() < deadline; };
        if (!runtime->load(path, keepGoing))
            return false;
        // The load may have succeeded just as it became outdated or late; the model is then
        // released here.
        if (!keepGoing()) {
            runtime->unload();
            return false;
        }
        // Warm-up: one token of an answer to "hi".
        GenerationSettings warmUp;
        // The result is ignored: a failed warm-up does not make the load fail.
        runtime->generate(QString(), {ChatTurn{ChatTurn::Role::User, QStringLiteral("hi")}}, warmUp, keepGoing, {});
        return true;
    });
    QCoro::Task<std::optional<bool>> waiting = awaitFuture(loading, m_options.loadDeadline, CancelToken());
    const std::optional<bool> loaded = co_await waiting;
    if (!self || generation != m_generation)
        co_return;
    // No value means that the wait timed out, whereas false means that the load itself failed. The
    // reset also queues an unload, in case the worker still finishes the load.
    if (!loaded) {
        qCWarning(runtimeLog) << "the chat model did not load within" << m_options.loadDeadline.count() << "ms";
        reset(false);
        co_return;
    }
    if (!*loaded) {
        endLoad();
        co_return;
    }
    // Set before endLoad(), whose signal wakes the requests that read it.
    m_ready = true;
    endLoad();
}

QCoro::Task<bool> LocalLLM::waitForLoad(quint64 generation, CancelToken cancel)
{
    // The flag is tested before waiting, since a load can end before its starter gets here and the
    // signal would then be missed. Cancelling ends only this wait; the load goes on for other
    // requests.
    while (m_loading && generation == m_generation && !(cancel && cancel->isCancelled())) {
        QPointer<LocalLLM> self(this);
        if (cancel) {
            // Either signal ends the wait; the flag object outlives it.
            auto ended = std::make_shared<detail::FutureWaitSignal>();
            connect(this, &LocalLLM::loadEnded, ended.get(), &detail::FutureWaitSignal::ended);
            connect(cancel.get(), &CancelFlag::cancelled, ended.get(), &detail::FutureWaitSignal::ended);
            co_await qCoro(ended.get(), &detail::FutureWaitSignal::ended);
        } else {
            co_await qCoro(this, &LocalLLM::loadEnded);
        }
        if (!self)
            co_return false;
    }
    co_return m_ready && generation == m_generation && !(cancel && cancel->isCancelled());
}

// A shorthand for callers that set only the token limit; the other settings keep their defaults.
QCoro::Task<std::optional<QString>> LocalLLM::respond(QString system, QList<ChatTurn> turns, int maxTokens,
                                                      double timeoutSeconds, PartialAnswer onPartial,
                                                      CancelToken cancel)
{
    GenerationSettings settings;
    settings.maxTokens = maxTokens;
    QCoro::Task<std::optional<QString>> answering =
        respond(std::move(system), std::move(turns), settings, timeoutSeconds, std::move(onPartial), std::move(cancel));
    std::optional<QString> answer = co_await answering;
    co_return answer;
}

QCoro::Task<std::optional<QString>> LocalLLM::respond(QString system, QList<ChatTurn> turns,
                                                      GenerationSettings settings, double timeoutSeconds,
                                                      PartialAnswer onPartial, CancelToken cancel)
{
    if (!hasEnoughMemory(m_options.physicalMemory()) || (cancel && cancel->isCancelled()))
        co_return std::nullopt;
    if (!m_ready) {
        if (!m_loading) {
            if (m_beforeLoad)
                m_beforeLoad();
            // Set before the coroutine starts, because it runs at once up to its first wait and
            // may even end there. Later requests see the flag and share this load.
            m_loading = true;
            m_loadTask.emplace(runLoad(m_generation));
        }
        QCoro::Task<bool> waiting = waitForLoad(m_generation, cancel);
        const bool ready = co_await waiting;
        if (!ready)
            co_return std::nullopt;
    }

    // Read after the wait for the load, so a reset from here on makes this answer outdated.
    const quint64 generation = m_generation;
    settings.threads = threadsFor(m_options.windowIdle && m_options.windowIdle(), processorCount());
    auto stop = std::make_shared<CancelFlag>();
    m_currentGeneration = stop;
    const std::chrono::milliseconds timeout = durationOf(timeoutSeconds);
    // Time spent loading is not counted, but time spent queued behind another generation is.
    const SteadyClock::time_point deadline = SteadyClock::now() + timeout;

    struct Partial {
        QByteArray answer;
        int chunks = 0;
    };
    auto partial = std::make_shared<Partial>();
    QPointer<LocalLLM> self(this);
    std::function<void(const QByteArray &)> onChunk;
    if (onPartial) {
        // The destructor waits for the worker, so `this` outlives every call of it.
        onChunk = [this, partial, onPartial, stop](const QByteArray &chunk) {
            // Chunks arrive on the worker's thread and are handed to this object's thread, so
            // `partial` is touched by one thread only and needs no lock.
            QMetaObject::invokeMethod(
                this,
                [partial, onPartial, stop, chunk] {
                    if (stop->isCancelled())
                        return;
                    partial->answer += chunk;
                    // Every fourth chunk reports the whole answer so far: 10 chunks give reports
                    // after the 4th and the 8th, and the rest is seen only in the returned answer.
                    if (++partial->chunks > 3) {
                        partial->chunks = 0;
                        onPartial(QString::fromUtf8(partial->answer));
                    }
                },
                Qt::QueuedConnection);
        };
    }

    std::shared_ptr<ModelRuntime> runtime = m_runtime;
    std::shared_ptr<std::atomic<quint64>> live = m_liveGeneration;
    CancelToken callerCancel = cancel;
    QFuture<GenerationResult> generating = QtConcurrent::run(
        &m_worker, [runtime, live, generation, deadline, stop, callerCancel, system, turns, settings, onChunk] {
            const std::function<bool()> keepGoing = [&] {
                return live->load() == generation && !stop->isCancelled()
                    && !(callerCancel && callerCancel->isCancelled()) && SteadyClock::now() < deadline;
            };
            // The job may have waited in the queue while a reset, a cancel or the deadline
            // overtook it.
            if (!runtime->isLoaded() || !keepGoing())
                return GenerationResult{GenerationEnd::Stopped, {}, 0};
            return runtime->generate(system, turns, settings, keepGoing, onChunk);
        });
    QCoro::Task<std::optional<GenerationResult>> waiting = awaitFuture(generating, timeout, cancel);
    const std::optional<GenerationResult> result = co_await waiting;
    if (!self)
        co_return std::nullopt;
    // A quick answer can finish before the queued partials ran; they come first.
    if (result && result->end == GenerationEnd::Finished && onPartial)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Ends a generation that is still running after a timeout or cancel, and silences its partials
    // still queued. It has to follow the delivery above, which would otherwise drop them as well.
    stop->cancel();
    // A request made meanwhile may have put its own flag here, and that one must stay for reset()
    // to cancel.
    if (m_currentGeneration == stop)
        m_currentGeneration.reset();
    // Text from a stopped or failed generation is not returned, nor is a finished one that a reset
    // has outdated.
    if (!result || result->end != GenerationEnd::Finished || generation != m_generation)
        co_return std::nullopt;
    co_return QString::fromUtf8(result->text);
}

} // namespace talvor
