/*
 * Translates the recovery enums to and from their stored names, words audio failures for the user,
 * condenses a manifest into a session summary and builds note and chunk file names. Reading a name
 * back goes through the same rawName overload that produced it, so both directions share one
 * spelling. The functions keep no state; their results depend on their arguments and, for the
 * error texts, on the interface language.
 */
#include "audio/recovery/AudioRecoveryTypes.h"

#include "core/ByteCountText.h"
#include "core/LocalizedText.h"
#include "core/UuidText.h"


#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// Tries each listed value and compares its raw name with `name` exactly, including case. A name
// that matches none gives nullopt, so the caller decides what an unknown word means.
template <typename Enum, std::size_t Count>
std::optional<Enum> named(const QString &name, const Enum (&cases)[Count])
{
    for (Enum value : cases) {
        if (rawName(value) == name)
            return value;
    }
    return std::nullopt;
}


} // namespace

QString rawName(AudioSessionKind kind)
{
    // Whatever is not Dictation comes out as "meeting", so a third kind would need its own branch
    // here as well as a place in the list of audioSessionKindNamed.
    return kind == AudioSessionKind::Dictation ? u"dictation"_s : u"meeting"_s;
}

QString rawName(AudioTrackKind kind)
{
    return kind == AudioTrackKind::Microphone ? u"microphone"_s : u"system"_s;
}

