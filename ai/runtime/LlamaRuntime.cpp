/*
 * Loads a GGUF model through llama.cpp and turns a conversation into generated text, token by
 * token. A load makes the model, the optional Jinja templates, the context and the sampler in that
 * order, and a failure on the way leaves nothing loaded. A generation renders the turns to a
 * prompt, tokenizes it, decodes it in steps and then alternates between sampling and decoding. The
 * caller's `keepGoing` is asked between steps and from inside llama.cpp, so long work can end
 * early.
 */
#include "ai/runtime/LlamaRuntime.h"

#include "ai/runtime/RuntimeLog.h"

#include <chat.h>
#include <llama.h>

#include <QFile>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace talvor {

namespace {

constexpr int maximumContext = 8192;

// Messages below a warning are dropped, and llama.cpp's warnings are logged one level lower, as
// information.
void logFromLlama(ggml_log_level level, const char *text, void *)
{
    if (level == GGML_LOG_LEVEL_ERROR)
        qCWarning(runtimeLog).noquote() << QString::fromUtf8(text).trimmed();
    else if (level == GGML_LOG_LEVEL_WARN)
        qCInfo(runtimeLog).noquote() << QString::fromUtf8(text).trimmed();
}

// llama.cpp goes on loading while this returns true. `data` is the address of the caller's
// function, which has to stay alive until the load returns.
bool keepLoading(float, void *data)
{
    return (*static_cast<const std::function<bool()> *>(data))();
}

// Here true means stop, the reverse of keepLoading(). An empty function never aborts.
bool abortDecoding(void *data)
{
    const auto *keepGoing = static_cast<const std::function<bool()> *>(data);
    return *keepGoing && !(*keepGoing)();
}

// The length of the longest prefix of `text` that ends on a whole UTF-8 character.
qsizetype completeUtf8Length(const QByteArray &text)
{
    qsizetype end = text.size();
    // Three bytes back are enough, since a cut character has at most three of its four bytes. For
    // 61 C3, the byte C3 announces 2 bytes but only 1 is there, so the result is 1. For 61 C3 A9
    // it is found at back = 2, nothing is missing and the result is 3.
    for (qsizetype back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text.at(text.size() - back));
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back)
            end = text.size() - back;
        break;
    }
    return end;
}

// The conversation as llama.cpp's chat messages: the system text first, then the turns.
struct ChatMessages {
    // `messages` holds bare pointers into these byte arrays, so the two are kept together and have
    // to live until llama.cpp has read them.
    std::vector<QByteArray> texts;
    std::vector<llama_chat_message> messages;

    ChatMessages(const QString &system, const QList<ChatTurn> &turns)
    {
        texts.reserve(static_cast<size_t>(turns.size()) + 1);
        texts.push_back(system.toUtf8());
        messages.push_back({"system", texts.back().constData()});
        for (const ChatTurn &turn : turns) {
            texts.push_back(turn.text.toUtf8());
            messages.push_back({turn.role == ChatTurn::Role::User ? "user" : "assistant", texts.back().constData()});
        }
    }
};

} // namespace

void LlamaRuntime::TemplatesDeleter::operator()(common_chat_templates *templates) const
{
    common_chat_templates_free(templates);
}

// Eight processors give 4 threads; a single one gives 1, because the halved count of 0 is raised.
int LlamaRuntime::defaultThreads()
{
    return std::max(1, QThread::idealThreadCount() / 2);
}

void LlamaRuntime::initializeBackend()
{
    static std::once_flag once;
    // The log callback is set first so that messages from the backend's own start reach it too.
    // Further runtimes find the work done.
    std::call_once(once, [] {
        llama_log_set(logFromLlama, nullptr);
        llama_backend_init();
    });
}

LlamaRuntime::LlamaRuntime()
    : LlamaRuntime(Options())
{
}

LlamaRuntime::LlamaRuntime(Options options)
    : m_options(options)
{
    initializeBackend();
}

LlamaRuntime::~LlamaRuntime()
{
    unload();
}

