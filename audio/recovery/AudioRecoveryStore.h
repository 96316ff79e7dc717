#pragma once

#include "audio/recovery/AudioRecoveryTypes.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "core/async/SerialQueue.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// The numbers every operation of the store works with.
struct AudioRecoveryConfiguration {
    qint64 sampleRate = 16000;
    // Most samples in one chunk file (300 seconds).
    qint64 samplesPerChunk = 4800000;
    // While appending, free space below this stops the recording.
    qint64 lowDiskSpaceBytes = 268435456;
    // Free space required on top of a session's own maximum size when it begins.
    qint64 startReserveBytes = 536870912;
    // Samples appended to a track between two flushes to storage and free-space checks.
    qint64 syncIntervalSamples = 80000;
};

// The free bytes of the volume that holds a folder; 0 when the volume reports none.
using AudioFreeSpaceProbe = std::function<Result<qint64, FileError>(const QString &folder)>;
Result<qint64, FileError> volumeFreeSpace(const QString &folder);

struct AudioRecoveryOptions {
    // Replaces "<app data>/AudioRecovery" when set.
    std::optional<QString> explicitRoot;
    AudioRecoveryConfiguration configuration;
    // volumeFreeSpace unless set.
    AudioFreeSpaceProbe freeSpace;
    // Clock::system() unless set; must outlive the store.
    const Clock *clock = nullptr;
};

// Keeps every meeting recording and dictation on disk from its first sample until its
// transcript has been saved: one folder per session under "<app data>/AudioRecovery", with
// "manifest.json" and raw 16 kHz mono float chunk files per track. A serial store: its calls
// run one at a time on its own thread and are awaited; sessions begun in this run are kept in
// memory (sealed chunks are recorded there until a track finishes), sessions of earlier runs
// are found on disk, repaired after a crash and listed for recovery.
class AudioRecoveryStore {
public:
    using StoreError = AudioStoreError;
    using SessionKind = AudioSessionKind;
    using TrackKind = AudioTrackKind;
    using SessionHandle = AudioSessionHandle;
    using RecoverySession = AudioRecoverySession;
    using Configuration = AudioRecoveryConfiguration;
    template <typename T>
    using Outcome = Result<T, AudioFailure>;

    using Options = AudioRecoveryOptions;

    AudioRecoveryStore();
    explicit AudioRecoveryStore(Options options);
    ~AudioRecoveryStore();
    AudioRecoveryStore(const AudioRecoveryStore &) = delete;
    AudioRecoveryStore &operator=(const AudioRecoveryStore &) = delete;

    // The one store of the program, made on first use.
    static AudioRecoveryStore &shared();

    const Configuration &configuration() const { return m_configuration; }

    // Meetings pass 1 or 2 tracks and 7200 s, dictation 1 track and 1800 s. Needs the whole
    // maximum size plus the start reserve free.
    QCoro::Task<Outcome<SessionHandle>> beginSession(SessionKind kind, QString title, qint64 expectedTrackCount,
                                                     double maximumDurationSeconds);
    // A negative start stores 0; an open track stays as it is.
    QCoro::Task<Outcome<void>> beginTrack(TrackKind track, SessionHandle session, qint64 timelineStartSample);
    // Writes straight to the track's open chunk file, sealing full chunks; stores what fits
    // and then fails with MaximumDurationReached when the track fills.
    QCoro::Task<Outcome<void>> appendChunk(QList<float> samples, TrackKind track, SessionHandle session);
    // The same call for a writer thread that waits without an event loop.
    QFuture<Outcome<void>> appendChunkFuture(QList<float> samples, TrackKind track, SessionHandle session);
    // Seals the open chunk and records the track; a track not open is no error.
    QCoro::Task<Outcome<void>> finishTrack(TrackKind track, SessionHandle session);
    // Finishes the open tracks and marks the session ready; a session without audio is
    // deleted and fails with NoAudio.
    QCoro::Task<Outcome<RecoverySession>> finishSession(SessionHandle session);

    QCoro::Task<Outcome<void>> markProcessing(SessionHandle session);
    QCoro::Task<Outcome<void>> markReady(SessionHandle session);
    // The one note a meeting transcript goes to: "meeting-transcript-<id in lower case>".
    QCoro::Task<Outcome<TranscriptPublication>> reserveTranscriptPublication(SessionHandle session);
    QCoro::Task<Outcome<void>> markTranscriptPublished(SessionHandle session, QString noteID, QString folderID,
                                                       quint64 noteRevision);
    QCoro::Task<Outcome<std::optional<TranscriptPublication>>> transcriptPublication(SessionHandle session);
    // Keeps a dictation's text until its consumer committed it; a committed text is final.
    QCoro::Task<Outcome<StoredDictationTranscript>> storeDictationTranscript(SessionHandle session, QString text);
    QCoro::Task<Outcome<void>> commitDictationTranscript(SessionHandle session);

    // Forgets the session and deletes its folder; a missing one is no error.
    QCoro::Task<Outcome<void>> discardSession(SessionHandle session);
    // The sessions whose audio can still be transcribed, oldest first. Sessions of earlier
    // runs are repaired on the way (unsealed chunks sealed, torn samples cut, the state set
    // to ready); damaged ones are skipped and kept, ones without audio deleted.
    QCoro::Task<Outcome<QList<RecoverySession>>> recoverableSessions();
    // The timeline from `first` up to `end` (exclusive) with both tracks mixed and clamped to
    // -1...1; empty when no listed chunk covers any of it.
    QCoro::Task<Outcome<QList<float>>> readMixedSamples(SessionHandle session, qint64 first, qint64 end);
    QCoro::Task<Outcome<qint64>> sessionSampleCount(SessionHandle session);
    QCoro::Task<Outcome<qint64>> sessionSampleRate(SessionHandle session);

    class State;

private:
    Configuration m_configuration;
    std::unique_ptr<State> m_state;
    SerialQueue m_serial;
};

} // namespace talvor
