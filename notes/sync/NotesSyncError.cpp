/*
 * Turns whatever ended a sync pass into one short text for the user, in Russian or English. The
 * failure is a variant, so cloudSyncErrorMessage first finds out which kind it holds: a cloud
 * error is judged by its code, an error of the notes sync goes on to errorDescription, and what is
 * left falls through to one general text.
 */
#include "notes/sync/NotesSyncError.h"

#include "core/LocalizedText.h"

namespace talvor {

QString errorDescription(NotesSyncError error)
{
    switch (error) {
    case NotesSyncError::UnavailableInThisBuild:
        return localized(
            u"Заметки сохранены на этом компьютере. Синхронизация с облаком в этой сборке пока недоступна.",
            u"Notes are saved on this computer. Cloud sync is not available in this build yet.");
    case NotesSyncError::CalDAVUnavailable:
        return localized(u"Облако недоступно. Локальные заметки продолжают работать.",
                         u"The cloud is unavailable. Local notes still work.");
    case NotesSyncError::AccountChanged:
        return localized(u"Облачный аккаунт изменился. Синхронизация остановлена; локальные документы сохранены.",
                         u"The cloud account changed. Sync stopped; local documents are safe.");
    case NotesSyncError::InvalidCloudDocument:
        return localized(u"Не удалось проверить облачный документ. Локальные данные не заменены.",
                         u"Couldn't validate a cloud document. Local data was not replaced.");
    case NotesSyncError::CloudRecordsRemoved:
        return localized(u"Облачные записи удалены вне Talvor. Синхронизация остановлена для защиты локальных данных.",
                         u"Cloud records were removed outside Talvor. Sync stopped to protect local data.");
    }
    // Each case above returns, so only a value outside the enumerators gets here. A new enumerator
    // without its own case would give the user this empty text.
    return {};
}

QString cloudSyncErrorMessage(const NotesSyncFailure &failure)
{
    if (const CloudError *cloud = std::get_if<CloudError>(&failure)) {
        // The five connection and load codes share one text, since for the user they come to the
        // same thing: the changes are kept and sync tries again.
        switch (cloud->code) {
        case CloudErrorCode::NetworkUnavailable:
        case CloudErrorCode::NetworkFailure:
        case CloudErrorCode::ServiceUnavailable:
        case CloudErrorCode::RequestRateLimited:
        case CloudErrorCode::ZoneBusy:
            return localized(
                u"Нет связи с облаком. Изменения сохранены на этом компьютере; синхронизация повторится позже.",
                u"The cloud is unavailable. Changes are saved on this computer; sync will retry later.");
        case CloudErrorCode::NotAuthenticated:
            return localized(u"Вход на сервер синхронизации не выполнен: настройте его в Настройки > Сервер "
                             u"синхронизации. Заметки хранятся на этом компьютере.",
                             u"Not signed in to a sync server: set one up in Settings > Sync Server. Notes are kept "
                             u"on this computer.");
        case CloudErrorCode::ServerRecordChanged:
            return localized(u"В облаке появилась новая версия. Изменения сохранены; синхронизация повторится.",
                             u"A newer version is in the cloud. Changes are saved; sync will retry.");
        case CloudErrorCode::QuotaExceeded:
            return localized(u"В облаке не хватает места. Изменения сохранены на этом компьютере.",
                             u"Cloud storage is full. Changes are saved on this computer.");
        // Leaves the switch for the general text at the end, so a code without its own case, such
        // as OperationCancelled or ZoneNotFound, still gives a message.
        default:
            break;
        }
    } else if (const NotesSyncError *own = std::get_if<NotesSyncError>(&failure)) {
        return errorDescription(*own);
    }
    // Store and file errors arrive here too, as neither branch above takes them. Their details are
    // dropped and the user sees only this text.
    return localized(
        u"Не удалось синхронизировать заметки с облаком. Изменения сохранены на этом компьютере. Если ошибка "
        u"повторяется, обратитесь в поддержку Talvor.",
        u"Couldn't sync notes with the cloud. Changes are saved on this computer. If the problem persists, "
        u"contact Talvor support.");
}

} // namespace talvor
