#pragma once

#include "ai/models/CancelFlag.h"
#include "audio/speech/SystemSpeechTranscriber.h"
#include "core/Result.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct whisper_context;

namespace talvor {

// The on-device Whisper engine over whisper.cpp: one model file loaded into one context that
// every transcription shares. All model work runs on one worker thread of the engine's own,
// one call at a time. The context is held by shared ownership, so a release while a
// transcription runs frees it only when that call has ended. The library's log reaches ours
// without any recognised text.
class WhisperTranscriber {
public:
    using Segment = SystemSpeechTranscriber::Segment;

    struct TranscriberError {
        enum class Case { ModelLoadFailed, NotLoaded, Cancelled, TranscriptionFailed };
        Case kind = Case::TranscriptionFailed;

        QString description() const;
        bool operator==(const TranscriberError &) const = default;
    };
    using Transcription = Result<QList<Segment>, TranscriberError>;
    // Whole percent of the samples done, on the worker thread.
    using Progress = std::function<void(int percent)>;

    // Blocks of this many samples or fewer give no segments and never reach the model.
    static constexpr qsizetype shortestBlock = 1600;
    static constexpr int sampleRate = 16000;
    // What a large-v3 file's header says.
    static constexpr int largeV3Mels = 128;
    static constexpr int largeV3Vocabulary = 51866;

    WhisperTranscriber();
    // Stops a running transcription at its next step and waits for the worker.
    ~WhisperTranscriber();
    WhisperTranscriber(const WhisperTranscriber &) = delete;
    WhisperTranscriber &operator=(const WhisperTranscriber &) = delete;

    // Loads a ggml Whisper model file of the large-v3 family (128 mel bands, the vocabulary of
    // 100 languages), replacing the loaded one; true when it is ready. A file of another family
    // or one the library cannot read loads nothing. A load that a release overtook ends with
    // false and keeps nothing.
    QFuture<bool> load(QString modelFile);
    // Drops the model; a transcription that holds it finishes first.
    void release();
    bool isLoaded() const;

    // Transcribes 16 kHz mono samples with the loaded model, greedily at temperature 0 without
    // fallbacks, with segment times. `language` is a code such as "en"; none detects it.
    // `cancel` stops the decoding at its next step with Cancelled.
    QFuture<Transcription> transcribe(QList<float> samples, std::optional<QString> language, Progress onProgress = {},
                                      std::shared_ptr<CancelFlag> cancel = {});

    // The text of one segment without its special-token markers ("<|en|>", "<|0.00|>"), trimmed.
    static QString cleanText(const QString &text);

private:
    std::shared_ptr<whisper_context> context() const;

    mutable std::mutex m_lock;
    std::shared_ptr<whisper_context> m_context;
    quint64 m_generation = 0;
    std::shared_ptr<CancelFlag> m_stopAll;
    QThreadPool m_worker;
};

} // namespace talvor
