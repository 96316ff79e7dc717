/*
 * Drives a recording from start to published note as a chain of coroutines on the main thread,
 * with the audio kept in a store session throughout. Starting opens a session with one sink per
 * track, a timer watches the limit and the sinks, and stopping closes the session, transcribes it
 * in pieces and saves the note before the audio is deleted. Recovery joins the same path at the
 * transcription step, using a session left on disk. Each operation puts a fresh token in
 * m_operationToken and compares it after waiting, so work that has been superseded stops without
 * touching newer state. State, error text and recovery candidate are written through assign, which
 * is what tells the panel to redraw.
 */
#include "voice/meeting/MeetingTranscriber.h"

#include "ai/jobs/MLJobQueue.h"
#include "voice/meeting/DiarizationService.h"
#include "voice/meeting/MeetingTranscript.h"
#include "core/LocalizedText.h"
#include "core/async/SerialQueue.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// The initialiser is positional, so its order must follow the fields of RecoveryCandidate:
// swapping two values of compatible types would compile and show wrong data.
MeetingTranscriber::RecoveryCandidate candidateOf(const AudioRecoverySession &session)
{
    return {session.id,       session.kind,           session.title,
            session.createdAt, session.duration, session.hasSystemAudio,
            session.pendingDictationText};
}

} // namespace

MeetingTranscriber::MeetingTranscriber(NotesViewModel &notes, MeetingTranscriberServices services, QObject *parent)
    : QObject(parent), m_notes(notes), m_services(std::move(services))
{
    // Only unset services get a default here. The store, speech, jobs and transcript services are
    // used as given, and the store is dereferenced a few lines below.
    if (!m_services.audioSources)
        m_services.audioSources = &RecorderAudioSource::make;
    if (!m_services.clock)
        m_services.clock = &Clock::monotonic();
    if (!m_services.processing) {
        // The queue must exist before the transcript is built, because the transcript receives a
        // reference to it. m_ownProcessing is declared before m_transcript, so it is also
        // destroyed after it.
        m_ownProcessing = std::make_unique<SerialQueue>();
        m_services.processing = m_ownProcessing.get();
    }
    // The callback lets the transcript report its own failures through m_lastError, and clear them
    // with an empty optional, so the panel has one place to look.
    m_transcript = std::make_unique<MeetingTranscript>(
        notes, *m_services.store, *m_services.processing, m_services.transcript,
        [this](std::optional<QString> error) { assign(m_lastError, std::move(error)); });
    connect(m_transcript.get(), &MeetingTranscript::changed, this, &MeetingTranscriber::changed);
    // One microphone source serves every recording of this object, while a system sound source is
    // made anew for each recording that wants one.
    m_microphone = m_services.audioSources(CapturedSound::Microphone);
    m_ticker.setInterval(tickMilliseconds);
    connect(&m_ticker, &QTimer::timeout, this, &MeetingTranscriber::tick);
    // The check waits for the event loop, so it runs after the constructor has returned and its
    // owner could connect to changed(). With this as context it is dropped if the object dies
    // first.
    QTimer::singleShot(0, this, [this] { refreshRecoveryCandidate(); });
}

MeetingTranscriber::~MeetingTranscriber()
{
    // The sinks write what they queued and leave their tracks open: the session stays on disk
    // for the next start's recovery check.
    if (m_systemCapture)
        m_systemCapture->stop();
    // The sinks returned by stop() are not finished here: finish() has to be awaited, and a
    // destructor cannot be a coroutine.
    m_microphone->stop();
}

// T is deduced from both arguments, which is why callers wrap messages in std::optional<QString>;
// a bare {} takes its type from the field. Listeners connected directly run inside the emit and
// may call back into this object, so fields that must agree with the new value have to be written
// before the call.
template <typename T> void MeetingTranscriber::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

// The choice is read while a recording is being started. Changing it during a recording does not
// open or close the second track; it applies to the next start.
void MeetingTranscriber::setIncludeSystemAudio(bool include)
{
    assign(m_includeSystemAudio, include);
}

// The texts begin in lower case and end with a full stop because they are also placed inside a
// sentence: "Recording stopped early: the 2-hour recording limit was reached. Transcribing the
// saved part."
QString MeetingTranscriber::failureReason(const AudioFailure &failure)
{
    if (isStoreError(failure, AudioStoreError::Case::MaximumDurationReached))
        return localized(u"достигнут лимит записи 2 часа.", u"the 2-hour recording limit was reached.");
    if (const auto *sink = std::get_if<AudioSinkError>(&failure); sink && *sink == AudioSinkError::CouldNotKeepUp)
        return localized(u"диск не успевает сохранять аудио.", u"the disk could not keep up with audio capture.");
    return describeAudioFailure(failure);
}

