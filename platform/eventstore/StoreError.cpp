/*
 * Turns an error code into a sentence for the user, each given in Russian and English. Codes about
 * missing or unsuitable input yield a fixed sentence, while an internal failure and the codes from
 * 101 up also pass on the path and detail. The switch has no default branch, so a compiler can
 * warn when a new code has no text.
 */
#include "platform/eventstore/StoreError.h"

#include "core/LocalizedText.h"
#include "core/ErrorText.h"

namespace talvor {

QString StoreError::description() const
{
    switch (code) {
    // A default-constructed error has this code and so describes itself with an empty string.
    case Code::None:
        return {};
    case Code::NoCalendar:
        return localized(u"Календарь не выбран", u"No calendar has been set");
    case Code::NoStartDate:
        return localized(u"Не указано время начала", u"No start date has been set");
    case Code::NoEndDate:
        return localized(u"Не указано время окончания", u"No end date has been set");
    case Code::DatesInverted:
        return localized(u"Время окончания раньше времени начала", u"The start date must be before the end date");
    // The one code below 100 that also reports path and detail.
    case Code::InternalFailure:
        return describedWithFile(localized(u"Внутренняя ошибка хранилища календарей", u"The calendar store failed"),
                                 path, detail);
    case Code::CalendarReadOnly:
        return localized(u"Календарь доступен только для чтения", u"The calendar is read-only");
    case Code::ObjectOfAnotherStore:
        return localized(u"Объект принадлежит другому хранилищу", u"The object belongs to a different store");
    case Code::InvalidSpan:
        return localized(u"Это изменение нельзя применить к одному повторению",
                         u"This change cannot be applied to the chosen occurrences");
    case Code::CalendarHasNoSource:
        return localized(u"У календаря нет аккаунта", u"The calendar has no account");
    // Events and reminders have separate codes because the texts differ: one speaks of a calendar,
    // the other of a list.
    case Code::CalendarDoesNotAllowEvents:
        return localized(u"Календарь не принимает события", u"The calendar does not accept events");
    case Code::CalendarDoesNotAllowReminders:
        return localized(u"Список не принимает напоминания", u"The list does not accept reminders");
    case Code::AccessDenied:
        return localized(u"Нет доступа к календарям и напоминаниям",
                         u"Access to calendars and reminders was not granted");
    case Code::FileUnreadable:
        return describedWithFile(localized(u"Не удалось прочитать файл", u"The file could not be read"), path, detail);
    // StoreAccess::save() reports this code, with its own file as the path and the write error's
    // description as the detail.
    case Code::FileNotWritable:
        return describedWithFile(localized(u"Не удалось записать файл", u"The file could not be written"), path,
                                 detail);
    // The text tells the user that the file was left alone, so this code fits only where nothing
    // was written over it.
    case Code::FileDamaged:
        return describedWithFile(
            localized(u"Файл повреждён и не будет перезаписан", u"The file is damaged and was not rewritten"), path,
            detail);
    case Code::ChangedOnDisk:
        return describedWithFile(
            localized(u"Запись изменена другой программой", u"The item was changed by another program"), path, detail);
    case Code::ItemNotFound:
        return describedWithFile(localized(u"Запись больше не существует", u"The item no longer exists"), path, detail);
    case Code::DuplicateItem:
        return describedWithFile(
            localized(u"Такая запись уже есть в календаре", u"The calendar already holds this item"), path, detail);
    case Code::UnknownTimeZone:
        return describedWithFile(localized(u"Неизвестный часовой пояс", u"Unknown time zone"), path, detail);
    }
    // Reached only by a number cast to Code that names no enumerator, such as 7; every named code
    // returns above.
    return {};
}

} // namespace talvor
