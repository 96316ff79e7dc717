/*
 * Defines the logging category behind the store's warnings.
 */
#include "platform/eventstore/internal/StoreLog.h"

namespace talvor {

// Qt's filter rules match the quoted name.
Q_LOGGING_CATEGORY(eventStoreLog, "talvor.eventstore")

} // namespace talvor
