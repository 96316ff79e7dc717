// The system recogniser's module: the one file that links PocketSphinx, loaded at the first
// recognition.
#include "audio/speech/internal/SphinxModule.h"

#include <pocketsphinx.h>

namespace talvor {
namespace {

class Decoder final : public SphinxDecoder {
public:
    explicit Decoder(ps_decoder_t *decoder) : m_decoder(decoder), m_languageModelSearch(ps_get_search(decoder)) {}
    ~Decoder() override { ps_free(m_decoder); }

    bool useGrammar(const QByteArray &grammar) override
    {
        return ps_set_jsgf_string(m_decoder, "grammar", grammar.constData()) == 0 && ps_set_search(m_decoder, "grammar") == 0;
    }

    bool useLanguageModel() override { return ps_set_search(m_decoder, m_languageModelSearch.constData()) == 0; }

    int framesPerSecond() const override { return cmd_ln_int32_r(ps_get_config(m_decoder), "-frate"); }

    std::optional<QList<SphinxWord>> recognize(const std::vector<short> &samples) override
    {
        if (ps_start_utt(m_decoder) < 0 || ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, TRUE) < 0
            || ps_end_utt(m_decoder) < 0)
            return std::nullopt;
        QList<SphinxWord> words;
        for (ps_seg_t *word = ps_seg_iter(m_decoder); word; word = ps_seg_next(word)) {
            SphinxWord found{QByteArray(ps_seg_word(word))};
            ps_seg_frames(word, &found.startFrame, &found.endFrame);
            words.append(std::move(found));
        }
        return words;
    }

private:
    ps_decoder_t *m_decoder;
    // The search over the whole language model, in place when no grammar is given.
    const QByteArray m_languageModelSearch;
};

} // namespace
} // namespace talvor

extern "C" Q_DECL_EXPORT std::unique_ptr<talvor::SphinxDecoder>
talvor_sphinx_open_decoder(const QByteArray &acoustic, const QByteArray &languageModel, const QByteArray &dictionary)
{
    cmd_ln_t *configuration = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm",
                                          languageModel.constData(), "-dict", dictionary.constData(), "-logfn",
                                          "/dev/null", "-remove_silence", "no", "-cmn", "batch", nullptr);
    if (!configuration)
        return nullptr;
    ps_decoder_t *decoder = ps_init(configuration);
    cmd_ln_free_r(configuration);
    if (!decoder)
        return nullptr;
    return std::make_unique<talvor::Decoder>(decoder);
}
