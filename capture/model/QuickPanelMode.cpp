/*
 * Turns a quick panel mode into its text form; Add gives "add", else "search".
 */
#include "capture/model/QuickPanelMode.h"

namespace talvor {

QString rawValue(QuickPanelMode mode)
{
    return mode == QuickPanelMode::Add ? QStringLiteral("add") : QStringLiteral("search");
}

} // namespace talvor
