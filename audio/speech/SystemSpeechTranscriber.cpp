/*
 * Turns samples into timed text: it checks the input and the model files, opens the decoder once
 * and keeps it, selects the grammar or the language model, then recognises the audio piece by
 * piece. Long audio is cut at quiet spots, and a piece without sound is skipped. The words of the
 * others are grouped by speechSegments and shifted from the piece's time to the recording's. A
 * failing step ends the call with an error, and segments found so far are not returned.
 */
#include "audio/speech/SystemSpeechTranscriber.h"

#include "audio/speech/SpeechActivity.h"
#include "audio/speech/SpeechRuns.h"

#include "audio/speech/internal/SphinxModule.h"
#include "core/LocalizedText.h"
#include "core/ProgramModule.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Outside any namespace, as the resource's own start-up function is.
static void initialisePlannerResource()
{
    Q_INIT_RESOURCE(talvor_audio_speech);
}

namespace talvor {

namespace {

using Case = SystemSpeechTranscriber::TranscriberError::Case;

// The quietest 0.1 s frame of [from, to): where a long recording is cut.
qint64 quietestCut(const QList<float> &samples, qint64 from, qint64 to, double sampleRate)
{
    const qint64 frame = std::max<qint64>(1, qint64(sampleRate / 10));
    // A range shorter than one frame has nothing to compare, so the cut stays at its end.
    if (to - from < frame)
        return to;
    qint64 best = to;
    float bestEnergy = 0;
    for (qint64 start = from; start + frame <= to; start += frame) {
        float energy = 0;
        for (qint64 index = start; index < start + frame; ++index)
            energy += samples[index] * samples[index];
        // No frame starts at the range's end, so best still being there means none was measured
        // yet. Of equally quiet frames the earliest wins.
        if (best == to || energy < bestEnergy) {
            best = start;
            bestEnergy = energy;
        }
    }
    // The cut falls in the middle of the quietest frame.
    return best + frame / 2;
}

bool isWord(const QByteArray &text)
{
    // The decoder also returns sentence marks and fillers such as "<s>", "<sil>" and "[NOISE]",
    // which must not reach the transcript.
    return !text.isEmpty() && !text.startsWith('<') && !text.startsWith('[') && text != "++NOISE++";
}

// The planner's phrases as a language model file for the decoder, kept while `folder` lives;
// none when it cannot be written.
std::optional<QString> plannerModelIn(const QTemporaryDir &folder)
{
    // The copy below reads from this resource, so it has to be registered first.
    initialisePlannerResource();
    const QString path = folder.filePath(u"planner.lm"_s);
    // The decoder opens its models by file path and cannot read a Qt resource, hence the copy on
    // disk.
    if (!folder.isValid() || !QFile::copy(u":/talvor/speech/planner.lm"_s, path))
        return std::nullopt;
    return path;
}

// The module's decoder maker, loaded at the first recognition; none when it cannot be loaded.
SphinxOpenDecoder *moduleDecoders()
{
    // Initialised once per process: later calls get the same answer, a null one included.
    static SphinxOpenDecoder *const open = [] {
        Result<SphinxOpenDecoder *, QString> entry =
            programModuleFunction<SphinxOpenDecoder>(QStringLiteral(TALVOR_SPHINX_MODULE_PATH), sphinxOpenDecoderEntry);
        return entry ? entry.value() : nullptr;
    }();
    return open;
}

} // namespace

// The PocketSphinx decoder over the model, made on first use.
class SystemSpeechTranscriber::Decoder {
public:
    std::unique_ptr<SphinxDecoder> decoder;
};

// Only RecognitionFailed uses the detail, and returns it as it stands; the other cases have a
// fixed localized text.
QString SystemSpeechTranscriber::TranscriberError::description() const
{
    switch (kind) {
    case Case::LocaleNotInstalled:
        return localized(u"Встроенное распознавание речи не установлено для этого языка. Установите для него данные "
                         u"распознавания речи либо скачайте локальную модель Whisper в разделе «Модели ИИ».",
                         u"Built-in speech recognition is not installed for this language. Install its speech "
                         u"recognition data, or download the local Whisper model in AI Models.");
    case Case::Unavailable:
        return localized(u"Встроенное распознавание речи сейчас недоступно. Попробуйте ещё раз через минуту.",
                         u"Built-in speech recognition is unavailable right now. Try again in a minute.");
    case Case::RecognitionFailed:
        return detail;
    }
    return {};
}

// Only an empty holder is made here; no model file is touched before transcribe().
SystemSpeechTranscriber::SystemSpeechTranscriber(QString modelFolder)
    : m_modelFolder(std::move(modelFolder)), m_decoder(std::make_unique<Decoder>())
{
}

// Defined here because the unique_ptr can destroy Decoder only where the class is complete.
SystemSpeechTranscriber::~SystemSpeechTranscriber() = default;

// The ranges follow one another without gap or overlap and cover all the samples. For 60 s at 16
// kHz the first cut is sought between samples 656000 and 720000 (41 s to 45 s), and the second
// piece takes the rest.
QList<std::pair<qint64, qint64>> SystemSpeechTranscriber::pieceRanges(const QList<float> &samples, double sampleRate)
{
    const qint64 count = samples.size();
    const qint64 longest = qint64(sampleRate * 45);
    const qint64 window = qint64(sampleRate * 4);
    QList<std::pair<qint64, qint64>> pieces;
    if (count <= longest)
        return {{0, count}};
    for (qint64 start = 0; start < count;) {
        const qint64 nominal = start + longest;
        qint64 end = nominal >= count ? count
                                      : (longest > window ? quietestCut(samples, nominal - window, nominal, sampleRate)
                                                          : nominal);
        // Each piece takes at least one sample. With a rate so low that the longest piece rounds
        // to 0 samples, the loop would otherwise never advance.
        end = std::max(end, start + 1);
        pieces.append({start, end});
        start = end;
    }
    return pieces;
}

Result<QList<SystemSpeechTranscriber::Segment>, SystemSpeechTranscriber::TranscriberError>
SystemSpeechTranscriber::transcribe(const QList<float> &samples, double sampleRate,
                                    const std::optional<QString> &language, const std::optional<QString> &grammar)
{
    // This comes before the language and model checks, so very short audio gives an empty result
    // even where those would fail.
    if (samples.size() <= qint64(sampleRate / 10))
        return QList<Segment>();
    // The one model installed is US English.
    if (language && *language != u"en"_s)
        return Failure{TranscriberError{Case::LocaleNotInstalled, {}}};
    const QDir model(m_modelFolder);
    const QString acoustic = model.filePath(u"en-us"_s);
    const QString languageModel = model.filePath(u"en-us.lm.bin"_s);
    const QString dictionary = model.filePath(u"cmudict-en-us.dict"_s);
    if (!QFileInfo(acoustic).isDir() || !QFileInfo::exists(languageModel) || !QFileInfo::exists(dictionary))
        return Failure{TranscriberError{Case::LocaleNotInstalled, {}}};
    if (sampleRate != 16000)
        return Failure{TranscriberError{Case::RecognitionFailed, u"Only 16 kHz audio can be recognised."_s}};

    // The decoder is stored only when opening succeeds; after a failure the next call tries again.
    if (!m_decoder->decoder) {
        SphinxOpenDecoder *open = moduleDecoders();
        if (!open)
            return Failure{TranscriberError{Case::Unavailable, {}}};
        // The folder and the phrase file in it are deleted at the end of this block. The module
        // has read the file by the time open() returns.
        const QTemporaryDir folder;
        const std::optional<QString> plannerModel = plannerModelIn(folder);
        if (!plannerModel)
            return Failure{TranscriberError{Case::Unavailable, {}}};
        m_decoder->decoder = open(QFile::encodeName(acoustic), QFile::encodeName(languageModel), QFile::encodeName(dictionary),
                                  QFile::encodeName(*plannerModel));
        if (!m_decoder->decoder)
            return Failure{TranscriberError{Case::Unavailable, {}}};
    }
    SphinxDecoder &decoder = *m_decoder->decoder;
    // The decoder outlives the call and keeps its last search, so each call selects its own.
    // Without this, a call without a grammar would still hear only the sentences of an earlier
    // one.
    if (grammar) {
        if (!decoder.useGrammar(grammar->toUtf8()))
            return Failure{TranscriberError{Case::RecognitionFailed, u"The grammar cannot be read."_s}};
    } else if (!decoder.useLanguageModel()) {
        return Failure{TranscriberError{Case::Unavailable, {}}};
    }

    QList<Segment> segments;
    const int framesPerSecond = decoder.framesPerSecond();
    for (const auto &[first, end] : pieceRanges(samples, sampleRate)) {
        if (!SpeechActivity::holdsSound(samples, sampleRate, first, end))
            continue;
        std::vector<short> pcm(size_t(end - first));
        for (qint64 index = first; index < end; ++index) {
            // NaN is replaced before the conversion, since clamping lets it through and it has no
            // integer value. The clamp keeps the product within a short: 1.0 becomes 32767, 0.5
            // becomes 16384 and -1.0 becomes -32767.
            const float value = std::isnan(samples[index]) ? 0.0f : std::clamp(samples[index], -1.0f, 1.0f);
            pcm[size_t(index - first)] = short(std::lround(value * 32767.0f));
        }
        const std::optional<QList<SphinxWord>> words = decoder.recognize(pcm);
        if (!words)
            return Failure{TranscriberError{Case::RecognitionFailed, u"Speech recognition failed."_s}};
        QList<SpeechRun> runs;
        for (const SphinxWord &word : *words) {
            if (!isWord(word.text))
                continue;
            // Alternative pronunciations are spelled "word(2)".
            const QString spelled = QString::fromUtf8(word.text).section(u'(', 0, 0);
            // speechSegments joins runs without a separator, so each word after the first brings
            // its own space. The end frame is inclusive, hence the + 1: at 100 frames per second,
            // frames 20 to 49 last from 0.2 s to 0.5 s.
            runs.append({runs.isEmpty() ? spelled : u' ' + spelled,
                         std::pair(double(word.startFrame) / framesPerSecond, double(word.endFrame + 1) / framesPerSecond)});
        }
        // Without this, speechSegments would answer an empty list with one empty segment over the
        // whole piece.
        if (runs.isEmpty())
            continue;
        // Word times count from the start of the piece. In a piece that begins at sample 656800 of
        // 16 kHz audio, 41.05 s in, a word at 0.5 s is reported at 41.55 s.
        const double offset = double(first) / sampleRate;
        const double pieceSeconds = double(end - first) / sampleRate;
        for (Segment segment : speechSegments(runs, 0, pieceSeconds)) {
            if (segment.text.isEmpty())
                continue;
            segment.start += offset;
            segment.end += offset;
            segments.append(std::move(segment));
        }
    }
    return segments;
}

} // namespace talvor