// Does nothing when the token is no longer the current one, so a late finisher cannot end an
// operation that began after it.
void MeetingTranscriber::endOperation(const std::optional<QUuid> &token)
{
    if (m_operationToken != token)
        return;
    // Token and session are emptied before Idle is announced. A listener may start a new recording
    // as soon as it sees Idle, and clearing them afterwards would wipe the new operation's values.
    m_operationToken.reset();
    m_currentSession.reset();
    assign(m_state, State::Idle);
}

// The store's outcome is ignored: callers are already leaving a start that failed or was
// superseded, and that reason is the one worth showing.
QCoro::Task<> MeetingTranscriber::discardQuietly(AudioSessionHandle session)
{
    QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = m_services.store->discardSession(session);
    co_await discarding;
    m_currentSession.reset();
}

// Owns the capture in its coroutine frame, so the source stays alive until its sink has finished
// writing. It is static and touches no member, so it also serves a capture that never became
// m_systemCapture. A null capture, or one without a sink, ends it early.
QCoro::Task<> MeetingTranscriber::stopAndDrop(std::unique_ptr<MeetingAudioSource> capture)
{
    if (!capture)
        co_return;
    if (std::shared_ptr<AudioChunkSink> sink = capture->stop()) {
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        co_await finishing;
    }
}

QCoro::Task<> MeetingTranscriber::stopAndDropSystemCapture()
{
    // The move empties m_systemCapture before anything is awaited, so neither tick() nor reset()
    // can reach a source that is being stopped.
    return stopAndDrop(std::move(m_systemCapture));
}

// --- Recording ------------------------------------------------------------------------------

