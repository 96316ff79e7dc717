/*
 * Turns the installed folder that ModelAssets reports for a model into the path of the one file
 * its runtime loads. Both lookups end in fileIn and differ in how they get the folder: by a check
 * without digests, or by awaiting the digests of changed files.
 */
#include "ai/models/InstalledModelFile.h"

#include "ai/models/ModelAssets.h"

namespace talvor {

namespace {

std::optional<QString> fileIn(const ModelAssets &assets, ModelID id, const std::optional<QString> &folder)
{
    const std::optional<Descriptor> descriptor = assets.descriptor(id);
    const std::optional<ManifestFile> file = descriptor ? runtimeFile(*descriptor) : std::nullopt;
    if (!folder || !file)
        return std::nullopt;
    // Folder /m/a and file path b/c.bin give /m/a/b/c.bin.
    return *folder + u'/' + file->path;
}

} // namespace

std::optional<QString> installedModelFile(const ModelAssets &assets, ModelID id)
{
    const std::optional<Descriptor> descriptor = assets.descriptor(id);
    return fileIn(assets, id, descriptor ? assets.loadableModelURL(*descriptor) : std::nullopt);
}

QCoro::Task<std::optional<QString>> verifiedInstalledModelFile(ModelAssets &assets, ModelID id)
{
    QCoro::Task<std::optional<QString>> verifying = assets.verifiedInstalledModelURL(id);
    const std::optional<QString> folder = co_await verifying;
    co_return fileIn(assets, id, folder);
}

} // namespace talvor
