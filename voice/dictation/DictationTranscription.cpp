/*
 * Turns a stored session into text by reading it window by window, so that a long recording is
 * never in memory whole. Both paths run alike: ask the store for the sample count, leave early
 * when there is too little audio, then read and recognise the ranges from windows() in order and
 * join the pieces. They differ in how an error ends the run: the speech model path gives up the
 * text, the system path keeps what it has. The store and the model are borrowed, and the model may
 * vanish during a wait.
 */
#include "voice/dictation/DictationTranscription.h"

#include "ai/speech/SpeechModel.h"
#include "core/LocalizedText.h"

#include <QPointer>

#include <algorithm>

namespace talvor {

namespace {

// A null flag means that the run cannot be cancelled from outside, which is how VoiceCapture calls
// both paths.
bool cancelled(const std::shared_ptr<CancelFlag> &cancel)
{
    return cancel && cancel->isCancelled();
}

// One space between pieces, whatever space they bring.
std::optional<QString> joined(const QStringList &pieces)
{
    // Pieces of nothing but space are dropped before joining, so they leave no double space: " a
    // ", "  " and "b" give "a b". If nothing remains the result is nullopt, which keeps the rule
    // that a present text is never empty.
    QStringList words;
    for (const QString &piece : pieces)
        if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty())
            words.append(trimmed);
    const QString text = words.join(QLatin1Char(' '));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The message is filled in either way; `recordsOutcome` decides whether a Storage failure goes
// with it or the outcome stays empty.
DictationText storageFailure(const AudioFailure &failure, bool recordsOutcome)
{
    DictationText result;
    result.error = dictationStopReason(failure);
    if (recordsOutcome)
        result.outcome = DictationOutcome{DiagnosticOutcome::Failure, std::nullopt, DiagnosticErrorCategory::Storage};
    return result;
}

} // namespace

QString dictationStopReason(const AudioFailure &failure)
{
    // These two cases get wording of their own because they are ordinary ways for a dictation to
    // end; the text starts in lower case as it follows a colon in the full message.
    if (isStoreError(failure, AudioStoreError::Case::MaximumDurationReached))
        return localized(u"достигнут лимит диктовки 30 минут.", u"the 30-minute dictation limit was reached.");
    if (const auto *sink = std::get_if<AudioSinkError>(&failure); sink && *sink == AudioSinkError::CouldNotKeepUp)
        return localized(u"диск не успевает сохранять аудио.", u"the disk could not keep up with audio capture.");
    return describeAudioFailure(failure);
}

DictationTranscription::DictationTranscription(AudioRecoveryStore &store, qint64 window)
    : m_store(store)
    , m_window(window)
{
}

// The last range is cut to the count. With the standard window, 10000000 samples give 0 to
// 4800000, 4800000 to 9600000 and 9600000 to 10000000; a count of zero gives no range. The window
// must be above zero, or `first` would never advance.
QList<std::pair<qint64, qint64>> DictationTranscription::windows(qint64 count) const
{
    QList<std::pair<qint64, qint64>> ranges;
    for (qint64 first = 0; first < count; first += m_window)
        ranges.append({first, std::min(first + m_window, count)});
    return ranges;
}

DictationOutcome DictationTranscription::outcomeOf(const SystemSpeechTranscriber::TranscriberError &error)
{
    using Case = SystemSpeechTranscriber::TranscriberError::Case;
    switch (error.kind) {
    case Case::LocaleNotInstalled:
    case Case::Unavailable:
        return {DiagnosticOutcome::Failure, DiagnosticErrorCode::SpeechOnDeviceUnavailable,
                DiagnosticErrorCategory::Unavailable};
    case Case::RecognitionFailed:
        break;
    }
    return {DiagnosticOutcome::Failure, DiagnosticErrorCode::SpeechRecognitionFailure,
            DiagnosticErrorCategory::Unexpected};
}

QCoro::Task<DictationText> DictationTranscription::withSpeechModel(AudioSessionHandle session, SpeechModel &model,
                                                                   std::optional<QString> language,
                                                                   std::shared_ptr<CancelFlag> cancel)
{
    // The model is passed by reference but can be destroyed while this coroutine is suspended, so
    // the pointer is tested after a wait before the model is used again.
    QPointer<SpeechModel> alive(&model);
    QCoro::Task<AudioRecoveryStore::Outcome<qint64>> counting = m_store.sessionSampleCount(session);
    const AudioRecoveryStore::Outcome<qint64> count = co_await counting;
    if (!count)
        co_return storageFailure(count.error(), false);
    // Too little audio is no error: the empty result has neither text, message nor outcome, and
    // the caller treats it as no speech.
    if (*count <= WhisperTranscriber::shortestBlock)
        co_return DictationText{};
    QStringList pieces;
    const QList<std::pair<qint64, qint64>> ranges = windows(*count);
    for (qsizetype index = 0; index < ranges.size(); ++index) {
        const qint64 first = ranges[index].first;
        const qint64 end = ranges[index].second;
        if (cancelled(cancel) || !alive)
            co_return DictationText{};
        QCoro::Task<AudioRecoveryStore::Outcome<QList<float>>> reading = m_store.readMixedSamples(session, first, end);
        AudioRecoveryStore::Outcome<QList<float>> samples = co_await reading;
        if (!samples)
            co_return storageFailure(samples.error(), false);
        if (!alive)
            co_return DictationText{};
        QCoro::Task<QList<SpeechModel::Segment>> transcribing =
            model.transcribeWithSpeechModel(std::move(samples).value(), language);
        const QList<SpeechModel::Segment> segments = co_await transcribing;
        // Has to come before lastError() below, which would otherwise read a destroyed model.
        if (!alive)
            co_return DictationText{};
        // A failed window would leave a hole in the text: the run fails and the audio stays.
        if (model.lastError()) {
            DictationText failed;
            failed.error = model.lastError();
            failed.outcome = DictationOutcome{DiagnosticOutcome::Failure, DiagnosticErrorCode::SpeechRecognitionFailure,
                                              DiagnosticErrorCategory::Unexpected};
            co_return failed;
        }
        for (const auto &segment : segments)
            pieces.append(segment.text);
    }
    DictationText result;
    result.text = joined(pieces);
    co_return result;
}

QCoro::Task<DictationText> DictationTranscription::withSystemSpeech(AudioSessionHandle session,
                                                                    SpeechModel &model,
                                                                    std::optional<QString> language,
                                                                    std::shared_ptr<CancelFlag> cancel)
{
    QPointer<SpeechModel> alive(&model);
    QCoro::Task<AudioRecoveryStore::Outcome<qint64>> counting = m_store.sessionSampleCount(session);
    const AudioRecoveryStore::Outcome<qint64> count = co_await counting;
    if (!count)
        co_return storageFailure(count.error(), true);
    QCoro::Task<AudioRecoveryStore::Outcome<qint64>> rating = m_store.sessionSampleRate(session);
    const AudioRecoveryStore::Outcome<qint64> rate = co_await rating;
    if (!rate)
        co_return storageFailure(rate.error(), true);
    // A tenth of a second or less counts as no speech. At 16000 samples a second the bound is
    // 1600: exactly 1600 samples give an empty result, 1601 go on to the recogniser.
    if (*count <= *rate / 10)
        co_return DictationText{};
    QStringList pieces;
    const QList<std::pair<qint64, qint64>> ranges = windows(*count);
    for (qsizetype index = 0; index < ranges.size(); ++index) {
        const qint64 first = ranges[index].first;
        const qint64 end = ranges[index].second;
        if (cancelled(cancel) || !alive)
            co_return DictationText{};
        QCoro::Task<AudioRecoveryStore::Outcome<QList<float>>> reading = m_store.readMixedSamples(session, first, end);
        AudioRecoveryStore::Outcome<QList<float>> samples = co_await reading;
        if (!samples)
            co_return storageFailure(samples.error(), true);
        if (!alive)
            co_return DictationText{};
        // The store keeps every session at 16 kHz, the rate the recogniser is given.
        QCoro::Task<SpeechModel::SystemAnswer> recognising =
            model.recogniseWithSystemSpeech(std::move(samples).value(), language);
        const SpeechModel::SystemAnswer answer = co_await recognising;
        // Text, message and outcome can all be set here. If the first window fails there are no
        // pieces, so joined() gives nullopt and only the error is left.
        if (!answer) {
            // What the earlier windows gave is still handed off.
            co_return DictationText{joined(pieces), answer.error().description(), outcomeOf(answer.error())};
        }
        for (const auto &segment : answer.value())
            pieces.append(segment.text);
    }
    DictationText result;
    result.text = joined(pieces);
    co_return result;
}

} // namespace talvor
