#pragma once

#include "ai/models/CancelFlag.h"
#include "ai/models/InstallError.h"
#include "ai/models/ModelCatalog.h"
#include "ai/models/ModelDownload.h"
#include "ai/models/ModelFolders.h"
#include "ai/models/ModelSessionConfiguration.h"
#include "ai/models/ModelState.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/bundle/BundledResource.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class Clock;
class DiagnosticsCenter;

// What the model owner is built from; the defaults are the program's own.
struct ModelAssetsOptions {
    // The catalogue text to read instead of the bundled "PublicModelManifest".
    std::optional<QString> manifestText;
    // A folder to use as the models root.
    std::optional<QString> rootOverride;
    // The application version, and the folders of the files a "bundle://" source names.
    BundleInfo bundle = BundleInfo::main();
    QStringList resourceFolders = bundledResourceFolders();
    ModelSessionConfiguration sessionConfiguration;
    FreeSpaceProbe freeSpace = systemFreeSpace();
    // The running system's version; the kernel's when empty.
    QString systemVersion;
    const Clock *clock = nullptr;
    DiagnosticsCenter *diagnostics = nullptr;
    // Drops every loaded model (the chat model and the dictation model) before files go.
    std::function<void()> releaseLoadedModels;
};

// The one owner of the local models: the catalogue's descriptors, the state of each model,
// the free disk space and the running installations. Main thread only.
class ModelAssets : public QObject {
    Q_OBJECT

public:

    // The answer of the installed-copy check.
    struct InstalledCheck {
        enum class Outcome { NotInstalled, Installed, ChangedSinceVerified };
        Outcome outcome = Outcome::NotInstalled;
        QString folder;
        // Files whose modification time is later than the receipt's installedAt.
        QStringList changedFiles;
        // Why a copy on the disk does not count, for the log; empty when there is none.
        QString problem;
    };

    explicit ModelAssets(ModelAssetsOptions options = ModelAssetsOptions(), QObject *parent = nullptr);
    ~ModelAssets() override;

    // The instance of the program, created on first use.
    static ModelAssets &shared();

    const QList<Descriptor> &descriptors() const { return m_descriptors; }
    const std::optional<Catalog> &catalog() const { return m_catalog; }
    std::optional<FailureCode> manifestFailure() const { return m_manifestFailure; }
    // Why the catalogue was rejected, for the log; empty when it was read.
    const QString &manifestProblem() const { return m_manifestProblem; }
    std::optional<qint64> availableDiskBytes() const { return m_availableDiskBytes; }
    const ModelFolders &folders() const { return m_folders; }

    std::optional<Descriptor> descriptor(ModelID id) const;
    // The state of the model; failed with MODEL_MANIFEST_INVALID when it has none.
    ModelState state(ModelID id) const;
    bool hasRunningTask(ModelID id) const { return m_tasks.contains(id); }

    bool isCompatible(const Descriptor &descriptor) const;
    // The folder of a complete, compatible copy whose receipt matches the catalogue and whose
    // files did not change since they were verified; none otherwise. Reads names, sizes and
    // times only.
    std::optional<QString> installedModelURL(const Descriptor &descriptor) const;
    InstalledCheck checkInstalled(const Descriptor &descriptor) const;
    // The folder a runner may load through verifiedInstalledModelURL: that of an installed
    // copy, also of one whose files changed since their receipt (a copy or a clock that moved
    // their times) and are checked before the load, unless such a check failed in this run.
    std::optional<QString> loadableModelURL(const Descriptor &descriptor) const;
    // What a model runner calls before it loads: the installed folder, after checking the
    // digests of files changed since their receipt (which is then renewed). None, and the
    // state failed with MODEL_CHECKSUM_MISMATCH, when a changed file no longer matches.
    QCoro::Task<std::optional<QString>> verifiedInstalledModelURL(ModelID id);

    // Adds what drops a loaded model before a removal deletes its files (a runner registers
    // itself once it exists); every one added runs, in order.
    void addModelRelease(std::function<void()> release);

    void refreshStates();
    void refreshAvailableDiskBytes(const std::optional<QString> &folder = std::nullopt);
    void syncCompletedBytes(const Descriptor &descriptor);
    // Adds a byte delta to the model's completed bytes, kept between 0 and the total.
    void addProgress(qint64 delta, ModelID id, qint64 fallbackTotal);

    // Starts the installation of the model unless one runs or the catalogue lacks it.
    void download(ModelID id);
    // Stops the running installation, at its next read during a digest check; the files
    // fetched so far stay for the next download.
    void pauseDownload(ModelID id);
    // Stops a running installation and waits for it to end, then unloads the models, deletes
    // the model's installed and staged files and resets its state.
    QCoro::Task<> removeModel(ModelID id);

    // The free space an installation needs beyond what is staged.
    static qint64 requiredFreeBytes(const Descriptor &descriptor, qint64 stagedBytes);
    static constexpr qint64 resumeMargin = 536'870'912;

Q_SIGNALS:
    void statesChanged();
    void availableDiskBytesChanged();
    // An installation task ended, whatever its outcome.
    void taskEnded(talvor::ModelID id);

private:
    struct RunningTask {
        std::shared_ptr<CancelFlag> cancel;
    };

    void setState(ModelID id, const ModelState &state);
    void changeState(ModelID id, const std::function<void(ModelState &)> &change);
    QCoro::Task<> runTask(Descriptor descriptor, std::shared_ptr<CancelFlag> cancel);
    QCoro::Task<InstallResult<void>> runInstall(const Descriptor &descriptor, std::shared_ptr<CancelFlag> cancel);
    QCoro::Task<InstallResult<void>> fetchFile(const ManifestFile &file, const Descriptor &descriptor,
                                               const QString &destination, std::shared_ptr<CancelFlag> cancel);
    // The installed-copy check of a copy in `folder` below `root`.
    InstalledCheck checkCopy(const Descriptor &descriptor, const QString &root, const QString &folder) const;
    // Whether `check` found a copy whose changed files already failed their check in this run.
    bool recheckFailed(const InstalledCheck &check, ModelID id) const;
    InstallResult<void> promoteStaging(const QString &staging, const Descriptor &descriptor, const QString &root);
    InstallResult<void> deleteModelFiles(const Descriptor &descriptor);
    void handleFailure(const Descriptor &descriptor, const InstallError &error);
    void recordEvent(DiagnosticEventName name, DiagnosticOperation operation, ModelID id,
                     std::optional<DiagnosticOutcome> outcome, std::optional<FailureCode> failure, bool installed);
    DiagnosticsCenter &diagnostics() const;
    const Clock &clock() const;
    QString appVersion() const;

    ModelAssetsOptions m_options;
    ModelFolders m_folders;
    QList<Descriptor> m_descriptors;
    QMap<ModelID, ModelState> m_states;
    std::optional<qint64> m_availableDiskBytes;
    std::optional<FailureCode> m_manifestFailure;
    QString m_manifestProblem;
    std::optional<Catalog> m_catalog;
    QMap<ModelID, RunningTask> m_tasks;
    // Models whose removal waits for their task to end; no installation starts meanwhile.
    QList<ModelID> m_removing;
    // Models whose changed files failed their digest check; their copy is not loaded again
    // until it is installed anew.
    QSet<ModelID> m_failedRechecks;
    // Set by the destructor, so that a task still unwinding touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace talvor