QCoro::Task<> MeetingTranscriber::startMeetingRecording(QString eventTitle)
{
    // A second call while an earlier start is still preparing is ignored, because the state leaves
    // Idle before the first wait.
    if (m_state != State::Idle)
        co_return;
    const QUuid token = QUuid::createUuid();
    m_operationToken = token;
    // True as long as no reset or newer operation has replaced the token. It has to be asked again
    // after every co_await, since anything on the main thread may have run in between.
    const auto current = [this, token] { return m_operationToken == token; };
    assign(m_state, State::Preparing);
    assign(m_lastError, {});
    m_transcript->setEventTitle(eventTitle);
    m_transcript->clearTranscriptAndNote();
    AudioRecoveryStore &store = *m_services.store;

    // The desktop asks no permission for the microphone: the user's consent is the program's
    // own question. A missing microphone shows as a failed start of its capture below.
    if (m_services.requestMicrophone) {
        QCoro::Task<bool> asking = m_services.requestMicrophone();
        const bool allowed = co_await asking;
        if (!current())
            co_return;
        // No session exists yet, so a refusal only has to restore the idle state; there is nothing
        // on disk to delete.
        if (!allowed) {
            assign(m_lastError, std::optional<QString>(localized(u"Нет доступа к микрофону", u"Microphone access denied")));
            m_operationToken.reset();
            assign(m_state, State::Idle);
            co_return;
        }
    }
    // The number of tracks is declared up front: two with system sound, one without. The session
    // stays at two even if the system track later proves unavailable.
    QCoro::Task<AudioRecoveryStore::Outcome<AudioSessionHandle>> beginning =
        store.beginSession(AudioSessionKind::Meeting, eventTitle, m_includeSystemAudio ? 2 : 1, maximumSeconds);
    const auto begun = co_await beginning;
    if (!begun) {
        // A start that was superseded keeps quiet about its failure, because the message and the
        // state now belong to whoever replaced it.
        if (current()) {
            assign(m_lastError, std::optional<QString>(failureReason(begun.error())));
            m_operationToken.reset();
            assign(m_state, State::Idle);
        }
        co_return;
    }
    const AudioSessionHandle session = *begun;
    m_currentSession = session;
    // A reset that came during beginSession found no m_currentSession to delete, so this start has
    // to remove the session it has just received.
    if (!current()) {
        co_await discardQuietly(session);
        co_return;
    }

    if (!m_includeSystemAudio) {
        assign(m_systemAudioStatus, SystemAudioStatus::Off);
    } else {
        // System sound is optional: a failed track or a failed capture leaves capturing false and
        // the start carries on. Only a lost token ends it here.
        QCoro::Task<AudioRecoveryStore::Outcome<void>> opening =
            store.beginTrack(AudioTrackKind::System, session, 0);
        const auto opened = co_await opening;
        bool capturing = false;
        if (opened) {
            auto sink = std::make_shared<AudioChunkSink>(session, AudioTrackKind::System, store, maximumTrackSamples);
            // Kept here while it starts, so that only a start still current takes it.
            std::unique_ptr<MeetingAudioSource> capture = m_services.audioSources(CapturedSound::SystemOutput);
            QCoro::Task<Result<void, AudioFailure>> startingSystem = capture->start(sink);
            capturing = bool(co_await startingSystem);
            if (capturing && current())
                m_systemCapture = std::move(capture);
            else if (capturing)
                co_await stopAndDrop(std::move(capture));
        }
        // The session is discarded directly and m_currentSession is left alone: the reset has
        // already emptied it, and a newer start may have filled it since.
        if (!current()) {
            QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = store.discardSession(session);
            co_await discarding; // the reset that ended this start reports for it
            co_return;
        }
        // The recording goes on with the microphone alone; the reason is not shown.
        assign(m_systemAudioStatus, capturing ? SystemAudioStatus::Capturing : SystemAudioStatus::Unavailable);
    }

    // Safe to call on any failure path, as it does nothing once the token is lost. It captures
    // current by reference, so it must not outlive this coroutine. The token is cleared before
    // Idle is announced, as in endOperation.
    const auto failStart = [this, &current](const AudioFailure &failure) {
        if (!current())
            return;
        assign(m_lastError, std::optional<QString>(failureReason(failure)));
        m_operationToken.reset();
        assign(m_state, State::Idle);
    };
    QCoro::Task<AudioRecoveryStore::Outcome<void>> openingMicrophone =
        store.beginTrack(AudioTrackKind::Microphone, session, 0);
    const auto microphoneTrack = co_await openingMicrophone;
    // Unlike the system track, the microphone is required. The clean-up is awaited before
    // failStart announces Idle, so the next start cannot overlap with the removal of this session.
    if (!microphoneTrack || !current()) {
        co_await stopAndDropSystemCapture();
        co_await discardQuietly(session);
        if (!microphoneTrack)
            failStart(microphoneTrack.error());
        co_return;
    }
    // The sample limit holds for each track separately. Spread over maximumSeconds it is 115200000
    // / 7200 = 16000 samples a second.
    auto microphoneSink =
        std::make_shared<AudioChunkSink>(session, AudioTrackKind::Microphone, store, maximumTrackSamples);
    QCoro::Task<Result<void, AudioFailure>> startingMicrophone = m_microphone->start(microphoneSink);
    const auto started = co_await startingMicrophone;
    if (!started || !current()) {
        // The microphone is running although the start was superseded, so it has to be stopped
        // here; a failed start has nothing to stop. The sink is finished in both cases before the
        // session under it is removed.
        if (started)
            m_microphone->stop();
        QCoro::Task<Result<void, AudioFailure>> finishing = microphoneSink->finish();
        co_await finishing;
        if (!current()) {
            // A reset came while the sound server was being reached; it dropped the rest.
            QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = store.discardSession(session);
            co_await discarding;
            co_return;
        }
        co_await stopAndDropSystemCapture();
        co_await discardQuietly(session);
        // Reading the error is valid here: a successful start enters this block only with a lost
        // token, and a lost token never becomes current again, so that case has returned above.
        failStart(started.error());
        co_return;
    }
    m_recorderStarted = true;
    assign(m_state, State::Recording);
    // The clock is read only now, so the time spent on the consent question, the store and opening
    // the devices does not count towards the elapsed time or the limit.
    m_startedAt = m_services.clock->now();
    assign(m_elapsed, 0.0);
    m_services.speech->prewarmIfPossible();
    m_ticker.start();
}

void MeetingTranscriber::stopTicker()
{
    m_ticker.stop();
}

void MeetingTranscriber::tick()
{
    // Without a start time there is nothing to measure, so a tick left over after a stop or reset
    // just switches the timer off.
    if (!m_startedAt) {
        stopTicker();
        return;
    }
    assign(m_elapsed, m_services.clock->now().secondsSince(*m_startedAt));
    std::optional<AudioFailure> failure;
    // Sinks store audio in the background, so a write failure surfaces here, at most about one
    // tick after it happens. The microphone is asked first and the system track only if it is
    // healthy.
    if (const std::shared_ptr<AudioChunkSink> sink = m_microphone->currentSink())
        failure = sink->currentFailure();
    if (!failure && m_systemCapture) {
        if (const std::shared_ptr<AudioChunkSink> sink = m_systemCapture->currentSink())
            failure = sink->currentFailure();
    }
    if (failure) {
        assign(m_lastError, std::optional<QString>(failureReason(*failure)));
    } else if (m_elapsed >= maximumSeconds) {
        assign(m_lastError, std::optional<QString>(localized(
                                u"Достигнут лимит записи 2 часа — начинаю расшифровку.",
                                u"The 2-hour recording limit was reached — starting transcription.")));
    } else {
        return;
    }
    // The timer stops first so that no further tick can queue a second stop. The stop itself runs
    // from the event loop, outside this handler, and checks the state again in case something else
    // ended the recording meanwhile.
    stopTicker();
    QTimer::singleShot(0, this, [this] { stopMeetingRecording(); });
}

