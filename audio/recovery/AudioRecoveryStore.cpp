/*
 * Keeps recordings on disk as one folder per session, holding chunk files and a manifest, so that
 * audio survives an interrupted run. The public methods only pass work to m_serial; State does it
 * and has no lock, so it depends on those jobs running one after another. A recording goes through
 * beginSession, beginTrack, appendChunk, finishTrack and finishSession, with its running state in
 * `sessions`. Later steps work on the manifest, taken from memory for a registered session and
 * from disk for others. recoverableSessions() finds what earlier runs left behind.
 */
#include "audio/recovery/AudioRecoveryStore.h"

#include "audio/recovery/AudioManifestCodec.h"
#include "audio/recovery/AudioSessionFolder.h"
#include "core/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using namespace audiofiles;
using Case = AudioStoreError::Case;
template <typename T>
using Outcome = AudioRecoveryStore::Outcome<T>;

// The writing state of one begun and not yet finished track.
struct OpenTrack {
    // The open chunk file; -1 between chunks.
    int descriptor = -1;
    // Stays set when sealing fails after the file was closed, so that a second attempt still knows
    // which file to seal.
    std::optional<QString> path;
    qint64 chunkIndex = 0;
    qint64 chunkSampleCount = 0;
    // Samples written since the last successful flush.
    qint64 unsyncedSamples = 0;

    // A path without a descriptor is a chunk that was closed but not yet sealed, and it still
    // needs sealing.
    bool hasChunk() const { return descriptor >= 0 || path.has_value(); }
};

// The manifest here can be ahead of the file: while a track is open, its total also counts the
// chunk that is not sealed yet. A track has an entry in openTracks from beginTrack() until
// finishTrack() succeeds.
struct RuntimeSession {
    AudioRecoveryManifest manifest;
    QMap<AudioTrackKind, OpenTrack> openTracks;
};

// Counts sealed chunks only, because a chunk enters the list when it is sealed.
qint64 listedSamples(const AudioTrackManifest &track)
{
    qint64 sum = 0;
    for (const AudioChunkManifest &chunk : track.chunks)
        sum += chunk.sampleCount;
    return sum;
}

// The manifest as it goes to disk: an open track is written as its sealed chunks, so that the
// file always passes the reading rules; its unsealed chunk comes back through the repair.
AudioRecoveryManifest sealedForm(const RuntimeSession &session)
{
    // Works on a copy, so the running totals in memory stay as they are. With 100 samples in
    // sealed chunks and 30 in the open one, memory says 130 and the file gets 100, which matches
    // the listed chunks as the decoder demands.
    AudioRecoveryManifest manifest = session.manifest;
    for (auto open = session.openTracks.cbegin(); open != session.openTracks.cend(); ++open) {
        if (auto entry = manifest.tracks.find(open.key()); entry != manifest.tracks.end())
            entry->totalSamples = listedSamples(*entry);
    }
    return manifest;
}

} // namespace

Result<qint64, FileError> volumeFreeSpace(const QString &folder)
{
    struct statvfs volume;
    if (::statvfs(nativePath(folder).constData(), &volume) != 0)
        return Failure{lastFileError(u"Cannot read the free space of"_s, folder)};
    // f_bavail counts the blocks open to ordinary users, without the reserve for root, in units of
    // f_frsize: 1000 blocks of 4096 bytes give 4,096,000.
    return qint64(volume.f_bavail) * qint64(volume.f_frsize);
}

// Does the work behind the public methods. Its methods call each other directly, as
// finishSession() does with finishTrack(), because they already run inside a job; a nested job
// that was waited for could block the one it runs in.
class AudioRecoveryStore::State {
public:
    // An empty probe or a null clock is replaced by the real one, so the methods below can use
    // both without a test.
    State(Options options)
        : explicitRoot(std::move(options.explicitRoot)), configuration(options.configuration),
          freeSpace(options.freeSpace ? std::move(options.freeSpace) : AudioFreeSpaceProbe(volumeFreeSpace)),
          clock(options.clock ? options.clock : &Clock::system())
    {
    }

    std::optional<QString> explicitRoot;
    Configuration configuration;
    AudioFreeSpaceProbe freeSpace;
    const Clock *clock;
    // Sessions enter through beginSession() or through mark() with Processing and leave through
    // discardSession(). A finished session stays registered, so later calls are answered from
    // memory.
    QHash<QUuid, RuntimeSession> sessions;

    // Whole seconds, as the manifest keeps them, so that memory and disk agree.
    Date now() const { return Date::fromUnixSeconds(std::floor(clock->now().unixSeconds())); }

