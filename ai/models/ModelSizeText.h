#pragma once

#include "ai/models/ModelCatalog.h"

#include <QString>

namespace talvor {

// The download size of a model as every text that mentions it states it: the figure of the
// program's catalogue, formatted for the interface language ("7.1 GB", "7,1 ГБ"); a dash when
// the catalogue could not be read.
QString modelDownloadSizeText(ModelID id);

} // namespace talvor
