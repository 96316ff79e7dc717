/*
 * Defines the logging category; debug messages are off by default.
 */
#include "ai/runtime/RuntimeLog.h"

namespace talvor {

Q_LOGGING_CATEGORY(runtimeLog, "talvor.ai.runtime", QtInfoMsg)

} // namespace talvor