    // Creates the folder if needed on each call, so one that was deleted during the run comes
    // back. An explicit root takes precedence over the user's data folder.
    Outcome<QString> rootDirectory() const
    {
        QString root;
        if (explicitRoot) {
            root = *explicitRoot;
        } else {
            const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            if (support.isEmpty())
                return storeFailure(Case::ApplicationSupportUnavailable);
            root = QDir(support).filePath(u"AudioRecovery"_s);
        }
        if (auto made = makePrivateFolder(root); !made)
            return fileFailure(made.error());
        return root;
    }

    static QString folderOf(const QString &root, const QUuid &id) { return QDir(root).filePath(uuidText(id)); }

    Outcome<AudioRecoveryManifest> loadManifest(const QUuid &id) const
    {
        // Memory comes first because it can be ahead of the file. The caller gets a copy, so a
        // change takes effect only through saveManifest().
        if (const auto registered = sessions.constFind(id); registered != sessions.cend())
            return registered->manifest;
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        return readManifest(folderOf(*root, id));
    }

    // Writes the manifest; a registered session takes it only once it is on disk.
    Outcome<void> saveManifest(const AudioRecoveryManifest &manifest)
    {
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        const auto registered = sessions.find(manifest.id);
        AudioRecoveryManifest onDisk = manifest;
        if (registered != sessions.end()) {
            // Joins the new manifest with the tracks that are still open, so that sealedForm() can
            // take their unsealed samples out of the totals before the write.
            RuntimeSession candidate{manifest, registered->openTracks};
            onDisk = sealedForm(candidate);
        }
        if (auto written = writeManifest(onDisk, folderOf(*root, manifest.id)); !written)
            return written;
        // On a failed write this is not reached, and memory keeps the manifest it had.
        if (registered != sessions.end())
            registered->manifest = manifest;
        return {};
    }

    // Writes a registered session's manifest as it stands in memory.
    Outcome<void> writeRegistered(const RuntimeSession &session)
    {
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        return writeManifest(sealedForm(session), folderOf(*root, session.manifest.id));
    }

    // Asks the probe only when something is required. A negative reading is reported as 0 in the
    // error.
    Outcome<void> ensureFreeSpace(qint64 required, const QString &folder) const
    {
        if (required <= 0)
            return {};
        const Result<qint64, FileError> available = freeSpace(folder);
        if (!available)
            return fileFailure(available.error());
        if (*available < required)
            return Failure{AudioFailure(AudioStoreError::notEnoughDiskSpace(required, std::max<qint64>(0, *available)))};
        return {};
    }

    // Creates the folder and first manifest of a session. Tracks are added later by beginTrack(),
    // so the new manifest lists none.
    Outcome<AudioSessionHandle> beginSession(AudioSessionKind kind, const QString &title, qint64 expectedTrackCount,
                                             double maximumDurationSeconds)
    {
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        Q_ASSERT(std::isfinite(maximumDurationSeconds));
        // At 16,000 samples a second, 10 seconds give 160,000 samples. A duration too short for
        // one sample is raised to 1, the smallest maximum the decoder accepts, and a huge one is
        // capped before the cast, since converting a double that is out of range is undefined.
        const double product = std::floor(maximumDurationSeconds * double(configuration.sampleRate));
        const qint64 maximumSamples = product < 1 ? 1 : qint64(std::min(product, double(largestSampleOffset)));
        const qint64 trackCount = std::max<qint64>(1, expectedTrackCount);
        // Reserves room for the longest possible recording at 4 bytes a sample: two tracks of
        // 160,000 samples need 1,280,000 bytes plus the start reserve. Nothing has been created
        // yet if this fails.
        if (auto space = ensureFreeSpace(trackCount * maximumSamples * 4 + configuration.startReserveBytes, *root);
            !space)
            return Failure{space.error()};

        const QUuid id = QUuid::createUuid();
        const QString folder = folderOf(*root, id);
        // mkdir() fails on a folder that exists, so a new session cannot take over an old one's
        // files.
        if (::mkdir(nativePath(folder).constData(), 0700) != 0)
            return fileFailure(lastFileError(u"Cannot create folder"_s, folder));
        // The umask can strip bits from the mode given to mkdir(); this sets exactly 0700.
        if (::chmod(nativePath(folder).constData(), 0700) != 0)
            return fileFailure(lastFileError(u"Cannot set permissions of"_s, folder));

        RuntimeSession session;
        AudioRecoveryManifest &manifest = session.manifest;
        manifest.id = id;
        manifest.kind = kind;
        manifest.title = title;
        manifest.createdAt = now();
        manifest.updatedAt = manifest.createdAt;
        manifest.state = AudioSessionState::Recording;
        manifest.sampleRate = configuration.sampleRate;
        manifest.maximumSamples = maximumSamples;
        manifest.expectedTrackCount = trackCount;
        // The map stores a copy, while `manifest` still refers to the local session, which is
        // equal to it at this point.
        sessions.insert(id, session);
        if (auto written = writeManifest(manifest, folder); !written) {
            // Undoes both steps, so a failed start leaves no registered session and, if the
            // removal succeeds, no folder.
            sessions.remove(id);
            std::ignore = removeTree(folder); // the write failure is what the caller needs
            return Failure{written.error()};
        }
        return AudioSessionHandle{id};
    }