QCoro::Task<> MeetingTranscriber::stopMeetingRecording(std::optional<QString> language)
{
    // The state turns to Transcribing before the first wait, so a click on stop and the automatic
    // stop from tick() cannot both get through.
    if (m_state != State::Recording || !m_currentSession)
        co_return;
    const AudioSessionHandle session = *m_currentSession;
    const QUuid token = QUuid::createUuid();
    m_operationToken = token;
    assign(m_state, State::Transcribing);
    stopTicker();
    m_startedAt.reset();
    std::shared_ptr<AudioChunkSink> microphoneSink;
    if (m_recorderStarted)
        microphoneSink = m_microphone->stop();
    m_recorderStarted = false;
    // Taking the capture out of the member leaves m_systemCapture empty for the next recording
    // while this one's sink is still finishing.
    std::unique_ptr<MeetingAudioSource> systemCapture = std::move(m_systemCapture);
    std::shared_ptr<AudioChunkSink> systemSink = systemCapture ? systemCapture->stop() : nullptr;
    // Both tracks finish at the same time; the microphone's failure is the one reported.
    std::optional<QCoro::Task<Result<void, AudioFailure>>> systemFinishing;
    // A QCoro task starts running when it is created, so the system sink is already finishing
    // while the microphone's is awaited below.
    if (systemSink)
        systemFinishing.emplace(systemSink->finish());
    std::optional<AudioFailure> stopError;
    if (microphoneSink) {
        QCoro::Task<Result<void, AudioFailure>> finishing = microphoneSink->finish();
        const auto finished = co_await finishing;
        if (!finished)
            stopError = finished.error();
    }
    if (systemFinishing) {
        const auto finished = co_await *systemFinishing;
        // The system track's error is used only if the microphone had none. In either case the
        // stop continues, since the audio saved so far can still be transcribed.
        if (!finished && !stopError)
            stopError = finished.error();
    }
    assign(m_systemAudioStatus, SystemAudioStatus::Off);
    if (m_operationToken != token)
        co_return;

    QCoro::Task<AudioRecoveryStore::Outcome<AudioRecoverySession>> closing = m_services.store->finishSession(session);
    const auto closed = co_await closing;
    std::optional<AudioFailure> notClosed;
    // Marking the session as processing makes sense only once it is closed, so it is skipped when
    // closing failed. Either failure ends the operation with the audio still in the store.
    if (!closed) {
        notClosed = closed.error();
    } else {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = m_services.store->markProcessing(session);
        const auto marked = co_await marking;
        if (!marked)
            notClosed = marked.error();
    }
    if (notClosed) {
        assign(m_lastError, std::optional<QString>(failureReason(*notClosed)));
        // refreshRecoveryCandidate skips the current session, so the member must be emptied first
        // or this recording would not be offered for recovery. The refresh runs before
        // endOperation so that the candidate is up to date when Idle appears.
        m_currentSession.reset();
        co_await refreshRecoveryCandidate();
        endOperation(token);
        co_return;
    }
    co_await finishMeetingTranscription(std::move(language), token, stopError);
}

QCoro::Task<> MeetingTranscriber::finishMeetingTranscription(std::optional<QString> language, QUuid token,
                                                             std::optional<AudioFailure> stopError)
{
    // The caller must leave m_currentSession set; it is copied here because the member is emptied
    // before the operation ends.
    const AudioSessionHandle session = *m_currentSession;
    // An early stop is a notice, not an abort. The text stays in m_lastError during the
    // transcription, and runTranscriptionJob takes it as the starting point for telling new errors
    // apart.
    if (stopError) {
        assign(m_lastError, std::optional<QString>(localizedFormat(
                                u"Запись была остановлена досрочно: %@ Расшифровываю сохранённую часть.",
                                u"Recording stopped early: %@ Transcribing the saved part.",
                                {failureReason(*stopError)})));
    }
    QCoro::Task<std::optional<QList<TranscriptionSegment>>> job =
        runTranscriptionJob(localized(u"Транскрипция встречи", u"Meeting transcription"), session, language,
                            m_transcript->speakerCount(), token);
    const std::optional<QList<TranscriptionSegment>> segments = co_await job;
    if (m_operationToken != token)
        co_return;
    // Empty means either a failure, which has already written its reason, or no speech, which
    // writes nothing. The general text is therefore used only when no message stands, and an
    // early-stop notice is kept too.
    if (!segments) {
        if (!m_lastError)
            assign(m_lastError, std::optional<QString>(localized(
                                    u"Речь не распознана. Аудио сохранено — можно повторить восстановление или "
                                    u"удалить запись.",
                                    u"No speech was recognized. The audio was kept so you can retry recovery or "
                                    u"discard it.")));
        QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = m_services.store->markReady(session);
        co_await marking;
    } else {
        QCoro::Task<bool> saving = m_transcript->saveTranscriptNote(*segments, session);
        const bool saved = co_await saving;
        // The audio is deleted only after the note is saved. If the deletion fails, the note still
        // exists and the session remains; a later recovery can adopt the stored publication
        // instead of transcribing again.
        if (saved) {
            QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = m_services.store->discardSession(session);
            const auto discarded = co_await discarding;
            if (!discarded)
                assign(m_lastError, std::optional<QString>(failureReason(discarded.error())));
        } else {
            QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = m_services.store->markReady(session);
            co_await marking;
        }
    }
    m_currentSession.reset();
    co_await refreshRecoveryCandidate();
    endOperation(token);
}

