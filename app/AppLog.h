/*
 * Lets a source that includes it log under the category defined in AppLog.cpp.
 */
#pragma once

#include <QLoggingCategory>

namespace talvor {

Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace talvor
