#pragma once

#include "ai/models/ModelCatalog.h"
#include "core/Date.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvor {

// Where a model stands.
struct ModelStatus {
    enum class Kind { Failed, NotInstalled, Verifying, Downloading, Paused, Installed };

    Kind kind = Kind::NotInstalled;
    FailureCode failure = FailureCode::ManifestInvalid; // meaningful only when failed

    static ModelStatus failed(FailureCode code) { return {Kind::Failed, code}; }
    static ModelStatus of(Kind kind) { return {kind, FailureCode::ManifestInvalid}; }

    bool operator==(const ModelStatus &other) const
    {
        return kind == other.kind && (kind != Kind::Failed || failure == other.failure);
    }
};

// The state of the SHA-256 check of a model's files.
enum class ModelVerification { NotRun, Awaiting, Verified, Failed };

struct ModelState {
    ModelStatus status;
    ModelVerification verification = ModelVerification::NotRun;
    qint64 completedBytes = 0;
    qint64 totalBytes = 0;
    std::optional<QString> installedVersion;

    bool operator==(const ModelState &) const = default;
};

// The record an installation leaves in the model's folder; it alone says which catalogue
// entry the folder's files belong to and when they were last verified.
struct ModelReceipt {
    QString modelID;
    QString version;
    QString manifestFingerprint;
    Date installedAt;

    bool operator==(const ModelReceipt &) const = default;

    // The receipt file's name inside a model folder.
    static QString fileName();
    // Receipts larger than this are not read.
    static constexpr qint64 maximumBytes = 4096;

    QByteArray encoded() const;
    // All four members, of their types; other members are ignored.
    static Result<ModelReceipt, QString> decoded(const QByteArray &bytes);
};

} // namespace talvor