// Reads the session piece by piece, recognises each piece, shifts its times to the whole meeting
// and labels the speakers at the end over all pieces together. An empty result with m_lastError
// untouched means no speech; store and engine failures write their reason before returning empty.
QCoro::Task<std::optional<QList<TranscriptionSegment>>>
MeetingTranscriber::transcribeMeetingSession(AudioSessionHandle session, std::optional<QString> language,
                                             std::optional<qint64> speakerCount, QUuid token)
{
    AudioRecoveryStore &store = *m_services.store;
    QCoro::Task<AudioRecoveryStore::Outcome<qint64>> counting = store.sessionSampleCount(session);
    const auto total = co_await counting;
    if (!total) {
        assign(m_lastError, std::optional<QString>(failureReason(total.error())));
        co_return std::nullopt;
    }
    QCoro::Task<AudioRecoveryStore::Outcome<qint64>> rating = store.sessionSampleRate(session);
    const auto rate = co_await rating;
    if (!rate) {
        assign(m_lastError, std::optional<QString>(failureReason(rate.error())));
        co_return std::nullopt;
    }
    // A tenth of a second: at 16000 samples per second that is 1600 samples. A recording of that
    // length or less counts as holding no speech.
    const qint64 shortest = *rate / 10;
    if (*total <= shortest)
        co_return std::nullopt;
    // Five minutes of samples, 4800000 at a rate of 16000. Only one piece of audio is requested
    // from the store at a time, which bounds the memory needed for a two-hour meeting.
    const qint64 pieceLength = *rate * 300;
    const double sampleRate = double(*rate);
    QList<TranscriptionSegment> result;
    // With 10000000 samples at 16000 per second, the pieces are 0 to 4800000, 4800000 to 9600000
    // and 9600000 to 10000000, with offsets of 0, 300 and 600 seconds.
    for (qint64 start = 0;; start += pieceLength) {
        if (m_operationToken != token)
            co_return std::nullopt;
        const qint64 end = std::min(start + pieceLength, *total);
        // The last piece can be a sliver left over from the division; one no longer than a tenth
        // of a second is skipped without failing the rest.
        if (end - start > shortest) {
            QCoro::Task<AudioRecoveryStore::Outcome<QList<float>>> reading = store.readMixedSamples(session, start, end);
            auto samples = co_await reading;
            if (!samples) {
                assign(m_lastError, std::optional<QString>(failureReason(samples.error())));
                co_return std::nullopt;
            }
            QCoro::Task<Result<QList<MeetingSpeechEngine::Segment>, QString>> recognising =
                m_services.speech->transcribe(*samples, sampleRate, language);
            const auto recognised = co_await recognising;
            if (!recognised) {
                assign(m_lastError, std::optional<QString>(recognised.error()));
                co_return std::nullopt;
            }
            QList<TranscriptionSegment> piece;
            for (const MeetingSpeechEngine::Segment &segment : *recognised)
                piece.append({QUuid::createUuid(), segment.text, segment.start, segment.end, {}, std::nullopt});
            // Only the features are kept: the labels come from the whole meeting below.
            QCoro::Task<QList<TranscriptionSegment>> describing =
                m_services.processing->run([piece, pieceSamples = std::move(*samples), sampleRate] {
                    return MeetingTranscript::diarization().labelSpeakers(piece, pieceSamples, sampleRate, 1);
                });
            const QList<TranscriptionSegment> described = co_await describing;
            // The engine's times count from the start of the piece. A segment at 12 seconds in the
            // third piece gets 600 added and becomes 612.
            const double offset = double(start) / sampleRate;
            for (const TranscriptionSegment &segment : described)
                result.append({QUuid::createUuid(), segment.text, segment.startTime + offset, segment.endTime + offset,
                               {}, segment.features});
        }
        // Checked before advancing, so a recording of exactly one piece length ends after the
        // first pass instead of reading an empty range.
        if (start + pieceLength >= *total)
            break;
    }
    if (result.isEmpty())
        co_return std::nullopt;
    // Speakers are assigned once over the collected features, because labels made within one piece
    // would not have to match those of the next.
    QCoro::Task<QList<TranscriptionSegment>> labelling = m_services.processing->run(
        [result, speakerCount] { return MeetingTranscript::diarization().assignSpeakers(result, speakerCount); });
    QList<TranscriptionSegment> labelled = co_await labelling;
    co_return labelled;
}

