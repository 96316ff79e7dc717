/*
 * Builds cloud errors, sorts them into retryable and final ones, finds the failure of a single
 * record and words an error for the user. The code alone decides both the sentence and whether a
 * retry makes sense. CloudSyncEngine relies on that second answer to choose which failed changes
 * stay queued, so moving a code from one group to the other changes what is sent again.
 */
#include "platform/cloud/CloudError.h"

#include "core/LocalizedText.h"
#include "core/ErrorText.h"
#include "platform/cloud/CloudRecord.h"

namespace talvor {

// Fills in only the code and the detail. The wait time, server record and item errors stay empty
// until the caller sets them, as CloudFaultPlan::take does with retryAfterSeconds.
CloudError CloudError::make(CloudErrorCode code, QString detail)
{
    CloudError error;
    error.code = code;
    error.detail = std::move(detail);
    return error;
}

bool CloudError::isRetryable() const
{
    switch (code) {
    case CloudErrorCode::NetworkUnavailable:
    case CloudErrorCode::NetworkFailure:
    case CloudErrorCode::ServiceUnavailable:
    case CloudErrorCode::RequestRateLimited:
    case CloudErrorCode::NotAuthenticated:
    case CloudErrorCode::OperationCancelled:
    case CloudErrorCode::BatchRequestFailed:
    case CloudErrorCode::ZoneBusy:
    case CloudErrorCode::QuotaExceeded:
    case CloudErrorCode::AccountTemporarilyUnavailable:
        return true;
    // A code that is not listed counts as final, including one added to the enum later.
    // ServerRecordChanged ends up here: sending the same record again would meet the same
    // conflict.
    default:
        return false;
    }
}

// Scans from the front, so the first entry wins if an id is listed twice. The zone is part of the
// comparison: the same record name in another zone does not match. The result is null for an id
// that is not listed; otherwise it points into itemErrors and is valid only while this error lives
// and that vector is unchanged.
const CloudError *CloudError::itemError(const CloudRecordID &recordID) const
{
    for (const CloudItemError &item : itemErrors) {
        if (item.recordID == recordID)
            return &item.error;
    }
    return nullptr;
}

QString CloudError::description() const
{
    QString sentence;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new code that has no sentence. A number outside the enum, such as 5, would leave the
    // sentence empty.
    switch (code) {
    case CloudErrorCode::InternalError:
        sentence = localized(u"Внутренняя ошибка облачной базы данных", u"The cloud database failed internally");
        break;
    // Says only that something failed; which records failed, and why, has to be read from
    // itemErrors.
    case CloudErrorCode::PartialFailure:
        sentence =
            localized(u"Часть изменений не сохранена в облаке", u"Some of the changes were not saved in the cloud");
        break;
    case CloudErrorCode::NetworkUnavailable:
        sentence = localized(u"Сеть недоступна", u"The network is unavailable");
        break;
    case CloudErrorCode::NetworkFailure:
        sentence = localized(u"Сбой сети", u"The network connection failed");
        break;
    case CloudErrorCode::ServiceUnavailable:
        sentence = localized(u"Облачная служба временно недоступна", u"The cloud service is unavailable for now");
        break;
    case CloudErrorCode::RequestRateLimited:
        sentence = localized(u"Слишком много запросов к облаку; повторите позже",
                             u"Too many requests to the cloud; try again later");
        break;
    case CloudErrorCode::MissingEntitlement:
        sentence = localized(u"Эта сборка не может работать с облаком", u"This build is not allowed to use the cloud");
        break;
    case CloudErrorCode::NotAuthenticated:
        sentence = localized(u"Вход в облачную учётную запись не выполнен", u"No cloud account is signed in");
        break;
    case CloudErrorCode::UnknownItem:
        sentence = localized(u"Запись не найдена в облаке", u"The record does not exist in the cloud");
        break;
    case CloudErrorCode::InvalidArguments:
        sentence = localized(u"Облако отклонило неверный запрос", u"The cloud refused an invalid request");
        break;
    case CloudErrorCode::ServerRecordChanged:
        sentence = localized(u"Запись в облаке изменилась", u"The record changed in the cloud");
        break;
    case CloudErrorCode::AssetFileNotFound:
        sentence = localized(u"Файл вложения не найден", u"The attachment file does not exist");
        break;
    case CloudErrorCode::OperationCancelled:
        sentence = localized(u"Операция с облаком отменена", u"The cloud operation was cancelled");
        break;
    case CloudErrorCode::ChangeTokenExpired:
        sentence = localized(u"Метка изменений устарела", u"The change token expired");
        break;
    case CloudErrorCode::BatchRequestFailed:
        sentence = localized(u"Пакет изменений не сохранён из-за ошибки в другой записи",
                             u"The batch was not saved because another record in it failed");
        break;
    case CloudErrorCode::ZoneBusy:
        sentence = localized(u"Облачная зона занята", u"The cloud zone is busy");
        break;
    case CloudErrorCode::QuotaExceeded:
        sentence = localized(u"В облаке не хватает места", u"The cloud storage is full");
        break;
    case CloudErrorCode::ZoneNotFound:
        sentence = localized(u"Облачная зона не найдена", u"The cloud zone does not exist");
        break;
    case CloudErrorCode::LimitExceeded:
        sentence = localized(u"Запрос превышает ограничения облака", u"The request exceeds the limits of the cloud");
        break;
    case CloudErrorCode::UserDeletedZone:
        sentence = localized(u"Пользователь удалил облачную зону", u"The user deleted the cloud zone");
        break;
    case CloudErrorCode::AccountTemporarilyUnavailable:
        sentence =
            localized(u"Облачная учётная запись временно недоступна", u"The cloud account is unavailable for now");
        break;
    }
    return describedWithFile(sentence, QString(), detail);
}

} // namespace talvor