bool LlamaRuntime::load(const QString &modelFile, const std::function<bool()> &keepGoing)
{
    // The previous model goes first, so two are not held at once; a failed load therefore leaves
    // no model rather than the old one.
    unload();
    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = 0;
    modelParams.load_mode = LLAMA_LOAD_MODE_MMAP;
    modelParams.progress_callback = keepLoading;
    modelParams.progress_callback_user_data = const_cast<std::function<bool()> *>(&keepGoing);
    const QByteArray path = QFile::encodeName(modelFile);
    m_model = llama_model_load_from_file(path.constData(), modelParams);
    if (!m_model) {
        qCWarning(runtimeLog) << "cannot load the model" << modelFile;
        return false;
    }
    // Catches a stop that came after the last progress report.
    if (!keepGoing()) {
        unload();
        return false;
    }
    // Turns are only ever formatted by the template the model was trained with.
    if (!llama_model_chat_template(m_model, nullptr)) {
        qCWarning(runtimeLog) << "the model file carries no chat template (tokenizer.chat_template); it is not used"
                              << modelFile;
        unload();
        return false;
    }
    try {
        // Ownership moves by hand because the member has its own deleter type, which lets the
        // header do with a forward declaration. If this throws, the member stays null and
        // jinjaPrompt() gives no prompt.
        m_templates.reset(common_chat_templates_init(m_model, std::string()).release());
    } catch (const std::exception &error) {
        // The built-in formats may still know it.
        qCInfo(runtimeLog) << "llama.cpp's Jinja engine cannot read the model's chat template:" << error.what();
    }

    llama_context_params contextParams = llama_context_default_params();
    const int trained = llama_model_n_ctx_train(m_model);
    // A model trained for 131072 tokens gets 8192 and one trained for 2048 gets 2048. A length set
    // in the options is not capped, but the floor of 256 below applies to it as well.
    int tokens = m_options.contextTokens > 0 ? m_options.contextTokens : std::min(trained, maximumContext);
    contextParams.n_ctx = static_cast<uint32_t>(std::max(tokens, 256));
    // Equal to the step in which generate() feeds the prompt, since one decode call may not exceed
    // the batch size.
    contextParams.n_batch = GenerationSettings::promptStep;
    contextParams.n_ubatch = GenerationSettings::promptStep;
    contextParams.n_seq_max = 1;
    m_threads = m_options.threads > 0 ? m_options.threads : defaultThreads();
    contextParams.n_threads = m_threads;
    contextParams.n_threads_batch = m_threads;
    contextParams.no_perf = true;
    m_context = llama_init_from_model(m_model, contextParams);
    if (!m_context) {
        qCWarning(runtimeLog) << "cannot make a context for" << modelFile;
        unload();
        return false;
    }
    llama_sampler_chain_params chainParams = llama_sampler_chain_default_params();
    chainParams.no_perf = true;
    m_sampler = llama_sampler_chain_init(chainParams);
    // The chain owns the sampler added to it and frees it with itself. Greedy sampling takes the
    // likeliest token each time.
    llama_sampler_chain_add(m_sampler, llama_sampler_init_greedy());
    return true;
}

// The context works on the model's data, so it is freed before the model. Clearing the pointers
// makes a repeated call harmless, which load() relies on when it starts and when it fails.
void LlamaRuntime::unload()
{
    if (m_sampler)
        llama_sampler_free(m_sampler);
    if (m_context)
        llama_free(m_context);
    if (m_model)
        llama_model_free(m_model);
    m_templates.reset();
    m_sampler = nullptr;
    m_context = nullptr;
    m_model = nullptr;
}

int LlamaRuntime::contextTokens() const
{
    return m_context ? static_cast<int>(llama_n_ctx(m_context)) : 0;
}

int LlamaRuntime::threads() const
{
    return m_context ? static_cast<int>(llama_n_threads(m_context)) : 0;
}

