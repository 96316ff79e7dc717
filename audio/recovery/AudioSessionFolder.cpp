/*
 * Reads, writes, repairs and mixes the files of one session folder. The manifest says which chunk
 * files make up each track and where they lie on the timeline; repairTrackChunks rebuilds that
 * list from the files on disk, and mixedSamples trusts the list to find its samples. Samples are
 * stored as four-byte little-endian floats, so sample counts and byte counts differ by a factor of
 * four throughout. No state is held between calls, and errors travel up as AudioFailure values.
 */
#include "audio/recovery/AudioSessionFolder.h"

#include "audio/recovery/AudioManifestCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace talvor::audiofiles {

namespace {

using Case = AudioStoreError::Case;
template <typename T> using Outcome = Result<T, AudioFailure>;

// Writes all of `bytes` at the descriptor's position.
Result<void, FileError> writeAll(int descriptor, const char *bytes, qsizetype length, const QString &path)
{
    // write() may take fewer bytes than asked, so the loop moves on by what was accepted and
    // repeats a call interrupted by a signal. After a failure, part of the data may already be in
    // the file.
    while (length > 0) {
        const ssize_t written = ::write(descriptor, bytes, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Failure {lastFileError(u"Cannot write"_s, path)};
        }
        bytes += written;
        length -= written;
    }
    return {};
}

// Exactly `count` samples from sample `offset` of a chunk file.
Outcome<QList<float>> readChunkSamples(const QString &path, qint64 offset, qint64 count)
{
    // The upper bound keeps the conversion to bytes within 64 bits: (2^61 - 1) * 4 is 2^63 - 4.
    if (offset < 0 || count < 0 || offset > largestSampleOffset || count > largestSampleOffset)
        return storeFailure(Case::InvalidChunk);
    const int descriptor = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return fileFailure(lastFileError(u"Cannot open"_s, path));
    // Left uninitialised because the bytes are used only once the read has filled all of them.
    QByteArray bytes(qsizetype(count * 4), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t read =
            ::pread(descriptor, bytes.data() + got, size_t(bytes.size() - got), off_t(offset * 4 + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            // Taken before close(), which may overwrite errno.
            const FileError error = lastFileError(u"Cannot read"_s, path);
            ::close(descriptor);
            return fileFailure(error);
        }
        if (read == 0)
            break;
        got += read;
    }
    ::close(descriptor);
    // A file shorter than its manifest entry claims is refused, not padded with silence. A request
    // for zero samples ends here too.
    if (got == 0 || got != bytes.size())
        return storeFailure(Case::InvalidChunk);
    QList<float> samples(static_cast<qsizetype>(count));
    qFromLittleEndian<float>(bytes.constData(), count, samples.data());
    return samples;
}

// A file of a session folder that may hold samples of one track.
struct RepairCandidate {
    QString name;
    // The number in the file name; the repair may seal the chunk under a higher one.
    qint64 index = 0;
    bool unsealed = false;
    // Bytes when the folder was listed, possibly ending in a torn sample.
    qint64 size = 0;
};

} // namespace

Failure<AudioFailure> storeFailure(Case kind)
{
    return Failure {AudioFailure(AudioStoreError::of(kind))};
}

Failure<AudioFailure> fileFailure(FileError error)
{
    return Failure {AudioFailure(std::move(error))};
}

// Gives the bytes the POSIX calls need. A pointer from constData() on the returned temporary holds
// only until the end of the full expression, so callers use it directly inside the call.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

Result<void, FileError> removeTree(const QString &path)
{
    QDir folder(path);
    if (!folder.exists())
        return {};
    // Qt reports only success or failure here, hence the fixed EIO. Some of the contents may
    // already be gone by then.
    if (!folder.removeRecursively())
        return Failure {FileError {EIO, u"Cannot delete %1"_s.arg(path)}};
    return {};
}

Result<void, FileError> writeSamples(int descriptor, const float *samples, qint64 count, const QString &path)
{
    // On a little-endian machine the samples already have the file's layout and are written
    // without a copy; elsewhere they are converted first.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        return writeAll(descriptor, reinterpret_cast<const char *>(samples), qsizetype(count * 4), path);
    } else {
        QByteArray bytes(qsizetype(count * 4), Qt::Uninitialized);
        qToLittleEndian<float>(samples, count, bytes.data());
        return writeAll(descriptor, bytes.constData(), bytes.size(), path);
    }
}

