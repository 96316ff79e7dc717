// The system recogniser's module: the one file that links PocketSphinx, loaded at the first
// recognition.
#include "audio/speech/internal/SphinxModule.h"

#include <pocketsphinx.h>
#include <sphinxbase/ngram_model.h>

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

namespace {

// How far the planner's phrases count against the general model when the two are mixed, chosen by
// the word error rate of spoken planner sentences (bench_audio_speech): the general model alone
// heard four words in five wrong, the mix one in two; 0.5 and 0.95 were within two points. The
// decoder's own language weight and word insertion penalty stay at their defaults, which did best.
constexpr float plannerPhraseWeight = 0.8f;

// The general language model mixed with the planner's phrases into one free-form search, made
// the decoder's search over the language model; false when the phrases cannot be read.
bool mixInPlannerPhrases(ps_decoder_t *decoder, cmd_ln_t *configuration, const QByteArray &plannerModel)
{
    ngram_model_t *general = ps_get_lm(decoder, ps_get_search(decoder));
    ngram_model_t *planner = ngram_model_read(configuration, plannerModel.constData(), NGRAM_ARPA, ps_get_logmath(decoder));
    if (!general || !planner) {
        if (planner)
            ngram_model_free(planner);
        return false;
    }
    ngram_model_t *models[] = {ngram_model_retain(general), planner};
    const char *names[] = {"general", "planner"};
    float weights[] = {1 - plannerPhraseWeight, plannerPhraseWeight};
    ngram_model_t *mixed = ngram_model_set_init(configuration, models, const_cast<char **>(names), weights, 2);
    if (!mixed)
        return false;
    const bool added = ps_set_lm(decoder, "mixed", mixed) == 0 && ps_set_search(decoder, "mixed") == 0;
    ngram_model_free(mixed);
    return added;
}

} // namespace

extern "C" Q_DECL_EXPORT std::unique_ptr<talvor::SphinxDecoder>
talvor_sphinx_open_decoder(const QByteArray &acoustic, const QByteArray &languageModel, const QByteArray &dictionary,
                           const QByteArray &plannerModel)
{
    cmd_ln_t *configuration = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm",
                                          languageModel.constData(), "-dict", dictionary.constData(), "-logfn",
                                          "/dev/null", "-remove_silence", "no", "-cmn", "batch", nullptr);
    if (!configuration)
        return nullptr;
    ps_decoder_t *decoder = ps_init(configuration);
    if (decoder && !mixInPlannerPhrases(decoder, configuration, plannerModel)) {
        ps_free(decoder);
        decoder = nullptr;
    }
    cmd_ln_free_r(configuration);
    if (!decoder)
        return nullptr;
    return std::make_unique<talvor::Decoder>(decoder);
}
