/*
 * Supplies the messages for unreadable or damaged notes, and a notes source that reads the sync
 * switch from the user defaults but offers no notes and a default-constructed recovery.
 */
#include "planning/coordinator/PlanningCoordinatorInputs.h"

#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"

namespace talvor {

QString PlanningNotesError::description() const
{
    switch (kind) {
    case Kind::StoreUnreadable:
        return localized(u"Не удалось прочитать заметки.", u"Couldn't read the notes.");
    case Kind::InvalidTrashRecord:
        return localized(u"Запись корзины заметок повреждена.", u"A record of the notes trash is damaged.");
    case Kind::InvalidDocument:
        break;
    }
    return localized(u"Заметка или папка повреждена.", u"A note or folder is damaged.");
}

bool NotesSwitchOnly::cloudSyncEnabled() const
{
    const std::optional<DefaultsValue> value = m_defaults.object(switchKey);
    // Sync counts as on unless the stored value reads as false: a missing value gives true, and so
    // does one that has no boolean reading.
    return !value || value->boolean().value_or(true);
}

QCoro::Task<QList<PlanningNote>> NotesSwitchOnly::notes()
{
    co_return QList<PlanningNote>();
}

QCoro::Task<Result<PlanningNotesRecovery, PlanningNotesError>> NotesSwitchOnly::recovery()
{
    co_return PlanningNotesRecovery();
}

} // namespace talvor