std::optional<QByteArray> LlamaRuntime::chatPrompt(const QString &system, const QList<ChatTurn> &turns) const
{
    if (!m_model)
        return std::nullopt;
    const char *chatTemplate = llama_model_chat_template(m_model, nullptr);
    if (!chatTemplate)
        return std::nullopt;
    const ChatMessages chat(system, turns);
    // A first guess at the room for the text and the template's markers: 30 bytes of text give 256
    // + 60 = 316. When that is too small, the call reports the length it needs and is made again.
    qsizetype total = 256;
    for (const QByteArray &text : chat.texts)
        total += 2 * text.size();
    QByteArray prompt(total, Qt::Uninitialized);
    int length = llama_chat_apply_template(chatTemplate, chat.messages.data(), chat.messages.size(), true,
                                           prompt.data(), static_cast<int32_t>(prompt.size()));
    if (length > prompt.size()) {
        prompt.resize(length);
        length = llama_chat_apply_template(chatTemplate, chat.messages.data(), chat.messages.size(), true,
                                           prompt.data(), static_cast<int32_t>(prompt.size()));
    }
    // A template none of the built-in formats knows.
    if (length < 0)
        return jinjaPrompt(system, turns);
    prompt.resize(length);
    return prompt;
}

// The fallback of chatPrompt(). It rebuilds the messages in the types of the Jinja engine, which
// copy the texts.
std::optional<QByteArray> LlamaRuntime::jinjaPrompt(const QString &system, const QList<ChatTurn> &turns) const
{
    if (!m_templates)
        return std::nullopt;
    const ChatMessages chat(system, turns);
    common_chat_templates_inputs inputs;
    for (const llama_chat_message &message : chat.messages) {
        common_chat_msg turn;
        turn.role = message.role;
        turn.content = message.content;
        inputs.messages.push_back(std::move(turn));
    }
    inputs.add_generation_prompt = true;
    inputs.use_jinja = true;
    // Answers come straight away, without a thinking phase first.
    inputs.enable_thinking = false;
    // A template is a program from the model file and can raise an error of its own over a
    // conversation it does not accept; that counts as having no prompt.
    try {
        const common_chat_params rendered = common_chat_templates_apply(m_templates.get(), inputs);
        return QByteArray::fromStdString(rendered.prompt);
    } catch (const std::exception &error) {
        qCInfo(runtimeLog) << "llama.cpp's Jinja engine cannot render the model's chat template:" << error.what();
        return std::nullopt;
    }
}

std::vector<int> LlamaRuntime::tokenize(const QByteArray &text) const
{
    const llama_vocab *vocab = llama_model_get_vocab(m_model);
    // One token per byte plus a few special ones is normally enough. A negative count is the
    // needed size with its sign turned, for which the call is repeated.
    std::vector<llama_token> tokens(static_cast<size_t>(text.size()) + 8);
    int count = llama_tokenize(vocab, text.constData(), static_cast<int32_t>(text.size()), tokens.data(),
                               static_cast<int32_t>(tokens.size()), true, true);
    if (count < 0) {
        tokens.resize(static_cast<size_t>(-count));
        count = llama_tokenize(vocab, text.constData(), static_cast<int32_t>(text.size()), tokens.data(),
                               static_cast<int32_t>(tokens.size()), true, true);
    }
    tokens.resize(static_cast<size_t>(std::max(count, 0)));
    return tokens;
}

QByteArray LlamaRuntime::piece(int token) const
{
    const llama_vocab *vocab = llama_model_get_vocab(m_model);
    char buffer[256];
    // Special tokens give no text here, and a piece may end inside a UTF-8 character. A negative
    // length is the needed buffer size, as in tokenize().
    int length = llama_token_to_piece(vocab, token, buffer, sizeof buffer, 0, false);
    if (length >= 0)
        return QByteArray(buffer, length);
    QByteArray large(-length, Qt::Uninitialized);
    length = llama_token_to_piece(vocab, token, large.data(), static_cast<int32_t>(large.size()), 0, false);
    return large.left(std::max(length, 0));
}

