/*
 * Builds the schedule store's errors and turns them into text for the user. An error carries its
 * kind plus a mode or a detail, and description() uses the kind to choose which of these to read.
 * Most wording is chosen when description() runs, but causes of persistence failures are worded
 * when the error is made.
 */
#include "planning/store/ScheduleMutationError.h"

#include "core/LocalizedText.h"

namespace talvor {
namespace {

// Both texts must end in a null character, as literals do, since fromUtf16 without a length reads
// up to it. The argument takes the place of %@.
QString format(const char16_t *ru, const char16_t *en, const QString &argument)
{
    return localizedFormat(QString::fromUtf16(ru), QString::fromUtf16(en), {argument});
}

QString unavailableText(PersistenceStoreStatus::Mode mode)
{
    using Mode = PersistenceStoreStatus::Mode;
    switch (mode) {
    case Mode::Loading:
        return localized(u"База расписания загружается. Подождите и повторите попытку.",
                         u"The schedule database is loading. Wait a moment and try again.");
    case Mode::MemoryOnly:
        return localized(
            u"Локальное хранилище недоступно. Изменение заблокировано, чтобы оно не потерялось при выходе. "
            u"Восстановите хранилище и перезапустите Talvor.",
            u"Local storage is unavailable. The change was blocked to prevent losing it on exit. Repair "
            u"storage and restart Talvor.");
    case Mode::Unavailable:
        return localized(
            u"База расписания недоступна. Изменение не внесено. Восстановите хранилище и перезапустите Talvor.",
            u"The schedule database is unavailable. No change was made. Repair storage and restart Talvor.");
    // These two modes have no explanation of their own and fall through to the general text after
    // the switch.
    case Mode::Primary:
    case Mode::Recovery:
        break;
    }
    return localized(u"Не удалось изменить локальное расписание.", u"Could not change the local schedule.");
}

} // namespace

ScheduleMutationError ScheduleMutationError::invalidDuration(double seconds)
{
    // The number is kept as text with QString's default six significant digits: -5 becomes "-5"
    // and -1234567 becomes "-1.23457e+06". The mode carries no meaning for this kind.
    return {Kind::InvalidDuration, {}, QString::number(seconds)};
}

ScheduleMutationError ScheduleMutationError::unreadable(const QString &cause)
{
    // The prefix is worded now and stored in the detail, so a later language change does not reach
    // it. description() then puts its own "Could not save the schedule: " in front.
    return persistenceFailed(localized(u"Локальная база расписания не смогла прочитать сохранённые метаданные: ",
                                       u"The local schedule database could not read existing metadata: ") +
                             cause);
}

ScheduleMutationError ScheduleMutationError::unverifiable(const QString &cause)
{
    return persistenceFailed(localized(u"Локальная база расписания не смогла проверить сохранённые метаданные: ",
                                       u"The local schedule database could not verify existing metadata: ") +
                             cause);
}

ScheduleMutationError ScheduleMutationError::entityUnavailable()
{
    return persistenceFailed(
        localized(u"Сущность ReminderSchedule недоступна.", u"The ReminderSchedule entity is unavailable."));
}

QString ScheduleMutationError::description() const
{
    switch (kind) {
    case Kind::StoreUnavailable:
        return unavailableText(mode);
    case Kind::DuplicateReminder:
        return format(u"В базе расписания дубликат напоминания %@. Запись заблокирована.",
                      u"Duplicate reminder %@ in the schedule database. Writing was blocked.", detail);
    case Kind::PersistenceFailed:
        return format(u"Не удалось сохранить расписание: %@", u"Could not save the schedule: %@", detail);
    case Kind::MissingStableIdentifier:
        return localized(u"У напоминания нет постоянного идентификатора. Планирование заблокировано.",
                         u"The reminder has no stable identifier. Scheduling was blocked.");
    case Kind::InvalidDuration:
        return format(u"Длительность %@ с недопустима: она должна быть конечным неотрицательным числом. Планирование "
                      u"заблокировано.",
                      u"The duration of %@ s is not valid: it must be a finite number that is not negative. "
                      u"Scheduling was blocked.",
                      detail);
    }
    // Reached just for a value outside the enumerators, which gives an empty text.
    return {};
}

} // namespace talvor
