#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace talvor {

// Between the system recogniser and its module (SphinxModule.cpp), which alone links
// PocketSphinx (and its numeric libraries): the program loads it at the first recognition.

// One word of an utterance, in frames of the decoder's rate.
struct SphinxWord {
    QByteArray text;
    int startFrame = 0;
    int endFrame = 0;
};

// One PocketSphinx decoder over a model; its end frees it.
class SphinxDecoder {
public:
    virtual ~SphinxDecoder() = default;
    // Only the sentences of the JSGF grammar from now on; false when it cannot be read.
    virtual bool useGrammar(const QByteArray &grammar) = 0;
    // The whole language model from now on.
    virtual bool useLanguageModel() = 0;
    virtual int framesPerSecond() const = 0;
    // The words of one utterance of 16 kHz samples, with fillers and noise; none when the
    // recogniser failed.
    virtual std::optional<QList<SphinxWord>> recognize(const std::vector<short> &samples) = 0;
};

// A decoder over the acoustic model folder, the language model mixed with the planner's phrases
// (an ARPA file) and the dictionary, its log going nowhere; none when a model cannot be loaded.
using SphinxOpenDecoder = std::unique_ptr<SphinxDecoder>(const QByteArray &acoustic, const QByteArray &languageModel,
                                                         const QByteArray &dictionary, const QByteArray &plannerModel);
inline constexpr char sphinxOpenDecoderEntry[] = "talvor_sphinx_open_decoder";

} // namespace talvor