    Outcome<void> beginTrack(AudioTrackKind track, const QUuid &id, qint64 timelineStart)
    {
        const auto session = sessions.find(id);
        if (session == sessions.end())
            return storeFailure(Case::SessionNotFound);
        // A second begin of an open track succeeds and changes nothing, which protects the chunk
        // being written.
        if (session->openTracks.contains(track))
            return {};
        // A track that was finished earlier in this session is reopened with its chunks still
        // listed.
        AudioTrackManifest entry = session->manifest.tracks.value(track, AudioTrackManifest{track, 0, 0, {}});
        // The decoder refuses a negative start, so it is raised to 0.
        entry.timelineStartSample = std::max<qint64>(0, timelineStart);
        session->manifest.tracks.insert(track, entry);
        session->manifest.updatedAt = now();
        OpenTrack open;
        // New chunks are numbered on from the listed ones: with chunks 0, 1 and 2 present, the
        // next is 3.
        open.chunkIndex = entry.chunks.size();
        session->openTracks.insert(track, open);
        return writeRegistered(*session);
    }

    // Seals the open chunk: renames it, lists it in the entry and advances the index. A flush
    // or close failure is reported after the chunk has been sealed all the same.
    Outcome<void> sealOpenChunk(OpenTrack &open, AudioTrackManifest &entry, AudioTrackKind track, const QString &folder)
    {
        // Without a path there is no chunk to seal, and that counts as success.
        if (!open.path)
            return {};
        std::optional<FileError> closing;
        if (open.descriptor >= 0) {
            // Flushed before the rename, so the sealed name is given only after the data was sent
            // to disk or the failure was noted.
            if (::fdatasync(open.descriptor) != 0)
                closing = lastFileError(u"Cannot flush"_s, *open.path);
            // The close error is kept only if the flush succeeded, since the earlier error is
            // nearer to the cause.
            if (::close(open.descriptor) != 0 && !closing)
                closing = lastFileError(u"Cannot close"_s, *open.path);
            // Cleared even if close() failed: Linux releases the descriptor anyway, and closing
            // the number again could hit another file.
            open.descriptor = -1;
        }
        if (open.chunkSampleCount > 0) {
            const QString sealedName = sealedChunkName(track, open.chunkIndex);
            const QString sealed = QDir(folder).filePath(sealedName);
            // The two tests tell four cases apart. Only the part file: rename it. Only the sealed
            // file: an earlier attempt got past the rename, so go on from there. Both: stop,
            // because rename() would replace the sealed one. Neither: the audio is gone.
            const bool partExists = QFileInfo::exists(*open.path);
            const bool sealedExists = QFileInfo::exists(sealed);
            if (partExists && sealedExists)
                return fileFailure(FileError{EEXIST, u"Cannot seal %1: %2 exists"_s.arg(*open.path, sealed)});
            if (!partExists && !sealedExists)
                return fileFailure(FileError{ENOENT, u"Cannot seal %1: the file is gone"_s.arg(*open.path)});
            if (partExists && ::rename(nativePath(*open.path).constData(), nativePath(sealed).constData()) != 0)
                return fileFailure(lastFileError(u"Cannot rename"_s, *open.path));
            if (::chmod(nativePath(sealed).constData(), 0600) != 0)
                return fileFailure(lastFileError(u"Cannot set permissions of"_s, sealed));
            // The position is computed before the chunk joins the list. For a track starting at
            // 100 with 50 samples listed, the new chunk starts at 150, right after the last one.
            entry.chunks.append(AudioChunkManifest{open.chunkIndex, sealedName,
                                                   entry.timelineStartSample + listedSamples(entry),
                                                   open.chunkSampleCount});
            ++open.chunkIndex;
        } else {
            ::unlink(nativePath(*open.path).constData()); // an empty chunk leaves nothing behind
        }
        // Reset only here, so a return further up keeps the path and the count for another
        // attempt.
        open.path.reset();
        open.chunkSampleCount = 0;
        open.unsyncedSamples = 0;
        if (closing)
            return fileFailure(*closing);
        return {};
    }

