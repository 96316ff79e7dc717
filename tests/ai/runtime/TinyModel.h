#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace talvor::test {

// The shape of a random-weight llama (or Gemma 4) model written as GGUF around a vocabulary
// file of the llama.cpp sources. Small by default (a few hundred kilobytes of weights beyond the
// vocabulary); a larger shape measures the runtime at a realistic size.
struct TinyModelShape {
    int embedding = 64;
    int layers = 2;
    int heads = 4;
    int kvHeads = 2;
    int feedForward = 128;
    int context = 2048;
    // Q4_0 weights instead of F32 (rows must then be multiples of 32).
    bool quantized = false;
    uint32_t seed = 1234;
    // "llama", or "gemma4": its layers alternate a sliding window and full attention, with
    // the norms around attention and the feed-forward step that architecture has.
    std::string architecture = "llama";
    // The file's "tokenizer.chat_template"; empty writes none. ChatML by default.
    std::string chatTemplate = chatML;

    static constexpr const char *chatML =
        "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + "
        "'<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}";
};

// The llama-spm vocabulary that the sources ship.
QString tinyModelVocabulary();
// A model's chat template as the llama.cpp sources ship it ("google-gemma-4-31B-it"); empty
// when the sources lack it.
std::string shippedChatTemplate(const QString &name);

// Writes the model to `path`; false with `error` set when it cannot.
bool writeTinyModel(const QString &path, const TinyModelShape &shape = {}, QString *error = nullptr);

} // namespace talvor::test
