#pragma once

#include "core/Result.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace talvor {

// The two local models the program knows.
enum class ModelID { WhisperLargeV3Turbo, GemmaModel };

QString modelIDRawValue(ModelID id);
// Exact, case-sensitive match of a raw value; any other text is no model.
std::optional<ModelID> modelIDFromRawValue(QStringView text);
// Both models, speech model first.
QList<ModelID> allModelIDs();

// The failures of the local models, shown to the user by their message.
enum class FailureCode {
    ManifestInvalid,
    SourceUnavailable,
    DownloadNetworkFailure,
    InsufficientDiskSpace,
    ChecksumMismatch,
    StorageFailure,
    Incompatible,
};

QString failureCodeRawValue(FailureCode code);
std::optional<FailureCode> failureCodeFromRawValue(QStringView text);
// The user's text for the code, in the interface language.
QString failureMessage(FailureCode code);

// One file of a model.
struct ManifestFile {
    QString source; // key of the catalogue's sources
    QString path;   // relative, "/"-separated, inside the model's folder
    qint64 size = 0;
    QString sha256; // 64 lower-case hexadecimal digits

    bool operator==(const ManifestFile &) const = default;
};

// Everything the catalogue says about one model.
struct Descriptor {
    ModelID id = ModelID::WhisperLargeV3Turbo;
    QString displayName;
    QString version;
    qint64 downloadBytes = 0;
    qint64 installedBytes = 0;
    QString minimumAppVersion;
    QString minimumSystemVersion; // the lowest system version; compared with the kernel's here
    qint64 minimumMemoryGB = 1;
    qint64 requiredFreeBytes = 0;
    QString remark;
    std::optional<QString> extraRemark;
    QList<ManifestFile> files;
    QString manifestFingerprint;

    bool operator==(const Descriptor &) const = default;
};

struct Catalog {
    QList<Descriptor> descriptors; // speech model first, then the chat model
    QMap<QString, QString> sources; // identifier → location text as written

    bool operator==(const Catalog &) const = default;
};

// Why a catalogue text was rejected: the line (1-based, counted after splitting; 0 for the
// rules over the whole text) and what broke.
struct CatalogProblem {
    int line = 0;
    QString reason;

    QString text() const;
};

// The catalogued file a model's runtime loads: the first of its files named "*.gguf" for the
// chat model (llama.cpp) or "*.bin" for the speech model (whisper.cpp); none when it has none.
std::optional<ManifestFile> runtimeFile(const Descriptor &descriptor);

// Reads and checks a whole catalogue text; a single broken rule rejects it all.
Result<Catalog, CatalogProblem> parseCatalog(const QString &text);

// The fingerprint of a model's catalogue facts: SHA-256 over its id, version, total size and
// each file's source, path, size and digest, joined with "|".
QString manifestFingerprint(ModelID id, const QString &version, qint64 totalBytes, const QList<ManifestFile> &files);

// Whether an application of `appVersion` on a system of `systemVersion` (dotted numbers, the
// first three counted; trailing text such as "-18-amd64" ignored) may use the model.
bool isCompatible(const Descriptor &descriptor, const QString &appVersion, const QString &systemVersion);

// Compares two texts with runs of digits taken as numbers ("1.10" > "1.9"); -1, 0 or 1.
int compareNumerically(const QString &left, const QString &right);

} // namespace talvor
