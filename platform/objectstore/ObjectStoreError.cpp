/*
 * Turns a store failure into two answers: whether the file itself is to blame, and a sentence for
 * the user. Both work from the kind, and the first also weighs the SQLite result code, which may
 * show damage that the kind does not name. Neither changes the error, so they may be called in any
 * order.
 */
#include "platform/objectstore/ObjectStoreError.h"

#include "core/LocalizedText.h"
#include "core/ErrorText.h"

#include <sqlite3.h>

namespace talvor {

bool ObjectStoreError::showsDamagedFile() const
{
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff gives 11, SQLITE_CORRUPT. This is tested before the kind, so even a ReadFailed
    // with that code counts as damage.
    const int primary = sqliteCode & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return true;
    switch (kind) {
    case Kind::NotADatabase:
    case Kind::Damaged:
        return true;
    case Kind::UnknownSchema:
        // Found by the layout check itself, not by a failing SQLite call.
        return sqliteCode == 0;
    // A kind added later lands here and counts as no damage until it gets a case of its own.
    default:
        return false;
    }
}

QString ObjectStoreError::description() const
{
    QString sentence;
    // There is no default case: a kind without a case would leave the sentence empty.
    switch (kind) {
    case Kind::CannotOpen:
        sentence = localized(u"Не удалось открыть локальную базу данных", u"The local database could not be opened");
        break;
    case Kind::NotADatabase:
        sentence = localized(u"Файл не является базой данных", u"The file is not a database");
        break;
    case Kind::Damaged:
        sentence = localized(u"Локальная база данных повреждена", u"The local database is damaged");
        break;
    case Kind::UnknownSchema:
        sentence = localized(u"Структура локальной базы данных неизвестна этой версии Talvor",
                             u"The local database has a layout this version of Talvor does not know");
        break;
    case Kind::NewerSchema:
        sentence = localized(u"Локальная база данных создана более новой версией Talvor",
                             u"The local database was written by a newer version of Talvor");
        break;
    case Kind::MigrationFailed:
        sentence = localized(u"Не удалось обновить локальную базу данных", u"The local database could not be upgraded");
        break;
    case Kind::NoStore:
        sentence = localized(u"Локальная база данных не загружена", u"No local database is loaded");
        break;
    case Kind::InvalidValue:
        sentence =
            localized(u"Значение отсутствует или имеет неверный тип", u"A value is missing or has the wrong type");
        break;
    case Kind::ReadFailed:
        sentence = localized(u"Не удалось прочитать локальную базу данных", u"The local database could not be read");
        break;
    case Kind::SaveFailed:
        sentence = localized(u"Не удалось сохранить локальную базу данных", u"The local database could not be saved");
        break;
    }
    return describedWithFile(sentence, path, detail);
}

} // namespace talvor
