/*
 * Turns the reason an edit was refused into a sentence for the user, passing store failures on to
 * the store error's own text.
 */
#include "contacts/ContactEditError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString ContactEditError::description() const
{
    switch (code) {
    case Code::Deleted:
        return localized(u"Контакт удалён в другой программе.", u"The contact was deleted in another program.");
    case Code::ChangedElsewhere:
        return localized(u"Контакт изменён в другой программе. Загрузите его заново, чтобы увидеть изменения.",
                         u"The contact was changed in another program. Reload it to see the changes.");
    case Code::Store:
        return storeError.description();
    }
    // Reached only when `code` holds none of the enumerators.
    return {};
}

} // namespace talvor
