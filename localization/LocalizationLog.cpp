/*
 * Defines the logging category for translation data; debug messages are off by default.
 */
#include "localization/LocalizationLog.h"

namespace talvor {

Q_LOGGING_CATEGORY(localizationLog, "talvor.localization", QtInfoMsg)

} // namespace talvor
