/*
 * Keeps the catalogue's models on disk and publishes a state for each. A download runs as a
 * coroutine that fetches files into a staging folder, hashes them, writes a receipt and promotes
 * the folder to the installed copy; later lookups trust that copy by comparing its receipt with
 * the catalogue and with the files' times. Running tasks are held by model in m_tasks, and removal
 * cancels a task and waits for its end before deleting files. Coroutines that await keep a copy of
 * m_alive and read it after each await, before touching a member, because the object may be gone
 * by then.
 */
#include "ai/models/ModelAssets.h"

#include "ai/models/FileDigest.h"
#include "ai/models/ModelPromotion.h"
#include "core/BoundedFileRead.h"
#include "core/Clock.h"
#include "core/DurableFile.h"
#include "diagnostics/DiagnosticsCenter.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcModels, "talvor.ai.models")

static void initialiseCatalogueResource()
{
    // Q_INIT_RESOURCE declares a function at global scope, so it has to be expanded outside any
    // namespace; that is why this wrapper stands before talvor opens. The call also keeps the
    // resource registered when the code is linked from a static library.
    Q_INIT_RESOURCE(talvor_ai_models);
}

namespace talvor {
namespace {

// The bundled catalogue as UTF-8 text; none when it is missing or not UTF-8.
std::optional<QString> bundledCatalogueText()
{
    initialiseCatalogueResource();
    QFile file(QStringLiteral(":/talvor/models/PublicModelManifest.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Stateless makes a multi-byte character cut off at the end of the file an error; a decoder
    // with state would hold the partial bytes back and report nothing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Models other than GemmaModel count as dictation here, and engineOf makes the same split. A new
// ModelID has to be added to both, or its events are reported under the dictation engine.
DiagnosticFeature featureOf(ModelID id)
{
    return id == ModelID::GemmaModel ? DiagnosticFeature::LocalAi : DiagnosticFeature::Dictation;
}

DiagnosticEngine engineOf(ModelID id)
{
    return id == ModelID::GemmaModel ? DiagnosticEngine::GemmaModel : DiagnosticEngine::WhisperLargeV3Turbo;
}

// Reduces the failure codes to the smaller set used in diagnostics, so two causes can share one
// entry: an unavailable source is reported as a network failure. StorageFailure leaves the switch
// and takes the return at the end, as would a value outside the enumeration.
std::pair<DiagnosticErrorCode, DiagnosticErrorCategory> diagnosticOf(FailureCode code)
{
    switch (code) {
    case FailureCode::ManifestInvalid:
    case FailureCode::Incompatible:
        return {DiagnosticErrorCode::ModelManifestInvalid, DiagnosticErrorCategory::Compatibility};
    case FailureCode::SourceUnavailable:
    case FailureCode::DownloadNetworkFailure:
        return {DiagnosticErrorCode::ModelDownloadNetworkFailure, DiagnosticErrorCategory::Network};
    case FailureCode::InsufficientDiskSpace:
        return {DiagnosticErrorCode::ModelInsufficientDiskSpace, DiagnosticErrorCategory::Storage};
    case FailureCode::ChecksumMismatch:
        return {DiagnosticErrorCode::ModelChecksumMismatch, DiagnosticErrorCategory::Integrity};
    case FailureCode::StorageFailure:
        break;
    }
    return {DiagnosticErrorCode::ModelStorageFailure, DiagnosticErrorCategory::Storage};
}

// The file's last modification, a link not followed.
std::optional<Date> modificationTime(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 5 s and 500000000 ns give 5.5. The
    // fraction matters because checkCopy compares this time with the receipt's date.
    return Date::fromUnixSeconds(double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9);
}

} // namespace

// Builds the states in three steps whose order matters: the catalogue is parsed, copies left by an
// interrupted promotion are recovered, and refreshStates then reads the disk. Refreshing before
// the recovery would publish states for folders that the recovery may still change.
ModelAssets::ModelAssets(ModelAssetsOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_folders(m_options.rootOverride)
{
    // isCompatible compares the catalogue's demands with this version, so an empty option is
    // filled in before anything is checked.
    if (m_options.systemVersion.isEmpty())
        m_options.systemVersion = QSysInfo::kernelVersion();
    const std::optional<QString> text = m_options.manifestText ? m_options.manifestText : bundledCatalogueText();
    Result<Catalog, CatalogProblem> parsed =
        text ? parseCatalog(*text) : Result<Catalog, CatalogProblem>(Failure{CatalogProblem{0, QStringLiteral("the catalogue cannot be read")}});
    if (parsed) {
        m_catalog = std::move(parsed).value();
        m_descriptors = m_catalog->descriptors;
        for (const Descriptor &descriptor : std::as_const(m_descriptors))
            m_states.insert(descriptor.id, ModelState{ModelStatus::of(ModelStatus::Kind::NotInstalled),
                                                      ModelVerification::NotRun, 0, descriptor.downloadBytes, std::nullopt});
    } else {
        // A rejected catalogue leaves m_descriptors empty, so the states are filled from the full
        // list of ids instead. They stay failed: refreshStates returns early while
        // m_manifestFailure is set, and download finds no entry to start.
        m_manifestFailure = FailureCode::ManifestInvalid;
        m_manifestProblem = parsed.error().text();
        qCWarning(lcModels) << "The model catalogue is rejected:" << m_manifestProblem;
        for (const ModelID id : allModelIDs())
            m_states.insert(id, ModelState{ModelStatus::failed(FailureCode::ManifestInvalid), ModelVerification::NotRun, 0, 0,
                                           std::nullopt});
    }
    if (const InstallResult<QString> root = m_folders.modelsRoot(false); root) {
        // A rejected catalogue names no model: the copies set aside stay for a catalogue that does.
        if (!m_descriptors.isEmpty())
            ModelPromotion(*root).recover(m_descriptors, [this, &root](const Descriptor &descriptor, const QString &folder) {
                // Only a copy that passes every check with no file newer than its receipt counts
                // as good for the recovery. One that would first need its digests checked does
                // not, since this callback cannot await them.
                return checkCopy(descriptor, *root, folder).outcome == InstalledCheck::Outcome::Installed;
            });
        for (const Descriptor &descriptor : std::as_const(m_descriptors)) {
            if (!ModelFolders::removeOtherVersionsStaging(*root, descriptor))
                qCWarning(lcModels) << "Cannot delete the staged files of older versions of" << modelIDRawValue(descriptor.id);
        }
    }
    refreshStates();
}

// Coroutines may still be suspended when the object goes. They share the flag behind m_alive,
// which outlives the object, and stop when they find it false; cancelling makes running reads and
// transfers end soon instead of working on for nobody.
ModelAssets::~ModelAssets()
{
    *m_alive = false;
    for (const RunningTask &task : std::as_const(m_tasks))
        task.cancel->cancel();
}

ModelAssets &ModelAssets::shared()
{
    // The outer static runs the lambda once, so the check is registered a single time however
    // often shared() is called. The inner static lets the check name the instance without
    // capturing it.
    static ModelAssets &assets = []() -> ModelAssets & {
        static ModelAssets instance;
        // The launch event says whether either local model is installed and checks out.
        DiagnosticsCenter::shared().setLocalModelCheck([] {
            for (ModelID id : {ModelID::GemmaModel, ModelID::WhisperLargeV3Turbo}) {
                const std::optional<Descriptor> descriptor = instance.descriptor(id);
                // The strict lookup is used: a copy with files newer than its receipt does not
                // count here, though loadableModelURL may still offer it.
                if (descriptor && instance.installedModelURL(*descriptor))
                    return true;
            }
            return false;
        });
        return instance;
    }();
    return assets;
}

// Adds a callback to those already set, to run after them: adding A and then B calls A, then B.
// The earlier function may be empty, and calling an empty std::function throws, hence the test.
// removeModel calls the whole chain before it deletes files.
void ModelAssets::addModelRelease(std::function<void()> release)
{
    std::function<void()> earlier = std::move(m_options.releaseLoadedModels);
    m_options.releaseLoadedModels = [earlier = std::move(earlier), release = std::move(release)] {
        if (earlier)
            earlier();
        release();
    };
}

std::optional<Descriptor> ModelAssets::descriptor(ModelID id) const
{
    for (const Descriptor &descriptor : m_descriptors) {
        if (descriptor.id == id)
            return descriptor;
    }
    return std::nullopt;
}

// An id the catalogue does not describe has no stored state and reads as a failed one, so callers
// always get a value.
ModelState ModelAssets::state(ModelID id) const
{
    return m_states.value(id, ModelState{ModelStatus::failed(FailureCode::ManifestInvalid), ModelVerification::NotRun, 0, 0,
                                         std::nullopt});
}

QString ModelAssets::appVersion() const
{
    return m_options.bundle.shortVersion().value_or(QStringLiteral("0.0.0"));
}

bool ModelAssets::isCompatible(const Descriptor &descriptor) const
{
    // The qualified name is needed: inside the class the plain one would find this method, not the
    // free function.
    return talvor::isCompatible(descriptor, appVersion(), m_options.systemVersion);
}

DiagnosticsCenter &ModelAssets::diagnostics() const
{
    return m_options.diagnostics ? *m_options.diagnostics : DiagnosticsCenter::shared();
}

const Clock &ModelAssets::clock() const
{
    return m_options.clock ? *m_options.clock : Clock::system();
}

// Checks the copy in the model's regular installed folder. The work is done by checkCopy, which
// the constructor also uses on folders that the recovery proposes.
ModelAssets::InstalledCheck ModelAssets::checkInstalled(const Descriptor &descriptor) const
{
    InstalledCheck check;
    const auto refused = [&check](QString problem) {
        check.problem = std::move(problem);
        return check;
    };
    const InstallResult<QString> root = m_folders.modelsRoot(false);
    if (!root)
        return refused(root.error().detail());
    return checkCopy(descriptor, *root, ModelFolders::installedFolder(*root, descriptor.id));
}

// Decides without hashing whether a folder holds a usable copy, going from cheap tests to dearer
// ones and stopping at the first that fails. A refusal leaves the folder empty and gives a reason
// in problem. A folder that does not exist gives no reason, so refreshStates logs nothing for a
// model that was never installed.
ModelAssets::InstalledCheck ModelAssets::checkCopy(const Descriptor &descriptor, const QString &root,
                                                   const QString &folder) const
{
    InstalledCheck check;
    const auto refused = [&check](QString problem) {
        check.problem = std::move(problem);
        return check;
    };
    if (!ModelFolders::existsAt(folder))
        return check;
    if (!isCompatible(descriptor))
        return refused(QStringLiteral("the model is not compatible with this program or system"));
    if (!ModelFolders::isRealFolderChain(root, folder))
        return refused(QStringLiteral("%1 or a folder above it is not a real folder").arg(folder));
    const Result<QByteArray, FileError> bytes =
        readFileOfAtMost(folder + u'/' + ModelReceipt::fileName(), ModelReceipt::maximumBytes);
    if (!bytes)
        return refused(QStringLiteral("the receipt cannot be read: %1").arg(bytes.error().description));
    const Result<ModelReceipt, QString> receipt = ModelReceipt::decoded(*bytes);
    if (!receipt)
        return refused(receipt.error());
    // A copy belongs to exactly one catalogue entry. When a new catalogue raises the version or
    // alters the fingerprint, the old copy stops counting as installed even if its files are
    // intact.
    if (receipt->modelID != modelIDRawValue(descriptor.id) || receipt->version != descriptor.version
        || receipt->manifestFingerprint != descriptor.manifestFingerprint)
        return refused(QStringLiteral("the receipt does not belong to the catalogue's entry"));
    if (!ModelFolders::installedFilesMatch(descriptor, folder))
        return refused(QStringLiteral("the folder does not hold exactly the catalogue's files"));
    check.folder = folder;
    for (const ManifestFile &file : descriptor.files) {
        const std::optional<Date> changed = modificationTime(folder + u'/' + file.path);
        // Only a strictly later time marks a file as changed: with a receipt dated 1000, a file
        // from 1000 is unchanged and one from 1000.5 is listed. A file whose time cannot be read
        // is listed too, so doubt leads to a new digest check.
        if (!changed || *changed > receipt->installedAt)
            check.changedFiles.append(file.path);
    }
    check.outcome = check.changedFiles.isEmpty() ? InstalledCheck::Outcome::Installed
                                                 : InstalledCheck::Outcome::ChangedSinceVerified;
    return check;
}

// The strict form: gives a folder only when no file is newer than the receipt. loadableModelURL
// also accepts changed files, as long as they have not already failed a digest check.
std::optional<QString> ModelAssets::installedModelURL(const Descriptor &descriptor) const
{
    const InstalledCheck check = checkInstalled(descriptor);
    if (check.outcome != InstalledCheck::Outcome::Installed)
        return std::nullopt;
    return check.folder;
}

// Changed files do not hide the copy here, because verifiedInstalledModelURL hashes them before
// the load. Without this a model whose files were merely touched would seem missing and never
// reach that check.
std::optional<QString> ModelAssets::loadableModelURL(const Descriptor &descriptor) const
{
    const InstalledCheck check = checkInstalled(descriptor);
    if (check.outcome == InstalledCheck::Outcome::NotInstalled || recheckFailed(check, descriptor.id))
        return std::nullopt;
    return check.folder;
}

// A remembered failure counts only while files are still newer than the receipt. The set lives in
// memory, so after a restart the changed files are offered for checking again.
bool ModelAssets::recheckFailed(const InstalledCheck &check, ModelID id) const
{
    return check.outcome == InstalledCheck::Outcome::ChangedSinceVerified && m_failedRechecks.contains(id);
}

// Returns the folder at once when nothing changed; otherwise hashes only the changed files and
// then renews the receipt, so that the next call is quick again. It does not consult
// m_failedRechecks, so files that were put right after a failed check get another chance.
QCoro::Task<std::optional<QString>> ModelAssets::verifiedInstalledModelURL(ModelID id)
{
    const std::optional<Descriptor> entry = descriptor(id);
    if (!entry)
        co_return std::nullopt;
    const InstalledCheck check = checkInstalled(*entry);
    if (check.outcome == InstalledCheck::Outcome::Installed)
        co_return check.folder;
    if (check.outcome == InstalledCheck::Outcome::NotInstalled)
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = m_alive;
    const Descriptor descriptor = *entry;
    for (const QString &path : check.changedFiles) {
        // The search always finds an entry, since checkCopy took these paths from the same
        // descriptor's files; the iterator can therefore be used without a test for the end.
        const auto file = std::find_if(descriptor.files.cbegin(), descriptor.files.cend(),
                                       [&path](const ManifestFile &candidate) { return candidate.path == path; });
        // No cancel flag is passed: pauseDownload has no hold on this check.
        InstallResult<bool> matches = co_await sha256Matches(check.folder + u'/' + path, file->sha256, nullptr);
        if (!*alive)
            co_return std::nullopt;
        if (!matches || !*matches) {
            qCWarning(lcModels) << "The installed file" << path << "of" << modelIDRawValue(id)
                                << "changed and no longer matches its digest";
            m_failedRechecks.insert(id);
            changeState(id, [](ModelState &state) {
                state.status = ModelStatus::failed(FailureCode::ChecksumMismatch);
                state.verification = ModelVerification::Failed;
            });
            co_return std::nullopt;
        }
    }
    // The files are verified again now: the renewed receipt says so, dated no earlier than
    // the files it vouches for (a clock set back must not make them count as changed again).
    Date verifiedAt = clock().now();
    // With the clock at 900 and one file dated 1000, the receipt gets 1000, and the strict
    // comparison in checkCopy then finds nothing changed. A file whose time cannot be read leaves
    // the date as it is.
    for (const ManifestFile &file : descriptor.files)
        verifiedAt = std::max(verifiedAt, modificationTime(check.folder + u'/' + file.path).value_or(verifiedAt));
    const ModelReceipt receipt{modelIDRawValue(id), descriptor.version, descriptor.manifestFingerprint, verifiedAt};
    // If the receipt cannot be written the copy is not handed out, although its digests matched.
    // The old receipt's date would still call the files changed, and the next call hashes them
    // again.
    if (Result<void, FileError> written = writeFileDurably(check.folder + u'/' + ModelReceipt::fileName(), receipt.encoded());
        !written) {
        qCWarning(lcModels) << "Cannot renew the receipt of" << modelIDRawValue(id) << ":" << written.error().description;
        co_return std::nullopt;
    }
    m_failedRechecks.remove(id);
    changeState(id, [](ModelState &state) { state.verification = ModelVerification::Verified; });
    co_return check.folder;
}

// Replaces the whole state, adding it if the id had none, while changeState edits a stored state
// in place and ignores an unknown id. Both announce the change even when the new values equal the
// old ones.
void ModelAssets::setState(ModelID id, const ModelState &state)
{
    m_states.insert(id, state);
    Q_EMIT statesChanged();
}

void ModelAssets::changeState(ModelID id, const std::function<void(ModelState &)> &change)
{
    const auto found = m_states.find(id);
    if (found == m_states.end())
        return;
    change(*found);
    Q_EMIT statesChanged();
}

// Measures the given folder, or the one ModelFolders names when none is given. The result is none
// when there is no such folder or no function to measure with, and runInstall then refuses to
// start if it needs space. The signal is sent only when the value differs from the last one.
void ModelAssets::refreshAvailableDiskBytes(const std::optional<QString> &folder)
{
    const QString measured = folder.value_or(m_folders.measuredFolder());
    std::optional<qint64> available;
    if (!measured.isEmpty() && ModelFolders::existsAt(measured) && m_options.freeSpace)
        available = m_options.freeSpace(measured);
    if (available == m_availableDiskBytes)
        return;
    m_availableDiskBytes = available;
    Q_EMIT availableDiskBytesChanged();
}

// Derives each state from the disk alone: a usable copy gives Installed, staged files give Paused,
// and neither gives NotInstalled. A download cut off by the end of the program therefore shows as
// paused at the next start, with the staged bytes as its progress.
void ModelAssets::refreshStates()
{
    refreshAvailableDiskBytes();
    if (m_manifestFailure)
        return;
    for (const Descriptor &descriptor : std::as_const(m_descriptors)) {
        // A running task writes its own state; reading the disk now would turn its Downloading
        // into Paused.
        if (m_tasks.contains(descriptor.id))
            continue;
        const InstalledCheck check = checkInstalled(descriptor);
        // A copy whose changed files failed their check keeps the failure it was given.
        if (recheckFailed(check, descriptor.id))
            continue;
        if (check.outcome != InstalledCheck::Outcome::NotInstalled) {
            std::optional<QString> version;
            const Result<QByteArray, FileError> bytes =
                readFileOfAtMost(check.folder + u'/' + ModelReceipt::fileName(), ModelReceipt::maximumBytes);
            if (bytes) {
                if (const Result<ModelReceipt, QString> receipt = ModelReceipt::decoded(*bytes))
                    version = receipt->version;
            }
            // Files changed since their check are verified again before the first load.
            const ModelVerification verification = check.outcome == InstalledCheck::Outcome::Installed
                                                       ? ModelVerification::Verified
                                                       : ModelVerification::Awaiting;
            setState(descriptor.id, ModelState{ModelStatus::of(ModelStatus::Kind::Installed), verification,
                                               descriptor.downloadBytes, descriptor.downloadBytes, version});
            continue;
        }
        if (!check.problem.isEmpty())
            qCWarning(lcModels) << "The installed copy of" << modelIDRawValue(descriptor.id) << "is not used:" << check.problem;
        if (m_folders.hasStagedFiles(descriptor)) {
            setState(descriptor.id, ModelState{ModelStatus::of(ModelStatus::Kind::Paused), ModelVerification::Awaiting,
                                               m_folders.stagedBytes(descriptor), descriptor.downloadBytes, std::nullopt});
        } else {
            setState(descriptor.id, ModelState{ModelStatus::of(ModelStatus::Kind::NotInstalled), ModelVerification::NotRun, 0,
                                               descriptor.downloadBytes, std::nullopt});
        }
    }
}

// Sets the progress to what is really staged. The sum kept by addProgress may include bytes of a
// file that was since deleted for a wrong size or digest.
void ModelAssets::syncCompletedBytes(const Descriptor &descriptor)
{
    const qint64 staged = m_folders.stagedBytes(descriptor);
    changeState(descriptor.id, [staged](ModelState &state) { state.completedBytes = staged; });
}

// Called for each piece of a transfer. The sum is kept between 0 and the total: at 90 of 100 a
// delta of 20 gives 100, not 110. The file's own size serves as total when the state has none.
void ModelAssets::addProgress(qint64 delta, ModelID id, qint64 fallbackTotal)
{
    const auto found = m_states.find(id);
    if (found == m_states.end())
        return;
    const qint64 total = found->totalBytes > 0 ? found->totalBytes : fallbackTotal;
    found->completedBytes = std::clamp<qint64>(found->completedBytes + delta, 0, std::max<qint64>(total, 0));
    const qint64 completed = found->completedBytes;
    Q_EMIT statesChanged();
    // A total of 0 would make the fraction below a division by zero.
    if (total >= 1) {
        const std::optional<Descriptor> entry = descriptor(id);
        diagnostics().recordModelDownloadProgress(engineOf(id), featureOf(id),
                                                  entry ? std::optional<QString>(entry->version) : std::nullopt,
                                                  double(completed) / double(total));
    }
}

// With nothing staged the catalogue's own figure applies. Otherwise only the rest and a margin are
// needed: for a download of 1000 bytes with 400 staged, 600 plus resumeMargin. Staged bytes beyond
// the download size are cut to it, which leaves the margin alone.
qint64 ModelAssets::requiredFreeBytes(const Descriptor &descriptor, qint64 stagedBytes)
{
    const qint64 present = std::min(stagedBytes, descriptor.downloadBytes);
    if (present == 0)
        return descriptor.requiredFreeBytes;
    return std::max<qint64>(descriptor.downloadBytes - present, 0) + resumeMargin;
}

// Does nothing while the model is being downloaded or removed, so at most one task writes to its
// staging folder.
void ModelAssets::download(ModelID id)
{
    if (m_tasks.contains(id) || m_removing.contains(id))
        return;
    const std::optional<Descriptor> entry = descriptor(id);
    if (!entry)
        return;
    recordEvent(DiagnosticEventName::ModelDownloadStarted, DiagnosticOperation::ModelDownload, id, std::nullopt,
                std::nullopt, false);
    auto cancel = std::make_shared<CancelFlag>();
    // The task must be listed before it starts. A QCoro task runs at once up to its first
    // suspension and can even finish within the call, for example on an incompatible model;
    // listing it afterwards would leave an entry that nothing removes and block later downloads.
    m_tasks.insert(id, RunningTask{cancel});
    runTask(*entry, cancel);
}

// Only raises the flag. The state turns to Paused later, when the task notices the flag and its
// cancellation reaches handleFailure; the staged files remain for the next download.
void ModelAssets::pauseDownload(ModelID id)
{
    if (const auto found = m_tasks.constFind(id); found != m_tasks.cend())
        found->cancel->cancel();
    recordEvent(DiagnosticEventName::ModelDownloadPaused, DiagnosticOperation::ModelDownload, id,
                DiagnosticOutcome::Cancelled, std::nullopt, false);
}

// Removal goes in a fixed order: block new downloads, end the running one, release loaded models,
// delete the files, publish the state. If the deletion fails, the state becomes a storage failure
// and no event for a deleted model is recorded.
QCoro::Task<> ModelAssets::removeModel(ModelID id)
{
    const std::shared_ptr<bool> alive = m_alive;
    // While this waits for the task, download refuses the model because of this entry. After the
    // wait nothing suspends any more, so the entry can be dropped before the files are deleted.
    m_removing.append(id);
    if (const auto found = m_tasks.constFind(id); found != m_tasks.cend())
        found->cancel->cancel();
    // The task deletes nothing and writes only its state: once it has ended, the files can go.
    while (m_tasks.contains(id)) {
        // The signal is sent for whichever model's task has ended, so the loop looks again whether
        // this one is gone.
        co_await qCoro(this, &ModelAssets::taskEnded);
        if (!*alive)
            co_return;
    }
    m_removing.removeAll(id);
    // Loaded models are let go before their files are deleted.
    if (m_options.releaseLoadedModels)
        m_options.releaseLoadedModels();
    const std::optional<Descriptor> entry = descriptor(id);
    if (!entry)
        co_return;
    if (InstallResult<void> deleted = deleteModelFiles(*entry); !deleted) {
        qCWarning(lcModels) << "Cannot remove" << modelIDRawValue(id) << ":" << deleted.error().detail();
        changeState(id, [](ModelState &state) {
            state.status = ModelStatus::failed(FailureCode::StorageFailure);
            state.verification = ModelVerification::Failed;
        });
        co_return;
    }
    m_failedRechecks.remove(id);
    setState(id, ModelState{ModelStatus::of(ModelStatus::Kind::NotInstalled), ModelVerification::NotRun, 0,
                            entry->downloadBytes, std::nullopt});
    refreshAvailableDiskBytes();
    recordEvent(DiagnosticEventName::ModelDeleted, DiagnosticOperation::ModelDelete, id, DiagnosticOutcome::Success,
                std::nullopt, false);
}

// Deletes the installed copy, then this version's staging folder, then what older versions staged.
// It stops at the first failure, so a part may already be gone; calling it again works, since
// missing folders are skipped.
InstallResult<void> ModelAssets::deleteModelFiles(const Descriptor &descriptor)
{
    const InstallResult<QString> root = m_folders.modelsRoot(false);
    if (!root)
        return Failure{root.error()};
    for (const QString &path : {ModelFolders::installedFolder(*root, descriptor.id), ModelFolders::stagingFolder(*root, descriptor)}) {
        // The path is tested as text before the disk is touched, so that nothing outside the root
        // can be handed to removeTree.
        if (!ModelFolders::liesBelow(path, *root))
            return Failure{InstallError::storageFailure(QStringLiteral("%1 is not inside the models folder").arg(path))};
        if (!ModelFolders::existsAt(path))
            continue;
        // A linked folder on the way would lead the deletion out of the models folder.
        if (!ModelFolders::isRealFolderChain(*root, QFileInfo(path).path()))
            return Failure{InstallError::storageFailure(QStringLiteral("a folder above %1 is not a real folder").arg(path))};
        if (!ModelFolders::removeTree(path))
            return Failure{InstallError::storageFailure(QStringLiteral("cannot delete %1").arg(path))};
    }
    if (!ModelFolders::removeOtherVersionsStaging(*root, descriptor))
        return Failure{InstallError::storageFailure(QStringLiteral("cannot delete the staged files of older versions"))};
    return {};
}

// The descriptor is taken by value because runInstall and fetchFile hold it by reference across
// their awaits; this coroutine's frame keeps it alive until both are done.
QCoro::Task<> ModelAssets::runTask(Descriptor descriptor, std::shared_ptr<CancelFlag> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    const ModelID id = descriptor.id;
    InstallResult<void> outcome = co_await runInstall(descriptor, cancel);
    if (!*alive)
        co_return;
    if (outcome) {
        recordEvent(DiagnosticEventName::ModelVerificationResult, DiagnosticOperation::ModelVerification, id,
                    DiagnosticOutcome::Success, std::nullopt, true);
        recordEvent(DiagnosticEventName::ModelDownloadResult, DiagnosticOperation::ModelDownload, id,
                    DiagnosticOutcome::Success, std::nullopt, true);
    } else {
        handleFailure(descriptor, outcome.error());
    }
    // The id must leave m_tasks before the signal goes out. A waiting removeModel tests m_tasks
    // when it wakes, and if the id were still there it would wait for a signal that does not come
    // again. The outcome is handled earlier for a like reason: the task's last state must not
    // overwrite the one that the removal sets.
    m_tasks.remove(id);
    Q_EMIT taskEnded(id);
}

// A cancellation is no failure: the state becomes Paused and nothing is recorded here, since
// pauseDownload has already recorded the pause. Other errors keep their code in the state. In both
// cases the progress is read from the disk again.
void ModelAssets::handleFailure(const Descriptor &descriptor, const InstallError &error)
{
    const ModelID id = descriptor.id;
    if (error.isCancellation()) {
        changeState(id, [](ModelState &state) {
            state.status = ModelStatus::of(ModelStatus::Kind::Paused);
            state.verification = ModelVerification::Awaiting;
        });
        syncCompletedBytes(descriptor);
        return;
    }
    qCWarning(lcModels) << "Installing" << modelIDRawValue(id) << "failed with" << failureCodeRawValue(error.code()) << ":"
                        << error.detail();
    changeState(id, [&error](ModelState &state) {
        state.status = ModelStatus::failed(error.code());
        state.verification = ModelVerification::Failed;
    });
    syncCompletedBytes(descriptor);
    // A checksum mismatch is reported as the result of the verification, any other failure as the
    // result of the download, so one failed run gives one event.
    if (error.code() == FailureCode::ChecksumMismatch)
        recordEvent(DiagnosticEventName::ModelVerificationResult, DiagnosticOperation::ModelVerification, id,
                    DiagnosticOutcome::Failure, error.code(), false);
    else
        recordEvent(DiagnosticEventName::ModelDownloadResult, DiagnosticOperation::ModelDownload, id,
                    DiagnosticOutcome::Failure, error.code(), false);
}

// Prepares the staging folder, fetches what is missing, hashes everything again, writes the
// receipt and promotes the folder. Any error ends the run through the return value and is turned
// into a state by handleFailure. Files that already passed stay staged, so the next run goes on
// from there.
QCoro::Task<InstallResult<void>> ModelAssets::runInstall(const Descriptor &descriptor, std::shared_ptr<CancelFlag> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!isCompatible(descriptor))
        co_return Failure{InstallError::failed(FailureCode::Incompatible)};
    const InstallResult<QString> rootResult = m_folders.modelsRoot(true);
    if (!rootResult)
        co_return Failure{rootResult.error()};
    const QString root = *rootResult;
    // What an older version staged would only take the space this one needs.
    if (!ModelFolders::removeOtherVersionsStaging(root, descriptor))
        qCWarning(lcModels) << "Cannot delete the staged files of older versions of" << modelIDRawValue(descriptor.id);
    refreshAvailableDiskBytes(root);
    const qint64 required = requiredFreeBytes(descriptor, m_folders.stagedBytes(descriptor));
    // Unknown free space counts as too little whenever something is needed. The message then shows
    // -1 as the free amount.
    if ((!m_availableDiskBytes && required > 0) || (m_availableDiskBytes && *m_availableDiskBytes < required))
        co_return Failure{InstallError::failed(
            FailureCode::InsufficientDiskSpace,
            QStringLiteral("%1 bytes are needed and %2 are free").arg(required).arg(m_availableDiskBytes.value_or(-1)))};
    const QString staging = ModelFolders::stagingFolder(root, descriptor);
    for (const QString &folder : {ModelFolders::stagingParent(root), staging}) {
        if (InstallResult<void> made = ModelFolders::ensureDirectory(folder); !made)
            co_return Failure{made.error()};
    }
    // An earlier run of this installation, the only writer of the folder, may have been cut
    // short in a write; what it left would end up in the installed copy.
    if (!ModelPromotion::clearStaging(descriptor, staging, true))
        co_return Failure{InstallError::storageFailure(QStringLiteral("cannot clear %1").arg(staging))};
    setState(descriptor.id, ModelState{ModelStatus::of(ModelStatus::Kind::Downloading), ModelVerification::Awaiting,
                                       m_folders.stagedBytes(descriptor), descriptor.downloadBytes, std::nullopt});

    for (const ManifestFile &file : descriptor.files) {
        if (cancel->isCancelled())
            co_return Failure{InstallError::cancelled()};
        const QString destination = staging + u'/' + file.path;
        // A staged file of the right size is kept if its digest matches: with two of three files
        // complete, only the third is fetched. A wrong digest is no error at this point; fetchFile
        // deletes the file and gets it anew.
        if (regularFileSize(destination) == file.size) {
            InstallResult<bool> matches = co_await sha256Matches(destination, file.sha256, cancel);
            if (!*alive)
                co_return Failure{InstallError::cancelled()};
            if (!matches)
                co_return Failure{matches.error()};
            if (*matches)
                continue;
        }
        InstallResult<void> fetched = co_await fetchFile(file, descriptor, destination, cancel);
        if (!*alive)
            co_return Failure{InstallError::cancelled()};
        if (!fetched)
            co_return Failure{fetched.error()};
    }

    changeState(descriptor.id, [](ModelState &state) { state.status = ModelStatus::of(ModelStatus::Kind::Verifying); });
    // A pause reaches this pass too: the digest stops at its next read and the files stay.
    for (const ManifestFile &file : descriptor.files) {
        const QString path = staging + u'/' + file.path;
        // Each file was already hashed when it was staged, but others may have taken long to
        // arrive since. This second pass makes sure that what is promoted is what the catalogue
        // lists, and a mismatch now ends the run instead of fetching again.
        if (regularFileSize(path) != file.size)
            co_return Failure{InstallError::failed(FailureCode::ChecksumMismatch, QStringLiteral("%1 changed size").arg(path))};
        InstallResult<bool> matches = co_await sha256Matches(path, file.sha256, cancel);
        if (!*alive)
            co_return Failure{InstallError::cancelled()};
        if (!matches)
            co_return Failure{matches.error()};
        if (!*matches)
            co_return Failure{InstallError::failed(FailureCode::ChecksumMismatch, QStringLiteral("%1 changed").arg(path))};
    }

    // The date is taken after the last file was written, so that checkCopy finds no file newer
    // than the receipt. From here on nothing suspends or reads the cancel flag, so a pause no
    // longer stops the installation.
    const ModelReceipt receipt{modelIDRawValue(descriptor.id), descriptor.version, descriptor.manifestFingerprint,
                               clock().now()};
    // The receipt is written into the staging folder, after the digests and before the promotion.
    // The copy thus arrives with its receipt, and a folder without one is refused by checkCopy.
    if (Result<void, FileError> written = writeFileDurably(staging + u'/' + ModelReceipt::fileName(), receipt.encoded());
        !written)
        co_return Failure{InstallError::storageFailure(written.error().description)};
    if (InstallResult<void> promoted = promoteStaging(staging, descriptor, root); !promoted)
        co_return Failure{promoted.error()};
    // An earlier failed check concerned the copy that has just been replaced.
    m_failedRechecks.remove(descriptor.id);
    setState(descriptor.id, ModelState{ModelStatus::of(ModelStatus::Kind::Installed), ModelVerification::Verified,
                                       descriptor.downloadBytes, descriptor.downloadBytes, descriptor.version});
    refreshAvailableDiskBytes(root);
    co_return {};
}

// Brings one file into the staging folder. The bytes go to a separate part path and take their
// final name only after size and digest match, so a file at its final name has been checked once.
// A failed or cancelled transfer returns without deleting the part here.
QCoro::Task<InstallResult<void>> ModelAssets::fetchFile(const ManifestFile &file, const Descriptor &descriptor,
                                                         const QString &destination, std::shared_ptr<CancelFlag> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_catalog || !m_catalog->sources.contains(file.source))
        co_return Failure{InstallError::failed(FailureCode::SourceUnavailable, QStringLiteral("no source %1").arg(file.source))};
    const QString location = m_catalog->sources.value(file.source);

    // Sub-folders of the file, each a real folder inside the staging folder.
    const InstallResult<QString> root = m_folders.modelsRoot(false);
    if (!root)
        co_return Failure{root.error()};
    const QString staging = ModelFolders::stagingFolder(*root, descriptor);
    QString folder = staging;
    const QStringList pieces = file.path.split(u'/');
    // The last piece is the file name and is left out: for a/b/c.bin the loop makes a and then
    // a/b, each parent before its child.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        folder += u'/' + pieces[i];
        if (InstallResult<void> made = ModelFolders::ensureDirectory(folder); !made)
            co_return Failure{made.error()};
    }
    if (!ModelFolders::isRealFolderChain(*root, folder) || !ModelFolders::liesBelow(destination, staging))
        co_return Failure{InstallError::storageFailure(QStringLiteral("%1 is not inside the staging folder").arg(destination))};

    const QString part = partPath(destination);
    // Whatever stands here was refused by runInstall for its size or digest, and it would be in
    // the way of the rename at the end.
    if (ModelFolders::existsAt(destination) && !ModelFolders::removeTree(destination))
        co_return Failure{InstallError::storageFailure(QStringLiteral("cannot delete %1").arg(destination))};

    if (location.startsWith(QLatin1String("bundle://"))) {
        // Drops the nine characters of the prefix and looks the resource up by name and suffix:
        // voice.tar.gz becomes voice.tar and gz. Folders in the location play no part in the
        // lookup.
        const QFileInfo resource(location.mid(9));
        const std::optional<QString> source =
            bundledResourcePath(resource.completeBaseName(), resource.suffix(), m_options.resourceFolders);
        if (!source)
            co_return Failure{InstallError::failed(FailureCode::SourceUnavailable, QStringLiteral("no bundled %1").arg(location))};
        // QFile::copy does not overwrite, so a part left by an earlier run has to go first.
        if (ModelFolders::existsAt(part) && !ModelFolders::removeTree(part))
            co_return Failure{InstallError::storageFailure(QStringLiteral("cannot delete %1").arg(part))};
        // The copy takes over the permissions of its source, which may be read-only; the part is
        // set to be readable and writable by its owner alone.
        if (!QFile::copy(*source, part) || !QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner))
            co_return Failure{InstallError::storageFailure(QStringLiteral("cannot copy %1 to %2").arg(*source, part))};
    } else {
        // The path is appended directly, so the source has to end with its own slash. Encoding
        // spares the slashes: a b/c.bin becomes a%20b/c.bin, and a # in a name does not start a
        // fragment.
        const QUrl url(location + QString::fromLatin1(QUrl::toPercentEncoding(file.path, "/")), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
            co_return Failure{InstallError::failed(FailureCode::SourceUnavailable,
                                                   QStringLiteral("%1 is not an https address").arg(url.toString()))};
        const ModelID id = descriptor.id;
        const qint64 size = file.size;
        DownloadRequest request{url, part, size, m_options.sessionConfiguration, cancel, m_options.freeSpace,
                                [this, alive, id, size](qint64 delta) {
                                    // Progress may be reported after the object is gone; the
                                    // shared flag is therefore tested before this is used. The id
                                    // and size are captured by value.
                                    if (*alive)
                                        addProgress(delta, id, size);
                                }};
        InstallResult<void> downloaded = co_await downloadFile(std::move(request));
        if (!*alive)
            co_return Failure{InstallError::cancelled()};
        if (!downloaded)
            co_return Failure{downloaded.error()};
    }

    // The size is compared first because it costs no reading of the file. A part with the wrong
    // size or digest is deleted, so that the next run does not build on it.
    if (regularFileSize(part) != file.size) {
        QFile::remove(part);
        co_return Failure{InstallError::failed(FailureCode::ChecksumMismatch, QStringLiteral("%1 has the wrong size").arg(part))};
    }
    InstallResult<bool> matches = co_await sha256Matches(part, file.sha256, cancel);
    if (!*alive)
        co_return Failure{InstallError::cancelled()};
    // A pause during the digest ends here as an error and leaves the part in place; only a
    // finished digest that differs deletes it.
    if (!matches)
        co_return Failure{matches.error()};
    if (!*matches) {
        QFile::remove(part);
        co_return Failure{InstallError::failed(FailureCode::ChecksumMismatch, QStringLiteral("%1 has the wrong digest").arg(part))};
    }
    if (!ModelFolders::renamePath(part, destination))
        co_return Failure{InstallError::storageFailure(QStringLiteral("cannot rename %1").arg(part))};
    // The deltas are replaced by the staged size on disk. This also counts files copied from the
    // bundle, which report no progress of their own.
    syncCompletedBytes(descriptor);
    co_return {};
}

InstallResult<void> ModelAssets::promoteStaging(const QString &staging, const Descriptor &descriptor, const QString &root)
{
    return ModelPromotion(root).promote(staging, descriptor);
}

// Builds the event sent to diagnostics. An outcome is left out for a start, error fields are
// filled only for a failure, and the version is left unset when the catalogue does not know the
// model.
void ModelAssets::recordEvent(DiagnosticEventName name, DiagnosticOperation operation, ModelID id,
                              std::optional<DiagnosticOutcome> outcome, std::optional<FailureCode> failure, bool installed)
{
    DiagnosticModelEvent event;
    event.name = name;
    event.feature = featureOf(id);
    event.operation = operation;
    event.outcome = outcome;
    if (failure) {
        const auto mapped = diagnosticOf(*failure);
        event.errorCode = mapped.first;
        event.errorCategory = mapped.second;
    }
    event.model = engineOf(id);
    if (const std::optional<Descriptor> entry = descriptor(id))
        event.modelVersion = entry->version;
    event.modelInstalled = installed;
    diagnostics().recordModelEvent(event);
}

} // namespace talvor
