#pragma once

#include "platform/eventstore/StoreTypes.h"

#include <QString>

namespace talvor {

// The kind of account that holds a calendar, as stored data names it: "local", "exchange",
// "caldav", "subscribed", or "other" for any other kind (birthdays among them).
QString providerClass(SourceType type);

} // namespace talvor