    // Creates the file for the next chunk and puts it into `open` only when every step has
    // succeeded, so that after a failure hasChunk() is still false.
    Outcome<void> openChunk(OpenTrack &open, AudioTrackKind track, const QString &folder)
    {
        const QString path = QDir(folder).filePath(openChunkName(track, open.chunkIndex));
        // O_TRUNC empties a file left under this name, so old samples cannot end up behind new
        // ones.
        const int descriptor = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return fileFailure(lastFileError(u"Cannot create"_s, path));
        // The mode passed to open() counts only for a new file and is narrowed by the umask, so it
        // is set again here.
        if (::fchmod(descriptor, 0600) != 0) {
            // Taken before close(), which may change errno.
            const FileError error = lastFileError(u"Cannot set permissions of"_s, path);
            ::close(descriptor);
            return fileFailure(error);
        }
        open.descriptor = descriptor;
        open.path = path;
        open.chunkSampleCount = 0;
        return {};
    }

    // Spreads samples over as many chunks as they need. With 1000 samples to a chunk and 900 in
    // the open one, 250 samples become 100 that fill and seal it and 150 in a new chunk. It works
    // on the caller's copies, which hold what was written even when it returns early.
    Outcome<void> appendSamples(OpenTrack &open, AudioTrackManifest &entry, AudioTrackKind track, const QString &folder,
                                const float *samples, qint64 count)
    {
        while (count > 0) {
            // A chunk file is created when there are samples for it, so a track without audio
            // leaves no file.
            if (!open.hasChunk()) {
                if (auto opened = openChunk(open, track, folder); !opened)
                    return opened;
            }
            const qint64 take = std::min(count, configuration.samplesPerChunk - open.chunkSampleCount);
            if (auto written = writeSamples(open.descriptor, samples, take, *open.path); !written)
                return fileFailure(written.error());
            // The counters move only after the write succeeded, so a failed piece is not counted.
            samples += take;
            count -= take;
            open.chunkSampleCount += take;
            open.unsyncedSamples += take;
            entry.totalSamples += take;
            // Flushing at intervals limits how much audio a power cut can take without a flush for
            // each buffer. The free space is probed at the same rhythm.
            if (open.unsyncedSamples >= configuration.syncIntervalSamples) {
                if (::fdatasync(open.descriptor) != 0)
                    return fileFailure(lastFileError(u"Cannot flush"_s, *open.path));
                open.unsyncedSamples = 0;
                const Result<qint64, FileError> available = freeSpace(folder);
                if (!available)
                    return fileFailure(available.error());
                // By now the samples are written, flushed and counted, so this error stops the
                // recording without losing them.
                if (*available < configuration.lowDiskSpaceBytes)
                    return Failure{AudioFailure(AudioStoreError::notEnoughDiskSpace(
                        configuration.lowDiskSpaceBytes, std::max<qint64>(0, *available)))};
            }
            // Sealing as soon as the chunk is full makes the next round open a new one; otherwise
            // `take` would be 0 and the loop would not advance.
            if (open.chunkSampleCount >= configuration.samplesPerChunk) {
                if (auto sealed = sealOpenChunk(open, entry, track, folder); !sealed)
                    return sealed;
            }
        }
        return {};
    }

    Outcome<void> appendChunk(const QList<float> &samples, AudioTrackKind track, const QUuid &id)
    {
        if (samples.isEmpty())
            return {};
        const auto session = sessions.find(id);
        // A finished track is no longer in openTracks, so samples that arrive after finishTrack()
        // are refused here.
        if (session == sessions.end() || !session->manifest.tracks.contains(track) || !session->openTracks.contains(track))
            return storeFailure(Case::TrackNotInitialized);
        AudioTrackManifest entry = session->manifest.tracks.value(track);
        // With a maximum of 160,000 and 159,900 stored, the room is 100. A buffer of 250 has its
        // first 100 samples written and then reports MaximumDurationReached; a buffer of exactly
        // 100 does the same.
        const qint64 room = session->manifest.maximumSamples - entry.totalSamples;
        if (room < 1)
            return storeFailure(Case::MaximumDurationReached);
        const qint64 count = std::min<qint64>(samples.size(), room);
        const bool fills = samples.size() >= room;
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        // A copy that carries the open descriptor and must be put back below, or a file opened
        // during the append would be lost track of.
        OpenTrack open = session->openTracks.value(track);
        const Outcome<void> appended
            = appendSamples(open, entry, track, folderOf(*root, id), samples.constData(), count);
        // What was written stays counted, failure or not.
        session->manifest.tracks.insert(track, entry);
        session->openTracks.insert(track, open);
        // The manifest file is not rewritten for each buffer; the counts reach the disk with the
        // session's next manifest write.
        session->manifest.updatedAt = now();
        // A write error takes precedence over the limit, since the audio up to the limit may then
        // not be complete.
        if (!appended)
            return appended;
        if (fills)
            return storeFailure(Case::MaximumDurationReached);
        return {};
    }

