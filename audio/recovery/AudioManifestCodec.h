#pragma once

#include "audio/recovery/AudioRecoveryTypes.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// The JSON of "manifest.json": one compact object, keys sorted, "/" escaped, dates ISO 8601
// to whole seconds, absent optionals left out.
QByteArray encodeAudioManifest(const AudioRecoveryManifest &manifest);

// How a track's "totalSamples" is read. Exact: it must equal the sum of the listed chunks.
// Recounted: it is taken as that sum, for the listing of interrupted sessions, whose manifest
// may have been written by an older version while a track was still counting its open chunk.
enum class ManifestTotals { Exact, Recounted };

// Reads and checks a manifest found in the session folder named `folderName`: every rule a
// stored session must pass (sizes, schema, identity, limits, the kind of the bookkeeping
// records, contiguous chunk positions and totals). A manifest that breaks a rule gives
// ManifestDamaged, a newer schema UnsupportedFormat; nothing is repaired.
Result<AudioRecoveryManifest, AudioStoreError> decodeAudioManifest(const QByteArray &bytes, const QString &folderName,
                                                                    ManifestTotals totals = ManifestTotals::Exact);

// Whether `text` has 1 to 60,000 user-perceived characters, as a dictation text must.
bool isStorableDictationText(const QString &text);

} // namespace talvor
