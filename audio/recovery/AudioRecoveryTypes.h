#pragma once

#include "core/Date.h"
#include "core/DurableFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace talvor {

// What a recording session records.
enum class AudioSessionKind { Dictation, Meeting };
// One recorded track; wherever all tracks are walked it is in this order.
enum class AudioTrackKind { Microphone, System };
inline constexpr AudioTrackKind everyAudioTrack[] = {AudioTrackKind::Microphone, AudioTrackKind::System};
// Where a session is in its life.
enum class AudioSessionState { Recording, Ready, Processing };
enum class TranscriptPublicationState { Reserved, Published };
enum class DictationTranscriptState { PendingConsumer, Committed };

// The raw names stored in manifests and chunk file names.
QString rawName(AudioSessionKind kind);
QString rawName(AudioTrackKind kind);
QString rawName(AudioSessionState state);
QString rawName(TranscriptPublicationState state);
QString rawName(DictationTranscriptState state);
std::optional<AudioSessionKind> audioSessionKindNamed(const QString &name);
std::optional<AudioTrackKind> audioTrackKindNamed(const QString &name);
std::optional<AudioSessionState> audioSessionStateNamed(const QString &name);
std::optional<TranscriptPublicationState> transcriptPublicationStateNamed(const QString &name);
std::optional<DictationTranscriptState> dictationTranscriptStateNamed(const QString &name);

// The one error vocabulary of the audio recovery store and its chunk sinks.
struct AudioStoreError {
    enum class Case {
        NotEnoughDiskSpace,
        UnsupportedFormat,
        ApplicationSupportUnavailable,
        SessionNotFound,
        ManifestDamaged,
        TrackNotInitialized,
        MaximumDurationReached,
        NoAudio,
        InvalidChunk,
    };
    Case kind = Case::ManifestDamaged;
    // Byte counts of NotEnoughDiskSpace.
    qint64 required = 0;
    qint64 available = 0;
    // The stored schema of UnsupportedFormat.
    qint64 schema = 0;

    static AudioStoreError notEnoughDiskSpace(qint64 required, qint64 available)
    {
        return {Case::NotEnoughDiskSpace, required, available, 0};
    }
    static AudioStoreError unsupportedFormat(qint64 schema) { return {Case::UnsupportedFormat, 0, 0, schema}; }
    static AudioStoreError of(Case kind) { return {kind, 0, 0, 0}; }

    // The text shown to the user, in the interface language.
    QString description() const;

    bool operator==(const AudioStoreError &) const = default;
};

// A chunk sink's own failures.
enum class AudioSinkError {
    // The writer fell 64 buffers behind the audio source.
    CouldNotKeepUp,
    // A buffer reached a stream that had ended without a recorded failure.
    StoppedUnexpectedly,
};
QString errorDescription(AudioSinkError error);

// A failure of the audio source itself (conversion, the sound server stopped the stream).
struct AudioSourceError {
    QString description;
    bool operator==(const AudioSourceError &) const = default;
};

// Whatever stops a recording: the store's own errors, file-system errors passed up unchanged,
// the sink's and the source's.
using AudioFailure = std::variant<AudioStoreError, FileError, AudioSinkError, AudioSourceError>;
QString describeAudioFailure(const AudioFailure &failure);
bool isStoreError(const AudioFailure &failure, AudioStoreError::Case kind);

// One sealed chunk file of a track.
struct AudioChunkManifest {
    qint64 index = 0;
    QString fileName;
    qint64 timelineStartSample = 0;
    qint64 sampleCount = 0;

    bool operator==(const AudioChunkManifest &) const = default;
};

struct AudioTrackManifest {
    AudioTrackKind kind = AudioTrackKind::Microphone;
    qint64 timelineStartSample = 0;
    qint64 totalSamples = 0;
    QList<AudioChunkManifest> chunks;

    qint64 end() const { return timelineStartSample + totalSamples; }
    bool operator==(const AudioTrackManifest &) const = default;
};

struct TranscriptPublicationManifest {
    QString noteID;
    std::optional<QString> folderID;
    std::optional<quint64> noteRevision;
    TranscriptPublicationState state = TranscriptPublicationState::Reserved;
    Date updatedAt;

    bool operator==(const TranscriptPublicationManifest &) const = default;
};

struct DictationTranscriptManifest {
    QString text;
    DictationTranscriptState state = DictationTranscriptState::PendingConsumer;
    Date updatedAt;

    bool operator==(const DictationTranscriptManifest &) const = default;
};

// The record of "manifest.json".
struct AudioRecoveryManifest {
    qint64 schema = 1;
    QUuid id;
    AudioSessionKind kind = AudioSessionKind::Dictation;
    QString title;
    Date createdAt;
    Date updatedAt;
    AudioSessionState state = AudioSessionState::Recording;
    qint64 sampleRate = 16000;
    qint64 maximumSamples = 1;
    qint64 expectedTrackCount = 1;
    QMap<AudioTrackKind, AudioTrackManifest> tracks;
    std::optional<TranscriptPublicationManifest> transcriptPublication;
    std::optional<DictationTranscriptManifest> dictationTranscript;

    // The largest track end; 0 without tracks.
    qint64 length() const;
    bool operator==(const AudioRecoveryManifest &) const = default;
};

// The caller's reference to a session.
struct AudioSessionHandle {
    QUuid id;
    bool operator==(const AudioSessionHandle &) const = default;
};

// The public description of a stored session.
struct AudioRecoverySession {
    QUuid id;
    AudioSessionKind kind = AudioSessionKind::Dictation;
    QString title;
    Date createdAt;
    Date updatedAt;
    double duration = 0;
    qint64 sampleRate = 16000;
    bool hasMicrophoneAudio = false;
    bool hasSystemAudio = false;
    std::optional<QString> pendingDictationText;

    static AudioRecoverySession of(const AudioRecoveryManifest &manifest);
    bool operator==(const AudioRecoverySession &) const = default;
};

// The publication record without its date.
struct TranscriptPublication {
    QString noteID;
    std::optional<QString> folderID;
    std::optional<quint64> noteRevision;
    TranscriptPublicationState state = TranscriptPublicationState::Reserved;

    bool operator==(const TranscriptPublication &) const = default;
};

struct StoredDictationTranscript {
    QString text;
    bool alreadyCommitted = false;
    bool operator==(const StoredDictationTranscript &) const = default;
};

// "meeting-transcript-" and the session identifier in lower case.
QString meetingTranscriptNoteID(const QUuid &session);
// "<track>-<index, six digits at least>.f32", respectively ".part".
QString sealedChunkName(AudioTrackKind track, qint64 index);
QString openChunkName(AudioTrackKind track, qint64 index);

} // namespace talvor