QString rawName(AudioSessionState state)
{
    switch (state) {
    case AudioSessionState::Recording:
        return u"recording"_s;
    case AudioSessionState::Ready:
        return u"ready"_s;
    case AudioSessionState::Processing:
        return u"processing"_s;
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets the
    // compiler warn when a new state is not handled.
    return {};
}

QString rawName(TranscriptPublicationState state)
{
    return state == TranscriptPublicationState::Reserved ? u"reserved"_s : u"published"_s;
}

QString rawName(DictationTranscriptState state)
{
    return state == DictationTranscriptState::PendingConsumer ? u"pendingConsumer"_s : u"committed"_s;
}

std::optional<AudioSessionKind> audioSessionKindNamed(const QString &name)
{
    static constexpr AudioSessionKind cases[] = {AudioSessionKind::Dictation, AudioSessionKind::Meeting};
    return named(name, cases);
}

std::optional<AudioTrackKind> audioTrackKindNamed(const QString &name)
{
    return named(name, everyAudioTrack);
}

std::optional<AudioSessionState> audioSessionStateNamed(const QString &name)
{
    // A state left out of this list could still be written by rawName but would no longer be
    // recognised when read back.
    static constexpr AudioSessionState cases[] = {AudioSessionState::Recording, AudioSessionState::Ready,
                                                  AudioSessionState::Processing};
    return named(name, cases);
}

std::optional<TranscriptPublicationState> transcriptPublicationStateNamed(const QString &name)
{
    static constexpr TranscriptPublicationState cases[] = {TranscriptPublicationState::Reserved,
                                                           TranscriptPublicationState::Published};
    return named(name, cases);
}

std::optional<DictationTranscriptState> dictationTranscriptStateNamed(const QString &name)
{
    static constexpr DictationTranscriptState cases[] = {DictationTranscriptState::PendingConsumer,
                                                         DictationTranscriptState::Committed};
    return named(name, cases);
}

QString AudioStoreError::description() const
{
    switch (kind) {
    case Case::NotEnoughDiskSpace:
        // The arguments fill the placeholders in order, so both languages must name the required
        // amount first and the available one second.
        return localizedFormat(u"Недостаточно места на диске. Нужно: %@; доступно: %@.",
                               u"Not enough disk space. Required: %@; available: %@.",
                               {byteCountText(required), byteCountText(available)});
    case Case::UnsupportedFormat:
        return localizedFormat(u"Формат восстановления аудио %d не поддерживается.",
                               u"Audio recovery format %d is not supported.", {schema});
    case Case::ApplicationSupportUnavailable:
        return localized(u"Папка данных приложения недоступна.", u"The application data folder is unavailable.");
    case Case::SessionNotFound:
        return localized(u"Не найдена запись для восстановления.", u"The recoverable audio session was not found.");
    case Case::ManifestDamaged:
        return localized(u"Данные восстановления аудио повреждены.", u"The audio recovery manifest is damaged.");
    case Case::TrackNotInitialized:
        return localized(u"Аудиодорожка не была запущена.", u"The audio track was not initialized.");
    case Case::MaximumDurationReached:
        return localized(u"Достигнута максимальная длительность записи.",
                         u"The maximum recording duration was reached.");
    case Case::NoAudio:
        return localized(u"В записи нет аудио.", u"The recording does not contain audio.");
    case Case::InvalidChunk:
        return localized(u"Фрагмент восстанавливаемого аудио повреждён.", u"A recoverable audio chunk is invalid.");
    }
    return {};
}

QString errorDescription(AudioSinkError error)
{
    switch (error) {
    case AudioSinkError::CouldNotKeepUp:
        return localized(u"Диск не успевает сохранять запись.", u"Audio storage could not keep up with the recording.");
    case AudioSinkError::StoppedUnexpectedly:
        return localized(u"Сохранение аудио неожиданно остановилось.", u"Audio storage stopped unexpectedly.");
    }
    return {};
}

// Tests the alternatives one after another. The closing std::get relies on the first three being
// ruled out: a fifth alternative in AudioFailure needs its own test above it, or std::get throws.
QString describeAudioFailure(const AudioFailure &failure)
{
    if (const auto *store = std::get_if<AudioStoreError>(&failure))
        return store->description();
    if (const auto *file = std::get_if<FileError>(&failure))
        return file->description;
    if (const auto *sink = std::get_if<AudioSinkError>(&failure))
        return errorDescription(*sink);
    return std::get<AudioSourceError>(failure).description;
}

// Compares the kind alone, so byte counts and schema play no part; a failure holding another
// alternative gives false.
bool isStoreError(const AudioFailure &failure, AudioStoreError::Case kind)
{
    const auto *store = std::get_if<AudioStoreError>(&failure);
    return store && store->kind == kind;
}

// Tracks run side by side, so their ends are compared, not added. A microphone track of 32000
// samples from 0 and a system track of 40000 from 8000 give 48000.
qint64 AudioRecoveryManifest::length() const
{
    qint64 longest = 0;
    for (const AudioTrackManifest &track : tracks)
        longest = std::max(longest, track.end());
    return longest;
}

AudioRecoverySession AudioRecoverySession::of(const AudioRecoveryManifest &manifest)
{
    AudioRecoverySession session;
    session.id = manifest.id;
    session.kind = manifest.kind;
    session.title = manifest.title;
    session.createdAt = manifest.createdAt;
    session.updatedAt = manifest.updatedAt;
    session.sampleRate = manifest.sampleRate;
    // Seconds on the timeline, including any lead before a track starts: 48000 samples at 16000
    // per second give 3.0. A rate of zero or below gives 0 instead of a division.
    session.duration = manifest.sampleRate > 0 ? double(manifest.length()) / double(manifest.sampleRate) : 0;
    const auto microphone = manifest.tracks.constFind(AudioTrackKind::Microphone);
    // The comparison with cend() must come first, as the iterator may not be dereferenced there.
    // An entry with no samples counts as no audio.
    session.hasMicrophoneAudio = microphone != manifest.tracks.cend() && microphone->totalSamples > 0;
    const auto system = manifest.tracks.constFind(AudioTrackKind::System);
    session.hasSystemAudio = system != manifest.tracks.cend() && system->totalSamples > 0;
    // Text already committed is left out, so a set value means that a consumer still has to take
    // it.
    if (manifest.dictationTranscript && manifest.dictationTranscript->state == DictationTranscriptState::PendingConsumer)
        session.pendingDictationText = manifest.dictationTranscript->text;
    return session;
}

// Derived from the session alone, so repeated calls for one session give the same note identifier.
QString meetingTranscriptNoteID(const QUuid &session)
{
    return u"meeting-transcript-"_s + uuidText(session).toLower();
}

QString sealedChunkName(AudioTrackKind track, qint64 index)
{
    // Index 7 of the microphone gives "microphone-000007.f32". The padding makes name order equal
    // number order up to 999999; a longer index is written in full, not cut.
    return u"%1-%2.f32"_s.arg(rawName(track)).arg(index, 6, 10, QLatin1Char('0'));
}

QString openChunkName(AudioTrackKind track, qint64 index)
{
    // Shares its stem with sealedChunkName, so sealing a chunk is a plain rename.
    // repairTrackChunks recognises files by this prefix and these two endings.
    return u"%1-%2.part"_s.arg(rawName(track)).arg(index, 6, 10, QLatin1Char('0'));
}

} // namespace talvor
