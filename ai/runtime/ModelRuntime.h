#pragma once

#include "ai/engine/LocalModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

// The fixed generation settings: greedy decoding, no penalties, prompts in steps of 512
// tokens; only the number of new tokens and the stop texts differ between requests.
struct GenerationSettings {
    int maxTokens = 1;
    // The answer ends before the first of these it would contain.
    QStringList stopTexts;
    // The processors the generation uses; 0: the runtime's own count.
    int threads = 0;
    static constexpr int promptStep = 512;
};

// Why a generation ended.
enum class GenerationEnd { Finished, Stopped, Failed };

// What one generation produced: its text up to the end (UTF-8, untrimmed).
struct GenerationResult {
    GenerationEnd end = GenerationEnd::Failed;
    QByteArray text;
    int tokens = 0;
};

// The engine that does the model work on the runner's worker thread: loading one model file,
// answering a chat, dropping the model. `keepGoing` is polled during a load and before every
// step of a generation; false stops the work as soon as it can.
class ModelRuntime {
public:
    virtual ~ModelRuntime() = default;

    virtual bool load(const QString &modelFile, const std::function<bool()> &keepGoing) = 0;
    virtual bool isLoaded() const = 0;
    virtual void unload() = 0;
    // The answer to the system prompt and turns through the model's chat template; Failed when
    // the model has no usable template or the prompt does not fit. `onChunk` gets each piece
    // of text as it comes.
    virtual GenerationResult generate(const QString &system, const QList<ChatTurn> &turns,
                                      const GenerationSettings &settings, const std::function<bool()> &keepGoing,
                                      const std::function<void(const QByteArray &)> &onChunk) = 0;
};

} // namespace talvor
