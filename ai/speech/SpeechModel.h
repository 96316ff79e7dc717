#pragma once

#include "ai/speech/WhisperTranscriber.h"
#include "audio/speech/SystemSpeechTranscriber.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class LocalLLM;
class MemoryPressureWatch;
class MLJobQueue;
class ModelAssets;

// What the speech model service asks of the machine and the model owner; tests replace each.
struct SpeechModelOptions {
    // The installed Whisper model's file, from names, sizes and times only, asked afresh at
    // every check.
    std::function<std::optional<QString>()> installedFile;
    // The file to load, after the copy's changed files were checked against their digests;
    // without it the installed file is loaded as it is.
    std::function<QCoro::Task<std::optional<QString>>()> verifiedFile;
    // Bytes of physical memory.
    std::function<quint64()> physicalMemory;
    // Called before every load, so that the local language model is never loaded beside it.
    std::function<void()> resetLanguageModel;
    // Where the pre-warm shows as a job; the shared list when none.
    MLJobQueue *jobs = nullptr;
    // The recogniser used while no Whisper model is installed, on 16 kHz samples.
    std::function<Result<QList<SystemSpeechTranscriber::Segment>, SystemSpeechTranscriber::TranscriberError>(
        const QList<float> &samples, const std::optional<QString> &language)>
        systemSpeech;

    // The ggml file the catalogue names in the shared model owner's installed speech model,
    // the machine's memory, the shared local language model and PocketSphinx.
    static SpeechModelOptions standard();
};

// The one transcription entry of dictation and meetings: 16 kHz mono samples become timed
// pieces of text with the installed Whisper model, loaded once and kept until released, else
// with the system recogniser. Failures never reach the caller as errors: the list is empty and
// lastError says why. Main thread only; the model work runs on the engine's worker and the
// system recogniser on a worker of its own.
class SpeechModel : public QObject {
    Q_OBJECT

public:
    using Segment = SystemSpeechTranscriber::Segment;
    using SystemAnswer = Result<QList<Segment>, SystemSpeechTranscriber::TranscriberError>;

    // The least memory for loading the model ahead of its first use (16 GiB).
    static constexpr quint64 prewarmMemory = 1ull << 34;

    explicit SpeechModel(SpeechModelOptions options = SpeechModelOptions::standard(), QObject *parent = nullptr);
    ~SpeechModel() override;

    bool isSpeechModelInstalled() const;
    bool isModelReady() const { return m_modelReady; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(std::optional<QString> error);
    quint64 modelGeneration() const { return m_generation; }
    bool isLoading() const { return m_loading; }

    // Loads the model unless it is loaded; every caller meanwhile joins the one load. True
    // when the model is ready afterwards under the generation the call began with.
    QCoro::Task<bool> ensureSpeechModelLoaded();
    // Starts loading in the background, as the job "Preparing model…", when the model is
    // installed, the machine has 16 GiB, and nothing is loaded or loading.
    void prewarmIfPossible();
    // Drops the model and makes a running load stale.
    void releaseSpeechModel();
    // Drops the model whenever the watch reports pressure, at either level.
    void dropOnMemoryPressure(const MemoryPressureWatch &watch);
    // The two models are never in memory together: loading this one resets the language
    // model, and the language model releases this one before it loads.
    void excludeLanguageModel(LocalLLM &languageModel);
    // Drops the model before the model owner removes any installed model.
    void releaseOnModelRemoval(ModelAssets &assets);

    // The text of the samples; the language code is passed on unchanged, none detects it.
    // A failure is the message for the user; lastError is left alone, so that callers running
    // at the same time (a dictation beside a meeting) never see each other's failures.
    QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, std::optional<QString> language);
    // The same, with a failure in lastError and an empty list; every call clears lastError first.
    QCoro::Task<QList<Segment>> transcribeWithSpeechModel(QList<float> samples, std::optional<QString> language);

    // The system recogniser alone, for callers that tell its errors apart; one call at a time
    // on its worker, whoever asks.
    QCoro::Task<SystemAnswer> recogniseWithSystemSpeech(QList<float> samples, std::optional<QString> language);

    // The title of the pre-warm job in the interface language.
    static QString prewarmTitle();

Q_SIGNALS:
    void modelReadyChanged(bool ready);
    void lastErrorChanged();
    // A load ended, whatever its outcome.
    void loadEnded();

private:
    QCoro::Task<> runLoad(quint64 generation);
    void setModelReady(bool ready);

    SpeechModelOptions m_options;
    WhisperTranscriber m_engine;
    QThreadPool m_systemWorker;
    bool m_modelReady = false;
    bool m_loading = false;
    bool m_prewarming = false;
    quint64 m_generation = 0;
    std::optional<QString> m_lastError;
    // Why the latest load failed; none when it succeeded or found no model.
    std::optional<QString> m_loadError;
};

} // namespace talvor