    // Closing a track that is not open succeeds, so finishSession() can follow an earlier
    // finishTrack() without harm.
    Outcome<void> finishTrack(AudioTrackKind track, const QUuid &id)
    {
        const auto session = sessions.find(id);
        if (session == sessions.end())
            return storeFailure(Case::SessionNotFound);
        if (!session->manifest.tracks.contains(track) || !session->openTracks.contains(track))
            return {};
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        AudioTrackManifest entry = session->manifest.tracks.value(track);
        OpenTrack open = session->openTracks.value(track);
        if (open.hasChunk()) {
            const Outcome<void> sealed = sealOpenChunk(open, entry, track, folderOf(*root, id));
            // The track stays open with whatever the attempt achieved, so the call can be
            // repeated. If only the flush or the close failed, the chunk is already sealed and the
            // second call just closes the track.
            if (!sealed) {
                session->manifest.tracks.insert(track, entry);
                session->openTracks.insert(track, open);
                session->manifest.updatedAt = now();
                return sealed;
            }
        }
        // Removed before the write, as an open track would be treated as unfinished by
        // sealedForm().
        session->openTracks.remove(track);
        session->manifest.tracks.insert(track, entry);
        session->manifest.updatedAt = now();
        return writeRegistered(*session);
    }

    // Closes the remaining tracks, then either marks the session ready or removes it if it holds
    // no audio. A failure on the way leaves it registered, and the call can be made again.
    Outcome<AudioRecoverySession> finishSession(const QUuid &id)
    {
        if (!sessions.contains(id))
            return storeFailure(Case::SessionNotFound);
        for (AudioTrackKind track : everyAudioTrack) {
            // Looked up afresh for each kind, because finishTrack() changes the registered
            // session.
            if (sessions.value(id).openTracks.contains(track)) {
                if (auto finished = finishTrack(track, id); !finished)
                    return Failure{finished.error()};
            }
        }
        RuntimeSession &session = sessions[id];
        if (session.manifest.tracks.isEmpty() || session.manifest.length() < 1) {
            // Discarding removes the entry that `session` refers to, so the reference must not be
            // used after this call.
            if (auto discarded = discardSession(id); !discarded)
                return Failure{discarded.error()};
            return storeFailure(Case::NoAudio);
        }
        // Set when every track is closed; recoverableSessions() lists a registered session only in
        // this state.
        session.manifest.state = AudioSessionState::Ready;
        session.manifest.updatedAt = now();
        if (auto written = writeRegistered(session); !written)
            return Failure{written.error()};
        return AudioRecoverySession::of(session.manifest);
    }

    // Works for registered sessions and for those that exist only on disk. The files are closed
    // first, since removing the entry drops the last record of their descriptors.
    Outcome<void> discardSession(const QUuid &id)
    {
        if (const auto session = sessions.constFind(id); session != sessions.cend()) {
            for (const OpenTrack &open : session->openTracks) {
                if (open.descriptor >= 0) {
                    ::fdatasync(open.descriptor);
                    ::close(open.descriptor);
                }
            }
            // Happens before the folder is removed, so a failed removal leaves a session that is
            // known only from disk.
            sessions.remove(id);
        }
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        if (auto removed = removeTree(folderOf(*root, id)); !removed)
            return fileFailure(removed.error());
        return {};
    }

    // Changes the state of a session from this run or an earlier one; saveManifest() puts it on
    // disk before memory takes it.
    Outcome<void> mark(const QUuid &id, AudioSessionState state)
    {
        Outcome<AudioRecoveryManifest> manifest = loadManifest(id);
        if (!manifest)
            return Failure{manifest.error()};
        manifest->state = state;
        manifest->updatedAt = now();
        if (auto saved = saveManifest(*manifest); !saved)
            return saved;
        // Registering a session from an earlier run keeps recoverableSessions() from repairing or
        // listing it while it is being processed. Marking it ready later lets it be listed again
        // from memory.
        if (state == AudioSessionState::Processing && !sessions.contains(id))
            sessions.insert(id, RuntimeSession{*manifest, {}});
        return {};
    }