QCoro::Task<std::optional<QList<TranscriptionSegment>>>
MeetingTranscriber::runTranscriptionJob(QString title, AudioSessionHandle session, std::optional<QString> language,
                                        std::optional<qint64> speakerCount, QUuid token)
{
    // The transcriber can be destroyed while the job waits or runs, and the lines after the wait
    // read its members, so its existence is checked first.
    QPointer<MeetingTranscriber> self(this);
    const Date started = m_services.clock->now();
    // The failures of the transcription say why in lastError; no speech leaves it as it was.
    const std::optional<QString> errorBefore = m_lastError;
    QCoro::Task<std::optional<QList<TranscriptionSegment>>> job = m_services.jobs->run(
        std::move(title), MLJobQueue::Kind::Transcription,
        [this, session, language, speakerCount, token](JobScope) {
            return transcribeMeetingSession(session, language, speakerCount, token);
        });
    std::optional<QList<TranscriptionSegment>> segments = co_await job;
    // A superseded run is not recorded: its empty result would come from the lost token and would
    // be counted as a failure of recognition.
    if (!self || m_operationToken != token)
        co_return segments;
    const double seconds = m_services.clock->now().secondsSince(started);
    if (segments)
        recordTranscriptionRun(DiagnosticOutcome::Success, std::nullopt, std::nullopt, seconds);
    else if (m_lastError == errorBefore)
        recordTranscriptionRun(DiagnosticOutcome::Failure, DiagnosticErrorCode::DictationNoSpeech,
                               DiagnosticErrorCategory::Unexpected, seconds);
    else
        recordTranscriptionRun(DiagnosticOutcome::Failure, std::nullopt, DiagnosticErrorCategory::Storage, seconds);
    co_return segments;
}

void MeetingTranscriber::recordTranscriptionRun(DiagnosticOutcome outcome, std::optional<DiagnosticErrorCode> code,
                                                std::optional<DiagnosticErrorCategory> category, double seconds)
{
    DiagnosticsCenter *diagnostics = m_services.diagnostics;
    // All three conditions must hold before an event is even built, so a missing or disabled
    // centre costs nothing and callers need no check of their own.
    if (!diagnostics || !diagnostics->enabled() || !diagnostics->isConfigured())
        return;
    DiagnosticEvent event = diagnostics->makeEvent(DiagnosticEventName::FeatureUsed);
    event.feature = DiagnosticFeature::Transcription;
    event.operation = DiagnosticOperation::TranscriptionRun;
    event.outcome = outcome;
    event.errorCode = code;
    event.errorCategory = category;
    event.durationBucket = durationBucket(seconds);
    const bool speechModel = m_services.speech->isSpeechModelInstalled();
    event.modelID = speechModel ? DiagnosticEngine::WhisperLargeV3Turbo : DiagnosticEngine::AppleSpeech;
    event.modelInstalled = speechModel;
    // The task is deliberately not awaited: a QCoro coroutine runs on after its task object is
    // gone, so recording an event never delays the transcript. The consent generation is read now,
    // together with the event.
    QCoro::Task<> recording = diagnostics->recordIfConsentUnchanged(std::move(event), diagnostics->consentGeneration());
    Q_UNUSED(recording);
}

// Finishes a publication that was interrupted between saving the note and deleting the audio. True
// means the note was published and the session deleted; false means there is nothing to adopt and
// the caller should transcribe; a failure carries the text to show.
QCoro::Task<Result<bool, QString>> MeetingTranscriber::completeTranscriptPublication(AudioSessionHandle session)
{
    QCoro::Task<AudioRecoveryStore::Outcome<std::optional<TranscriptPublication>>> asking =
        m_services.store->transcriptPublication(session);
    const auto publication = co_await asking;
    if (!publication)
        co_return Failure{failureReason(publication.error())};
    if (!*publication)
        co_return false;
    QCoro::Task<Result<std::optional<LocalNoteDocument>, LocalNotesStoreError>> reading =
        m_notes.storedDocument((*publication)->noteID);
    const auto stored = co_await reading;
    if (!stored)
        co_return Failure{stored.error().description()};
    // The publication names a note that is no longer stored, so there is nothing to complete and
    // the audio is transcribed afresh.
    if (!*stored)
        co_return false;
    QCoro::Task<AudioRecoveryStore::Outcome<void>> publishing = m_transcript->publishTo(**stored, true, session);
    const auto published = co_await publishing;
    if (!published)
        co_return Failure{failureReason(published.error())};
    // Reached only after the publication succeeded. An earlier failure returns with the session
    // untouched, so the recovery can be tried again.
    QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = m_services.store->discardSession(session);
    const auto discarded = co_await discarding;
    if (!discarded)
        co_return Failure{failureReason(discarded.error())};
    co_return true;
}