GenerationResult LlamaRuntime::generate(const QString &system, const QList<ChatTurn> &turns,
                                        const GenerationSettings &settings, const std::function<bool()> &keepGoing,
                                        const std::function<void(const QByteArray &)> &onChunk)
{
    GenerationResult result;
    if (!m_context)
        return result;
    const std::optional<QByteArray> prompt = chatPrompt(system, turns);
    if (!prompt) {
        qCInfo(runtimeLog) << "the model has no chat template this runtime knows";
        return result;
    }
    std::vector<llama_token> tokens = tokenize(*prompt);
    const int context = contextTokens();
    // At least one position has to be left for the answer: with a context of 8192, a prompt of
    // 8191 tokens passes and one of 8192 does not.
    if (tokens.empty() || static_cast<int>(tokens.size()) >= context) {
        qCInfo(runtimeLog) << "a prompt of" << tokens.size() << "tokens does not fit a context of" << context;
        return result;
    }

    const int threads = settings.threads > 0 ? settings.threads : m_threads;
    // The context keeps its last thread count, so it is compared at each call; otherwise one
    // request's setting would carry over to the next.
    if (threads != llama_n_threads(m_context))
        llama_set_n_threads(m_context, threads, threads);
    // Each generation starts from an empty memory. Without this the new prompt would be placed
    // after the previous conversation and would run out of context sooner.
    llama_memory_clear(llama_get_memory(m_context), true);
    llama_sampler_reset(m_sampler);
    llama_set_abort_callback(m_context, abortDecoding, const_cast<std::function<bool()> *>(&keepGoing));
    // The exits from here on go through this, because the context must not keep a pointer to
    // `keepGoing` once the call has returned.
    const auto finish = [&](GenerationEnd end) {
        llama_set_abort_callback(m_context, nullptr, nullptr);
        result.end = end;
        return result;
    };

    // If the step were 512, a prompt of 1200 tokens would be decoded as 512, 512 and 176. The
    // short steps give regular chances to stop.
    for (size_t start = 0; start < tokens.size(); start += GenerationSettings::promptStep) {
        if (!keepGoing())
            return finish(GenerationEnd::Stopped);
        const auto count = static_cast<int32_t>(std::min<size_t>(GenerationSettings::promptStep, tokens.size() - start));
        // An aborted decode also returns non-zero, so `keepGoing` is asked again to tell a stop
        // from a failure.
        if (llama_decode(m_context, llama_batch_get_one(tokens.data() + start, count)) != 0)
            return finish(keepGoing() ? GenerationEnd::Failed : GenerationEnd::Stopped);
    }

    const llama_vocab *vocab = llama_model_get_vocab(m_model);
    int position = static_cast<int>(tokens.size());
    qsizetype sent = 0;
    // Reaching the token limit or the end of the context counts as finished, just as an end token
    // does.
    while (result.tokens < settings.maxTokens && position < context) {
        if (!keepGoing())
            return finish(GenerationEnd::Stopped);
        // Index -1 means the output of the last decoded token: the prompt's end at first, then the
        // token decoded at the bottom of the loop.
        llama_token next = llama_sampler_sample(m_sampler, m_context, -1);
        if (llama_vocab_is_eog(vocab, next))
            break;
        ++result.tokens;
        result.text += piece(next);
        for (const QString &stop : settings.stopTexts) {
            const QByteArray stopBytes = stop.toUtf8();
            const qsizetype at = stopBytes.isEmpty() ? -1 : result.text.indexOf(stopBytes);
            if (at >= 0) {
                // The stop text and what follows it in the same piece are cut off, and only the
                // part not yet sent goes out.
                result.text.truncate(at);
                if (onChunk && result.text.size() > sent)
                    onChunk(result.text.mid(sent));
                return finish(GenerationEnd::Finished);
            }
        }
        // A stop text may still begin in the tail; that part is sent once it cannot.
        qsizetype holdBack = 0;
        for (const QString &stop : settings.stopTexts)
            holdBack = std::max(holdBack, stop.toUtf8().size() - 1);
        // With a longest stop text of 6 bytes, 5 are held back: of 20 bytes at most 15 may go out,
        // fewer if a character would be split. What was sent is never taken back, so the limit
        // does not fall below `sent`.
        const qsizetype ready = completeUtf8Length(result.text.left(std::max(sent, result.text.size() - holdBack)));
        if (onChunk && ready > sent) {
            onChunk(result.text.mid(sent, ready - sent));
            sent = ready;
        }
        if (llama_decode(m_context, llama_batch_get_one(&next, 1)) != 0)
            return finish(keepGoing() ? GenerationEnd::Failed : GenerationEnd::Stopped);
        ++position;
    }
    // No stop text can be completed any more, so the tail held back goes out now.
    if (onChunk && result.text.size() > sent)
        onChunk(result.text.mid(sent));
    return finish(GenerationEnd::Finished);
}

} // namespace talvor