    // Can be repeated: the first call writes the reservation, later ones return the stored record,
    // which may already be published. The caller can tell from the state whether a note was
    // completed.
    Outcome<TranscriptPublication> reserveTranscriptPublication(const QUuid &id)
    {
        Outcome<AudioRecoveryManifest> manifest = loadManifest(id);
        if (!manifest)
            return Failure{manifest.error()};
        if (manifest->kind != AudioSessionKind::Meeting)
            return storeFailure(Case::ManifestDamaged);
        if (!manifest->transcriptPublication) {
            manifest->updatedAt = now();
            manifest->transcriptPublication = TranscriptPublicationManifest{
                meetingTranscriptNoteID(id), std::nullopt, std::nullopt, TranscriptPublicationState::Reserved,
                manifest->updatedAt};
            // The record is handed out only once it is saved, so a later run finds the same
            // reservation.
            if (auto saved = saveManifest(*manifest); !saved)
                return Failure{saved.error()};
        }
        const TranscriptPublicationManifest &record = *manifest->transcriptPublication;
        return TranscriptPublication{record.noteID, record.folderID, record.noteRevision, record.state};
    }

    Outcome<void> markTranscriptPublished(const QUuid &id, const QString &noteID, const QString &folderID,
                                          quint64 revision)
    {
        Outcome<AudioRecoveryManifest> manifest = loadManifest(id);
        if (!manifest)
            return Failure{manifest.error()};
        // Needs an earlier reservation with the same note. The folder and revision tests mirror
        // publicationIsValid(), so a record that the decoder would refuse for them is not written.
        if (manifest->kind != AudioSessionKind::Meeting || !manifest->transcriptPublication
            || noteID != manifest->transcriptPublication->noteID || noteID != meetingTranscriptNoteID(id)
            || folderID.isEmpty() || revision == 0)
            return storeFailure(Case::ManifestDamaged);
        TranscriptPublicationManifest &record = *manifest->transcriptPublication;
        // A repeated or older report for the same folder succeeds without a write. With revision 5
        // stored, a report of 3 changes nothing, while 7 is saved.
        if (record.state == TranscriptPublicationState::Published && record.folderID == folderID
            && record.noteRevision.value_or(0) >= revision)
            return {};
        manifest->updatedAt = now();
        // The larger revision is kept even when the folder changes: after revision 5, a report of
        // 3 from another folder stores the new folder with 5.
        record = TranscriptPublicationManifest{noteID, folderID, std::max(record.noteRevision.value_or(0), revision),
                                               TranscriptPublicationState::Published, manifest->updatedAt};
        return saveManifest(*manifest);
    }

    Outcome<StoredDictationTranscript> storeDictationTranscript(const QUuid &id, const QString &text)
    {
        Outcome<AudioRecoveryManifest> manifest = loadManifest(id);
        if (!manifest)
            return Failure{manifest.error()};
        if (manifest->kind != AudioSessionKind::Dictation || !isStorableDictationText(text))
            return storeFailure(Case::ManifestDamaged);
        // A committed text is final: the caller gets the stored one back with `true`, and the new
        // text is dropped. A text that is still pending is replaced.
        if (manifest->dictationTranscript && manifest->dictationTranscript->state == DictationTranscriptState::Committed)
            return StoredDictationTranscript{manifest->dictationTranscript->text, true};
        manifest->updatedAt = now();
        manifest->dictationTranscript
            = DictationTranscriptManifest{text, DictationTranscriptState::PendingConsumer, manifest->updatedAt};
        // The text is returned only after the save succeeded, so a caller that receives it can
        // count on finding it in the next run.
        if (auto saved = saveManifest(*manifest); !saved)
            return Failure{saved.error()};
        return StoredDictationTranscript{text, false};
    }

    // Moves the stored text from pending to committed, after which storeDictationTranscript() no
    // longer replaces it. There must be a text to commit, and a second commit succeeds without a
    // write.
    Outcome<void> commitDictationTranscript(const QUuid &id)
    {
        Outcome<AudioRecoveryManifest> manifest = loadManifest(id);
        if (!manifest)
            return Failure{manifest.error()};
        if (manifest->kind != AudioSessionKind::Dictation || !manifest->dictationTranscript)
            return storeFailure(Case::ManifestDamaged);
        if (manifest->dictationTranscript->state == DictationTranscriptState::Committed)
            return {};
        manifest->updatedAt = now();
        manifest->dictationTranscript->state = DictationTranscriptState::Committed;
        manifest->dictationTranscript->updatedAt = manifest->updatedAt;
        return saveManifest(*manifest);
    }