QCoro::Task<> MeetingTranscriber::refreshRecoveryCandidate()
{
    QPointer<MeetingTranscriber> self(this);
    assign(m_checkingRecovery, true);
    // The session in use is also in the store and could be listed, so its id is left out;
    // otherwise a recording in progress might be offered for recovery or deletion.
    const std::optional<QUuid> current =
        m_currentSession ? std::optional<QUuid>(m_currentSession->id) : std::nullopt;
    QCoro::Task<AudioRecoveryStore::Outcome<QList<AudioRecoverySession>>> listing =
        m_services.store->recoverableSessions();
    const auto sessions = co_await listing;
    if (!self)
        co_return;
    // A failed listing reports its reason and leaves the previous candidate in place. A successful
    // one without other sessions clears it.
    if (!sessions) {
        assign(m_lastError, std::optional<QString>(failureReason(sessions.error())));
    } else {
        std::optional<RecoveryCandidate> candidate;
        // One recording is offered at a time, the first in the store's order. The next one comes
        // up at a later refresh, once this one has been transcribed or discarded.
        for (const AudioRecoverySession &session : *sessions) {
            if (session.id != current) {
                candidate = candidateOf(session);
                break;
            }
        }
        assign(m_recoveryCandidate, candidate);
    }
    assign(m_checkingRecovery, false);
}

// --- Recovery --------------------------------------------------------------------------------

QCoro::Task<> MeetingTranscriber::recoverAndTranscribe(std::optional<QString> language)
{
    if (m_state != State::Idle || !m_recoveryCandidate)
        co_return;
    // Copied because a refresh during one of the waits below may replace or clear the member.
    const RecoveryCandidate candidate = *m_recoveryCandidate;
    const AudioSessionHandle session{candidate.id};
    const QUuid token = QUuid::createUuid();
    m_operationToken = token;
    m_currentSession = session;
    assign(m_state, State::Transcribing);
    assign(m_lastError, {});
    m_transcript->setEventTitle(candidate.title.isEmpty() ? localized(u"Восстановленная запись", u"Recovered recording")
                                                          : candidate.title);
    m_transcript->clearTranscriptAndNote();
    AudioRecoveryStore &store = *m_services.store;
    // Shared ending of the paths that still own the operation. The session is released before the
    // refresh, so a recording that could not be transcribed is offered again. The lambda is itself
    // a coroutine that reads its captures after a wait, so it must stay alive until awaited to the
    // end.
    const auto end = [this, token]() -> QCoro::Task<> {
        m_currentSession.reset();
        co_await refreshRecoveryCandidate();
        endOperation(token);
    };
    const bool meeting = candidate.kind == AudioSessionKind::Meeting;
    if (meeting) {
        QCoro::Task<Result<bool, QString>> adopting = completeTranscriptPublication(session);
        const auto adopted = co_await adopting;
        // Both a failure and a completed adoption end the recovery here; only a plain false goes
        // on to transcription. The first test also protects the second, which may read the value
        // only on success.
        if (!adopted || *adopted) {
            if (!adopted)
                assign(m_lastError, std::optional<QString>(adopted.error()));
            co_await end();
            co_return;
        }
    }
    QCoro::Task<AudioRecoveryStore::Outcome<void>> marking = store.markProcessing(session);
    const auto marked = co_await marking;
    if (!marked) {
        assign(m_lastError, std::optional<QString>(failureReason(marked.error())));
        co_await end();
        co_return;
    }
    std::optional<QList<TranscriptionSegment>> segments;
    // Text already recognised for a dictation spares a second recognition. Text of nothing but
    // spaces is trimmed to empty and the audio is transcribed instead.
    const QString pending = candidate.pendingText.value_or(QString()).trimmed();
    if (!pending.isEmpty()) {
        // The text has no timing of its own, so it becomes one segment covering the whole
        // recording: for 42 seconds of audio, from 0 to 42.
        segments = QList<TranscriptionSegment>{{QUuid::createUuid(), pending, 0, candidate.duration, {}, std::nullopt}};
    } else {
        QCoro::Task<std::optional<QList<TranscriptionSegment>>> job =
            runTranscriptionJob(localized(u"Восстановление записи", u"Recording recovery"), session, language,
                                m_transcript->speakerCount(), token);
        segments = co_await job;
        if (m_operationToken != token) {
            endOperation(token);
            co_return;
        }
        if (!segments) {
            if (!m_lastError)
                assign(m_lastError, std::optional<QString>(localized(
                                        u"Не удалось расшифровать восстановленную запись. Аудио не удалено.",
                                        u"The recovered recording could not be transcribed. Its audio was not "
                                        u"deleted.")));
            // The audio goes back to the ready state before the refresh in end(), so that the user
            // can try again or discard it.
            QCoro::Task<AudioRecoveryStore::Outcome<void>> readying = store.markReady(session);
            co_await readying;
            co_await end();
            co_return;
        }
    }
    bool saved = false;
    if (meeting) {
        QCoro::Task<bool> saving = m_transcript->saveTranscriptNote(*segments, session);
        saved = co_await saving;
    } else {
        // A dictation has no speaker turns in its note, so the segments are joined with single
        // spaces: "Buy milk." and "Call home." become "Buy milk. Call home."
        m_transcript->setSegments(*segments);
        QStringList texts;
        for (const TranscriptionSegment &segment : std::as_const(*segments))
            texts.append(segment.text);
        QCoro::Task<bool> saving = m_transcript->saveDictationNote(texts.join(u' '), session);
        saved = co_await saving;
    }
    if (saved) {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = store.discardSession(session);
        const auto discarded = co_await discarding;
        if (!discarded)
            assign(m_lastError, std::optional<QString>(failureReason(discarded.error())));
    } else {
        // Saving failed, so the note cannot stand in for the recording: the audio is kept and made
        // ready for another attempt.
        QCoro::Task<AudioRecoveryStore::Outcome<void>> readying = store.markReady(session);
        co_await readying;
    }
    co_await end();
}

