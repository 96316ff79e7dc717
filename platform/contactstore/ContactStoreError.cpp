/*
 * Turns the error codes and file issues of the contacts store into sentences for the user, in
 * Russian or English as localized chooses. Both functions switch over their enumeration and, where
 * a file can be concerned, pass its path and the detail to describedWithFile.
 */
#include "platform/contactstore/ContactStoreError.h"

#include "core/LocalizedText.h"
#include "core/ErrorText.h"

namespace talvor {

QString ContactStoreError::description() const
{
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // new code without a text. The return after the switch serves values outside the enumeration.
    switch (code) {
    case Code::None:
        // The code of a default-constructed error, which has nothing to report.
        return {};
    // This text and the next leave out path and detail; ContactStore::execute fills in neither
    // when it refuses access.
    case Code::AccessDenied:
        return localized(u"Нет доступа к контактам", u"Access to contacts was not granted");
    case Code::NoWritableContainer:
        return localized(u"Нет адресной книги, в которую можно записать контакт",
                         u"There is no address book the contact can be saved in");
    case Code::RecordDoesNotExist:
        return describedWithFile(
            localized(u"Контакт или группа больше не существует", u"The contact or group no longer exists"), path,
            detail);
    case Code::RecordAlreadyExists:
        return describedWithFile(localized(u"Такой контакт уже есть", u"The contact already exists"), path, detail);
    case Code::ContainmentScope:
        return describedWithFile(localized(u"Контакт и группа находятся в разных адресных книгах",
                                           u"The contact and the group are in different address books"),
                                 path, detail);
    case Code::RecordNotWritable:
        return describedWithFile(localized(u"Файл не прочитан как контакт и не будет перезаписан",
                                           u"The file could not be read as a contact and was not rewritten"),
                                 path, detail);
    case Code::ContainerNotWritable:
        return describedWithFile(
            localized(u"Адресная книга доступна только для чтения", u"The address book is read-only"), path, detail);
    case Code::FileUnreadable:
        return describedWithFile(localized(u"Не удалось прочитать файл", u"The file could not be read"), path, detail);
    // Creating the first account reports this code as well. When its final rename fails, path is
    // the account folder and detail is empty.
    case Code::FileNotWritable:
        return describedWithFile(localized(u"Не удалось записать файл", u"The file could not be written"), path,
                                 detail);
    case Code::ChangedOnDisk:
        return describedWithFile(
            localized(u"Контакт изменён другой программой после чтения; изменения не сохранены",
                      u"The contact was changed by another program after it was read; nothing was saved"),
            path, detail);
    }
    return {};
}

QString ContactFileIssue::description() const
{
    switch (reason) {
    case Reason::Unreadable:
        return describedWithFile(localized(u"Не удалось прочитать файл", u"The file could not be read"), path, detail);
    case Reason::NotAContact:
        return describedWithFile(localized(u"Файл не прочитан как контакт и оставлен без изменений",
                                           u"The file could not be read as a contact and was left unchanged"),
                                 path, detail);
    // The path is the file passed over and detail the file that kept the UID: if a.vcf and b.vcf
    // share one, path names b.vcf and detail a.vcf.
    case Reason::DuplicateUid:
        return describedWithFile(localized(u"Файл повторяет UID другого контакта и пропущен",
                                           u"The file repeats the UID of another contact and was passed over"),
                                 path, detail);
    // Only the description is passed over: the folder's cards are still read, under a derived
    // identifier.
    case Reason::BadMetadata:
        return describedWithFile(
            localized(u"Файл описания папки не прочитан", u"The folder's description file could not be read"), path,
            detail);
    // ContactStore's constructor builds this from a failed account creation, keeping the path and
    // detail but not the code.
    case Reason::NotCreated:
        return describedWithFile(
            localized(u"Не удалось создать адресную книгу", u"The address book could not be created"), path, detail);
    }
    return {};
}

} // namespace talvor
