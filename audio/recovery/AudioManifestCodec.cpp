/*
 * Turns a recovery manifest into JSON bytes and back. Decoding has two stages: decode() checks
 * that keys, types and names can be read, and decodeAudioManifest() then checks the values against
 * each other and against the folder name. Between the two, totals may be recounted from the chunk
 * lists, so that the later checks see the new sums. The first stage collects its misses in one
 * `ok` flag and in each reader's own error, and both must be consulted before a value is used.
 */
#include "audio/recovery/AudioManifestCodec.h"

#include "text/CaptureText.h"
#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "core/WholeSecondDate.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QtNumeric>

#include <limits>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// The largest count whose fourfold still fits a qint64: 4 × (2^61 − 1) = 2^63 − 4.
constexpr qint64 largestMaximumSamples = (qint64(1) << 61) - 1;
constexpr int largestDictationText = 60000;
// Compared with QString::size(), so it counts UTF-16 units, unlike the dictation limit, which
// counts characters.
constexpr qsizetype largestIdentifier = 128;

// Writes the chunks in list order, which matters on the way back: trackIsValid() expects each
// chunk to start where the one before it ended.
QJsonObject encodeTrack(const AudioTrackManifest &track)
{
    QJsonArray chunks;
    for (const AudioChunkManifest &chunk : track.chunks) {
        chunks.append(QJsonObject{{u"index"_s, chunk.index},
                                  {u"fileName"_s, chunk.fileName},
                                  {u"timelineStartSample"_s, chunk.timelineStartSample},
                                  {u"sampleCount"_s, chunk.sampleCount}});
    }
    return {{u"kind"_s, rawName(track.kind)},
            {u"timelineStartSample"_s, track.timelineStartSample},
            {u"totalSamples"_s, track.totalSamples},
            {u"chunks"_s, chunks}};
}

// Decoding fails as a whole on any missing key, wrong type, unknown raw value or date of
// another form: the first miss clears `ok`, and what is read after it no longer matters.
template <typename T>
T take(const std::optional<T> &value, bool &ok)
{
    if (!value)
        ok = false;
    // A default value stands in for the missing one, so callers can read on without a branch after
    // each field.
    return value.value_or(T{});
}

// A text that does not parse as a whole-second date clears `ok` just like any other miss.
Date dateOf(JsonObjectReader &reader, QLatin1StringView key, bool &ok)
{
    return take(parseWholeSecondDate(reader.string(key)), ok);
}

// Reads one track without judging its numbers; ranges and sums are left to trackIsValid().
AudioTrackManifest decodeTrack(const QJsonValue &value, bool &ok)
{
    JsonObjectReader reader(value);
    AudioTrackManifest track;
    track.kind = take(audioTrackKindNamed(reader.string("kind"_L1)), ok);
    track.timelineStartSample = reader.integer("timelineStartSample"_L1);
    track.totalSamples = reader.integer("totalSamples"_L1);
    for (const QJsonValue &element : reader.array("chunks"_L1)) {
        JsonObjectReader chunkReader(element);
        AudioChunkManifest chunk;
        chunk.index = chunkReader.integer("index"_L1);
        chunk.fileName = chunkReader.string("fileName"_L1);
        chunk.timelineStartSample = chunkReader.integer("timelineStartSample"_L1);
        chunk.sampleCount = chunkReader.integer("sampleCount"_L1);
        // Each chunk has its own reader, whose error the track's reader does not see, so it has to
        // be folded into `ok` here.
        ok = ok && !chunkReader.error();
        track.chunks.append(chunk);
    }
    ok = ok && !reader.error();
    return track;
}

std::optional<TranscriptPublicationManifest> decodePublication(const QJsonValue &value, bool &ok)
{
    // A missing key and an explicit null both mean that there is no record, which is valid.
    // Anything else is read as a record whose misses make the whole manifest fail.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    JsonObjectReader record(value);
    TranscriptPublicationManifest stored;
    stored.noteID = record.string("noteID"_L1);
    stored.folderID = record.optionalString("folderID"_L1);
    if (const std::optional<qint64> revision = record.optionalInteger("noteRevision"_L1)) {
        // Tested before the cast to unsigned, which would turn −1 into 18446744073709551615. The
        // cast still runs in that case, but its result is discarded with the manifest.
        ok = ok && *revision >= 0;
        stored.noteRevision = quint64(*revision);
    }
    stored.state = take(transcriptPublicationStateNamed(record.string("state"_L1)), ok);
    stored.updatedAt = dateOf(record, "updatedAt"_L1, ok);
    ok = ok && !record.error();
    return stored;
}

// Follows the same rule as the publication: absent or null is fine, a partial record is not.
std::optional<DictationTranscriptManifest> decodeDictation(const QJsonValue &value, bool &ok)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    JsonObjectReader record(value);
    DictationTranscriptManifest stored;
    stored.text = record.string("text"_L1);
    stored.state = take(dictationTranscriptStateNamed(record.string("state"_L1)), ok);
    stored.updatedAt = dateOf(record, "updatedAt"_L1, ok);
    ok = ok && !record.error();
    return stored;
}

