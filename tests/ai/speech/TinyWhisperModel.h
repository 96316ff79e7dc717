#pragma once

#include <QString>

#include <cstdint>

namespace talvor::test {

// The shape of a random-weight Whisper model in whisper.cpp's ggml file format: the English
// vocabulary size (its special tokens sit at fixed places), 80 mel bands, one small layer on
// each side and a short audio window, so that it loads and decodes in milliseconds. What it
// "hears" is noise; tests check the engine around it, not the words.
struct TinyWhisperShape {
    int state = 16;
    int heads = 2;
    int audioContext = 64;
    int textContext = 32;
    uint32_t seed = 4321;
};

// Writes the model to `path`; false with `error` set when it cannot.
bool writeTinyWhisperModel(const QString &path, const TinyWhisperShape &shape = {}, QString *error = nullptr);

} // namespace talvor::test
