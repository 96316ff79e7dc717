/*
 * Turns a journal error into a message for the user, with a Russian and an English text for each
 * kind. InvalidState names the file when the error carries a path, and Storage ends with the
 * error's detail.
 */
#include "planning/bridge/LocalPlanningJournalError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString LocalPlanningJournalError::description() const
{
    switch (kind) {
    case Kind::InvalidState:
        // Errors about the file's content carry its path, while a call from inside an operation
        // has none and gets the shorter text. `detail` is not shown in either case.
        if (path)
            return localizedFormat(
                u"Журнал изменений планирования повреждён или в неподдерживаемом формате (%@), поэтому изменения "
                u"расписания, связей и порядка списков приостановлены. Файл оставлен без изменений. Начните новый "
                u"журнал: уже сохранённое не потеряется.",
                u"The planning journal is damaged or in an unsupported format (%@), so schedule, link and list "
                u"order changes are paused. The file was left untouched. Start a new journal to go on: nothing "
                u"already saved is lost.",
                {*path});
        return localized(
            u"Журнал изменений планирования повреждён или в неподдерживаемом формате. Файл оставлен без изменений.",
            u"The planning journal is damaged or in an unsupported format. The file was left untouched.");
    case Kind::Conflict:
        return localized(u"Предыдущее изменение планирования ещё не записано. Повторите попытку позже.",
                         u"An earlier planning change has not been recorded yet. Try again later.");
    case Kind::MissingEntry:
        return localized(u"Запись журнала изменений планирования не найдена.",
                         u"The planning journal entry was not found.");
    // Leaves the switch for the shared return below, the only text that includes `detail`, which
    // is appended untranslated.
    case Kind::Storage:
        break;
    }
    return localized(u"Не удалось записать журнал изменений планирования: ", u"Couldn't write the planning journal: ") +
        detail;
}

} // namespace talvor
