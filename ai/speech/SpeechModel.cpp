/*
 * Turns sound samples into timed text, with the Whisper engine when a model file is installed and
 * with the system recogniser otherwise. A request goes through transcribe, which chooses the
 * recogniser, drops silence, waits for the model and then hands the samples to the engine's
 * worker. Callers that need the model at the same time share one load and are woken by loadEnded.
 * m_generation ties this together: a release raises it, and a load begun under an older number
 * then leaves the state alone. Coroutines that use members after a wait first check a QPointer,
 * since the object may be gone.
 */
#include "ai/speech/SpeechModel.h"

#include "ai/jobs/MLJobQueue.h"
#include "ai/models/InstalledModelFile.h"
#include "ai/models/ModelAssets.h"
#include "ai/runtime/LocalLLM.h"
#include "audio/speech/SpeechActivity.h"
#include "core/LocalizedText.h"
#include "platform/memorypressure/MemoryPressureWatch.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <utility>

namespace talvor {

SpeechModelOptions SpeechModelOptions::standard()
{
    SpeechModelOptions options;
    options.installedFile = [] { return installedModelFile(ModelAssets::shared(), ModelID::WhisperLargeV3Turbo); };
    options.verifiedFile = [] { return verifiedInstalledModelFile(ModelAssets::shared(), ModelID::WhisperLargeV3Turbo); };
    options.physicalMemory = &LocalLLM::systemPhysicalMemory;
    options.resetLanguageModel = [] { LocalLLM::shared().reset(true); };
    // The function below shares ownership of this one recogniser, so it lives as long as any copy
    // of the options that holds the function.
    auto recogniser = std::make_shared<SystemSpeechTranscriber>();
    options.systemSpeech = [recogniser](const QList<float> &samples, const std::optional<QString> &language) {
        return recogniser->transcribe(samples, WhisperTranscriber::sampleRate, language);
    };
    return options;
}

SpeechModel::SpeechModel(SpeechModelOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_systemWorker.setMaxThreadCount(1);
    m_systemWorker.setObjectName(QStringLiteral("system-speech"));
}

SpeechModel::~SpeechModel()
{
    m_systemWorker.waitForDone();
}

QString SpeechModel::prewarmTitle()
{
    return localized(u"Подготовка модели…", u"Preparing model…");
}

// Without an installedFile function the model counts as not installed, which sends transcribe to
// the system recogniser.
bool SpeechModel::isSpeechModelInstalled() const
{
    return m_options.installedFile && m_options.installedFile().has_value();
}

void SpeechModel::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}

void SpeechModel::setModelReady(bool ready)
{
    if (ready == m_modelReady)
        return;
    m_modelReady = ready;
    Q_EMIT modelReadyChanged(ready);
}

// Joins the running load or starts one, then waits until that load ends or the generation moves
// on. If the call began under generation 3 and a release made it 4, the answer is false, even when
// a newer load has since made the model ready.
QCoro::Task<bool> SpeechModel::ensureSpeechModelLoaded()
{
    const quint64 generation = m_generation;
    if (m_modelReady)
        co_return true;
    if (!m_loading) {
        // Set before anything else happens, so that a call arriving from now on joins this load
        // and starts no second one.
        m_loading = true;
        if (m_options.resetLanguageModel)
            m_options.resetLanguageModel();
        // The coroutine runs at once up to its first wait and goes on after the task object is
        // destroyed; its end is seen through loadEnded, not through the task.
        QCoro::Task<> detached = runLoad(generation);
        Q_UNUSED(detached);
    }
    QPointer<SpeechModel> self(this);
    // The state is tested before the wait because runLoad can finish without suspending, for
    // instance when there is no file to load. Its loadEnded has then already been emitted, and
    // waiting for it would hang.
    while (self && m_loading && m_generation == generation) {
        auto ended = qCoro(this, &SpeechModel::loadEnded);
        co_await ended;
    }
    co_return self && m_modelReady && m_generation == generation;
}

