#include "app/planning/PlanningSyncStatusText.h"

#include "core/LocalizedText.h"

namespace talvor {
namespace {

QString cloudCodeText(CloudErrorCode code)
{
    switch (code) {
    case CloudErrorCode::NetworkUnavailable:
    case CloudErrorCode::NetworkFailure:
    case CloudErrorCode::ServiceUnavailable:
    case CloudErrorCode::RequestRateLimited:
    case CloudErrorCode::ZoneBusy:
        return localized(u"Нет связи с облачной синхронизацией. Изменения сохранены на этом компьютере; синхронизация "
                         u"повторится позже.",
                         u"Cloud sync is unavailable. Changes are saved on this computer; sync will retry later.");
    case CloudErrorCode::NotAuthenticated:
        return localized(u"Вход на сервер синхронизации не выполнен: настройте его в Настройки > Сервер "
                         u"синхронизации. Слоты и связи хранятся на этом компьютере.",
                         u"Not signed in to a sync server: set one up in Settings > Sync Server. Schedules and links "
                         u"are kept on this computer.");
    case CloudErrorCode::ServerRecordChanged:
        return localized(u"В облаке появилась новая версия. Изменения сохранены; синхронизация повторится.",
                         u"A newer version is in the cloud. Changes are saved; sync will retry.");
    case CloudErrorCode::QuotaExceeded:
        return localized(u"В облаке не хватает места. Изменения сохранены на этом компьютере.",
                         u"Cloud storage is full. Changes are saved on this computer.");
    default:
        break;
    }
    return localized(u"Не удалось синхронизировать заметки с облаком. Изменения сохранены на этом компьютере. Если ошибка "
                     u"повторяется, обратитесь в поддержку Talvor.",
                     u"Couldn't sync notes with the cloud. Changes are saved on this computer. If the problem persists, "
                     u"contact Talvor support.");
}

QString cloudFailureText(const PlanningCoordinatorError::Cause &cause)
{
    if (const CloudError *cloud = std::get_if<CloudError>(&cause))
        return cloudCodeText(cloud->code);
    const PlanningSyncError &sync = std::get<PlanningSyncError>(cause);
    if (const std::optional<CloudErrorCode> code = sync.cloudCode())
        return cloudCodeText(*code);
    // Planning's own rules and ready-made messages say more than the general text.
    if (sync.planningError() || std::holds_alternative<LiveDataError>(sync.cause))
        return sync.description();
    return cloudCodeText(CloudErrorCode::InternalError);
}

} // namespace

QString planningSyncFailureText(const PlanningCoordinatorError &error)
{
    if (error.isCloudFailure())
        return cloudFailureText(error.cause);
    return localizedFormat(u"Не удалось синхронизировать слоты и связи на этом компьютере: %@",
                           u"Couldn't sync schedules and links on this computer: %@", {error.description()});
}

QString planningSyncWaitingText()
{
    return localized(u"Изменения сохранены на этом компьютере и ожидают синхронизации.",
                     u"Changes are saved on this computer and waiting to sync.");
}

QString planningSyncSetAsideText()
{
    return localized(u"Некоторые локальные изменения слотов и связей не удалось перенести; они отложены в папку "
                     u"карантина.",
                     u"Some local schedule and link changes couldn't be carried over and were set aside in the "
                     u"Quarantine folder.");
}

} // namespace talvor