Outcome<void> writeManifest(const AudioRecoveryManifest &manifest, const QString &folder)
{
    if (auto written = writeFileDurably(QDir(folder).filePath(u"manifest.json"_s), encodeAudioManifest(manifest));
        !written)
        return fileFailure(written.error());
    return {};
}

Outcome<AudioRecoveryManifest> readManifest(const QString &folder, ManifestTotals totals)
{
    const QString path = QDir(folder).filePath(u"manifest.json"_s);
    struct stat status;
    // lstat does not follow a symbolic link, so a link in place of the manifest fails the
    // regular-file test below. Type and size are checked before anything is read, which bounds the
    // memory used to 1 MiB.
    if (::lstat(nativePath(path).constData(), &status) != 0) {
        // A missing manifest counts as damage, while other errors, such as a denied permission,
        // are passed up as file errors.
        if (errno == ENOENT)
            return storeFailure(Case::ManifestDamaged);
        return fileFailure(lastFileError(u"Cannot read the attributes of"_s, path));
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 1 || status.st_size > 1048576)
        return storeFailure(Case::ManifestDamaged);
    const Result<QByteArray, FileError> bytes = readWholeFile(path);
    if (!bytes)
        return storeFailure(Case::ManifestDamaged);
    // The decoder also receives the folder's own name. `folder` must not end in a slash, since
    // QFileInfo would then give an empty name.
    Result<AudioRecoveryManifest, AudioStoreError> decoded =
        decodeAudioManifest(*bytes, QFileInfo(folder).fileName(), totals);
    if (!decoded)
        return Failure {AudioFailure(decoded.error())};
    return std::move(decoded).value();
}

// Works track by track: collect the files, settle their order, cut and seal them, then lay them
// out anew. The files, not the stored chunk list, decide what a track contains, so after a failure
// halfway the next call starts from whatever names are on disk.
Outcome<AudioRecoveryManifest> repairTrackChunks(const AudioRecoveryManifest &stored, const QString &folder, Date now)
{
    AudioRecoveryManifest manifest = stored;
    bool changed = manifest.state != AudioSessionState::Ready;
    const QDir directory(folder);
    if (!directory.exists())
        return fileFailure(FileError {ENOENT, u"Cannot list %1"_s.arg(folder)});
    // Listed once before any rename, so files renamed below are not met a second time.
    const QFileInfoList entries = directory.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (AudioTrackKind track : everyAudioTrack) {
        static const QRegularExpression digits(u"^[0-9]+$"_s);
        const QString prefix = rawName(track) + u'-';
        QList<RepairCandidate> candidates;
        for (const QFileInfo &file : entries) {
            const QString name = file.fileName();
            const bool unsealed = name.endsWith(u".part"_s);
            if (!name.startsWith(prefix) || (!unsealed && !name.endsWith(u".f32"_s)))
                continue;
            // "microphone-000007.part" has 22 characters; less 11 for the prefix and 5 for the
            // ending, the six digits "000007" remain.
            const QString number = name.mid(prefix.size(), name.size() - prefix.size() - (unsealed ? 5 : 4));
            bool parsed = false;
            const qint64 index = number.toLongLong(&parsed);
            // toLongLong alone would accept a sign, as in "+7"; the pattern allows digits only. A
            // number too large for 64 bits fails through `parsed`.
            if (!digits.match(number).hasMatch() || !parsed)
                continue;
            candidates.append(RepairCandidate {name, index, unsealed, file.size()});
        }
        const bool hadEntry = manifest.tracks.contains(track);
        // A track with an entry but no files stays in the manifest with an empty list; one with
        // neither is not added.
        if (candidates.isEmpty() && !hadEntry)
            continue;
        const AudioTrackManifest old = manifest.tracks.value(track, AudioTrackManifest {track, 0, 0, {}});
        // At equal numbers the sealed file comes first and keeps its number, and the unsealed one
        // has to move on.
        std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
            return a.index != b.index ? a.index < b.index : (!a.unsealed && b.unsealed);
        });
        QSet<qint64> taken;
        QList<std::pair<qint64, qint64>> kept; // index, sample count
        for (const RepairCandidate &candidate : std::as_const(candidates)) {
            qint64 index = candidate.index;
            while (taken.contains(index))
                ++index;
            const QString path = directory.filePath(candidate.name);
            qint64 size = candidate.size;
            // A sample takes four bytes, so 4098 bytes are cut to 4096, which is 1024 whole
            // samples. A file of one to three bytes becomes empty and is deleted below.
            if (size % 4 != 0) {
                size -= size % 4;
                const int descriptor = ::open(nativePath(path).constData(), O_WRONLY | O_CLOEXEC);
                if (descriptor < 0)
                    return fileFailure(lastFileError(u"Cannot open"_s, path));
                const bool cut = ::ftruncate(descriptor, off_t(size)) == 0 && ::fdatasync(descriptor) == 0;
                const FileError error = lastFileError(u"Cannot cut"_s, path);
                if (::close(descriptor) != 0 || !cut)
                    return fileFailure(cut ? lastFileError(u"Cannot close"_s, path) : error);
                changed = true;
            }
            if (size == 0) {
                ::unlink(nativePath(path).constData()); // an empty file holds nothing to keep
                changed = true;
                continue;
            }
            QString finalPath = path;
            if (candidate.unsealed || index != candidate.index) {
                // rename() silently replaces an existing target, so numbers whose sealed file
                // exists are skipped. With 3 and 4 sealed, an unsealed 3 becomes 5.
                while (QFileInfo::exists(directory.filePath(sealedChunkName(track, index))))
                    ++index;
                finalPath = directory.filePath(sealedChunkName(track, index));
                if (::rename(nativePath(path).constData(), nativePath(finalPath).constData()) != 0)
                    return fileFailure(lastFileError(u"Cannot rename"_s, path));
                changed = true;
            }
            if (::chmod(nativePath(finalPath).constData(), 0600) != 0)
                return fileFailure(lastFileError(u"Cannot set permissions of"_s, finalPath));
            taken.insert(index);
            kept.append({index, size / 4});
        }
        // Renumbering can append 5 before 4, so the order is restored before positions are given
        // out.
        std::sort(kept.begin(), kept.end());
        AudioTrackManifest rebuilt {old.kind, old.timelineStartSample, 0, {}};
        qint64 position = old.timelineStartSample;
        // The limit applies to each track separately. With a maximum of 10000, two chunks of 6000
        // are listed with 6000 and 4000 samples, and later ones are left out of the list while
        // their files remain.
        qint64 room = manifest.maximumSamples;
        for (const auto &[index, samples] : std::as_const(kept)) {
            const qint64 count = std::min(room, samples);
            if (count <= 0)
                continue;
            rebuilt.chunks.append(AudioChunkManifest {index, sealedChunkName(track, index), position, count});
            position += count;
            room -= count;
            rebuilt.totalSamples += count;
        }
        if (!hadEntry || rebuilt != old)
            changed = true;
        manifest.tracks.insert(track, rebuilt);
    }
    manifest.state = AudioSessionState::Ready;
    // Written after the file work of both tracks, so the manifest names chunks already sealed. A
    // session that was Ready and matches its files keeps its old update time.
    if (changed) {
        manifest.updatedAt = now;
        if (auto written = writeManifest(manifest, folder); !written)
            return Failure {written.error()};
    }
    return manifest;
}

