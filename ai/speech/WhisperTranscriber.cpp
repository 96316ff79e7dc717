/*
 * Runs the whisper.cpp library on a single worker thread: loads a model file, decodes blocks of
 * samples and returns cleaned, timed segments. Loads and transcriptions are queued in call order,
 * so a transcription asked for after a load finds that load finished. A release is not queued; it
 * acts at once from the calling thread, and m_lock guards the model pointer and the generation
 * they share. Each transcription holds a shared reference to the model, which keeps it alive
 * through a release. Progress and cancellation reach the library through callbacks on a Decoding
 * object.
 */
#include "ai/speech/WhisperTranscriber.h"

#include "ai/speech/SpeechLog.h"
#include "core/LocalizedText.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent>

#include <whisper.h>

#include <algorithm>

namespace talvor {

namespace {

// Errors and warnings only: the library's information lines can carry decoded tokens.
void logFromWhisper(ggml_log_level level, const char *text, void *)
{
    if (level == GGML_LOG_LEVEL_ERROR)
        qCWarning(speechLog).noquote() << QString::fromUtf8(text).trimmed();
    else if (level == GGML_LOG_LEVEL_WARN)
        qCInfo(speechLog).noquote() << QString::fromUtf8(text).trimmed();
}

// The library has one log function for the whole process, so it is set once however many
// transcribers exist.
void routeLog()
{
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(logFromWhisper, nullptr); });
}

// The state of one transcription, handed to the library's callbacks as a plain pointer; it must
// outlive the whisper_full call that uses it.
struct Decoding {
    std::shared_ptr<CancelFlag> cancel;
    std::shared_ptr<CancelFlag> stopAll;
    WhisperTranscriber::Progress onProgress;
    int lastPercent = -1;

    // Either flag stops the work: the caller's own, which may be null, or the transcriber's, which
    // its destructor sets and which must not be null.
    bool stopped() const { return (cancel && cancel->isCancelled()) || stopAll->isCancelled(); }
};

// The library asks this during its computation; true makes it give up.
bool abortDecoding(void *data)
{
    return static_cast<const Decoding *>(data)->stopped();
}

// Passes on rising values only: 40, 40, 35, 60 reaches the caller as 40, 60. As lastPercent starts
// at -1, a first report of 0 gets through. It runs on the worker thread, and so does the caller's
// function.
void reportProgress(whisper_context *, whisper_state *, int percent, void *data)
{
    auto *decoding = static_cast<Decoding *>(data);
    percent = std::clamp(percent, 0, 100);
    if (decoding->onProgress && percent > decoding->lastPercent) {
        decoding->lastPercent = percent;
        decoding->onProgress(percent);
    }
}

// The result keeps pointers into both arguments and owns neither, so the language bytes and the
// Decoding must stay alive and in place until whisper_full returns.
whisper_full_params decodingParameters(const QByteArray &language, Decoding &decoding)
{
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // At least one thread and at most eight: 4 processors give 4, 16 give 8.
    params.n_threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    params.translate = false;
    params.no_timestamps = false;
    params.token_timestamps = false;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.language = language.isEmpty() ? "auto" : language.constData();
    // With true the library would stop after naming the language; "auto" above already detects it
    // and then goes on to transcribe.
    params.detect_language = false;
    params.suppress_blank = false;
    params.temperature = 0.0f;
    // No decoding is ever repeated at a higher temperature.
    params.temperature_inc = 0.0f;
    params.greedy.best_of = 1;
    params.entropy_thold = 2.4f;
    params.logprob_thold = -1.0f;
    params.no_speech_thold = 0.6f;
    params.progress_callback = reportProgress;
    params.progress_callback_user_data = &decoding;
    params.abort_callback = abortDecoding;
    params.abort_callback_user_data = &decoding;
    return params;
}

} // namespace

QString WhisperTranscriber::TranscriberError::description() const
{
    switch (kind) {
    case Case::ModelLoadFailed:
        return localized(u"Не удалось загрузить модель Whisper. Скачайте её заново в разделе «Модели ИИ».",
                         u"The Whisper model could not be loaded. Download it again in AI Models.");
    case Case::NotLoaded:
        return localized(u"Модель Whisper не загружена.", u"The Whisper model is not loaded.");
    case Case::Cancelled:
        return localized(u"Распознавание речи остановлено.", u"Speech recognition was stopped.");
    case Case::TranscriptionFailed:
        return localized(u"Модель Whisper не смогла распознать запись.",
                         u"The Whisper model could not transcribe the recording.");
    }
    return {};
}

WhisperTranscriber::WhisperTranscriber()
    : m_stopAll(std::make_shared<CancelFlag>())
{
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("whisper"));
}

WhisperTranscriber::~WhisperTranscriber()
{
    // Cancelling comes first, so that a running decode aborts and queued transcriptions return
    // early. The wait is then needed because the queued work uses this object's members.
    m_stopAll->cancel();
    m_worker.waitForDone();
}