    // Goes through the folders under the root and lists the sessions that hold audio, oldest
    // first. One bad folder does not spoil the listing: it is passed over, and errors are returned
    // only when the root itself cannot be used.
    Outcome<QList<AudioRecoverySession>> recoverableSessions()
    {
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        const QDir directory(*root);
        if (!directory.isReadable())
            return fileFailure(FileError{EACCES, u"Cannot list %1"_s.arg(*root)});
        QList<AudioRecoverySession> listed;
        for (const QFileInfo &entry : directory.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // A folder whose name is not a session identifier is ignored and left as it is.
            const std::optional<QUuid> id = parseUuidText(entry.fileName());
            if (!id)
                continue;
            // A session of this run is judged from memory and its files are left alone, because a
            // repair could interfere with a chunk that is still being written.
            if (const auto registered = sessions.constFind(*id); registered != sessions.cend()) {
                if (registered->openTracks.isEmpty() && registered->manifest.state == AudioSessionState::Ready
                    && registered->manifest.length() > 0)
                    listed.append(AudioRecoverySession::of(registered->manifest));
                continue;
            }
            const Outcome<AudioRecoveryManifest> stored = readManifest(entry.filePath(), ManifestTotals::Recounted);
            // An unreadable manifest means the session is skipped, not deleted, so its audio files
            // stay on disk.
            if (!stored)
                continue;
            // Starts from the listed chunks alone, since the recount has taken a chunk that was
            // still open out of the totals.
            const Outcome<AudioRecoveryManifest> repaired = repairTrackChunks(*stored, entry.filePath(), now());
            if (!repaired)
                continue;
            // Tested after the repair, which may have brought back audio that the manifest did not
            // list.
            if (repaired->tracks.isEmpty() || repaired->length() < 1) {
                std::ignore = removeTree(entry.filePath()); // tried again at the next listing
                continue;
            }
            listed.append(AudioRecoverySession::of(*repaired));
        }
        // Creation times are whole seconds and can be equal; the stable sort then keeps the order
        // of the directory listing.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
        return listed;
    }

    Outcome<QList<float>> readMixedSamples(const QUuid &id, qint64 first, qint64 end)
    {
        // An empty range is answered before the session is looked up, so it succeeds even for an
        // unknown one.
        if (first == end)
            return QList<float>();
        Q_ASSERT(first < end);
        // Served from memory or disk alike, so sessions of earlier runs can be read without being
        // registered.
        Outcome<AudioRecoveryManifest> manifest = loadManifest(id);
        if (!manifest)
            return Failure{manifest.error()};
        Outcome<QString> root = rootDirectory();
        if (!root)
            return Failure{root.error()};
        return mixedSamples(*manifest, folderOf(*root, id), first, end);
    }
};

AudioRecoveryStore::AudioRecoveryStore(Options options)
    : m_configuration(options.configuration), m_state(std::make_unique<State>(std::move(options)))
{
}

AudioRecoveryStore::AudioRecoveryStore() : AudioRecoveryStore(Options{}) {}

// Defined here because unique_ptr needs the complete State to delete it, and State exists only in
// this file.
AudioRecoveryStore::~AudioRecoveryStore() = default;

AudioRecoveryStore &AudioRecoveryStore::shared()
{
    // Built at the first call with default options. C++ guarantees that threads arriving together
    // get one finished object.
    static AudioRecoveryStore store;
    return store;
}