Outcome<QList<float>> mixedSamples(const AudioRecoveryManifest &manifest, const QString &folder, qint64 first,
                                   qint64 end)
{
    const QDir directory(folder);
    // Starts as silence, so stretches that no chunk covers stay at zero.
    QList<float> mixed(qsizetype(end - first), 0.0f);
    bool any = false;
    for (AudioTrackKind track : everyAudioTrack) {
        const auto entry = manifest.tracks.constFind(track);
        if (entry == manifest.tracks.cend())
            continue;
        for (const AudioChunkManifest &chunk : entry->chunks) {
            // Overlap of the chunk with the requested range. For 1000 to 3000 and a chunk of 4000
            // samples starting at 2000, this reads 1000 samples from the chunk's beginning and
            // mixes them in at position 1000.
            const qint64 from = std::max(first, chunk.timelineStartSample);
            const qint64 to = std::min(end, chunk.timelineStartSample + chunk.sampleCount);
            if (from >= to)
                continue;
            const Outcome<QList<float>> samples =
                readChunkSamples(directory.filePath(chunk.fileName), from - chunk.timelineStartSample, to - from);
            // One unreadable chunk fails the whole request; no partial mix is returned.
            if (!samples)
                return Failure {samples.error()};
            float *target = mixed.data() + (from - first);
            for (float sample : *samples) {
                const float sum = *target + sample;
                // A sum that is not a number is silence, not a full-scale click.
                *target++ = std::isnan(sum) ? 0.0f : std::clamp(sum, -1.0f, 1.0f);
            }
            any = true;
        }
    }
    if (!any)
        return QList<float>();
    return mixed;
}

} // namespace talvor::audiofiles
