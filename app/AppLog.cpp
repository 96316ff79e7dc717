#include "app/AppLog.h"

namespace talvor {

Q_LOGGING_CATEGORY(appLog, "talvor.app")

} // namespace talvor
