/*
 * Writes a complete Whisper model file filled with seeded noise. The format has no index, so the
 * order of the writes is what a reader relies on: magic number, sizes, mel filters, words, then
 * the tensors of the encoder and the decoder. A small writer appends each piece to the open file
 * and draws its values from one generator, and success is judged once, at the end.
 */
#include "tests/ai/speech/TinyWhisperModel.h"

#include <QFile>

#include <random>
#include <vector>

namespace talvor::test {

namespace {

constexpr uint32_t ggmlMagic = 0x67676d6c;
constexpr int32_t englishVocabulary = 51864;
constexpr int32_t fftBins = 201;
// Tokens below the end-of-text token are text; the rest are named by the library. The
// multilingual vocabularies have one more.
constexpr int32_t englishTextTokens = 50256;

class Writer {
public:
    Writer(QFile &file, uint32_t seed) : m_file(file), m_random(seed) {}

    void integer(int32_t value) { m_file.write(reinterpret_cast<const char *>(&value), sizeof value); }
    void bytes(const QByteArray &data) { m_file.write(data); }
    // Draws evenly around the offset: scale 0.1 with offset 1 gives values from 0.9 to 1.1. All
    // calls share one generator, so adding or moving a call shifts the noise of the calls after
    // it.
    void floats(qsizetype count, float scale, float offset = 0)
    {
        std::uniform_real_distribution<float> noise(-scale, scale);
        std::vector<float> values(static_cast<size_t>(count));
        for (float &value : values)
            value = offset + noise(m_random);
        m_file.write(reinterpret_cast<const char *>(values.data()), qint64(values.size() * sizeof(float)));
    }
    // One F32 tensor: dimensions fastest first, then its name and its values.
    void tensor(const QByteArray &name, std::initializer_list<int32_t> shape, float scale = 0.1f, float offset = 0)
    {
        integer(int32_t(shape.size()));
        integer(int32_t(name.size()));
        integer(0);
        qsizetype count = 1;
        for (int32_t dimension : shape) {
            integer(dimension);
            count *= dimension;
        }
        bytes(name);
        floats(count, scale, offset);
    }

private:
    QFile &m_file;
    std::mt19937 m_random;
};

// Writes the fifteen tensors that an encoder layer and a decoder layer have in common. The norm
// weights lie around 1 so that they roughly keep the scale of their input, and the key has no
// bias, as in Whisper.
void layer(Writer &out, const QByteArray &prefix, int32_t state)
{
    out.tensor(prefix + "attn_ln.weight", {state}, 0.1f, 1.0f);
    out.tensor(prefix + "attn_ln.bias", {state});
    out.tensor(prefix + "attn.query.weight", {state, state});
    out.tensor(prefix + "attn.query.bias", {state});
    out.tensor(prefix + "attn.key.weight", {state, state});
    out.tensor(prefix + "attn.value.weight", {state, state});
    out.tensor(prefix + "attn.value.bias", {state});
    out.tensor(prefix + "attn.out.weight", {state, state});
    out.tensor(prefix + "attn.out.bias", {state});
    out.tensor(prefix + "mlp_ln.weight", {state}, 0.1f, 1.0f);
    out.tensor(prefix + "mlp_ln.bias", {state});
    out.tensor(prefix + "mlp.0.weight", {state, 4 * state});
    out.tensor(prefix + "mlp.0.bias", {4 * state});
    out.tensor(prefix + "mlp.2.weight", {4 * state, state});
    out.tensor(prefix + "mlp.2.bias", {state});
}

} // namespace

bool writeTinyWhisperModel(const QString &path, const TinyWhisperShape &shape, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    Writer out(file, shape.seed);
    const int32_t state = shape.state;
    const int32_t vocabulary = shape.vocabulary;
    const int32_t mels = shape.mels;
    // A vocabulary of 51866 gives 50257 text words, one of 51864 gives 50256.
    const int32_t textTokens = englishTextTokens + (vocabulary > englishVocabulary ? 1 : 0);
    out.integer(int32_t(ggmlMagic));
    // By default 51866, 64, 16, 2, 1, 32, 16, 2, 1, 128 and 0. Each 1 is a layer count and must
    // match the single layer() call made for that side below.
    for (int32_t value : {vocabulary, int32_t(shape.audioContext), state, int32_t(shape.heads), 1,
                          int32_t(shape.textContext), state, int32_t(shape.heads), 1, mels, 0})
        out.integer(value);

    out.integer(mels);
    out.integer(fftBins);
    // Noise of 0.01 around 0.01 keeps the filter weights from falling below zero.
    out.floats(qsizetype(mels) * fftBins, 0.01f, 0.01f);

    out.integer(textTokens);
    for (int32_t token = 0; token < textTokens; ++token) {
        // Token 7 becomes a space and "w7", written as the length 3 and then the three bytes.
        const QByteArray word = " w" + QByteArray::number(token);
        out.integer(int32_t(word.size()));
        out.bytes(word);
    }

    out.tensor("encoder.positional_embedding", {state, int32_t(shape.audioContext)});
    out.tensor("encoder.conv1.weight", {3, mels, state});
    out.tensor("encoder.conv1.bias", {1, state});
    out.tensor("encoder.conv2.weight", {3, state, state});
    out.tensor("encoder.conv2.bias", {1, state});
    out.tensor("encoder.ln_post.weight", {state}, 0.1f, 1.0f);
    out.tensor("encoder.ln_post.bias", {state});
    layer(out, "encoder.blocks.0.", state);

    out.tensor("decoder.positional_embedding", {state, int32_t(shape.textContext)});
    // Covers the whole vocabulary, special tokens included, not just the words written above: by
    // default 16 times 51866 floats, about 3.3 MB, the largest tensor here.
    out.tensor("decoder.token_embedding.weight", {state, vocabulary});
    out.tensor("decoder.ln.weight", {state}, 0.1f, 1.0f);
    out.tensor("decoder.ln.bias", {state});
    layer(out, "decoder.blocks.0.", state);
    // The part only a decoder layer has: it attends to the encoder's output. Its key has no bias
    // either.
    out.tensor("decoder.blocks.0.cross_attn_ln.weight", {state}, 0.1f, 1.0f);
    out.tensor("decoder.blocks.0.cross_attn_ln.bias", {state});
    out.tensor("decoder.blocks.0.cross_attn.query.weight", {state, state});
    out.tensor("decoder.blocks.0.cross_attn.query.bias", {state});
    out.tensor("decoder.blocks.0.cross_attn.key.weight", {state, state});
    out.tensor("decoder.blocks.0.cross_attn.value.weight", {state, state});
    out.tensor("decoder.blocks.0.cross_attn.value.bias", {state});
    out.tensor("decoder.blocks.0.cross_attn.out.weight", {state, state});
    out.tensor("decoder.blocks.0.cross_attn.out.bias", {state});

    // QFile buffers what it is given, so a full disk may show only at this flush.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace talvor::test
