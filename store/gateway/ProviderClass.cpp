/*
 * Turns a calendar source's type into the lower-case word kept in stored data; birthdays and any
 * value outside the enum end at "other", so no input fails.
 */
#include "store/gateway/ProviderClass.h"

namespace talvor {

QString providerClass(SourceType type)
{
    switch (type) {
    case SourceType::Local:
        return QStringLiteral("local");
    case SourceType::Exchange:
        return QStringLiteral("exchange");
    case SourceType::CalDAV:
        return QStringLiteral("caldav");
    case SourceType::Subscribed:
        return QStringLiteral("subscribed");
    case SourceType::Other:
    case SourceType::Birthdays:
        break;
    }
    return QStringLiteral("other");
}

} // namespace talvor
