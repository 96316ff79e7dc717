#pragma once

#include "ai/runtime/ModelRuntime.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <string>
#include <vector>

struct llama_model;
struct llama_context;
struct llama_sampler;
struct common_chat_templates;

namespace talvor {

// The model work over llama.cpp, CPU only: a GGUF file mapped read-only, one context sized
// for the model's training length (at most 8192 tokens), greedy sampling. Turns are formatted
// by the chat template the file carries, through llama.cpp's own template code; a file without
// one is refused. Not thread-safe: one worker thread owns it.
class LlamaRuntime : public ModelRuntime {
public:
    struct Options {
        // 0: the model's own length, capped at 8192.
        int contextTokens = 0;
        // 0: half the processors, at least 1.
        int threads = 0;
    };

    // The threads a generation uses when the options leave it open.
    static int defaultThreads();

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
    // assistant's answer begins: llama.cpp's built-in formats where they know the template, its
    // Jinja engine otherwise. None when neither can render it.
    std::optional<QByteArray> chatPrompt(const QString &system, const QList<ChatTurn> &turns) const;
    // The threads the loaded context decodes with; 0 before a load.
    int threads() const;
    // The loaded weights, for a program that runs a context of its own over them (the
    // benchmark's plain loop); none before a load.
    llama_model *model() const { return m_model; }
    // The tokens of a text, with the model's start token and its special tokens read.
    std::vector<int> tokenize(const QByteArray &text) const;
    QByteArray piece(int token) const;
    int contextTokens() const;

    // llama.cpp's own messages go to the runtime's logging category, warnings and errors only.
    static void initializeBackend();

private:
    struct TemplatesDeleter {
        void operator()(common_chat_templates *templates) const;
    };
    std::optional<QByteArray> jinjaPrompt(const QString &system, const QList<ChatTurn> &turns) const;

    Options m_options;
    // The count a generation uses when its settings name none.
    int m_threads = 0;
    std::unique_ptr<common_chat_templates, TemplatesDeleter> m_templates;
    llama_model *m_model = nullptr;
    llama_context *m_context = nullptr;
    llama_sampler *m_sampler = nullptr;
};

} // namespace talvor