QCoro::Task<> SpeechModel::runLoad(quint64 generation)
{
    QPointer<SpeechModel> self(this);
    // Cleared at the start, so that an error left by an earlier load is not reported for this one.
    m_loadError.reset();
    // A copy counted as installed that then fails its check is a load that failed: a caller
    // that took the silence for speech nobody said would keep a transcript without it.
    const bool checkedCopy = m_options.verifiedFile && isSpeechModelInstalled();
    std::optional<QString> file;
    if (m_options.verifiedFile) {
        QCoro::Task<std::optional<QString>> verifying = m_options.verifiedFile();
        file = co_await verifying;
        // A release has already cleared m_loading and emitted loadEnded. A newer load may be
        // running by now, and changing the state here would end that one instead.
        if (!self || generation != m_generation)
            co_return;
    } else if (m_options.installedFile) {
        file = m_options.installedFile();
    }
    // A file gone since the installed check is a model not found, not one that failed to load.
    if (file && !QFileInfo::exists(*file))
        file.reset();
    bool loaded = false;
    if (file) {
        QFuture<bool> loading = m_engine.load(*file);
        loaded = co_await loading;
    }
    // A release meanwhile ended this load already; the engine kept nothing of it.
    if (!self || generation != m_generation)
        co_return;
    // The state is settled before loadEnded is emitted at the end, because the callers it wakes
    // read m_loading and m_modelReady straight away.
    m_loading = false;
    if (loaded) {
        setLastError(std::nullopt);
        setModelReady(true);
    } else {
        // A missing model says nothing here; its caller reports that in its own words.
        if (file || checkedCopy) {
            m_loadError = WhisperTranscriber::TranscriberError{WhisperTranscriber::TranscriberError::Case::ModelLoadFailed}
                              .description();
            setLastError(m_loadError);
        }
        setModelReady(false);
    }
    Q_EMIT loadEnded();
}

// Does nothing unless every condition holds. The memory must reach 2^34 = 17,179,869,184 bytes, so
// a machine that reports 17,000,000,000 waits for the first real use instead.
void SpeechModel::prewarmIfPossible()
{
    if (!isSpeechModelInstalled() || !m_options.physicalMemory || m_options.physicalMemory() < prewarmMemory
        || m_modelReady || m_loading || m_prewarming)
        return;
    // Stays set until the job has ended, whatever its outcome, so that repeated calls do not add a
    // second job. m_loading alone would not do, as it is set only once the job's body runs.
    m_prewarming = true;
    MLJobQueue &jobs = m_options.jobs ? *m_options.jobs : MLJobQueue::shared();
    // The pointer and the queue are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while the closure object is destroyed at the end of this statement.
    QCoro::Task<> detached = [](QPointer<SpeechModel> self, MLJobQueue &jobs) -> QCoro::Task<> {
        QCoro::Task<bool> job = jobs.run(prewarmTitle(), MLJobQueue::Kind::Transcription,
                                         [self](JobScope) -> QCoro::Task<bool> {
                                             if (!self)
                                                 co_return false;
                                             QCoro::Task<bool> loading = self->ensureSpeechModelLoaded();
                                             const bool ready = co_await loading;
                                             co_return ready;
                                         });
        co_await job;
        if (self)
            self->m_prewarming = false;
    }(QPointer<SpeechModel>(this), jobs);
    Q_UNUSED(detached);
}

// Takes effect at once, without waiting for the worker. Callers waiting for a load wake up, find
// another generation and get false; a transcription that already holds the model finishes with it.
void SpeechModel::releaseSpeechModel()
{
    // Raised before any signal goes out, so that whatever runs in response already sees the old
    // load as stale.
    ++m_generation;
    m_engine.release();
    // Remembers whether a load was running, since only then is there an end to announce; the stale
    // runLoad returns without emitting loadEnded itself.
    const bool wasLoading = std::exchange(m_loading, false);
    setModelReady(false);
    if (wasLoading)
        Q_EMIT loadEnded();
}

