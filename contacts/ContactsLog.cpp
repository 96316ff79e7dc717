/*
 * Defines the logging category under which contact warnings are written.
 */
#include "contacts/ContactsLog.h"

namespace talvor {

Q_LOGGING_CATEGORY(contactsLog, "talvor.contacts")

} // namespace talvor
