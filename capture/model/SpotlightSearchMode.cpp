/*
 * Turns a SpotlightSearchMode into its text form, "add" or "search".
 */
#include "capture/model/SpotlightSearchMode.h"

namespace talvor {

QString rawValue(SpotlightSearchMode mode)
{
    return mode == SpotlightSearchMode::Add ? QStringLiteral("add") : QStringLiteral("search");
}

} // namespace talvor
