#pragma once

#include "audio/recovery/AudioManifestCodec.h"
#include "audio/recovery/AudioRecoveryTypes.h"
#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The files of one recording session's folder: "manifest.json", the chunk files of its tracks,
// the repair of a folder an earlier run left behind and the reading of its samples. File work
// only, run on the audio store's thread; the store keeps the sessions of this run.
namespace talvor::audiofiles {

// The largest sample offset or count a chunk file may hold.
constexpr qint64 largestSampleOffset = (qint64(1) << 61) - 1;

Failure<AudioFailure> storeFailure(AudioStoreError::Case kind);
Failure<AudioFailure> fileFailure(FileError error);
QByteArray nativePath(const QString &path);

// Deletes the folder and all it holds; a missing one is no error.
Result<void, FileError> removeTree(const QString &path);
// Writes `count` samples as little-endian floats at the descriptor's position.
Result<void, FileError> writeSamples(int descriptor, const float *samples, qint64 count, const QString &path);

Result<void, AudioFailure> writeManifest(const AudioRecoveryManifest &manifest, const QString &folder);
Result<AudioRecoveryManifest, AudioFailure> readManifest(const QString &folder,
                                                         ManifestTotals totals = ManifestTotals::Exact);
// Rebuilds the chunk lists of a session of an earlier run from its files: unsealed chunks
// are sealed, torn samples cut, empty files deleted, chunks placed back to back; a changed
// manifest is written with `now` as its update time.
Result<AudioRecoveryManifest, AudioFailure> repairTrackChunks(const AudioRecoveryManifest &stored,
                                                              const QString &folder, Date now);
// The timeline from `first` up to `end` (exclusive, first < end) of the folder's listed chunks
// with both tracks mixed and clamped to -1...1; empty when no chunk covers any of it.
Result<QList<float>, AudioFailure> mixedSamples(const AudioRecoveryManifest &manifest, const QString &folder,
                                                qint64 first, qint64 end);

} // namespace talvor::audiofiles
