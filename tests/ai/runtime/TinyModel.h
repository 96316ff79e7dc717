#pragma once

#include <QString>

#include <cstdint>

namespace talvor::test {

// The shape of a random-weight llama model written as GGUF around a vocabulary file of the
// llama.cpp sources. Small by default (a few hundred kilobytes of weights beyond the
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
};

// The llama-spm vocabulary that the sources ship.
QString tinyModelVocabulary();

// Writes the model to `path`; false with `error` set when it cannot.
bool writeTinyModel(const QString &path, const TinyModelShape &shape = {}, QString *error = nullptr);

} // namespace talvor::test
