#pragma once

#include "ai/engine/LocalModel.h"
#include "ai/runtime/ModelRuntime.h"

#include <QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class MemoryPressureWatch;

// What the runner asks of the machine and the model folder; tests replace each part.
struct LocalLLMOptions {
    // Bytes of physical memory.
    std::function<quint64()> physicalMemory;
    // The installed model's file, from names, sizes and times only (availability).
    std::function<std::optional<QString>()> installedFile;
    // The file to load, after the copy's changed files were checked against their digests.
    std::function<QCoro::Task<std::optional<QString>>()> verifiedFile;
    std::function<std::shared_ptr<ModelRuntime>()> makeRuntime;
    // Whether every window of the program is in the background; a request then gets more
    // processors (threadsFor). None: never.
    std::function<bool()> windowIdle;
    // The machine's processors.
    std::function<int()> processors;
    // A load that takes longer is given up: the model is reset and the requests answer none.
    std::chrono::milliseconds loadDeadline = std::chrono::seconds(120);

    // The machine's memory, the GGUF file the catalogue names in the shared model assets'
    // installed chat model, and llama.cpp.
    static LocalLLMOptions standard();
};

// The locally installed chat model: loaded from its folder on the first request, warmed up
// with one token, kept loaded until a reset. Every piece of model work runs on one worker
// thread, one call at a time. Below 16 GiB of memory it never loads and answers nothing.
// Main thread only.
class LocalLLM : public QObject, public LocalModel {
    Q_OBJECT

public:
    explicit LocalLLM(LocalLLMOptions options = LocalLLMOptions::standard(), QObject *parent = nullptr);
    ~LocalLLM() override;

    // The instance of the program, created on first use.
    static LocalLLM &shared();
    static quint64 systemPhysicalMemory();
    // At least 16 GiB (2^34 bytes).
    static bool hasEnoughMemory(quint64 bytes) { return (bytes >> 34) != 0; }
    // The processors an answer uses: half of them while the user works in a window of the
    // program, all but one while every window is in the background; at least one.
    static int threadsFor(bool windowIdle, int processors)
    {
        return std::max(1, windowIdle ? processors - 1 : processors / 2);
    }
    // The same for this machine: while working and while in the background.
    int threadsWhileWorking() const;
    int threadsInTheBackground() const;
    int processorCount() const;
    // Decides from now on whether the windows are in the background (the program's shell).
    void setWindowIdle(std::function<bool()> idle) { m_options.windowIdle = std::move(idle); }
    bool isAvailable() const override;
    std::optional<QString> installedModelFile() const;
    QCoro::Task<std::optional<QString>> respond(QString system, QList<ChatTurn> turns, int maxTokens,
                                                double timeoutSeconds, PartialAnswer onPartial = {},
                                                CancelToken cancel = {}) override;
    // The same with stop texts: the answer ends before the first of them.
    QCoro::Task<std::optional<QString>> respond(QString system, QList<ChatTurn> turns, GenerationSettings settings,
                                                double timeoutSeconds, PartialAnswer onPartial, CancelToken cancel);

    // Drops the model and stops the load and the latest generation; the next request loads
    // again. There is no buffer cache to empty on this runtime, so `clearCache` changes nothing.
    void reset(bool clearCache);
    // Drops the model whenever the watch reports pressure, at either level.
    void dropOnMemoryPressure(const MemoryPressureWatch &watch);
    // Called before every load, so that the speech model is never in memory beside this one.
    void setBeforeLoad(std::function<void()> release) { m_beforeLoad = std::move(release); }

    bool isReady() const { return m_ready; }
    bool isLoading() const { return m_loading; }
    quint64 modelGeneration() const { return m_generation; }

Q_SIGNALS:
    // A load ended, whatever its outcome (also when a reset made it stale).
    void loadEnded();

private:
    QCoro::Task<> runLoad(quint64 generation);
    // Waits for the running load; whether the model is ready under `generation` afterwards.
    QCoro::Task<bool> waitForLoad(quint64 generation, CancelToken cancel);
    void endLoad();

    LocalLLMOptions m_options;
    // Made by the first load.
    std::shared_ptr<ModelRuntime> m_runtime;
    std::function<void()> m_beforeLoad;
    std::shared_ptr<std::atomic<quint64>> m_liveGeneration;
    QThreadPool m_worker;
    std::optional<QCoro::Task<>> m_loadTask;
    bool m_loading = false;
    bool m_ready = false;
    quint64 m_generation = 0;
    // The latest generation, stopped by a reset.
    CancelToken m_currentGeneration;
};

} // namespace talvor
