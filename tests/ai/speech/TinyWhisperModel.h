#pragma once

#include <QString>

#include <cstdint>

namespace talvor::test {

// The shape of a random-weight Whisper model in whisper.cpp's ggml file format: by default of
// the large-v3 family the program loads (its multilingual vocabulary of 100 languages, whose
// special tokens sit at fixed places, and 128 mel bands), one small layer on each side and a
// short audio window, so that it loads and decodes in milliseconds. What it "hears" is noise;
// tests check the engine around it, not the words.
struct TinyWhisperShape {
    // 51864: English only (80 mel bands up to large-v2); 51865: the 99 languages up to large-v2.
    int vocabulary = largeV3Vocabulary;
    int mels = 128;
    int state = 16;
    int heads = 2;
    int audioContext = 64;
    int textContext = 32;
    uint32_t seed = 4321;

    static constexpr int largeV3Vocabulary = 51866;
};

// Writes the model to `path`; false with `error` set when it cannot.
bool writeTinyWhisperModel(const QString &path, const TinyWhisperShape &shape = {}, QString *error = nullptr);

} // namespace talvor::test
