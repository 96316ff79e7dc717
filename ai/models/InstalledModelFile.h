#pragma once

#include "ai/models/ModelCatalog.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvor {

class ModelAssets;

// The file a runner loads from the installed copy of a model: exactly the one the catalogue
// names for its runtime (runtimeFile), whatever else lies in the folder. None while the model
// has no copy to load (loadableModelURL); a runner tells availability by it.
std::optional<QString> installedModelFile(const ModelAssets &assets, ModelID id);
// The file to load: the same after the digests of the copy's changed files were checked
// (verifiedInstalledModelURL).
QCoro::Task<std::optional<QString>> verifiedInstalledModelFile(ModelAssets &assets, ModelID id);

} // namespace talvor
