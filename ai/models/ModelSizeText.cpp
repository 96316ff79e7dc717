#include "ai/models/ModelSizeText.h"

#include "ai/models/ModelAssets.h"
#include "core/ByteCountText.h"

namespace talvor {

QString modelDownloadSizeText(ModelID id)
{
    const std::optional<Descriptor> descriptor = ModelAssets::shared().descriptor(id);
    return descriptor ? byteCountText(descriptor->downloadBytes) : QStringLiteral("—");
}

} // namespace talvor
