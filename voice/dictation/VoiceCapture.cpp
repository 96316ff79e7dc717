/*
 * Takes a dictation from microphone to text: start() records into a store session,
 * stopAndTranscribe() closes the session and has it recognised, and the text leaves as a handoff
 * that is later committed, abandoned or expired. Nearly every step waits on the store, the
 * recorder or a model, so cancel() or destruction can come in between. A run therefore carries a
 * token and checks it after waiting; once the token is no longer held, the state belongs to
 * someone else and the run just tidies up its own session. Except after a commit or a failed
 * start, the audio is kept for recovery.
 */
#include "voice/dictation/VoiceCapture.h"

#include "ai/jobs/MLJobQueue.h"
#include "ai/speech/SpeechModel.h"
#include "core/LocalizedText.h"
#include "diagnostics/DiagnosticsCenter.h"

#include <QPointer>

#include <tuple>
#include <utility>

namespace talvor {

namespace {

using StoreCase = AudioStoreError::Case;

QString transcriptionJobTitle()
{
    return localized(u"Транскрипция диктовки", u"Dictation transcription");
}

} // namespace

QString VoiceCapture::stoppedMessage(const QString &reason)
{
    return localized(u"Запись остановлена: ", u"Recording stopped: ") + reason
           + localized(u" Аудио сохранено для восстановления.", u" The audio was kept for recovery.");
}

QString VoiceCapture::stoppedEarlyMessage(const QString &reason)
{
    return localized(u"Запись была остановлена досрочно: ", u"Recording stopped early: ") + reason
           + localized(u" Расшифровываю сохранённую часть.", u" Transcribing the saved part.");
}

QString VoiceCapture::noSpeechMessage()
{
    return localized(u"Речь не распознана. Запись сохранена — её можно восстановить в панели встреч.",
                     u"No speech was recognized. The recording was kept for recovery in the meeting panel.");
}

QString VoiceCapture::sessionTitle()
{
    return localized(u"Диктовка", u"Dictation");
}

// m_store is chosen from m_options, not from the parameter, which has been moved from by then;
// m_options must therefore be initialised first. The error line is kept by the model, so its
// change signal is passed on as this object's own.
VoiceCapture::VoiceCapture(VoiceCaptureOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_store(m_options.store ? *m_options.store : AudioRecoveryStore::shared())
{
    Q_ASSERT(m_options.model);
    m_monitor.setInterval(m_options.monitorPeriod);
    connect(&m_monitor, &QTimer::timeout, this, &VoiceCapture::checkRecording);
    connect(m_options.model, &SpeechModel::lastErrorChanged, this, &VoiceCapture::lastErrorChanged);
}

VoiceCapture::~VoiceCapture() = default;

const std::optional<QString> &VoiceCapture::lastError() const
{
    return m_options.model->lastError();
}

void VoiceCapture::setLastError(std::optional<QString> error)
{
    m_options.model->setLastError(std::move(error));
}

qint64 VoiceCapture::recordedSamples() const
{
    const std::shared_ptr<AudioChunkSink> sink = m_recorder.currentSink();
    return sink ? sink->enqueuedSamples() : 0;
}

// The new state is stored before the signal goes out, so a slot that asks for the state sees the
// new one. Setting the same state again is silent, which lets cancel() run when idle without a
// signal.
void VoiceCapture::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Opens a session, then a track, then the recorder, and becomes Recording only if all three worked
// and the token still holds. Otherwise it undoes what was made in reverse order: recorder, sink,
// session. A call in any state but Idle does nothing.
QCoro::Task<> VoiceCapture::start()
{
    if (m_state != State::Idle)
        co_return;
    QPointer<VoiceCapture> self(this);
    const bool modelInstalled = m_options.model->isSpeechModelInstalled();
    const QUuid token = QUuid::createUuid();
    m_token = token;
    setState(State::Starting);
    setLastError(std::nullopt);
    // The desktop asks no microphone permission of its own: a refused device fails the recorder.
    AudioRecoveryStore &store = m_store;
    QCoro::Task<AudioRecoveryStore::Outcome<AudioSessionHandle>> opening =
        store.beginSession(AudioSessionKind::Dictation, sessionTitle(), 1, sessionSeconds);
    const AudioRecoveryStore::Outcome<AudioSessionHandle> session = co_await opening;
    std::optional<AudioFailure> failure;
    std::shared_ptr<AudioChunkSink> sink;
    if (!session) {
        failure = session.error();
    } else {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> track =
            store.beginTrack(AudioTrackKind::Microphone, *session, 0);
        const AudioRecoveryStore::Outcome<void> begun = co_await track;
        if (!begun)
            failure = begun.error();
        else
            sink = std::make_shared<AudioChunkSink>(*session, AudioTrackKind::Microphone, store, sessionSamples);
    }
    // A cancel may come while the store or the sound server is busy: the start then undoes
    // quietly what it made.
    const auto current = [&self, this, &token] { return self && holds(token); };
    bool capturing = false;
    // If the run was cancelled while the store was opening the session, the microphone is never
    // started.
    if (!failure && current()) {
        QCoro::Task<Result<void, AudioFailure>> starting = m_recorder.start(sink);
        const Result<void, AudioFailure> started = co_await starting;
        if (!started)
            failure = started.error();
        else
            capturing = true;
    }
    if (!failure && current()) {
        m_session = *session;
        // The token has done its work once the start is complete. From here on the Recording state
        // and m_session guard the run, until stopAndTranscribe() takes a new token.
        m_token.reset();
        setState(State::Recording);
        m_startedAt.emplace();
        m_startedAt->start();
        m_monitor.start();
        if (modelInstalled)
            m_options.model->prewarmIfPossible();
        co_return;
    }
    // The recorder came up, but the run was cancelled during that wait, so the capture that nobody
    // wants is ended here.
    if (capturing && self)
        m_recorder.stop();
    // The sink was built on this session, so it is finished before the session is discarded below.
    if (sink) {
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        std::ignore = co_await finishing; // the session is discarded next
    }
    if (session) {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = store.discardSession(*session);
        std::ignore = co_await discarding; // the start's own failure is what the user sees
    }
    // A cancelled start stays silent: cancel() has already set Idle, and a message or state change
    // now could land on a newer run.
    if (failure && current()) {
        m_token.reset();
        setLastError(dictationStopReason(*failure));
        setState(State::Idle);
    }
}

// Runs on each tick of m_monitor while recording, since a sink failure is found by asking, not by
// a signal. The sink is asked before the time limit, so a disk failure is named as such even when
// both are due in the same tick.
void VoiceCapture::checkRecording()
{
    if (m_state != State::Recording) {
        m_monitor.stop();
        return;
    }
    if (const std::shared_ptr<AudioChunkSink> sink = m_recorder.currentSink()) {
        if (const std::optional<AudioFailure> failure = sink->currentFailure()) {
            stopAfterFailure(*failure);
            return;
        }
    }
    if (m_startedAt && std::chrono::milliseconds(m_startedAt->elapsed()) >= m_options.durationLimit)
        stopAfterFailure(AudioStoreError::of(StoreCase::MaximumDurationReached));
}

// Ends a recording without transcribing it. The user sees Idle and the message at once, while the
// sink and the session are closed in the background.
void VoiceCapture::stopAfterFailure(const AudioFailure &failure)
{
    if (m_state != State::Recording || !m_session)
        return;
    m_token.reset();
    m_monitor.stop();
    m_startedAt.reset();
    const std::shared_ptr<AudioChunkSink> sink = m_recorder.stop();
    // The guard above makes the dereference valid. Taking the handle out of m_session means that a
    // later cancel() or stopAndTranscribe() finds no session and cannot close this one a second
    // time.
    const AudioSessionHandle session = *std::exchange(m_session, std::nullopt);
    setState(State::Idle);
    setLastError(stoppedMessage(dictationStopReason(failure)));
    // The lambda captures nothing and gets all it needs as parameters. The closure is gone at the
    // end of this statement, and captures would go with it, whereas parameters live in the
    // coroutine's frame until it ends. It does not use `this`, so it can outlive the object.
    QCoro::Task<> detached = [](std::shared_ptr<AudioChunkSink> sink, AudioRecoveryStore &store,
                                AudioSessionHandle session) -> QCoro::Task<> {
        if (sink) {
            QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
            std::ignore = co_await finishing; // the failure that stopped it is already shown
        }
        QCoro::Task<AudioRecoveryStore::Outcome<AudioRecoverySession>> closing = store.finishSession(session);
        std::ignore = co_await closing; // the session stays for recovery as far as the store got
    }(sink, m_store, session);
    // Letting go of a QCoro task does not stop it; the coroutine runs on to its end by itself.
    Q_UNUSED(detached);
}

// Can be called in any state. Resetting the token tells a suspended start() or stopAndTranscribe()
// that its run is over. The audio of a recording in progress is not thrown away: its session is
// closed and marked ready for recovery.
void VoiceCapture::cancel()
{
    m_token.reset();
    m_monitor.stop();
    m_startedAt.reset();
    std::shared_ptr<AudioChunkSink> sink = m_recorder.stop();
    std::optional<AudioSessionHandle> session = std::exchange(m_session, std::nullopt);
    setState(State::Idle);
    QCoro::Task<> detached = finishCancelledRecording(std::move(sink), session);
    Q_UNUSED(detached);
}

QCoro::Task<> VoiceCapture::finishCancelledRecording(std::shared_ptr<AudioChunkSink> sink,
                                                     std::optional<AudioSessionHandle> session)
{
    QPointer<VoiceCapture> self(this);
    // Taken as a local reference before the first wait, because m_store cannot be reached through
    // `this` once the object is gone, while the session must still be closed.
    AudioRecoveryStore &store = m_store;
    std::optional<AudioFailure> sinkFailure;
    if (sink) {
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        const Result<void, AudioFailure> finished = co_await finishing;
        if (!finished)
            sinkFailure = finished.error();
    }
    // A cancel during Starting ends here: m_session is not set yet, and start() discards the
    // session it opened.
    if (!session)
        co_return;
    QCoro::Task<AudioRecoveryStore::Outcome<AudioRecoverySession>> closing = store.finishSession(*session);
    const AudioRecoveryStore::Outcome<AudioRecoverySession> closed = co_await closing;
    std::optional<AudioFailure> failure;
    if (!closed) {
        failure = closed.error();
    } else {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = store.markReady(*session);
        const AudioRecoveryStore::Outcome<void> marked = co_await marking;
        if (!marked)
            failure = marked.error();
    }
    if (!self)
        co_return;
    // A session without audio is removed by the store: nothing to say about it.
    if (failure && !isStoreError(*failure, StoreCase::NoAudio)) {
        setLastError(dictationStopReason(*failure));
        co_return;
    }
    // One message at most: a store failure was reported above and outranks the sink's, which is
    // told only when the session itself was closed and marked well.
    if (!failure && sinkFailure)
        setLastError(dictationStopReason(*sinkFailure));
}

QCoro::Task<> VoiceCapture::markReady(AudioSessionHandle session)
{
    QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = m_store.markReady(session);
    std::ignore = co_await marking; // the store repairs a session left processing at its next listing
}

// Does nothing for a run that lost its token. Without this test, a cancelled transcription that
// ends late would set Idle and clear the session of a recording started since.
void VoiceCapture::finishRun(const QUuid &token)
{
    if (!holds(token))
        return;
    m_token.reset();
    m_session.reset();
    setState(State::Idle);
}

// Gives a handoff when there is text and nullopt in every other case; the reason is then in
// lastError(), unless the call came outside a recording or the run was cancelled. Where no text is
// handed off, the session is marked ready so that the audio can be recovered.
QCoro::Task<std::optional<DictationTranscriptionHandoff>> VoiceCapture::stopAndTranscribe(std::optional<QString> language)
{
    if (m_state != State::Recording || !m_session)
        co_return std::nullopt;
    QPointer<VoiceCapture> self(this);
    // Copied, since cancel() empties m_session while this coroutine waits.
    const AudioSessionHandle session = *m_session;
    const QUuid token = QUuid::createUuid();
    m_token = token;
    m_monitor.stop();
    // Read before m_startedAt is reset, and used for diagnostics only: 2500 ms become 2.5 seconds.
    std::optional<double> duration;
    if (m_startedAt)
        duration = double(m_startedAt->elapsed()) / 1000.0;
    m_startedAt.reset();
    const std::shared_ptr<AudioChunkSink> sink = m_recorder.stop();
    setState(State::Transcribing);
    AudioRecoveryStore &store = m_store;
    SpeechModel &model = *m_options.model;

    // A sink failure does not end the run. What was saved before it is still transcribed, and the
    // user is told that the recording stopped early.
    std::optional<AudioFailure> earlyStop;
    if (sink) {
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        const Result<void, AudioFailure> finished = co_await finishing;
        if (!finished)
            earlyStop = finished.error();
    }
    QCoro::Task<AudioRecoveryStore::Outcome<AudioRecoverySession>> closing = store.finishSession(session);
    const AudioRecoveryStore::Outcome<AudioRecoverySession> closed = co_await closing;
    std::optional<AudioFailure> storeFailure;
    if (!closed) {
        storeFailure = closed.error();
    } else {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> processing = store.markProcessing(session);
        const AudioRecoveryStore::Outcome<void> marked = co_await processing;
        if (!marked)
            storeFailure = marked.error();
    }
    // The session could not be closed or moved to processing, so there is nothing to transcribe.
    // It is still marked ready, as far as the store allows, before the run ends.
    if (storeFailure) {
        if (self && holds(token))
            setLastError(dictationStopReason(*storeFailure));
        QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = store.markReady(session);
        std::ignore = co_await marking; // a session without audio is gone already
        if (self)
            finishRun(token);
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (earlyStop)
        setLastError(stoppedEarlyMessage(dictationStopReason(*earlyStop)));
    // Cancelled while the session was being closed. The session goes from processing back to
    // ready, and finishRun() is not needed because the state is no longer this run's.
    if (!holds(token)) {
        QCoro::Task<> marking = markReady(session);
        co_await marking;
        co_return std::nullopt;
    }

    // Asked once and kept, so that the path taken and the engine named in diagnostics agree even
    // if the model is installed or removed during the run.
    const bool speechModel = model.isSpeechModelInstalled();
    m_outcomeRecorded = false;
    recordEngineChoice(speechModel);
    DictationTranscription transcription(store, m_options.transcriptionWindow);
    DictationText result;
    if (speechModel) {
        QCoro::Task<bool> loading = model.ensureSpeechModelLoaded();
        const bool ready = co_await loading;
        if (!self)
            co_return std::nullopt;
        if (!ready) {
            recordOutcome(true, {DiagnosticOutcome::Failure, DiagnosticErrorCode::ModelLoadFailure,
                                 DiagnosticErrorCategory::Unavailable}, duration);
            QCoro::Task<> marking = markReady(session);
            co_await marking;
            if (self)
                finishRun(token);
            co_return std::nullopt;
        }
        MLJobQueue &jobs = m_options.jobs ? *m_options.jobs : MLJobQueue::shared();
        // The job may hold `transcription` and the model by reference because this coroutine stays
        // suspended, with its locals in place, until the job has ended.
        QCoro::Task<DictationText> job = jobs.run(
            transcriptionJobTitle(), MLJobQueue::Kind::Transcription,
            [&transcription, session, &model, language](JobScope) -> QCoro::Task<DictationText> {
                QCoro::Task<DictationText> reading = transcription.withSpeechModel(session, model, language, {});
                DictationText text = co_await reading;
                co_return text;
            });
        DictationText text = co_await job;
        result = std::move(text);
    } else {
        QCoro::Task<DictationText> reading = transcription.withSystemSpeech(session, model, language, {});
        DictationText text = co_await reading;
        result = std::move(text);
    }
    if (!self)
        co_return std::nullopt;
    // An error does not rule out text: when the recogniser fails in a later window, the message is
    // shown here and the text of the earlier windows is still handed off below.
    if (result.error)
        setLastError(result.error);
    if (result.outcome)
        recordOutcome(!speechModel, *result.outcome, duration);
    // Cancelled during recognition, which runs to its end regardless. The text is dropped and the
    // audio is kept.
    if (!holds(token)) {
        QCoro::Task<> marking = markReady(session);
        co_await marking;
        co_return std::nullopt;
    }
    if (result.text) {
        QCoro::Task<AudioRecoveryStore::Outcome<StoredDictationTranscript>> storing =
            store.storeDictationTranscript(session, *result.text);
        std::ignore = co_await storing; // the text is handed off even when it could not be kept
        if (!self)
            co_return std::nullopt;
        // A partial text has already recorded its recogniser failure, and a success must not be
        // added for the same run.
        if (!m_outcomeRecorded)
            recordOutcome(!speechModel, {DiagnosticOutcome::Success, std::nullopt, std::nullopt}, duration);
        // Registered before finishRun() announces Idle, so a slot on that signal already finds the
        // handoff open.
        const QUuid id = registerHandoff(session);
        finishRun(token);
        co_return DictationTranscriptionHandoff{id, *result.text};
    }
    // A path that failed on its own terms (a failed window, a recogniser or storage error)
    // keeps its message; only a run that heard nothing says so.
    if (!m_outcomeRecorded) {
        setLastError(noSpeechMessage());
        recordOutcome(!speechModel, {DiagnosticOutcome::Failure, DiagnosticErrorCode::DictationNoSpeech,
                                     DiagnosticErrorCategory::Unexpected}, duration);
    }
    QCoro::Task<> marking = markReady(session);
    co_await marking;
    if (self)
        finishRun(token);
    co_return std::nullopt;
}

// The event is sent in the background, so transcription does not wait for diagnostics. With no
// centre, or with diagnostics off, no event is built.
void VoiceCapture::recordEngineChoice(bool speechModel)
{
    DiagnosticsCenter *diagnostics = m_options.diagnostics;
    if (!diagnostics || !diagnostics->enabled())
        return;
    DiagnosticEvent event = diagnostics->makeEvent(DiagnosticEventName::EngineSelected);
    event.feature = DiagnosticFeature::Dictation;
    event.operation = DiagnosticOperation::DictationRun;
    event.outcome = DiagnosticOutcome::Success;
    event.modelID = speechModel ? DiagnosticEngine::WhisperLargeV3Turbo : DiagnosticEngine::AppleSpeech;
    event.modelInstalled = speechModel;
    QCoro::Task<> detached = diagnostics->recordIfConsentUnchanged(std::move(event), diagnostics->consentGeneration());
    Q_UNUSED(detached);
}

void VoiceCapture::recordOutcome(bool systemSpeech, const DictationOutcome &outcome, std::optional<double> seconds)
{
    // Set before the test for diagnostics, because stopAndTranscribe() also uses the flag to
    // choose the message for the user. Set any later, it would stay false with diagnostics off,
    // and a recogniser error would be replaced by "no speech".
    m_outcomeRecorded = true;
    DiagnosticsCenter *diagnostics = m_options.diagnostics;
    if (!diagnostics || !diagnostics->enabled())
        return;
    DiagnosticEvent event = diagnostics->makeEvent(DiagnosticEventName::FeatureUsed);
    event.feature = DiagnosticFeature::Dictation;
    event.operation = DiagnosticOperation::DictationRun;
    event.outcome = outcome.outcome;
    event.errorCode = outcome.code;
    event.errorCategory = outcome.category;
    if (seconds)
        event.durationBucket = durationBucket(*seconds);
    event.modelID = systemSpeech ? DiagnosticEngine::AppleSpeech : DiagnosticEngine::WhisperLargeV3Turbo;
    event.modelInstalled = !systemSpeech;
    QCoro::Task<> detached = diagnostics->recordIfConsentUnchanged(std::move(event), diagnostics->consentGeneration());
    Q_UNUSED(detached);
}

// Keeps the session under a fresh id and starts its expiry. Until then the receiver can
// acknowledge, commit or abandon the handoff by that id.
QUuid VoiceCapture::registerHandoff(const AudioSessionHandle &session)
{
    QUuid id = QUuid::createUuid();
    while (m_handoffs.contains(id))
        id = QUuid::createUuid();
    m_handoffs.insert(id, session);
    // Dropped from its own timeout: deleted once the event loop is back.
    std::shared_ptr<QTimer> expiry(new QTimer, [](QTimer *timer) {
        timer->stop();
        timer->deleteLater();
    });
    expiry->setSingleShot(true);
    expiry->setInterval(m_options.handoffExpiry);
    // With `this` as the context, Qt drops the connection when the object is destroyed, so the
    // lambda never runs on a dead one.
    connect(expiry.get(), &QTimer::timeout, this, [this, id] { expireHandoff(id); });
    expiry->start();
    // The map keeps the timer alive after this function returns. Removing the entry releases the
    // last reference, and the deleter above then stops the timer, so removal is all it takes to
    // call off an expiry.
    m_expiries.insert(id, expiry);
    return id;
}

// Nobody took the text in time: the handoff is closed and its session goes back to recovery. The
// entry is erased before the store is called, so a commit that comes late finds no handoff and
// returns false.
void VoiceCapture::expireHandoff(const QUuid &id)
{
    m_expiries.remove(id);
    const auto open = m_handoffs.find(id);
    if (open == m_handoffs.end())
        return;
    const AudioSessionHandle session = *open;
    m_handoffs.erase(open);
    QCoro::Task<> marking = [](QPointer<VoiceCapture> self, AudioRecoveryStore &store,
                               AudioSessionHandle session) -> QCoro::Task<> {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> ready = store.markReady(session);
        const AudioRecoveryStore::Outcome<void> marked = co_await ready;
        if (!marked && self)
            self->setLastError(dictationStopReason(marked.error()));
    }(QPointer<VoiceCapture>(this), m_store, session);
    Q_UNUSED(marking);
}

// Calls off the expiry but leaves the handoff open, so the receiver can take its time and must
// then commit or abandon it. A repeated call still returns true, as removing a missing timer does
// nothing.
bool VoiceCapture::acknowledgeHandoff(const QUuid &id)
{
    if (!m_handoffs.contains(id))
        return false;
    m_expiries.remove(id);
    return true;
}

// The text has arrived, so the audio can go. True means that the session was really discarded; an
// unknown id, or a store that fails to discard, gives false.
QCoro::Task<bool> VoiceCapture::commitHandoff(QUuid id)
{
    const auto open = m_handoffs.find(id);
    if (open == m_handoffs.end())
        co_return false;
    const AudioSessionHandle session = *open;
    // Both entries go before the first wait, so a second commit, an abandon or the expiry during
    // it cannot act on the same session.
    m_handoffs.erase(open);
    m_expiries.remove(id);
    QPointer<VoiceCapture> self(this);
    AudioRecoveryStore &store = m_store;
    QCoro::Task<AudioRecoveryStore::Outcome<void>> committing = store.commitDictationTranscript(session);
    std::ignore = co_await committing; // the session is deleted anyway
    QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = store.discardSession(session);
    const AudioRecoveryStore::Outcome<void> discarded = co_await discarding;
    if (discarded)
        co_return true;
    if (self)
        setLastError(dictationStopReason(discarded.error()));
    // The session could not be deleted, so it is marked ready instead of being left as it was.
    QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = store.markReady(session);
    std::ignore = co_await marking; // it stays recoverable as far as the store allows
    co_return false;
}

// The counterpart of commitHandoff() for a text that was not used: the session is marked ready
// rather than discarded. An unknown or already closed id is ignored, and a store failure reaches
// the user's error line if this object still exists.
QCoro::Task<> VoiceCapture::abandonHandoff(QUuid id)
{
    const auto open = m_handoffs.find(id);
    if (open == m_handoffs.end())
        co_return;
    const AudioSessionHandle session = *open;
    m_handoffs.erase(open);
    m_expiries.remove(id);
    QPointer<VoiceCapture> self(this);
    QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = m_store.markReady(session);
    const AudioRecoveryStore::Outcome<void> marked = co_await marking;
    if (!marked && self)
        setLastError(dictationStopReason(marked.error()));
}

} // namespace talvor
