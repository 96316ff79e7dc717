/*
 * Defines the logging category; messages below info are off by default.
 */
#include "ai/speech/SpeechLog.h"

namespace talvor {

Q_LOGGING_CATEGORY(speechLog, "talvor.ai.speech", QtInfoMsg)

} // namespace talvor