QFuture<bool> WhisperTranscriber::load(QString modelFile)
{
    // Read when the load is asked for, not when the worker gets to it, so that a release in
    // between counts. Asked for under generation 3 and finished under 4, the model is dropped and
    // the result is false.
    const quint64 generation = [this] {
        const std::lock_guard guard(m_lock);
        return m_generation;
    }();
    return QtConcurrent::run(&m_worker, [this, modelFile, generation] {
        routeLog();
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = false;
        whisper_context *loaded = whisper_init_from_file_with_params(QFile::encodeName(modelFile).constData(), params);
        // Takes ownership at once, so every return below frees the model. The deleter tests for
        // null because a shared_ptr built from a null pointer with a deleter still calls it.
        std::shared_ptr<whisper_context> context(loaded, [](whisper_context *c) {
            if (c)
                whisper_free(c);
        });
        if (!loaded) {
            qCWarning(speechLog) << "The Whisper model file could not be loaded";
        } else if (whisper_model_n_mels(loaded) != largeV3Mels || whisper_model_n_vocab(loaded) != largeV3Vocabulary) {
            // Decoding settings and the languages offered are those of this family.
            qCWarning(speechLog) << "The Whisper model file is not of the large-v3 family:" << whisper_model_n_mels(loaded)
                                 << "mel bands," << whisper_model_n_vocab(loaded) << "tokens";
            return false;
        }
        // Declared after context and so destroyed before it: a stale model is freed once the lock
        // is open, and nobody waits for that.
        const std::lock_guard guard(m_lock);
        // A release after the call made this load stale.
        if (!loaded || generation != m_generation)
            return false;
        m_context = std::move(context);
        return true;
    });
}

void WhisperTranscriber::release()
{
    // Declared before the guard, so it is destroyed after the lock opens. If this was the last
    // reference, the model is freed here, on the calling thread; otherwise the running
    // transcription frees it when it ends.
    std::shared_ptr<whisper_context> dropped;
    const std::lock_guard guard(m_lock);
    ++m_generation;
    dropped.swap(m_context);
}

bool WhisperTranscriber::isLoaded() const
{
    return context() != nullptr;
}

// Returns a counted copy taken under the lock, so the model cannot be freed while the caller uses
// it.
std::shared_ptr<whisper_context> WhisperTranscriber::context() const
{
    const std::lock_guard guard(m_lock);
    return m_context;
}

QFuture<WhisperTranscriber::Transcription> WhisperTranscriber::transcribe(QList<float> samples,
                                                                           std::optional<QString> language,
                                                                           Progress onProgress,
                                                                           std::shared_ptr<CancelFlag> cancel)
{
    return QtConcurrent::run(&m_worker, [this, samples = std::move(samples), language, onProgress,
                                         cancel]() -> Transcription {
        // Tested before the model is looked up, so a block this short gives an empty list even
        // when nothing is loaded.
        if (samples.size() <= shortestBlock)
            return QList<Segment>{};
        // Held for the whole call: a release meanwhile frees the model afterwards.
        const std::shared_ptr<whisper_context> model = context();
        if (!model)
            return Failure{TranscriberError{TranscriberError::Case::NotLoaded}};
        Decoding decoding{cancel, m_stopAll, onProgress, -1};
        if (decoding.stopped())
            return Failure{TranscriberError{TranscriberError::Case::Cancelled}};
        // Without a language this is empty, which decodingParameters turns into "auto". It is a
        // named variable because params points into its bytes.
        const QByteArray code = language.value_or(QString()).toLatin1();
        const whisper_full_params params = decodingParameters(code, decoding);
        const int status = whisper_full(model.get(), params, samples.constData(), static_cast<int>(samples.size()));
        // Asked before the status, because an aborted decode also returns an error status and
        // would otherwise be reported as a failed transcription. A cancel that arrives just as
        // decoding ends discards the finished text too.
        if (decoding.stopped())
            return Failure{TranscriberError{TranscriberError::Case::Cancelled}};
        if (status != 0) {
            qCWarning(speechLog) << "Whisper decoding failed with status" << status;
            return Failure{TranscriberError{TranscriberError::Case::TranscriptionFailed}};
        }
        QList<Segment> segments;
        const int count = whisper_full_n_segments(model.get());
        for (int i = 0; i < count; ++i) {
            const QString text = cleanText(QString::fromUtf8(whisper_full_get_segment_text(model.get(), i)));
            // A segment with nothing but markers or spaces is left out, so the list can be shorter
            // than count. For the others, a start of 250 becomes 2.5 seconds.
            if (text.isEmpty())
                continue;
            // The library counts in hundredths of a second.
            segments.append({text, whisper_full_get_segment_t0(model.get(), i) / 100.0,
                             whisper_full_get_segment_t1(model.get(), i) / 100.0});
        }
        // Makes sure a successful run ends at 100; if the library has already reported 100, the
        // caller does not hear it twice.
        reportProgress(nullptr, nullptr, 100, &decoding);
        return segments;
    });
}

// Removes markers of the form <|...|> and then the outer spaces: "<|0.00|> Hello<|2.40|>" becomes
// "Hello".
QString WhisperTranscriber::cleanText(const QString &text)
{
    static const QRegularExpression markers(QStringLiteral("<\\|[^|]*\\|>"));
    QString cleaned = text;
    cleaned.remove(markers);
    return cleaned.trimmed();
}

} // namespace talvor
