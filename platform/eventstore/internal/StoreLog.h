#pragma once

#include <QLoggingCategory>

namespace talvor {

// The calendar store's warnings: files it skips, an index it makes anew, reads it retries.
Q_DECLARE_LOGGING_CATEGORY(eventStoreLog)

} // namespace talvor