// Checks the form only. The manifest it returns may still hold a wrong schema, negative counts or
// chunks that do not join up, so it must pass the checks in decodeAudioManifest() before use.
std::optional<AudioRecoveryManifest> decode(const QJsonValue &value)
{
    bool ok = true;
    JsonObjectReader reader(value);
    AudioRecoveryManifest manifest;
    manifest.schema = reader.integer("schema"_L1);
    manifest.id = take(parseUuidText(reader.string("id"_L1)), ok);
    manifest.kind = take(audioSessionKindNamed(reader.string("kind"_L1)), ok);
    manifest.title = reader.string("title"_L1);
    manifest.createdAt = dateOf(reader, "createdAt"_L1, ok);
    manifest.updatedAt = dateOf(reader, "updatedAt"_L1, ok);
    manifest.state = take(audioSessionStateNamed(reader.string("state"_L1)), ok);
    manifest.sampleRate = reader.integer("sampleRate"_L1);
    manifest.maximumSamples = reader.integer("maximumSamples"_L1);
    manifest.expectedTrackCount = reader.integer("expectedTrackCount"_L1);
    const QJsonObject tracks = reader.object("tracks"_L1);
    for (auto entry = tracks.begin(); entry != tracks.end(); ++entry) {
        const AudioTrackManifest track = decodeTrack(entry.value(), ok);
        // The key must name the track's own kind.
        ok = ok && entry.key() == rawName(track.kind) && !manifest.tracks.contains(track.kind);
        manifest.tracks.insert(track.kind, track);
    }
    // Both records may be absent, so they are looked up in the object itself: value() gives
    // Undefined for a missing key, which the two functions take as no record.
    const QJsonObject object = value.toObject();
    manifest.transcriptPublication = decodePublication(object.value(u"transcriptPublication"_s), ok);
    manifest.dictationTranscript = decodeDictation(object.value(u"dictationTranscript"_s), ok);
    // The one exit for every miss: `ok` carries those of the nested readers and of the parsed
    // names, reader.error() those of this object's own fields.
    if (!ok || reader.error())
        return std::nullopt;
    return manifest;
}

// Requires that transcriptPublication is set, since it is dereferenced unchecked; the caller tests
// that first.
bool publicationIsValid(const AudioRecoveryManifest &manifest)
{
    const TranscriptPublicationManifest &record = *manifest.transcriptPublication;
    // The note's identifier is derived from the session's, so a record copied from another session
    // is refused.
    if (manifest.kind != AudioSessionKind::Meeting || record.noteID != meetingTranscriptNoteID(manifest.id)
        || record.noteID.size() > largestIdentifier)
        return false;
    // The state decides which fields belong: a reservation has neither folder nor revision, a
    // published record must have both, with a revision of at least 1.
    if (record.state == TranscriptPublicationState::Reserved)
        return !record.folderID && !record.noteRevision;
    return record.folderID && !record.folderID->isEmpty() && record.folderID->size() <= largestIdentifier
        && record.noteRevision && *record.noteRevision > 0;
}

// Walks the chunks in order with a running sum and position. A track that starts at 100 with
// chunks of 50 and 30 samples must list them at 100 and 150 and give a total of 80; a gap, an
// overlap or a swapped pair fails.
bool trackIsValid(const AudioTrackManifest &track, qint64 maximumSamples)
{
    // The upper bound on the start keeps start + maximumSamples within qint64. As the loop holds
    // the sum to maximumSamples, `position` cannot overflow either.
    if (track.timelineStartSample < 0
        || track.timelineStartSample > std::numeric_limits<qint64>::max() - maximumSamples
        || track.totalSamples > maximumSamples)
        return false;
    qint64 sum = 0;
    qint64 position = track.timelineStartSample;
    QSet<qint64> indexes;
    for (const AudioChunkManifest &chunk : track.chunks) {
        // Indexes must differ and match the file names but need not be consecutive, so 0 and 2
        // pass. The room left is compared as maximumSamples − sum, because adding the unchecked
        // count to the sum first could overflow.
        if (chunk.index < 0 || indexes.contains(chunk.index) || chunk.fileName != sealedChunkName(track.kind, chunk.index)
            || chunk.sampleCount < 1 || chunk.sampleCount > maximumSamples - sum
            || chunk.timelineStartSample != position)
            return false;
        indexes.insert(chunk.index);
        sum += chunk.sampleCount;
        position += chunk.sampleCount;
    }
    // An empty chunk list needs a total of 0. The −1 that a failed recount leaves behind cannot
    // match, as the sum is at least 0.
    return track.totalSamples == sum;
}

} // namespace

