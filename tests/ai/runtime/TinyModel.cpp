/*
 * Builds a small GGUF model with random weights that llama.cpp can load, so tests need no real
 * model file. The tokenizer comes from a vocabulary file; writeTinyModel copies its metadata, sets
 * the model's own hyperparameters on top, lists the tensors the architecture needs and fills them
 * from one seeded generator. Nothing reaches the disk until the last step, which writes metadata
 * and weights together. Weight buffers therefore have to outlive the loop that fills them. The
 * chat template is passed in through the shape, and shippedChatTemplate can supply one.
 */
#include "TinyModel.h"

#include <ggml.h>
#include <gguf.h>

#include <QFile>

#include <cmath>
#include <cstring>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace talvor::test {

namespace {

struct GgufFree {
    void operator()(gguf_context *context) const { gguf_free(context); }
};
struct GgmlFree {
    void operator()(ggml_context *context) const { ggml_free(context); }
};

} // namespace

// The directory macro must expand to a string literal, because it is joined to the file name at
// compile time.
QString tinyModelVocabulary()
{
    return QStringLiteral(TALVOR_LLAMA_VOCABULARY_DIR "/ggml-vocab-llama-spm.gguf");
}

// A file that cannot be opened and an empty one give the same result, and writeTinyModel takes an
// empty template as none, so callers should check it first.
std::string shippedChatTemplate(const QString &name)
{
    QFile file(QStringLiteral(TALVOR_LLAMA_TEMPLATES_DIR "/") + name + QStringLiteral(".jinja"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Expects `heads` to be non-zero and to divide `embedding`. With `quantized`, both `embedding` and
// `feedForward` are row lengths (the latter in ffn_down), so both must be multiples of 32; the
// defaults 64 and 128 are.
bool writeTinyModel(const QString &path, const TinyModelShape &shape, QString *error)
{
    // Returns false so that a failing step can report and leave in one statement; a null `error`
    // just drops the message.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QByteArray vocabularyPath = QFile::encodeName(tinyModelVocabulary());
    // The `true` is no_alloc: only metadata and tensor descriptions are read, no tensor data.
    gguf_init_params vocabularyParams{true, nullptr};
    std::unique_ptr<gguf_context, GgufFree> vocabulary(gguf_init_from_file(vocabularyPath.constData(), vocabularyParams));
    if (!vocabulary)
        return fail(QStringLiteral("cannot read the vocabulary ") + tinyModelVocabulary());
    const int64_t tokensKey = gguf_find_key(vocabulary.get(), "tokenizer.ggml.tokens");
    if (tokensKey < 0)
        return fail(QStringLiteral("the vocabulary has no tokens"));
    const auto vocabularySize = static_cast<int64_t>(gguf_get_arr_n(vocabulary.get(), tokensKey));

    std::unique_ptr<gguf_context, GgufFree> model(gguf_init_empty());
    // Has to come before the setters below: they replace keys of the same name, so the model's
    // values win over those copied from the vocabulary.
    gguf_set_kv(model.get(), vocabulary.get());
    gguf_context *out = model.get();
    const bool gemma = shape.architecture == "gemma4";
    const std::string arch = shape.architecture;
    // Hyperparameter keys carry the architecture as prefix, e.g. "llama.context_length".
    const auto key = [&arch](const char *name) { return arch + '.' + name; };
    const auto headWidth = static_cast<uint32_t>(shape.embedding / shape.heads);
    gguf_set_val_str(out, "general.architecture", arch.c_str());
    gguf_set_val_str(out, "general.name", ("tiny random " + arch).c_str());
    gguf_set_val_u32(out, key("context_length").c_str(), static_cast<uint32_t>(shape.context));
    gguf_set_val_u32(out, key("embedding_length").c_str(), static_cast<uint32_t>(shape.embedding));
    gguf_set_val_u32(out, key("block_count").c_str(), static_cast<uint32_t>(shape.layers));
    gguf_set_val_u32(out, key("feed_forward_length").c_str(), static_cast<uint32_t>(shape.feedForward));
    gguf_set_val_u32(out, key("attention.head_count").c_str(), static_cast<uint32_t>(shape.heads));
    gguf_set_val_u32(out, key("attention.head_count_kv").c_str(), static_cast<uint32_t>(shape.kvHeads));
    gguf_set_val_u32(out, key("rope.dimension_count").c_str(), headWidth);
    gguf_set_val_f32(out, key("attention.layer_norm_rms_epsilon").c_str(), 1e-5f);
    gguf_set_val_u32(out, key("vocab_size").c_str(), static_cast<uint32_t>(vocabularySize));
    // Every other layer sees a window of 16 tokens, the rest attend to everything.
    std::vector<int8_t> sliding(static_cast<size_t>(shape.layers));
    for (size_t layer = 0; layer < sliding.size(); ++layer)
        sliding[layer] = layer % 2 == 0;
    if (gemma) {
        gguf_set_val_u32(out, key("attention.key_length").c_str(), headWidth);
        gguf_set_val_u32(out, key("attention.value_length").c_str(), headWidth);
        gguf_set_val_u32(out, key("attention.key_length_swa").c_str(), headWidth);
        gguf_set_val_u32(out, key("attention.value_length_swa").c_str(), headWidth);
        gguf_set_val_u32(out, key("attention.sliding_window").c_str(), 16);
        gguf_set_val_u32(out, key("embedding_length_per_layer_input").c_str(), 0);
        // The array is read as raw one-byte booleans, which is why `sliding` holds int8_t and not
        // the packed bool. Two layers give 1, 0.
        gguf_set_arr_data(out, key("attention.sliding_window_pattern").c_str(), GGUF_TYPE_BOOL, sliding.data(), sliding.size());
    }
    gguf_set_val_u32(out, "general.file_type", shape.quantized ? 2u : 0u);
    if (!shape.chatTemplate.empty())
        gguf_set_val_str(out, "tokenizer.chat_template", shape.chatTemplate.c_str());

    // Key and value heads may be fewer than query heads: 64 / 4 * 2 gives 32 columns of output
    // where the query has 64.
    const int64_t kvWidth = int64_t(shape.embedding) / shape.heads * shape.kvHeads;
    // ggml order: `columns` is the input width and the contiguous dimension, `rows` the output
    // width.
    struct Spec {
        std::string name;
        int64_t columns;
        int64_t rows;
    };
    std::vector<Spec> specs{{"token_embd.weight", shape.embedding, vocabularySize},
                            {"output_norm.weight", shape.embedding, 1},
                            {"output.weight", shape.embedding, vocabularySize}};
    // One factor per pair of rotated dimensions, 16 / 2 = 8 by default; as a single row it is
    // filled with ones below.
    if (gemma)
        specs.push_back({"rope_freqs.weight", headWidth / 2, 1});
    for (int layer = 0; layer < shape.layers; ++layer) {
        const std::string block = "blk." + std::to_string(layer) + '.';
        specs.push_back({block + "attn_norm.weight", shape.embedding, 1});
        specs.push_back({block + "attn_q.weight", shape.embedding, shape.embedding});
        specs.push_back({block + "attn_k.weight", shape.embedding, kvWidth});
        specs.push_back({block + "attn_v.weight", shape.embedding, kvWidth});
        specs.push_back({block + "attn_output.weight", shape.embedding, shape.embedding});
        specs.push_back({block + "ffn_norm.weight", shape.embedding, 1});
        specs.push_back({block + "ffn_gate.weight", shape.embedding, shape.feedForward});
        specs.push_back({block + "ffn_up.weight", shape.embedding, shape.feedForward});
        specs.push_back({block + "ffn_down.weight", shape.feedForward, shape.embedding});
        if (gemma) {
            specs.push_back({block + "attn_q_norm.weight", headWidth, 1});
            specs.push_back({block + "attn_k_norm.weight", headWidth, 1});
            specs.push_back({block + "post_attention_norm.weight", shape.embedding, 1});
            specs.push_back({block + "post_ffw_norm.weight", shape.embedding, 1});
        }
    }

    // Room for tensor descriptions only, since no_alloc is set; the weights live in `data`.
    ggml_init_params tensorParams{ggml_tensor_overhead() * (specs.size() + 1), nullptr, true};
    std::unique_ptr<ggml_context, GgmlFree> tensors(ggml_init(tensorParams));
    // The GGUF context keeps just a pointer to each buffer, so these must stay alive and unresized
    // until the file is written.
    std::vector<std::vector<uint8_t>> data;
    data.reserve(specs.size());
    // All tensors draw from this one sequence in `specs` order, so adding or reordering a random
    // tensor changes the weights after it.
    std::mt19937 random(shape.seed);
    std::normal_distribution<float> weight(0.0f, 0.5f);
    std::vector<float> row;
    for (const Spec &spec : specs) {
        // A single row marks the norms and rope factors, which stay F32 even in a quantized model.
        const bool norm = spec.rows == 1;
        const ggml_type type = shape.quantized && !norm ? GGML_TYPE_Q4_0 : GGML_TYPE_F32;
        ggml_tensor *tensor = norm ? ggml_new_tensor_1d(tensors.get(), GGML_TYPE_F32, spec.columns)
                                   : ggml_new_tensor_2d(tensors.get(), type, spec.columns, spec.rows);
        ggml_set_name(tensor, spec.name.c_str());
        std::vector<uint8_t> &bytes = data.emplace_back(ggml_nbytes(tensor));
        row.resize(static_cast<size_t>(spec.columns));
        // For 64 columns this is 256 bytes in F32, or 36 in Q4_0 (two blocks of 18).
        const size_t rowBytes = ggml_row_size(type, spec.columns);
        for (int64_t r = 0; r < spec.rows; ++r) {
            // Dividing by the root of the width keeps a row's product with its input at a similar
            // scale for any width; 64 columns give a deviation of 0.5 / 8 * 4 = 0.25.
            for (float &value : row)
                value = norm ? 1.0f : weight(random) / std::sqrt(float(spec.columns)) * 4.0f;
            // Quantizing row by row needs only one float row in memory, even for a large shape.
            // The destination is already advanced, hence start 0 and one row.
            if (type == GGML_TYPE_F32)
                std::memcpy(bytes.data() + size_t(r) * rowBytes, row.data(), rowBytes);
            else
                ggml_quantize_chunk(type, row.data(), bytes.data() + size_t(r) * rowBytes, 0, 1, spec.columns, nullptr);
        }
        // The tensor must be added first, as its data is then attached by name.
        gguf_add_tensor(out, tensor);
        gguf_set_tensor_data(out, spec.name.c_str(), bytes.data());
    }
    const QByteArray target = QFile::encodeName(path);
    // The `false` asks for the tensor data too, not just the metadata.
    if (!gguf_write_to_file(out, target.constData(), false))
        return fail(QStringLiteral("cannot write ") + path);
    return true;
}

} // namespace talvor::test
