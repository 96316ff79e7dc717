#pragma once

#include "ai/runtime/ModelRuntime.h"

#include <QByteArray>
#include <QList>

#include <string>
#include <vector>

struct llama_model;
struct llama_context;
struct llama_sampler;

namespace talvor {

// The model work over llama.cpp, CPU only: a GGUF file mapped read-only, one context sized
// for the model's training length (at most 8192 tokens), greedy sampling. Not thread-safe:
// one worker thread owns it.
class LlamaRuntime : public ModelRuntime {
public:
    struct Options {
        // 0: the model's own length, capped at 8192.
        int contextTokens = 0;
        // 0: half the processors, at least 1.
        int threads = 0;
    };

    LlamaRuntime();
    explicit LlamaRuntime(Options options);
    ~LlamaRuntime() override;
    LlamaRuntime(const LlamaRuntime &) = delete;
    LlamaRuntime &operator=(const LlamaRuntime &) = delete;

    bool load(const QString &modelFile, const std::function<bool()> &keepGoing) override;
    bool isLoaded() const override { return m_model != nullptr; }
    void unload() override;
    GenerationResult generate(const QString &system, const QList<ChatTurn> &turns, const GenerationSettings &settings,
                              const std::function<bool()> &keepGoing,
                              const std::function<void(const QByteArray &)> &onChunk) override;

    // The prompt the model's chat template makes of a conversation, ending where the
    // assistant's answer begins; none when the model has no template llama.cpp knows.
    std::optional<QByteArray> chatPrompt(const QString &system, const QList<ChatTurn> &turns) const;
    // The tokens of a text, with the model's start token and its special tokens read.
    std::vector<int> tokenize(const QByteArray &text) const;
    QByteArray piece(int token) const;
    int contextTokens() const;

    // llama.cpp's own messages go to the runtime's logging category, warnings and errors only.
    static void initializeBackend();

private:
    Options m_options;
    llama_model *m_model = nullptr;
    llama_context *m_context = nullptr;
    llama_sampler *m_sampler = nullptr;
};

} // namespace talvor