QByteArray encodeAudioManifest(const AudioRecoveryManifest &manifest)
{
    QJsonObject tracks;
    // Each track is filed under the name of its own kind, which is what decode() compares the key
    // with.
    for (const AudioTrackManifest &track : manifest.tracks)
        tracks.insert(rawName(track.kind), encodeTrack(track));
    QJsonObject object{{u"schema"_s, manifest.schema},
                       {u"id"_s, uuidText(manifest.id)},
                       {u"kind"_s, rawName(manifest.kind)},
                       {u"title"_s, manifest.title},
                       {u"createdAt"_s, wholeSecondDateText(manifest.createdAt)},
                       {u"updatedAt"_s, wholeSecondDateText(manifest.updatedAt)},
                       {u"state"_s, rawName(manifest.state)},
                       {u"sampleRate"_s, manifest.sampleRate},
                       {u"maximumSamples"_s, manifest.maximumSamples},
                       {u"expectedTrackCount"_s, manifest.expectedTrackCount},
                       {u"tracks"_s, tracks}};
    if (const auto &record = manifest.transcriptPublication) {
        QJsonObject publication{{u"noteID"_s, record->noteID},
                                {u"state"_s, rawName(record->state)},
                                {u"updatedAt"_s, wholeSecondDateText(record->updatedAt)}};
        if (record->folderID)
            publication.insert(u"folderID"_s, *record->folderID);
        // JSON values take signed integers, hence the cast; decodePublication() refuses a negative
        // number on the way back.
        if (record->noteRevision)
            publication.insert(u"noteRevision"_s, qint64(*record->noteRevision));
        object.insert(u"transcriptPublication"_s, publication);
    }
    if (const auto &record = manifest.dictationTranscript) {
        object.insert(u"dictationTranscript"_s,
                      QJsonObject{{u"text"_s, record->text},
                                  {u"state"_s, rawName(record->state)},
                                  {u"updatedAt"_s, wholeSecondDateText(record->updatedAt)}});
    }
    return canonicalJson(object, SlashEscaping::Escaped);
}

Result<AudioRecoveryManifest, AudioStoreError> decodeAudioManifest(const QByteArray &bytes, const QString &folderName,
                                                                    ManifestTotals totals)
{
    const AudioStoreError damaged = AudioStoreError::of(AudioStoreError::Case::ManifestDamaged);
    // Tested before parsing, so a file of more than 1 MiB costs no parse.
    if (bytes.isEmpty() || bytes.size() > 1048576)
        return Failure{damaged};
    const Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(bytes);
    if (!parsed || !parsed->isObject())
        return Failure{damaged};
    std::optional<AudioRecoveryManifest> decoded = decode(*parsed);
    if (!decoded)
        return Failure{damaged};
    // If chunks of 160 and 40 samples are listed and the stored total is 250, the total becomes
    // 200. An empty list gives 0.
    if (totals == ManifestTotals::Recounted) {
        for (AudioTrackManifest &track : decoded->tracks) {
            track.totalSamples = 0;
            for (const AudioChunkManifest &chunk : std::as_const(track.chunks)) {
                // qAddOverflow() returns true on overflow, so the loop goes on only when the count
                // is positive and the sum still fits.
                if (chunk.sampleCount > 0 && !qAddOverflow(track.totalSamples, chunk.sampleCount, &track.totalSamples))
                    continue;
                // The chunk walk below rejects such a list.
                track.totalSamples = -1;
                break;
            }
        }
    }
    const AudioRecoveryManifest &manifest = *decoded;
    // Comes after decode(), so this answer is given only to a manifest that still has the form
    // read above; one that lacks a key counts as damaged.
    if (manifest.schema != 1)
        return Failure{AudioStoreError::unsupportedFormat(manifest.schema)};
    // Ties the manifest to its folder: a session folder copied under another name is refused.
    if (uuidText(manifest.id) != folderName)
        return Failure{damaged};
    // The rate is fixed: any other value is damage that would overflow the arithmetic of
    // durations and read-back later.
    if (manifest.sampleRate != 16000 || manifest.maximumSamples < 1 || manifest.maximumSamples > largestMaximumSamples
        || manifest.expectedTrackCount < 1 || manifest.expectedTrackCount > 2 || manifest.tracks.size() > 2)
        return Failure{damaged};
    // A dictation text belongs to a dictation session only, and it is held to the same length rule
    // that applies when it is stored.
    if (manifest.dictationTranscript
        && (manifest.kind != AudioSessionKind::Dictation || !isStorableDictationText(manifest.dictationTranscript->text)))
        return Failure{damaged};
    if (manifest.transcriptPublication && !publicationIsValid(manifest))
        return Failure{damaged};
    for (const AudioTrackManifest &track : std::as_const(manifest.tracks)) {
        // Runs after maximumSamples has been checked, since the overflow guards inside build on a
        // value in range.
        if (!trackIsValid(track, manifest.maximumSamples))
            return Failure{damaged};
    }
    return *decoded;
}

// Shared by the decoder and by the store's storeDictationTranscript(), so the store does not write
// a text that the next read would refuse. Length is counted by characterCount(), not by
// QString::size().
bool isStorableDictationText(const QString &text)
{
    return !text.isEmpty() && characterCount(text) <= largestDictationText;
}

} // namespace talvor
