/*
 * Turns a store error into a sentence for the user by choosing on `kind` and filling in the
 * payload where the sentence has a place for it. Each text is given in Russian first and English
 * second, and both must carry the same placeholders because they share one argument list.
 */
#include "notes/store/LocalNotesStoreError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString LocalNotesStoreError::description() const
{
    // There is no default case, so a compiler with switch warnings on can point out a newly added
    // Kind that has no text here.
    switch (kind) {
    case Kind::UnsupportedVersion:
        // Only `version` is read in this case: an error made by unsupportedVersion(7) names
        // version 7.
        return localizedFormat(u"Версия хранилища заметок %d пока не поддерживается.",
                               u"Notes store version %d isn't supported yet.", {version});
    case Kind::InvalidData:
        // The detail is inserted as it was stored, so the Russian sentence can end in an English
        // explanation.
        return localizedFormat(u"Хранилище заметок содержит некорректные данные: %@",
                               u"The notes store contains invalid data: %@", {message});
    case Kind::RevisionConflict:
        // The expected and actual revisions are left out of the text; code that needs them reads
        // the fields.
        return localized(u"Заметка изменилась после открытия. Talvor не стал затирать более новую версию.",
                         u"The note changed after it was opened. Talvor didn't overwrite the newer version.");
    case Kind::SaveFailed:
        return localizedFormat(u"Не удалось сохранить локальные заметки: %@", u"Couldn't save local notes: %@",
                               {message});
    case Kind::Unavailable:
        return localized(u"Не удалось открыть локальное хранилище заметок.", u"Couldn't open the local notes store.");
    case Kind::Damaged:
        return localized(u"Файл заметок повреждён. Talvor сохранил исходный файл и не будет его перезаписывать.",
                         u"The notes file is damaged. Talvor preserved it and won't overwrite it.");
    case Kind::ChangedExternally:
        return localized(u"Файл заметок изменился в другом процессе. Talvor не стал перезаписывать более новую версию.",
                         u"The notes file changed in another process. Talvor didn't overwrite the newer version.");
    case Kind::FolderNotFound:
        return localized(u"Папка заметок не найдена.", u"The notes folder wasn't found.");
    case Kind::NoteNotFound:
        return localized(u"Заметка не найдена.", u"The note wasn't found.");
    case Kind::AccountChanged:
        return localized(u"Облачный аккаунт изменился. Синхронизация остановлена, чтобы не смешивать данные аккаунтов.",
                         u"The cloud account changed. Sync stopped to keep account data separate.");
    case Kind::NoteDeleted:
        return localized(u"Заметка с этим идентификатором была удалена. Её идентификатор нельзя использовать снова.",
                         u"A note with this identifier was deleted. Its identifier can't be used again.");
    case Kind::NoteTooLarge:
        // The limit is written out in both strings and not taken from a constant, so a change of
        // the limit has to be repeated here. The same goes for the folder name limit below.
        return localized(u"Заметка слишком большая: её текст длиннее 20 000 000 байт. Talvor не сохранил изменение.",
                         u"The note is too large: its text is over 20,000,000 bytes. Talvor didn't save the change.");
    case Kind::FolderNameTooLong:
        return localized(u"Название папки слишком длинное: больше 10 000 символов.",
                         u"The folder name is too long: it has more than 10,000 characters.");
    }
    // Reached only when `kind` holds a value outside the enumerators, for example after a cast;
    // the result is then an empty string.
    return {};
}

} // namespace talvor