QCoro::Task<> MeetingTranscriber::discardRecovery()
{
    if (m_state != State::Idle || !m_recoveryCandidate)
        co_return;
    QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding =
        m_services.store->discardSession(AudioSessionHandle{m_recoveryCandidate->id});
    const auto discarded = co_await discarding;
    if (!discarded) {
        assign(m_lastError, std::optional<QString>(failureReason(discarded.error())));
        co_return;
    }
    // The candidate is cleared before the refresh, which would keep it if the listing failed; the
    // panel would then go on offering a recording that has been deleted.
    assign(m_recoveryCandidate, {});
    co_await refreshRecoveryCandidate();
}

QCoro::Task<bool> MeetingTranscriber::reset()
{
    // Preparing is let through on purpose: this is how a start is cancelled, and its session holds
    // no finished recording yet.
    if (m_state == State::Recording || m_state == State::Transcribing) {
        assign(m_lastError, std::optional<QString>(localized(
                                u"Сначала остановите запись и дождитесь расшифровки: её аудио ещё не сохранено в "
                                u"заметке.",
                                u"Stop the recording and let its transcription finish first: its audio is not in "
                                u"a note yet.")));
        co_return false;
    }
    // Clearing the token tells a start that is still waiting that it was superseded; it then stops
    // and removes whatever it opened after this point.
    m_operationToken.reset();
    stopTicker();
    m_startedAt.reset();
    std::shared_ptr<AudioChunkSink> microphoneSink = m_microphone->stop();
    m_recorderStarted = false;
    std::unique_ptr<MeetingAudioSource> systemCapture = std::move(m_systemCapture);
    // Session and capture are taken into locals and the members emptied before the first wait, so
    // a new recording can begin while this coroutine is still cleaning up the old one.
    const std::optional<AudioSessionHandle> session = std::exchange(m_currentSession, std::nullopt);
    assign(m_systemAudioStatus, SystemAudioStatus::Off);
    assign(m_state, State::Idle);
    assign(m_elapsed, 0.0);
    m_transcript->dropTranscript();
    std::shared_ptr<AudioChunkSink> systemSink = systemCapture ? systemCapture->stop() : nullptr;
    const QList<std::shared_ptr<AudioChunkSink>> sinks{microphoneSink, systemSink};
    // The sinks must finish before the session is discarded, because they may still be writing
    // queued audio into it. Their errors are ignored, as the audio is about to be deleted anyway.
    for (const std::shared_ptr<AudioChunkSink> &sink : sinks) {
        if (!sink)
            continue;
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        co_await finishing;
    }
    if (session) {
        QCoro::Task<AudioRecoveryStore::Outcome<void>> discarding = m_services.store->discardSession(*session);
        const auto discarded = co_await discarding;
        if (!discarded)
            assign(m_lastError, std::optional<QString>(failureReason(discarded.error())));
    }
    co_await refreshRecoveryCandidate();
    co_return true;
}

} // namespace talvor
