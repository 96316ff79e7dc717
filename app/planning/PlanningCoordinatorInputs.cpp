/*
 * Words a notes error from its kind alone; the detail stays out of the text shown to the user.
 */
#include "app/planning/PlanningCoordinatorInputs.h"

#include "core/LocalizedText.h"

namespace talvor {

QString PlanningNotesError::description() const
{
    switch (kind) {
    case Kind::StoreUnreadable:
        return localized(u"Не удалось прочитать заметки.", u"Couldn't read the notes.");
    case Kind::InvalidTrashRecord:
        return localized(u"Запись корзины заметок повреждена.", u"A record of the notes trash is damaged.");
    case Kind::InvalidDocument:
        // Falls out to the last return, so every path yields a text.
        break;
    }
    return localized(u"Заметка или папка повреждена.", u"A note or folder is damaged.");
}

} // namespace talvor