QCoro::Task<SpeechModel::SystemAnswer> SpeechModel::recogniseWithSystemSpeech(QList<float> samples,
                                                                             std::optional<QString> language)
{
    if (!m_options.systemSpeech)
        co_return Failure{SystemSpeechTranscriber::TranscriberError{SystemSpeechTranscriber::TranscriberError::Case::Unavailable, {}}};
    // The worker gets its own copies of the function, the samples and the language, so it never
    // reads members that belong to the main thread.
    QFuture<SystemAnswer> recognising = QtConcurrent::run(
        &m_systemWorker, [recognise = m_options.systemSpeech, samples = std::move(samples), language] {
            return recognise(samples, language);
        });
    SystemAnswer answer = co_await recognising;
    co_return answer;
}

void SpeechModel::dropOnMemoryPressure(const MemoryPressureWatch &watch)
{
    connect(&watch, &MemoryPressureWatch::pressure, this, [this] { releaseSpeechModel(); });
}

// Sets one hook on each side, replacing the resetLanguageModel from the options. Both hold weak
// pointers, since neither model owns the other and either may be destroyed first.
void SpeechModel::excludeLanguageModel(LocalLLM &languageModel)
{
    QPointer<LocalLLM> other(&languageModel);
    m_options.resetLanguageModel = [other] {
        if (other)
            other->reset(true);
    };
    languageModel.setBeforeLoad([self = QPointer<SpeechModel>(this)] {
        if (self)
            self->releaseSpeechModel();
    });
}

void SpeechModel::releaseOnModelRemoval(ModelAssets &assets)
{
    assets.addModelRelease([self = QPointer<SpeechModel>(this)] {
        if (self)
            self->releaseSpeechModel();
    });
}

QCoro::Task<Result<QList<SpeechModel::Segment>, QString>> SpeechModel::transcribe(QList<float> samples,
                                                                                  std::optional<QString> language)
{
    using Outcome = Result<QList<Segment>, QString>;
    // Needed because the load below may outlast this object; m_loadError and m_engine may be
    // touched only after the check.
    QPointer<SpeechModel> self(this);
    if (!isSpeechModelInstalled()) {
        QCoro::Task<SystemAnswer> recognising = recogniseWithSystemSpeech(std::move(samples), language);
        SystemAnswer answer = co_await recognising;
        if (!answer)
            co_return Outcome(Failure{answer.error().description()});
        co_return Outcome(std::move(answer).value());
    }
    // The model too hears words in silence: a silent block is no speech.
    if (samples.size() <= WhisperTranscriber::shortestBlock
        || !SpeechActivity::holdsSound(samples, WhisperTranscriber::sampleRate))
        co_return Outcome(QList<Segment>());
    // Reached only with sound in the samples, so a silent block never causes a load.
    QCoro::Task<bool> loading = ensureSpeechModelLoaded();
    // When this is false, m_loadError decides: a set error becomes a failure, no error becomes an
    // empty list.
    const bool ready = co_await loading;
    if (!self)
        co_return Outcome(QList<Segment>());
    // A model that is missing or a load that a release overtook says nothing.
    if (!ready)
        co_return m_loadError ? Outcome(Failure{*m_loadError}) : Outcome(QList<Segment>());
    QFuture<WhisperTranscriber::Transcription> transcribing = m_engine.transcribe(std::move(samples), language);
    const WhisperTranscriber::Transcription result = co_await transcribing;
    if (!result)
        co_return Outcome(Failure{result.error().description()});
    co_return Outcome(result.value());
}

QCoro::Task<QList<SpeechModel::Segment>> SpeechModel::transcribeWithSpeechModel(QList<float> samples,
                                                                                 std::optional<QString> language)
{
    QPointer<SpeechModel> self(this);
    setLastError(std::nullopt);
    QCoro::Task<Result<QList<Segment>, QString>> transcribing = transcribe(std::move(samples), std::move(language));
    Result<QList<Segment>, QString> result = co_await transcribing;
    if (!result) {
        // The failure is recorded only while the object still exists; the caller gets the empty
        // list either way.
        if (self)
            setLastError(result.error());
        co_return QList<Segment>();
    }
    co_return std::move(result).value();
}

} // namespace talvor