QCoro::Task<Outcome<AudioSessionHandle>> AudioRecoveryStore::beginSession(SessionKind kind, QString title,
                                                                          qint64 expectedTrackCount,
                                                                          double maximumDurationSeconds)
{
    // The lambda captures its arguments by value because it may run after this function has
    // returned. It also holds `this`, so the store must outlive the jobs it has queued. The
    // methods below follow the same pattern.
    return m_serial.run([this, kind, title, expectedTrackCount, maximumDurationSeconds] {
        return m_state->beginSession(kind, title, expectedTrackCount, maximumDurationSeconds);
    });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::beginTrack(TrackKind track, SessionHandle session, qint64 start)
{
    return m_serial.run([this, track, session, start] { return m_state->beginTrack(track, session.id, start); });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::appendChunk(QList<float> samples, TrackKind track, SessionHandle session)
{
    return m_serial.run([this, samples, track, session] { return m_state->appendChunk(samples, track, session.id); });
}

// The same append for a caller that is no coroutine: the writer thread of AudioChunkSink blocks on
// this future. It goes through the same m_serial as the other methods, so it keeps its place among
// them.
QFuture<Outcome<void>> AudioRecoveryStore::appendChunkFuture(QList<float> samples, TrackKind track,
                                                             SessionHandle session)
{
    return m_serial.submit([this, samples, track, session] { return m_state->appendChunk(samples, track, session.id); });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::finishTrack(TrackKind track, SessionHandle session)
{
    return m_serial.run([this, track, session] { return m_state->finishTrack(track, session.id); });
}

QCoro::Task<Outcome<AudioRecoverySession>> AudioRecoveryStore::finishSession(SessionHandle session)
{
    return m_serial.run([this, session] { return m_state->finishSession(session.id); });
}

// Shares State::mark() with markReady(). Only this direction registers a session that was known
// just from disk.
QCoro::Task<Outcome<void>> AudioRecoveryStore::markProcessing(SessionHandle session)
{
    return m_serial.run([this, session] { return m_state->mark(session.id, AudioSessionState::Processing); });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::markReady(SessionHandle session)
{
    return m_serial.run([this, session] { return m_state->mark(session.id, AudioSessionState::Ready); });
}

QCoro::Task<Outcome<TranscriptPublication>> AudioRecoveryStore::reserveTranscriptPublication(SessionHandle session)
{
    return m_serial.run([this, session] { return m_state->reserveTranscriptPublication(session.id); });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::markTranscriptPublished(SessionHandle session, QString noteID,
                                                                       QString folderID, quint64 noteRevision)
{
    return m_serial.run([this, session, noteID, folderID, noteRevision] {
        return m_state->markTranscriptPublished(session.id, noteID, folderID, noteRevision);
    });
}

QCoro::Task<Outcome<std::optional<TranscriptPublication>>>
AudioRecoveryStore::transcriptPublication(SessionHandle session)
{
    // The return type is spelled out because the branches return different types. A session
    // without a reservation gives a success holding an empty optional, and unlike
    // reserveTranscriptPublication() nothing is written.
    return m_serial.run([this, session]() -> Outcome<std::optional<TranscriptPublication>> {
        Outcome<AudioRecoveryManifest> manifest = m_state->loadManifest(session.id);
        if (!manifest)
            return Failure{manifest.error()};
        if (!manifest->transcriptPublication)
            return std::optional<TranscriptPublication>();
        const TranscriptPublicationManifest &record = *manifest->transcriptPublication;
        return std::optional<TranscriptPublication>(
            TranscriptPublication{record.noteID, record.folderID, record.noteRevision, record.state});
    });
}

QCoro::Task<Outcome<StoredDictationTranscript>> AudioRecoveryStore::storeDictationTranscript(SessionHandle session,
                                                                                             QString text)
{
    return m_serial.run([this, session, text] { return m_state->storeDictationTranscript(session.id, text); });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::commitDictationTranscript(SessionHandle session)
{
    return m_serial.run([this, session] { return m_state->commitDictationTranscript(session.id); });
}

QCoro::Task<Outcome<void>> AudioRecoveryStore::discardSession(SessionHandle session)
{
    return m_serial.run([this, session] { return m_state->discardSession(session.id); });
}

QCoro::Task<Outcome<QList<AudioRecoverySession>>> AudioRecoveryStore::recoverableSessions()
{
    return m_serial.run([this] { return m_state->recoverableSessions(); });
}

QCoro::Task<Outcome<QList<float>>> AudioRecoveryStore::readMixedSamples(SessionHandle session, qint64 first,
                                                                        qint64 end)
{
    return m_serial.run([this, session, first, end] { return m_state->readMixedSamples(session.id, first, end); });
}

QCoro::Task<Outcome<qint64>> AudioRecoveryStore::sessionSampleCount(SessionHandle session)
{
    // While a track is being recorded, the manifest in memory also counts samples of the chunk
    // that is not sealed yet.
    return m_serial.run([this, session]() -> Outcome<qint64> {
        Outcome<AudioRecoveryManifest> manifest = m_state->loadManifest(session.id);
        if (!manifest)
            return Failure{manifest.error()};
        return manifest->length();
    });
}

QCoro::Task<Outcome<qint64>> AudioRecoveryStore::sessionSampleRate(SessionHandle session)
{
    return m_serial.run([this, session]() -> Outcome<qint64> {
        Outcome<AudioRecoveryManifest> manifest = m_state->loadManifest(session.id);
        if (!manifest)
            return Failure{manifest.error()};
        // Taken from the session's own manifest, not from the store's configuration, so it
        // describes the audio that was stored.
        return manifest->sampleRate;
    });
}

} // namespace talvor
