/*
 * Takes the byte count from the shared catalogue and the formatter from the local data inventory,
 * so both show sizes alike.
 */
#include "ai/models/ModelSizeText.h"

#include "ai/models/ModelAssets.h"
#include "settings/localdata/LocalDataInventory.h"

namespace talvor {

QString modelDownloadSizeText(ModelID id)
{
    const std::optional<Descriptor> descriptor = ModelAssets::shared().descriptor(id);
    return descriptor ? LocalDataInventory::formatByteCount(descriptor->downloadBytes) : QStringLiteral("—");
}

} // namespace talvor
