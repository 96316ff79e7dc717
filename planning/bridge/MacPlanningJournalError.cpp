/*
 * Turns a planning journal failure into a message in the interface language, chosen by its kind;
 * only the storage message appends the error's detail.
 */
#include "planning/bridge/MacPlanningJournalError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString MacPlanningJournalError::description() const
{
    switch (kind) {
    case Kind::InvalidState:
        return localized(
            u"Журнал изменений планирования повреждён или в неподдерживаемом формате. Файл оставлен без изменений.",
            u"The planning journal is damaged or in an unsupported format. The file was left untouched.");
    case Kind::Conflict:
        return localized(u"Предыдущее изменение планирования ещё не записано. Повторите попытку позже.",
                         u"An earlier planning change has not been recorded yet. Try again later.");
    case Kind::MissingEntry:
        return localized(u"Запись журнала изменений планирования не найдена.",
                         u"The planning journal entry was not found.");
    // Leaves the switch for the return below, so the function has a value on each path. With no
    // default label, a compiler can warn about a kind added later without a case.
    case Kind::Storage:
        break;
    }
    return localized(u"Не удалось записать журнал изменений планирования: ", u"Couldn't write the planning journal: ") +
        detail;
}

} // namespace talvor
