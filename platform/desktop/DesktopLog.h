#pragma once

#include <QLoggingCategory>

namespace talvor {

// The desktop layer's logging category.
Q_DECLARE_LOGGING_CATEGORY(desktopLog)

} // namespace talvor
